// RunState: the one shared state of the program, created once and passed by reference to
// everything that decodes, writes and loads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "decode/record.h"
#include "platform/calendar.h"
#include "platform/output_file.h"

namespace tarvik {

class ConversionObserver;
struct ConversionStatistics;

struct RunState {
  RunState() = default;
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // Decoding. DataBuffer holds DataSize bytes of one AMA file and one zero byte behind them,
  // or is empty (null) when no file was read.
  std::unique_ptr<uint8_t[]> DataBuffer;
  int32_t DataSize = 0;
  int32_t ReadPos = 0;      // offset of the next byte to decode
  int64_t RecordStart = 0;  // offset of the current record's head
  // The record checksum's sums so far: the bytes from Start to End - 1 of the record at Start,
  // split into high bytes (even distance from Start) and low bytes. Each element 116 of a
  // record adds only the bytes behind the previous one, so a damaged record of many 116
  // elements is summed once instead of once per element. DecodeHeader starts it afresh.
  struct ChecksumSums {
    const uint8_t* Data = nullptr;
    int64_t Start = -1;
    int64_t End = 0;
    uint32_t High = 0;
    uint32_t Low = 0;
  };
  mutable ChecksumSums ChecksumProgress;
  DecodedRecord CallRecord;
  DecodedRecord BlankRecord;

  // Counting and naming. LineCounter is 1 at the start of a load and one more per line that
  // is whole in the output file.
  int32_t LineCounter = 0;
  std::string OutputBaseName;      // output file name without folder and ".txt"
  std::string SingleFileBaseName;  // the picked file's name up to its first "."

  // Settings in force. Folders are path prefixes in UTF-8 on every system (on Windows the
  // platform layer turns them into UTF-16 at each call; the settings file's CP1251 folder
  // texts are decoded on the way in); Delimiter and NullText are the settings file's bytes.
  std::string AmaDir;
  std::string DestDir;
  char Delimiter = ',';
  std::string NullText;
  std::string ExeDir;
  std::string SettingsPath;

  // Switches of the command line.
  bool AllFilesMode = false;    // -f
  bool FixedNameMode = false;   // -n
  std::string FixedName;
  bool ErrorFileMode = false;   // -e
  bool ExitAfterRun = false;    // -x
  bool SingleFileMode = false;  // on while the single file load converts

  // On while a batch or single file load runs; a second load is refused meanwhile.
  bool LoadRunning = false;

  // The open output file of the current conversion run, if any, and the bytes its buffer
  // gathers before whole lines go to the file (tests make it small to reach every flush).
  std::unique_ptr<OutputWriter> OutputFile;
  size_t OutputBufferSize = OutputWriter::kBufferSize;

  // The validation report. With an observer, each conversion run gathers its figures in
  // Statistics (set only while it runs) and hands them over at its end; DataPath names the
  // file whose bytes DataBuffer holds, as the load read it.
  ConversionObserver* Observer = nullptr;
  ConversionStatistics* Statistics = nullptr;
  std::string DataPath;

  // Seams to the platform: where output files are opened and what day it is today.
  OutputOpener* Output = &FileSystemOutput();
  std::function<Date()> Today = LocalToday;
};

}  // namespace tarvik
