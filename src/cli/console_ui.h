// ConsoleUi: the Ui of tarvik-cli. Nothing waits for a person: every message box and error
// box becomes lines on standard error, in the order the boxes would appear. Captions and
// progress are a status line, drawn only when standard error is a terminal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/ui.h"

namespace tarvik::cli {

class ConsoleUi : public Ui {
 public:
  // `out` is where boxes and the status line go; `terminal` whether it is a terminal.
  // `start` and `days` answer the date picker and the days spinner; `file` is the answer of
  // the first open-file dialog (later ones are cancelled).
  ConsoleUi(std::FILE* out, bool terminal, Date start, int days,
            std::optional<std::string> file);

  // Nothing is pending on a console.
  void ProcessPendingEvents() override {}
  void ShowMessage(std::string_view text) override;
  void ShowError(std::string_view text) override;
  void SetCaption(std::string_view text) override;
  void SetProgressMin(int64_t value) override;
  void SetProgressMax(int64_t value) override;
  void SetProgressPosition(int64_t value) override;
  void SetBusyCursor(bool) override {}
  std::optional<std::string> ChooseFile() override;
  Date StartDate() override { return start_; }
  int DayCount() override { return days_; }
  void SetDayCount(int days) override { days_ = days; }
  std::string ShortDateText(Date date) override;

  // Ends the status line, if one is drawn, so that the shell's prompt starts on a line of
  // its own.
  void Finish();

  // Message boxes and error boxes shown so far.
  int BoxesShown() const { return boxes_; }

 private:
  void PrintBox(std::string_view text);
  void DrawStatus();
  int Percent() const;

  std::FILE* out_;
  bool terminal_;
  Date start_;
  int days_;
  std::optional<std::string> file_;
  int boxes_ = 0;

  std::string caption_;
  bool statusShown_ = false;
  int64_t progressMin_ = 0;
  int64_t progressMax_ = 0;
  int64_t progress_ = 0;
  int drawnPercent_ = -1;
};

}  // namespace tarvik::cli
