#include "cli/cli_options.h"

#include <charconv>
#include <string_view>

namespace tarvik::cli {
namespace {

bool ParseDays(const std::string& text, int* days) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxDays)
    return false;
  *days = value;
  return true;
}

}  // namespace

bool ParseCliOptions(const std::vector<std::string>& args, CliOptions* options,
                     std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      options->Switches.push_back(arg);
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
    if (name == "--help" || name == "--version") {
      if (value) {
        *error = "option " + name + " takes no value";
        return false;
      }
      (name == "--help" ? options->Help : options->Version) = true;
      continue;
    }
    if (name != "--date" && name != "--days" && name != "--file" && name != "--settings" &&
        name != "--report") {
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
    } else if (name == "--days") {
      if (!ParseDays(*value, &options->Days)) {
        *error = "--days wants a whole number from 1 to " + std::to_string(kMaxDays) +
                 ", not \"" + *value + "\"";
        return false;
      }
    } else if (value->empty()) {
      *error = "option " + name + " needs a value";
      return false;
    } else if (name == "--file") {
      options->File = *value;
    } else if (name == "--report") {
      options->Report = *value;
    } else {
      options->Settings = *value;
    }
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
written with the defaults when missing: beside the program when it is there or the
program's folder can be written; otherwise (an installed program) in the user's own
folder, $XDG_CONFIG_HOME/tarvik/ or ~/.config/tarvik/ (on Windows %APPDATA%\Tarvik\).
--settings names another file.

Switches (as the desktop program reads them; letter case does not matter):
  -s FOLDER   the folder of the AMA files (a path prefix: end it with "/")
  -d FOLDER   the destination folder of the text files and of error.txt (end it with "/")
  -f          every *.ama file of the folder, into an output named after today (DDMMYYYY)
  -n NAME     the output's name (NAME.txt, lower-cased), whatever the other rules give
  -e          a day without files is written to error.txt instead of being reported
  -x          end after the run (tarvik-cli always does)
Other arguments are ignored.

Options:
  --date YYYY-MM-DD   the first day of the batch (default: yesterday)
  --days N            the number of days of the batch, 1 to 32767 (default: 1)
  --file PATH         convert this one file instead of the batch (output named after it)
  --settings PATH     the settings file to use instead of Sorvel.ini
  --report FILE       append a validation report to FILE ("-": standard output): one JSON
                      object a line for each AMA file converted, with its name and size,
                      the output file, the records walked, the lines written, each
                      identifier outside the element table (record start, position, byte),
                      the records whose checksum did not match, the trailing bytes that
                      gave no line, whether a line failed, and the error that ended it
  --help              show this text and end
  --version           show the version and end

Messages go to standard error. When it is a terminal, a status line shows what is being
done and the progress; otherwise only the messages are printed.

Exit status:
  0  everything was converted and there was nothing to report
  1  an error ended the run: an output file or error.txt could not be written, the file
     of --file could not be read, or the settings file could neither be read nor written
  2  usage error (unknown option, malformed --date or --days)
  3  the run finished but needs attention: a message was printed (a day without files,
     an identifier outside the element table, a size mismatch, a line that could not be
     written, a file too big) or error.txt was written
)";
}

}  // namespace tarvik::cli
