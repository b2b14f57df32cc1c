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
};

// The largest file a load converts: DataSize is 32-bit and decoding may step a little past
// the end of the data, so sizes above this are refused rather than cut.
inline constexpr int64_t kMaxDataSize = INT32_MAX - 4096;

}  // namespace tarvik
