#include "gui/qt_ui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QSpinBox>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "gui/translations.h"

namespace tarvik {
namespace {

// Message texts separate their lines with "\r"; Qt's boxes break lines at "\n".
QString BoxText(std::string_view text) {
  QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

QString DefaultFileDialog(QWidget* parent) { return QFileDialog::getOpenFileName(parent); }

}  // namespace

QtUi::QtUi(QWidget* window, QProgressBar* progress, QDateEdit* startDate, QSpinBox* days)
    : window_(window),
      progress_(progress),
      startDate_(startDate),
      days_(days),
      fileDialog_(DefaultFileDialog) {}

// The fast path is a decrement and a branch: it runs once per record.
void QtUi::ProcessPendingEvents() {
  if (--callsUntilClockCheck_ > 0) return;
  CheckClock();
}

void QtUi::ProcessDueEvents() { CheckClock(); }

void QtUi::CheckClock() {
  callsUntilClockCheck_ = kCallsPerClockCheck;
  if (sincePump_.isValid() && sincePump_.elapsed() < pumpIntervalMs_) return;
  PumpEvents();
}

void QtUi::PumpEvents() {
  QElapsedTimer pumpTime;
  pumpTime.start();
  if (progressPending_) ApplyProgress();
  QCoreApplication::processEvents();
  sincePump_.start();
  ++pumps_;
  pumpNanoseconds_ += pumpTime.nsecsElapsed();
}

void QtUi::ShowMessage(std::string_view text) {
  ShowBox(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtUi::ShowError(std::string_view text) {
  ShowBox(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtUi::Ask(std::string_view question) {
  return ShowBox(QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No,
                 QMessageBox::No) == QMessageBox::Yes;
}

QMessageBox::StandardButton QtUi::ShowBox(QMessageBox::Icon icon, std::string_view text,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, QCoreApplication::applicationName(), BoxText(text), buttons, window_);
  box.setDefaultButton(defaultButton);
  UseRussianButtons(&box);
  QMessageBox::StandardButton answer = QMessageBox::NoButton;
  ShowModal([&] {
    box.exec();
    answer = box.standardButton(box.clickedButton());
  });
  return answer;
}

void QtUi::SetCaption(std::string_view text) {
  window_->setWindowTitle(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// Range changes and moves to either end are shown at once (they mark the start and the end
// of a run); moves inside the range wait for the next pump, because a visible QProgressBar
// repaints synchronously on every visible step and a long file has millions of records.
void QtUi::SetProgressMin(int64_t value) {
  progressMin_ = value;
  ApplyProgress();
}

void QtUi::SetProgressMax(int64_t value) {
  progressMax_ = value;
  ApplyProgress();
}

void QtUi::SetProgressPosition(int64_t value) {
  progressPosition_ = value;
  if (!progress_->isVisible() || value <= progressMin_ || value >= progressMax_) {
    ApplyProgress();
  } else {
    progressPending_ = true;
  }
}

void QtUi::ApplyProgress() {
  progressPending_ = false;
  // Byte counts may pass INT_MAX: shift all three values right until they fit.
  const int64_t span = std::max(std::abs(progressMin_), std::abs(progressMax_));
  int shift = 0;
  while ((span >> shift) > INT_MAX) ++shift;
  const int low = static_cast<int>(progressMin_ >> shift);
  const int high = static_cast<int>(progressMax_ >> shift);
  if (high <= low) {
    // An empty range would make QProgressBar show its busy animation; show an empty bar.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    return;
  }
  progress_->setRange(low, high);
  progress_->setValue(static_cast<int>(std::clamp<int64_t>(progressPosition_ >> shift, low, high)));
}

// The loads nest their busy spans (a batch over its days): the cursor is pushed on the first
// and restored with the last.
void QtUi::SetBusyCursor(bool busy) {
  if (busy) {
    if (busyDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (busyDepth_ > 0) {
    if (--busyDepth_ == 0) QApplication::restoreOverrideCursor();
  }
}

// A box or a dialog waits for the user: the bar shows where the load stands (not where the
// last pump left it), and the cursor is the normal one, to aim at the buttons.
void QtUi::ShowModal(const std::function<void()>& show) {
  if (progressPending_) ApplyProgress();
  if (busyDepth_ > 0) QApplication::restoreOverrideCursor();
  show();
  if (busyDepth_ > 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

std::optional<std::string> QtUi::ChooseFile() {
  QString path;
  ShowModal([&] { path = fileDialog_(window_); });
  if (path.isEmpty()) return std::nullopt;
  // The core opens files by the platform's own path bytes.
  return QFile::encodeName(path).toStdString();
}

Date QtUi::StartDate() {
  const QDate date = startDate_->date();
  return Date{date.year(), date.month(), date.day()};
}

int QtUi::DayCount() { return days_->value(); }

void QtUi::SetDayCount(int days) { days_->setValue(days); }

std::string QtUi::ShortDateText(Date date) {
  return QLocale::system()
      .toString(QDate(date.Year, date.Month, date.Day), QLocale::ShortFormat)
      .toStdString();
}

}  // namespace tarvik
