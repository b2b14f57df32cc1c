// LoadResult: what one load did, for the front ends (the window's caption is set already;
// this is what a console program turns into its exit status).
#pragma once

#include <cstdint>
#include <climits>

#include "platform/status.h"

namespace tarvik {

struct LoadResult {
  // False when the load was refused because another load is under way; nothing was done.
  bool Started = false;
  // The error that ended the load (an output file or "error.txt" that could not be created
  // or written, or for the single file load the chosen file that could not be read). It
  // has been shown in the error box already.
  Status Error;
  // Lines written to the output by this load.
  int64_t LinesWritten = 0;
  // "error.txt" was written for a day without files.
  bool ErrorFileWritten = false;
  // The single file load's dialog was cancelled.
  bool Cancelled = false;

  // The AMA files converted (their conversion run started), and those not converted because
  // the ledger shows them converted before (--once).
  int64_t FilesConverted = 0;
  int64_t FilesSkipped = 0;
  // Files found that could not be read, and a folder that could not be listed: the load
  // missed what they hold.
  int64_t FilesNotRead = 0;
  bool FolderUnreadable = false;
  // A conversion run stopped at a line the output refused.
  bool LineFailed = false;

  // Adds what another load (one day of a catching-up run) did to this one's figures; its
  // error is not taken over.
  void Add(const LoadResult& other) {
    LinesWritten += other.LinesWritten;
    ErrorFileWritten = ErrorFileWritten || other.ErrorFileWritten;
    FilesConverted += other.FilesConverted;
    FilesSkipped += other.FilesSkipped;
    FilesNotRead += other.FilesNotRead;
    FolderUnreadable = FolderUnreadable || other.FolderUnreadable;
    LineFailed = LineFailed || other.LineFailed;
  }
};

// The largest file a load converts: DataSize is 32-bit and decoding may step a little past
// the end of the data, so sizes above this are refused rather than cut.
inline constexpr int64_t kMaxDataSize = INT32_MAX - 4096;

}  // namespace tarvik
