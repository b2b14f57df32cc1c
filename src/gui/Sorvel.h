// TForm1: the main window. The search group (first day, number of days, SpeedButton1) starts
// the batch load, "Открыть" the single file load; the settings grid shows Sorvel.ini's rows
// with the button column that chooses the folders and saves the grid; the caption is the
// status line and ProgressBar1 follows the loads. The handlers call the core's loads and
// settings actions with the window's QtUi.
//
// The keyboard: one Tab order, top to bottom (date, days, search, open, about, the grid as
// one stop, the button column, the export options as one stop), a focus mark on each, and
// Enter presses a focused button. The grid's sizes follow the font in use, so its fixed
// keys are whole at any font size and scale factor, and it shows all its rows beside their
// buttons.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"

class QAction;
class QActionGroup;
class QCloseEvent;
class QDateEdit;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShowEvent;
class QSpinBox;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

struct RunState;
class QtUi;
class TForm2;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Where the window opens when it fits on the screen there.
  static constexpr QPoint kFixedPosition{120, 80};

  // `arguments` are the command line after the program's path; `exeDir` is the program's
  // folder with its final separator, where Sorvel.ini lives. `state` must outlive the window.
  TForm1(RunState& state, std::vector<std::string> arguments, std::string exeDir);
  ~TForm1() override;

  // The loads that the buttons and the start-up run start. While one runs the two load
  // buttons are disabled and a second call does nothing; the grid and the folder actions
  // stay usable, and a setting changed meanwhile applies to the files converted after it.
  void AmaLoadAll();
  void AmaLoadOne();

  // The about window that BitBtn1 shows.
  void SetAboutWindow(TForm2* about) { about_ = about; }

  // True once the start-up run has asked the program to end ("-x").
  bool EndRequested() const { return endRequested_; }

  QtUi& Ui() { return *ui_; }

  // The question asked when the window is closed during a load ("\r" breaks its lines).
  static constexpr const char* kStopLoadQuestion =
      "Идет загрузка файлов.\rПрервать загрузку и закрыть программу?";

 public slots:
  void SpeedButton1Click();
  void SpeedButton2Click();
  void BitBtn1Click();
  void AmaPachSaveExecute();
  void DistSaveExecute();
  void ConfSaveExecute();

 protected:
  void showEvent(QShowEvent* event) override;
  // During a load: asks whether to stop it; on yes the load ends with the lines written so
  // far whole (RunState::StopRequested) and the window closes then, ending the program.
  void closeEvent(QCloseEvent* event) override;
  // Enter and Return press the focused button.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  // Runs when the window is first shown, before it is seen: yesterday into the date picker,
  // the settings, then the command line and the start-up run.
  void FormShow();

  // The grid's rows as the window shows them, decoded from CP1251.
  void ShowGrid();
  // Takes the values typed into the grid into grid_ (encoded to CP1251); rows left as they
  // were keep their bytes.
  void TakeGridEdits();
  // Sizes the grid from the font in use: rows, columns, the grid showing every row, and one
  // button of the column beside each row.
  void LayOutGrid();
  // Moves the window from its fixed position just enough to lie wholly on its screen.
  void KeepOnScreen();
  // Disables the two load buttons for a load and enables them after it. Disabling a focused
  // load button moves the focus on (to the about button); once the load is over the focus
  // goes back to the control that had it before, unless it has been moved since.
  void SetLoading(bool loading);
  // Closes the window when a close asked for during the load that just ended.
  void CloseIfAsked();

  RunState& state_;
  std::vector<std::string> arguments_;
  std::string exeDir_;
  SettingsGrid grid_;
  std::unique_ptr<QtUi> ui_;
  TForm2* about_ = nullptr;
  bool shown_ = false;
  bool endRequested_ = false;
  bool closeAfterLoad_ = false;
  // The window's focus before a load and where disabling the load buttons put it.
  QPointer<QWidget> focusBeforeLoad_;
  QPointer<QWidget> focusAfterDisabling_;

  QDateEdit* DateTimePicker1;
  QSpinBox* UpDown1;
  QToolButton* SpeedButton1;
  QPushButton* SpeedButton2;
  QPushButton* BitBtn1;
  QTableWidget* ValueListEditor1;
  QWidget* ButtonGroup1;
  QVBoxLayout* buttonColumn_;
  QList<QToolButton*> buttons_;
  QActionGroup* ActionList1;
  QAction* AmaPachSave;
  QAction* DistSave;
  QAction* ConfSave;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QProgressBar* ProgressBar1;
};

}  // namespace tarvik
