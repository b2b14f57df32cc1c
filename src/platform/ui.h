// Ui: everything the core asks of the screen. The window and the console front end implement
// it; the workers of a parallel conversion use a silent one (silent_ui.h); tests use a
// recording one.
// Texts handed to it are UTF-8; "\r" separates the lines of a message box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/calendar.h"

namespace tarvik {

class Ui {
 public:
  virtual ~Ui() = default;

  // Lets the window handle what is pending (repaint, clicks). Called once per record (and
  // once every few hundred elements of a long one) and per file, so it must cost next to
  // nothing when there is nothing to do: a front end decides how often it really pumps.
  virtual void ProcessPendingEvents() = 0;

  // Lets the window handle what is pending once its interval for that has passed, however
  // often it is called: the core calls it where it waits (for the workers of a parallel
  // conversion, for another run's lock on the output file) and after each chunk of lines.
  virtual void ProcessDueEvents() { ProcessPendingEvents(); }

  // A modal information box with one OK button; returns when it is closed.
  virtual void ShowMessage(std::string_view text) = 0;
  // The standard error box, showing an error's own text.
  virtual void ShowError(std::string_view text) = 0;

  // A line that needs no answer and is no fault, for a front end that prints lines (the
  // console): a run waiting for a file that another run holds, a file skipped as converted
  // before, the files behind a size mismatch. The window has no place for it.
  virtual void ShowNote(std::string_view /*text*/) {}

  // What the boxes and notes that follow are about, for a front end that prints them as lines
  // (the console puts the day and the AMA file before each): the day being loaded (none
  // outside a batch) and the AMA file ("" when none). The window shows neither.
  virtual void SetMessageContext(std::optional<Date> /*day*/, std::string_view /*file*/) {}

  // Shows now what a front end holds back of the boxes so far, to write several at once
  // (the console's lines on standard error). The core calls it before a run waits for a file
  // that another run holds and when a run has closed its output file; a front end that shows
  // every box as it comes has nothing to do.
  virtual void FlushMessages() {}

  // The main window's caption, which serves as the status line.
  virtual void SetCaption(std::string_view text) = 0;

  // ProgressBar1.
  virtual void SetProgressMin(int64_t value) = 0;
  virtual void SetProgressMax(int64_t value) = 0;
  virtual void SetProgressPosition(int64_t value) = 0;

  // The program-wide busy (hourglass) cursor.
  virtual void SetBusyCursor(bool busy) = 0;

  // A modal open-file dialog with default settings; the chosen file's path, or nothing when
  // the user cancelled.
  virtual std::optional<std::string> ChooseFile() = 0;

  // The date picker DateTimePicker1 and the days spinner UpDown1 that the batch load reads.
  virtual Date StartDate() = 0;
  virtual int DayCount() = 0;
  virtual void SetDayCount(int days) = 0;

  // A date in the short date format of the user's regional settings.
  virtual std::string ShortDateText(Date date) = 0;
};

}  // namespace tarvik
