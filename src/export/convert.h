// The buffer conversion run: one AMA file in DataBuffer to lines appended to its output file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace tarvik {

class OutputSink;
struct RunState;
class Ui;

// Sets LineCounter to 1 and SingleFileMode off; every load calls it once at its start.
void ResetRunCounters(RunState& state);

// Converts the DataSize bytes of DataBuffer: settles OutputBaseName, opens DestDir +
// OutputBaseName + ".txt" for appending, writes one line per record and closes the file.
// With no buffer nothing is opened. A line the output refuses ends the run after the failure
// box, normally: the file keeps its whole lines, or under OnceMode it is cut back to the size
// it had before the run (TakenOutNote), so that the next run converts the file whole and
// each line stands in it once. An output file that cannot be opened or closed is an error;
// nothing has been decoded when opening fails. A stop request
// (RunState::StopRequested) ends the run after the line (on several threads, the chunk)
// being written: the file is closed with whole lines and the rest of the data is not
// converted.
// While another run holds the output file (its exclusive lock), the caption says so
// (WaitingForFileCaption) and the run waits for it, letting the window process its events.
// With an Observer in the run state, the run's figures go to it when the run ends, also
// after an open failure. With Jobs above 1, a file of 1 MiB or more is decoded on several
// threads (parallel_convert.h), to the same lines, boxes, counts and figures; so is every
// file of a day that a batch load has in flight (ThreadState::InFlight), decoded ahead.
Status ConvertBuffer(RunState& state, Ui& ui);

// Tells the run state's observer, if any, of an AMA file that a load found but did not
// convert (it could not be opened or read, or it is too big): a report line with the file's
// name and size, no records, and `why` as its error.
void ReportUnconverted(RunState& state, const std::string& path, int64_t size,
                       const std::string& why);

// Tells the run state's observer of an AMA file that was not converted because the ledger
// shows it converted into `outputPath` already: a report line marked "skipped".
void ReportSkipped(RunState& state, const std::string& path, int64_t size,
                   const std::string& outputPath);

// Under --once, the note of a file whose `lines` written before a refused line were taken out
// of `output` again, and the message when they could not be (`why`: the system's error).
std::string TakenOutNote(std::string_view output, int64_t lines);
std::string NotTakenOutMessage(std::string_view why, int64_t lines);

// The caption of a run waiting for an output file that another run is writing.
std::string WaitingForFileCaption(std::string_view path);
// The note of the same wait, with the time after which the run gives up (seconds; none when
// below 0), and the error when it has.
std::string WaitingNote(std::string_view path, int seconds);
std::string GaveUpWaitingText(std::string_view path, int seconds);

// Takes the file `path`, open in `sink`, for this run alone (LockExclusive). While another run
// holds it, the caption says so (WaitingForFileCaption), the Ui gets the note once
// (WaitingNote) and shows what it holds back (FlushMessages), and the window processes its
// events; with LockWaitSeconds of 0 or more the wait ends after that many seconds in an
// error naming the file (GaveUpWaitingText), as when the file cannot be opened. A stop
// request ends the wait too, with no error: the run then writes nothing. `*waited` tells
// whether the run had to wait.
Status LockOutputFile(OutputSink& sink, const std::string& path, const RunState& state, Ui& ui,
                      bool* waited);

}  // namespace tarvik
