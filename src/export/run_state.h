// RunState: the one shared state of the program, created once and passed by reference to
// everything that decodes, writes and loads. Its fields stand in six groups:
//   Decoding  the AMA file in memory, the read position and the decoded record (the decoders')
//   Counting  the lines written by the load and the names of the output and of its input
//   Settings  the settings in force: folders, delimiter, NULL text (Sorvel.ini and -s, -d)
//   Switches  the command-line switches, and the single-file mode of a load
//   Threads   how many threads a conversion runs on, and the threads and files it keeps
//   Seams     the platform behind a run: where output files open, today's date, the report and
//             the output's buffer size
// Beside the groups stand the load guard (LoadRunning), a front end's stop request and the
// load's view of the --once ledger.
// State that lives only inside one conversion run (the open output file, the report's figures,
// the checksum sums of a record) is local to that run, not kept here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "decode/decoding_state.h"
#include "platform/calendar.h"

namespace tarvik {

class ConversionObserver;
class ConversionWorkers;
class FilesInFlight;
class LedgerView;
class OutputOpener;

// Counting and naming. LineCounter is 1 at the start of a load and one more per line that is
// whole in the output file.
struct CountingState {
  int32_t LineCounter = 0;
  std::string OutputBaseName;      // output file name without folder and ".txt"
  std::string SingleFileBaseName;  // the picked file's name up to its first "."
  std::string DataPath;            // the file whose bytes DataBuffer holds, as the load named it
  bool LineFailed = false;         // the last conversion run stopped at a line the output refused
};

// The settings in force. Folders are path prefixes in UTF-8 on every system (on Windows the
// platform layer turns them into UTF-16 at each call; the settings file's folder texts are
// decoded on the way in); Delimiter and NullText are CP1251 bytes, as the output is. A test
// sets a run up in one line: state.Settings = {.DestDir = "out/", .Delimiter = ';'}; (each
// field has an initializer, so that the fields such a line leaves out draw no warning).
struct SettingsInForce {
  std::string AmaDir{};
  std::string DestDir{};
  char Delimiter = ',';
  std::string NullText{};
  std::string ExeDir{};
  std::string SettingsPath{};
  // The destination of an empty destination row: ExeDir for a portable copy of the program,
  // the user's data folder for an installed one (made by the first load that needs it).
  std::string DefaultDestDir{};
  // An installed copy whose user has no data folder (the environment names none): an empty
  // destination row then has no folder to stand for, and a load refuses to start.
  bool NoDefaultDestDir = false;
  // While SettingsPath is the settings shared by every user: the user's own file, which a
  // save makes and uses from then on when this process may not write the shared one.
  std::string UserSettingsPath{};
};

// The switches of the command line, which hold for the rest of the program's run, and
// SingleFileMode, on while the single file load converts.
struct SwitchState {
  bool AllFilesMode = false;   // -f
  bool FixedNameMode = false;  // -n, on only with a name
  std::string FixedName;
  bool ErrorFileMode = false;  // -e
  bool ExitAfterRun = false;   // -x
  bool SingleFileMode = false;
  // tarvik-cli's options for unattended runs (the window sets none of them):
  bool OnceMode = false;   // --once: the ledger of converted files is kept and heeded
  bool ForceMode = false;  // --force: files the ledger knows are converted again (and recorded)
  // --wait: how long a run waits for a file that another run holds before it gives up, in
  // seconds (0: not at all); below 0 for as long as it takes, as the window waits.
  int LockWaitSeconds = -1;
};

// The threads of a conversion (export/parallel_convert.h). They are no seam: a run on one
// thread and a run on several write the same lines, boxes and figures, and the objects kept
// here are the conversion's own, from one file to the next.
struct ThreadState {
  // Threads that decode and write the lines of one file; 1 is the record loop alone on the
  // calling thread. The front ends set the cores available (or tarvik-cli's --jobs) when they
  // start, or what TARVIK_JOBS says ("N", or "N/R" for at most R records to a chunk) in a run
  // of the tests (ThreadsFromEnvironment, app/command_line.h).
  int Jobs = 1;
  // At most this many records to a chunk of a parallel run (more in a file of more than
  // about a thousand times as many); 0: as many as the memory bound allows. A test makes it
  // 1 or 2 so that its few records meet every chunk boundary.
  int ChunkRecords = 0;
  // The threads of parallel runs, made by the first one and kept for the next.
  std::shared_ptr<ConversionWorkers> Workers;
  // The files of the day being loaded that are in flight on those threads, while a batch load
  // has them: ConvertBuffer writes the lines composed ahead for the file in DataBuffer.
  FilesInFlight* InFlight = nullptr;
};

// The platform behind a run, replaced by tests and benchmarks.
struct RunSeams {
  RunSeams();
  OutputOpener* Output;          // where output files are opened (the file system)
  Date (*Today)() = LocalToday;  // today's date, for "-f" names and the date picker
  // The validation report: each conversion run hands its figures to it when it ends.
  ConversionObserver* Observer = nullptr;
  // The bytes an output file's buffer gathers before whole lines go to the file (tests make
  // it small to reach every flush).
  size_t OutputBufferSize;
};

struct RunState {
  RunState() = default;
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  DecodingState Decoding;
  CountingState Counting;
  SettingsInForce Settings;
  SwitchState Switches;
  ThreadState Threads;
  RunSeams Seams;
  // On while a batch or single file load runs; a second load is refused meanwhile.
  bool LoadRunning = false;
  // Set by a front end, from a window event during a load, to end that load early (the
  // window is being closed): the conversion run stops after the line it is writing (on
  // several threads, after the chunk it is writing, or the line of the record whose box was
  // open) and closes its output with whole lines only, and the batch load starts no further
  // file or day and shows no more boxes. Read once per record (per chunk on several threads)
  // and between files; each load clears it when it starts.
  bool StopRequested = false;
  // What the load has read of the ledger (--once), kept from one file to the next so that
  // each look reads only what was appended since (load/ledger.h); dropped when the next load
  // starts.
  std::shared_ptr<LedgerView> Ledger;
};

}  // namespace tarvik
