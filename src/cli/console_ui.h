// ConsoleUi: the Ui of tarvik-cli. Nothing waits for a person: every message box, error box
// and note becomes lines on standard error, in the order the boxes would appear, each after
// "tarvik-cli:", the day and the AMA file it is about (MessagePrefix). Captions and progress
// are a status line, drawn only when standard error is a terminal.
//
// The lines are gathered and written together, since a damaged file can raise a box per
// record: when kFlushBytes are held, when the run is about to wait or has closed an output
// file (FlushMessages), and at the end (Finish). On a terminal they are also written when
// kTerminalFlushInterval has passed, and the status line is written as soon as it changes,
// so that a person watching sees the run move.
//
// A write that fails (the reader of a pipe has gone, the disk is full) means the stream is
// gone: nothing more is written to it, and the run goes on as if the lines had been shown.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/ui.h"

namespace tarvik::cli {

// "tarvik-cli: ", then the day as YYYY-MM-DD and ": " when there is one, then the AMA file
// and ": " when there is one: what a message printed by tarvik-cli begins with.
std::string MessagePrefix(std::optional<Date> day, std::string_view file);

class ConsoleUi : public Ui {
 public:
  static constexpr size_t kFlushBytes = 256 << 10;
  static constexpr auto kTerminalFlushInterval = std::chrono::milliseconds(100);
  // While lines wait on a terminal, the clock is read every kCallsPerClockCheck calls of
  // ProcessPendingEvents (once per record).
  static constexpr int kCallsPerClockCheck = 4096;

  // `out` is where boxes and the status line go; `terminal` whether it is a terminal.
  // `start` and `days` answer the date picker and the days spinner; `file` is the answer of
  // the first open-file dialog (later ones are cancelled).
  ConsoleUi(std::FILE* out, bool terminal, Date start, int days,
            std::optional<std::string> file);
  ~ConsoleUi() override;  // writes what is still held
  ConsoleUi(const ConsoleUi&) = delete;
  ConsoleUi& operator=(const ConsoleUi&) = delete;

  // Nothing is pending on a console; on a terminal, lines held too long are written.
  void ProcessPendingEvents() override {
    if (clockCheckCountdown_ > 0 && --clockCheckCountdown_ == 0) FlushIfDue();
  }
  // The same with the clock read at once (a parallel conversion calls it once per chunk).
  void ProcessDueEvents() override {
    if (clockCheckCountdown_ > 0) FlushIfDue();
  }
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
  void FlushMessages() override { Flush(); }
  // Printed like a box, but not counted by BoxesShown: a note is no fault.
  void ShowNote(std::string_view text) override;
  void SetMessageContext(std::optional<Date> day, std::string_view file) override;

  // A line of tarvik-cli's own (not a box of the run): printed in its place among the boxes,
  // not counted by BoxesShown.
  void PrintLine(std::string_view text);

  // Ends the status line, if one is drawn, so that the shell's prompt starts on a line of
  // its own, and writes everything held.
  void Finish();

  // Message boxes and error boxes shown so far.
  int BoxesShown() const { return boxes_; }
  // False once a write to `out` has failed.
  bool StreamWritable() const { return !gone_; }

 private:
  // The text after MessagePrefix of the day and the file it is about.
  std::string WithContext(std::string_view text) const;
  void PrintBox(std::string_view text);
  void AppendStatus();
  void Flush();
  void FlushIfDue();
  int Percent() const;

  std::FILE* out_;
  bool terminal_;
  Date start_;
  int days_;
  std::optional<std::string> file_;
  int boxes_ = 0;
  std::optional<Date> contextDay_;  // what the boxes and notes are about
  std::string contextFile_;

  std::string held_;  // written to out_ at the next flush
  bool gone_ = false;
  std::chrono::steady_clock::time_point lastFlush_;
  int clockCheckCountdown_ = 0;  // 0: no clock checks (nothing held, or no terminal)

  std::string caption_;
  bool statusShown_ = false;
  int64_t progressMin_ = 0;
  int64_t progressMax_ = 0;
  int64_t progress_ = 0;
  int drawnPercent_ = -1;
};

}  // namespace tarvik::cli
