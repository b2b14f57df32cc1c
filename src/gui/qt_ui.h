// QtUi: the desktop window's side of Ui. Message boxes and the error box are Qt's modal
// boxes with Russian buttons, the caption and the progress bar are TForm1's, the busy cursor
// covers the whole program, and pending events are pumped at most every few tens of
// milliseconds however often the core asks, so a conversion with the window open runs as
// fast as one without. Before any box or dialog opens, the progress bar shows the last
// position it was given.
#pragma once

#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui.h"

class QDateEdit;
class QProgressBar;
class QSpinBox;
class QWidget;

namespace tarvik {

class QtUi : public Ui {
 public:
  // The core calls ProcessPendingEvents once per record (and once every few hundred elements
  // of a long record); the clock is read only every kCallsPerClockCheck calls, and events are
  // pumped when kPumpIntervalMs have passed since the last pump.
  static constexpr int kCallsPerClockCheck = 256;
  static constexpr qint64 kPumpIntervalMs = 40;

  // Answers the open-file dialog: the chosen path, or an empty text when cancelled.
  using FileDialog = std::function<QString(QWidget* parent)>;

  // `window` owns the caption and parents the boxes; the others are the controls read and
  // driven by the loads. All must outlive this object.
  QtUi(QWidget* window, QProgressBar* progress, QDateEdit* startDate, QSpinBox* days);
  QtUi(const QtUi&) = delete;
  QtUi& operator=(const QtUi&) = delete;

  void ProcessPendingEvents() override;
  // Reads the clock at every call: the core calls it where it waits (for the workers of a
  // parallel conversion, for another run's lock) and once per chunk written.
  void ProcessDueEvents() override;
  void ShowMessage(std::string_view text) override;
  void ShowError(std::string_view text) override;
  void SetCaption(std::string_view text) override;
  void SetProgressMin(int64_t value) override;
  void SetProgressMax(int64_t value) override;
  void SetProgressPosition(int64_t value) override;
  void SetBusyCursor(bool busy) override;
  std::optional<std::string> ChooseFile() override;
  Date StartDate() override;
  int DayCount() override;
  void SetDayCount(int days) override;
  std::string ShortDateText(Date date) override;

  // A modal question box with the buttons "Да" and "Нет" ("Нет" the default); true for "Да".
  // "\r" separates the lines of `question`.
  bool Ask(std::string_view question);

  // Replaces QFileDialog::getOpenFileName (tests answer the dialog themselves).
  void SetFileDialog(FileDialog dialog) { fileDialog_ = std::move(dialog); }

  // The least time between two pumps (kPumpIntervalMs unless a test pumps at every clock
  // check with 0).
  void SetPumpInterval(qint64 milliseconds) { pumpIntervalMs_ = milliseconds; }

  // Pumps now: brings the progress bar up to date and processes what is pending.
  void PumpEvents();

  // How many times events were really pumped, and the time spent pumping (for the
  // throttling tests and the window benchmark).
  int64_t PumpCount() const { return pumps_; }
  int64_t PumpNanoseconds() const { return pumpNanoseconds_; }

 private:
  // Out of line, so that the frequent path of ProcessPendingEvents stays a few instructions.
  [[gnu::noinline]] void CheckClock();
  // Shows the progress values on the bar, scaled into int when they exceed it.
  void ApplyProgress();
  // Runs `show`, a box or a dialog, with the progress bar up to date and the normal cursor.
  void ShowModal(const std::function<void()>& show);
  // A modal box over the window with Russian buttons; the button that closed it.
  QMessageBox::StandardButton ShowBox(QMessageBox::Icon icon, std::string_view text,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton);

  QWidget* window_;
  QProgressBar* progress_;
  QDateEdit* startDate_;
  QSpinBox* days_;
  FileDialog fileDialog_;

  int callsUntilClockCheck_ = 1;
  qint64 pumpIntervalMs_ = kPumpIntervalMs;
  QElapsedTimer sincePump_;
  int64_t pumps_ = 0;
  int64_t pumpNanoseconds_ = 0;

  int64_t progressMin_ = 0;
  int64_t progressMax_ = 0;
  int64_t progressPosition_ = 0;
  bool progressPending_ = false;
  int busyDepth_ = 0;
};

}  // namespace tarvik
