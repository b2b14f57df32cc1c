#include "cli/console_ui.h"

#include "platform/calendar.h"
#include "platform/short_date.h"

namespace tarvik::cli {

std::string MessagePrefix(std::optional<Date> day, std::string_view file) {
  std::string prefix = "tarvik-cli: ";
  if (day) prefix += IsoDateText(*day) + ": ";
  if (!file.empty()) {
    prefix += file;
    prefix += ": ";
  }
  return prefix;
}

ConsoleUi::ConsoleUi(std::FILE* out, bool terminal, Date start, int days,
                     std::optional<std::string> file)
    : out_(out), terminal_(terminal), start_(start), days_(days), file_(std::move(file)) {}

ConsoleUi::~ConsoleUi() { Flush(); }

void ConsoleUi::PrintBox(std::string_view text) {
  ++boxes_;
  PrintLine(text);
}

void ConsoleUi::PrintLine(std::string_view text) {
  if (gone_) return;
  if (statusShown_) held_ += "\r\033[K";
  const size_t start = held_.size();
  held_ += text;
  for (size_t i = start; i < held_.size(); ++i)
    if (held_[i] == '\r') held_[i] = '\n';
  held_ += '\n';
  // The status line comes back below the box.
  if (statusShown_) AppendStatus();
  if (held_.size() >= kFlushBytes) {
    Flush();
  } else if (terminal_) {
    FlushIfDue();
  }
}

std::string ConsoleUi::WithContext(std::string_view text) const {
  // A system error about the AMA file itself ("PATH: reason") names it already: once is
  // enough for the reader.
  std::string_view file = contextFile_;
  if (!file.empty() && text.starts_with(file) && text.substr(file.size()).starts_with(": "))
    file = {};
  return MessagePrefix(contextDay_, file) + std::string(text);
}

void ConsoleUi::ShowMessage(std::string_view text) { PrintBox(WithContext(text)); }

void ConsoleUi::ShowError(std::string_view text) { PrintBox(WithContext(text)); }

void ConsoleUi::ShowNote(std::string_view text) { PrintLine(WithContext(text)); }

void ConsoleUi::SetMessageContext(std::optional<Date> day, std::string_view file) {
  contextDay_ = day;
  contextFile_ = file;
}

void ConsoleUi::SetCaption(std::string_view text) {
  if (!terminal_) return;
  caption_ = text;
  AppendStatus();
  Flush();
}

void ConsoleUi::SetProgressMin(int64_t value) {
  if (!terminal_) return;
  progressMin_ = value;
}

void ConsoleUi::SetProgressMax(int64_t value) {
  if (!terminal_) return;
  progressMax_ = value;
  if (Percent() != drawnPercent_) {
    AppendStatus();
    Flush();
  }
}

void ConsoleUi::SetProgressPosition(int64_t value) {
  // Called once per record of a single file (per chunk on several threads): only a change of
  // the shown percentage costs a write.
  if (!terminal_) return;
  progress_ = value;
  if (Percent() != drawnPercent_) {
    AppendStatus();
    Flush();
  }
}

int ConsoleUi::Percent() const {
  int64_t range = progressMax_ - progressMin_;
  if (range <= 0 || progress_ <= progressMin_) return -1;
  int64_t done = progress_ - progressMin_;
  if (done >= range) return 100;
  return static_cast<int>(done * 100 / range);
}

void ConsoleUi::AppendStatus() {
  drawnPercent_ = Percent();
  statusShown_ = true;
  if (gone_) return;
  held_ += '\r';
  held_ += caption_;
  if (drawnPercent_ >= 0) {
    held_ += ' ';
    held_ += std::to_string(drawnPercent_);
    held_ += '%';
  }
  held_ += "\033[K";
}

void ConsoleUi::Flush() {
  clockCheckCountdown_ = 0;
  if (held_.empty()) return;
  if (!gone_) {
    // An unbuffered stream may report a refused write only by its error flag.
    const size_t written = std::fwrite(held_.data(), 1, held_.size(), out_);
    if (written != held_.size() || std::fflush(out_) != 0 || std::ferror(out_)) gone_ = true;
  }
  held_.clear();
  if (terminal_) lastFlush_ = std::chrono::steady_clock::now();
}

void ConsoleUi::FlushIfDue() {
  if (held_.empty()) {
    clockCheckCountdown_ = 0;
  } else if (std::chrono::steady_clock::now() - lastFlush_ >= kTerminalFlushInterval) {
    Flush();
  } else {
    clockCheckCountdown_ = kCallsPerClockCheck;
  }
}

std::optional<std::string> ConsoleUi::ChooseFile() {
  std::optional<std::string> answer = std::move(file_);
  file_.reset();
  return answer;
}

std::string ConsoleUi::ShortDateText(Date date) { return LocalShortDate(date); }

void ConsoleUi::Finish() {
  if (statusShown_ && !gone_) held_ += '\n';
  statusShown_ = false;
  Flush();
}

}  // namespace tarvik::cli
