#include "cli/console_ui.h"

#include "platform/short_date.h"

namespace tarvik::cli {

ConsoleUi::ConsoleUi(std::FILE* out, bool terminal, Date start, int days,
                     std::optional<std::string> file)
    : out_(out), terminal_(terminal), start_(start), days_(days), file_(std::move(file)) {}

void ConsoleUi::PrintBox(std::string_view text) {
  ++boxes_;
  if (statusShown_) std::fputs("\r\033[K", out_);
  std::string lines(text);
  for (char& c : lines)
    if (c == '\r') c = '\n';
  lines += '\n';
  std::fwrite(lines.data(), 1, lines.size(), out_);
  // The status line comes back below the box.
  if (statusShown_) DrawStatus();
  std::fflush(out_);
}

void ConsoleUi::ShowMessage(std::string_view text) { PrintBox(text); }

void ConsoleUi::ShowError(std::string_view text) { PrintBox(text); }

void ConsoleUi::SetCaption(std::string_view text) {
  if (!terminal_) return;
  caption_ = text;
  DrawStatus();
}

void ConsoleUi::SetProgressMin(int64_t value) {
  if (!terminal_) return;
  progressMin_ = value;
}

void ConsoleUi::SetProgressMax(int64_t value) {
  if (!terminal_) return;
  progressMax_ = value;
  if (Percent() != drawnPercent_) DrawStatus();
}

void ConsoleUi::SetProgressPosition(int64_t value) {
  // Called once per record of a single file: only a change of the shown percentage costs
  // a write.
  if (!terminal_) return;
  progress_ = value;
  if (Percent() != drawnPercent_) DrawStatus();
}

int ConsoleUi::Percent() const {
  int64_t range = progressMax_ - progressMin_;
  if (range <= 0 || progress_ <= progressMin_) return -1;
  int64_t done = progress_ - progressMin_;
  if (done >= range) return 100;
  return static_cast<int>(done * 100 / range);
}

void ConsoleUi::DrawStatus() {
  drawnPercent_ = Percent();
  std::string line = "\r" + caption_;
  if (drawnPercent_ >= 0) line += ' ' + std::to_string(drawnPercent_) + '%';
  line += "\033[K";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
  statusShown_ = true;
}

std::optional<std::string> ConsoleUi::ChooseFile() {
  std::optional<std::string> answer = std::move(file_);
  file_.reset();
  return answer;
}

std::string ConsoleUi::ShortDateText(Date date) { return LocalShortDate(date); }

void ConsoleUi::Finish() {
  if (!statusShown_) return;
  std::fputs("\n", out_);
  std::fflush(out_);
  statusShown_ = false;
}

}  // namespace tarvik::cli
