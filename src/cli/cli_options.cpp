#include "cli/cli_options.h"

#include <charconv>
#include <string_view>

namespace tarvik::cli {
namespace {

bool ParseWhole(const std::string& text, int low, int high, int* number) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return false;
  *number = value;
  return true;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The switches of the command line, and which of them take the next argument as a value.
bool IsSwitch(const std::string& lower) {
  return lower == "-s" || lower == "-d" || lower == "-n" || lower == "-x" || lower == "-f" ||
         lower == "-e";
}
bool TakesValue(const std::string& lower) {
  return lower == "-s" || lower == "-d" || lower == "-n";
}

}  // namespace

bool ParseCliOptions(const std::vector<std::string>& args, CliOptions* options,
                     std::string* error) {
  bool optionsEnded = false;  // after "--"
  bool daysChosen = false;    // --date, --days or --file given
  bool allFiles = false;      // the switch -f given
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.rfind("--", 0) != 0) {
      const std::string lower = Lower(arg);
      if (!optionsEnded && (lower == "-h" || lower == "-?" || arg == "/?")) {
        options->Help = true;
        continue;
      }
      if (!IsSwitch(lower)) {
        *error = "unexpected argument \"" + arg +
                 "\" (the switches are -s FOLDER, -d FOLDER, -f, -n NAME, -e, -x)";
        return false;
      }
      options->Switches.push_back(arg);
      if (lower == "-f") allFiles = true;
      // The value, taken whatever it looks like; a switch last on the line has none.
      if (TakesValue(lower) && i + 1 < args.size()) options->Switches.push_back(args[++i]);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name value" or "--name=value".
    std::string name = arg;
    std::optional<std::string> value;
    size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    bool* flag = name == "--help"         ? &options->Help
                 : name == "--version"    ? &options->Version
                 : name == "--once"       ? &options->Once
                 : name == "--force"      ? &options->Force
                 : name == "--since-last" ? &options->SinceLast
                 : name == "--summary"    ? &options->Summary
                                          : nullptr;
    if (flag) {
      if (value) {
        *error = "option " + name + " takes no value";
        return false;
      }
      *flag = true;
      continue;
    }
    if (name != "--date" && name != "--days" && name != "--file" && name != "--settings" &&
        name != "--report" && name != "--wait" &&
        name != "--jobs") {
      *error = "unknown option " + name;
      return false;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        *error = "option " + name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (name == "--date") {
      Date date;
      if (!ParseIsoDate(value->c_str(), &date)) {
        *error = "--date wants a date as YYYY-MM-DD, not \"" + *value + "\"";
        return false;
      }
      options->StartDate = date;
      daysChosen = true;
    } else if (name == "--days") {
      if (!ParseWhole(*value, 1, kMaxDays, &options->Days)) {
        *error = "--days wants a whole number from 1 to " + std::to_string(kMaxDays) +
                 ", not \"" + *value + "\"";
        return false;
      }
      daysChosen = true;
    } else if (name == "--wait") {
      if (!ParseWhole(*value, 0, kMaxWaitSeconds, &options->WaitSeconds)) {
        *error = "--wait wants a number of seconds from 0 to " +
                 std::to_string(kMaxWaitSeconds) + ", not \"" + *value + "\"";
        return false;
      }
    } else if (name == "--jobs") {
      int jobs = 0;
      if (!ParseWhole(*value, 1, kMaxJobs, &jobs)) {
        *error = "--jobs wants a whole number from 1 to " + std::to_string(kMaxJobs) +
                 ", not \"" + *value + "\"";
        return false;
      }
      options->Jobs = jobs;
    } else if (value->empty()) {
      *error = "option " + name + " needs a value";
      return false;
    } else if (name == "--file") {
      options->File = *value;
      daysChosen = true;
    } else if (name == "--report") {
      options->Report = *value;
    } else {
      options->Settings = *value;
    }
  }
  if (options->SinceLast && daysChosen) {
    *error = "--since-last chooses the days itself: it goes with none of --date, --days, --file";
    return false;
  }
  // -f takes every file of the folder whatever its day: each day caught up would convert
  // them all once more.
  if (options->SinceLast && allFiles) {
    *error = "--since-last converts the files of each day: it does not go with -f";
    return false;
  }
  return true;
}

std::string UsageText() {
  return R"(Usage: tarvik-cli [OPTION]... [SWITCH]...
Converts the AMA billing files (*.ama) of an SI-2000 exchange into delimited text, one line
per call record, as the desktop program does when it is started with arguments, and ends.
By default it converts yesterday's files: those in the AMA folder whose names hold the date
as YYYYMMDD and end in ".ama", into DESTDIR/DDMMYYYY_1.txt (appending).

The settings (AMA folder, destination folder, delimiter, NULL text) come from Sorvel.ini,
written with the defaults when missing. A portable copy keeps it beside the program. An
installed copy (in a folder named bin, such as /usr/bin; on Windows under Program Files)
writes nothing into its own folder: its settings are $XDG_CONFIG_HOME/tarvik/Sorvel.ini
(~/.config/tarvik/; on Windows %APPDATA%\Tarvik\), else /etc/tarvik/Sorvel.ini when that
is there and the user has no file of his own; its default destination is
$XDG_DATA_HOME/tarvik/ (~/.local/share/tarvik/; on Windows %LOCALAPPDATA%\Tarvik\).
--settings names another file.

Switches (as the desktop program reads them; letter case does not matter):
  -s FOLDER   the folder of the AMA files (a path prefix: end it with "/")
  -d FOLDER   the destination folder of the text files and of error.txt (end it with "/")
  -f          every *.ama file of the folder, into an output named after today (DDMMYYYY)
  -n NAME     the output's name (NAME.txt, lower-cased), whatever the other rules give
  -e          a day without files is written to error.txt instead of being reported
  -x          end after the run (tarvik-cli always does)
Any other argument is a usage error; "--" ends the options, so that a value may begin
with "--".

Options:
  --date YYYY-MM-DD   the first day of the batch (default: yesterday)
  --days N            the number of days of the batch, 1 to 32767 (default: 1)
  --file PATH         convert this one file instead of the batch (output named after it)
  --settings PATH     the settings file to use instead of Sorvel.ini
  --jobs N            convert on N threads (default: the cores this program may use;
                      1 converts on one thread alone); the output is the same
  --report FILE       append a validation report to FILE ("-": standard output): one JSON
                      object a line for each AMA file converted, with its name and size,
                      the output file, the records walked, the lines written, the first
                      1,000 identifiers outside the element table (record start, position,
                      byte) and the count of all of them, the records whose checksum did
                      not match, the trailing bytes that gave no line, whether a line
                      failed, and the error that ended it
  --wait SECONDS      how long to wait for an output file that another run is writing
                      (default 600; 0: not at all); then that output fails as one that
                      cannot be opened (exit status 1), the other run's lines untouched
  --once              keep a ledger of the AMA files converted, DESTDIR/tarvik-ledger.tsv,
                      and skip a file that it shows converted into the same output already
                      (its content hash, size and output file match); a file cut short
                      by a full disk is taken out of its output again, to be converted
                      whole by the next run
  --force             with the ledger, convert such files all the same (and record them):
                      their lines are appended to the output a second time
  --since-last        convert every day after the last day that a run with --since-last
                      converted completely, up to yesterday, each day into its own
                      DDMMYYYY_1.txt (the first time: yesterday; at most 366 days); the
                      days done are kept in DESTDIR/tarvik-since-last.tsv. Give --once with
                      it, so that a day taken again is finished without repeating its files.
                      Not with --date, --days, --file or -f
  --summary           print one line at the end: days, files, records, lines written, files
                      skipped, unknown identifiers, checksum mismatches, output files, and
                      whether a day without files was written to error.txt
  --help, -h, -?, /?  show this text and end
  --version           show the version and end

Messages go to standard error, each after "tarvik-cli:" and the day and the AMA file it is
about. When it is a terminal (and TERM is not "dumb"), a status line shows what is being
done and the progress; otherwise only the messages are printed. A reader of them that goes
away (a closed pipe) does not stop the run.

Exit status:
  0  everything was converted and there was nothing to report
  1  an error ended the run: an output file, error.txt, the ledger or the days done could
     not be written (or another run held one for longer than --wait), the file of --file
     could not be read, the settings file could neither be read nor written, there is
     no destination folder (none set, none the environment names) or it cannot be made,
     or the report could not be written
  2  usage error (unknown option or argument, malformed --date, --days, --wait or --jobs,
     --since-last with days of its own or with -f)
  3  the run finished but needs attention: a message was printed (a day without files,
     an identifier outside the element table, a size mismatch, a line that could not be
     written, a file too big, days too old to catch up, a last day done after
     yesterday) or error.txt was written
)";
}

}  // namespace tarvik::cli
