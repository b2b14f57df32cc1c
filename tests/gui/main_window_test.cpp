// TForm1: its controls and texts, the settings grid with its three actions, and the loads
// started from its buttons, with every box and dialog answered by the test.
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "export/run_state.h"
#include "gui/Sorvel.h"
#include "gui/about.h"
#include "gui/qt_ui.h"
#include "gui_test_support.h"
#include "load/batch_load.h"
#include "platform/cp1251.h"
#include "support/output_text.h"

namespace tarvik {
namespace {

using testing::CountLines;

// Whether every line of an output text is whole: ended by CR LF, with all 51 fields.
bool WholeLines(const std::string& text) {
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return false;
  for (const std::string& line : testing::SplitLines(text)) {
    if (std::count(line.begin(), line.end(), ',') != 50) return false;
  }
  return true;
}

// The end of a settings line holding `value`.
std::string Row(const std::string& value) {
  std::string row = "=";
  row.append(value).append("\r\n");
  return row;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // A window over a fresh program folder, shown (which loads the settings), on 6 March 2006.
  void Open(std::vector<std::string> arguments = {}) {
    folder = std::make_unique<testing::ProgramFolder>();
    state = std::make_unique<RunState>();
    state->Seams.Today = [] { return Date{2006, 3, 6}; };
    form = std::make_unique<TForm1>(*state, std::move(arguments), folder->Dir());
    form->show();
  }
  template <typename T>
  T* Find(const char* name) {
    T* widget = form->findChild<T*>(QString::fromLatin1(name));
    if (!widget) qWarning("no control %s", name);
    return widget;
  }
  QTableWidget* Grid() { return Find<QTableWidget>("ValueListEditor1"); }
  void Type(int row, const QString& value) { Grid()->item(row, 1)->setText(value); }
  // Points the grid's folders into the program folder and saves it.
  void UseFolders() {
    Type(0, QString::fromStdString(folder->Path("ama/")));
    Type(1, QString::fromStdString(folder->Path("out/")));
    Find<QAction>("ConfSave")->trigger();
    folder->Write("out/.keep", "");
  }

  // The button of the column beside grid row `row` (0 is the title row).
  QToolButton* ColumnButton(int row) {
    return Find<QToolButton>(qPrintable(QStringLiteral("ButtonGroup1Button%1").arg(row)));
  }
  // Runs `act` once, from the window's events while a load converts the middle of a file,
  // as a click or a close by the user comes; the window pumps at every clock check, so a
  // file of kLongFile records has several pumps.
  void DuringConversion(std::function<void()> act) {
    form->Ui().SetPumpInterval(0);
    auto* timer = new QTimer(form.get());
    timer->setInterval(0);
    connect(timer, &QTimer::timeout, form.get(), [this, timer, act] {
      if (!state->Decoding.DataBuffer || state->Decoding.RecordStart == 0) return;
      timer->stop();
      act();
    });
    timer->start();
  }
  static constexpr int kLongFile = 20000;

  std::unique_ptr<testing::ProgramFolder> folder;
  std::unique_ptr<RunState> state;
  std::unique_ptr<TForm1> form;
  // Every box of a test is answered (and kept), so no test hangs on a box it did not expect.
  std::unique_ptr<testing::BoxAnswerer> boxes;

 private slots:
  void init() { boxes = std::make_unique<testing::BoxAnswerer>(); }
  void cleanup() {
    form.reset();
    state.reset();
    folder.reset();
    boxes.reset();
  }

  // Every control with its text as the users know it; a renamed or retitled control breaks
  // the users' habits and the operators' instructions.
  void controlsAndTexts() {
    Open();
    QCOMPARE(form->windowTitle(), QStringLiteral("Tarvik"));
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);

    QCOMPARE(Find<QGroupBox>("GroupBox1")->title(), QStringLiteral(" Поиск и загрузка  файлов "));
    QCOMPARE(Find<QGroupBox>("GroupBox2")->title(), QStringLiteral(" Одиночный файл "));
    QCOMPARE(Find<QGroupBox>("GroupBox3")->title(), QStringLiteral(" Параметры экспорта "));
    QCOMPARE(Find<QLabel>("Label1")->text(), QStringLiteral("Начиная с:"));
    QCOMPARE(Find<QLabel>("Label2")->text(), QStringLiteral("за"));
    QCOMPARE(Find<QLabel>("Label3")->text(), QStringLiteral("дней"));
    QCOMPARE(Find<QPushButton>("SpeedButton2")->text(), QStringLiteral("Открыть"));
    QVERIFY(!Find<QToolButton>("SpeedButton1")->icon().isNull());
    QVERIFY(!Find<QPushButton>("BitBtn1")->icon().isNull());
    QVERIFY(Find<QWidget>("Panel1") && Find<QWidget>("Panel2") && Find<QWidget>("Panel3"));
    QVERIFY(Find<QProgressBar>("ProgressBar1"));

    auto* picker = Find<QDateEdit>("DateTimePicker1");
    QVERIFY(picker->calendarPopup());
    QCOMPARE(picker->date(), QDate(2006, 3, 5));  // yesterday
    // Run with LANG=en_US, whose short format has a two-digit year.
    QVERIFY2(picker->displayFormat().contains(QStringLiteral("yyyy")),
             qPrintable(picker->displayFormat()));
    auto* days = Find<QSpinBox>("UpDown1");
    QCOMPARE(days->minimum(), 1);
    QCOMPARE(days->maximum(), 100);
    QCOMPARE(days->singleStep(), 1);
    QCOMPARE(days->value(), 1);
    QCOMPARE(Find<QLineEdit>("Edit1")->text(), QStringLiteral("1"));

    QVERIFY(!Find<QRadioButton>("RadioButton1")->isChecked());
    QCOMPARE(Find<QRadioButton>("RadioButton1")->text(), QStringLiteral("Только тарификация"));
    QVERIFY(Find<QRadioButton>("RadioButton2")->isChecked());
    QCOMPARE(Find<QRadioButton>("RadioButton2")->text(), QStringLiteral("Все записи"));

    QTableWidget* grid = Grid();
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Наименование"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Значение"));
    // 150 and 273 pixels at the system's 8 points; wider keys widen both alike.
    QVERIFY(grid->columnWidth(0) >= 150);
    QVERIFY(std::abs(grid->columnWidth(1) * 150 - grid->columnWidth(0) * 273) <= 150);
    QCOMPARE(grid->rowCount(), 4);
    for (int row = 0; row < grid->rowCount(); ++row) {
      QVERIFY(!(grid->item(row, 0)->flags() & Qt::ItemIsEditable));
      QVERIFY(grid->item(row, 1)->flags() & Qt::ItemIsEditable);
    }

    // The button column: one button per grid row, the title row included.
    QList<QToolButton*> buttons = Find<QWidget>("ButtonGroup1")->findChildren<QToolButton*>();
    QCOMPARE(buttons.size(), 5);
    QCOMPARE(buttons[0]->defaultAction(), nullptr);
    QCOMPARE(buttons[1]->defaultAction(), Find<QAction>("AmaPachSave"));
    QCOMPARE(buttons[1]->text(), QStringLiteral("...."));
    QCOMPARE(buttons[2]->defaultAction(), Find<QAction>("DistSave"));
    QCOMPARE(buttons[2]->text(), QStringLiteral("..."));
    QCOMPARE(buttons[3]->defaultAction(), nullptr);
    QCOMPARE(buttons[4]->defaultAction(), Find<QAction>("ConfSave"));
    QVERIFY(!buttons[4]->icon().isNull());
    for (QToolButton* button : buttons) QCOMPARE(button->height(), grid->rowHeight(0));
  }

  // One Tab order, top to bottom, each control once, with a focus mark on each (the control
  // looks different with the focus); Shift+Tab walks it back. The grid is one stop: the
  // arrows move inside and Tab leaves it, from an open cell editor too. The export options
  // are one stop, at the one selected.
  void tabOrderVisitsEveryControlOnce() {
    Open();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    const QList<QWidget*> order = {Find<QWidget>("DateTimePicker1"),
                                   Find<QWidget>("UpDown1"),
                                   Find<QWidget>("SpeedButton1"),
                                   Find<QWidget>("SpeedButton2"),
                                   Find<QWidget>("BitBtn1"),
                                   Grid(),
                                   ColumnButton(1),
                                   ColumnButton(2),
                                   ColumnButton(4),
                                   Find<QWidget>("RadioButton2")};
    const auto tab = [](Qt::Key key = Qt::Key_Tab) {
      QTest::keyClick(QApplication::focusWidget(), key,
                      key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    };
    order.front()->setFocus();
    form->setAttribute(Qt::WA_KeyboardFocusChange);  // as after a Tab: focus marks are shown
    for (qsizetype step = 1; step <= order.size(); ++step) {
      QWidget* control = QApplication::focusWidget();
      QCOMPARE(control, order[(step - 1) % order.size()]);
      const QImage focused = control->grab().toImage();
      tab();
      QVERIFY2(control->grab().toImage() != focused, qPrintable(control->objectName()));
    }
    for (qsizetype step = order.size() - 1; step >= 0; --step) {
      tab(Qt::Key_Backtab);
      QCOMPARE(QApplication::focusWidget(), order[step]);
    }

    QTableWidget* grid = Grid();
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentCell(0, 1);
    tab(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(grid->currentRow(), 1);
    grid->editItem(grid->item(1, 1));
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor != grid && grid->isAncestorOf(editor));
    QTest::keyClicks(editor, QStringLiteral("/x/"));
    tab();
    QCOMPARE(QApplication::focusWidget(), ColumnButton(1));
    QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("/x/"));
    grid->editItem(grid->item(2, 1));
    tab(Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), Find<QWidget>("BitBtn1"));

    // An arrow selects the other option, which then is the stop.
    Find<QWidget>("RadioButton2")->setFocus(Qt::TabFocusReason);
    tab(Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), Find<QWidget>("RadioButton1"));
    QVERIFY(Find<QRadioButton>("RadioButton1")->isChecked());
    ColumnButton(4)->setFocus(Qt::TabFocusReason);
    tab();
    QCOMPARE(QApplication::focusWidget(), Find<QWidget>("RadioButton1"));
  }

  // A date typed into the picker, separators and all, in the locale's order and with its
  // separator; the focus stays in the picker and nothing goes into the days. The separator
  // typed after a part used to go wrong twice: it left the picker for the days, and, after a
  // part that takes no more digits ("05", or "5" for a day, where Qt moves on by itself), it
  // skipped the next part (05.01.2026 showed as 05.03.0000). A row's format is a locale's
  // short one, or empty for the window's own (the system's), whose separator is typed for ".".
  void datePickerTakesADateAsTyped_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    const QDate fifthOfJanuary(2026, 1, 5);
    const QString ru = QStringLiteral("dd.MM.yyyy");
    const QString us = QStringLiteral("M/d/yyyy");
    const QString sv = QStringLiteral("yyyy-MM-dd");
    const QString hu = QStringLiteral("yyyy. MM. dd.");
    QTest::newRow("own 1.1.2006") << QString() << QStringLiteral("1.1.2006") << QDate(2006, 1, 1);
    QTest::newRow("ru 05.01.2026") << ru << QStringLiteral("05.01.2026") << fifthOfJanuary;
    QTest::newRow("ru 5.1.2026") << ru << QStringLiteral("5.1.2026") << fifthOfJanuary;
    QTest::newRow("ru 05012026") << ru << QStringLiteral("05012026") << fifthOfJanuary;
    QTest::newRow("ru 31.12.2026") << ru << QStringLiteral("31.12.2026") << QDate(2026, 12, 31);
    QTest::newRow("us 01/05/2026") << us << QStringLiteral("01/05/2026") << fifthOfJanuary;
    QTest::newRow("us 12/31/2026") << us << QStringLiteral("12/31/2026") << QDate(2026, 12, 31);
    QTest::newRow("sv 2026-01-05") << sv << QStringLiteral("2026-01-05") << fifthOfJanuary;
    QTest::newRow("sv 2026-1-5") << sv << QStringLiteral("2026-1-5") << fifthOfJanuary;
    QTest::newRow("hu 2026. 01. 05.") << hu << QStringLiteral("2026. 01. 05.") << fifthOfJanuary;
    QTest::newRow("hu 2026. 1. 5.") << hu << QStringLiteral("2026. 1. 5.") << fifthOfJanuary;
  }
  void datePickerTakesADateAsTyped() {
    QFETCH(QString, format);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    Open();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto* picker = Find<QDateEdit>("DateTimePicker1");
    if (format.isEmpty()) {
      const QString own = picker->displayFormat();
      const auto separator =
          std::find_if(own.begin(), own.end(), [](QChar c) { return !c.isLetter(); });
      QVERIFY(separator != own.end());
      typed.replace(QLatin1Char('.'), *separator);
    } else {
      picker->setDisplayFormat(format);
    }
    // Arrived at by Tab, with the first part selected.
    Find<QSpinBox>("UpDown1")->setFocus();
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(picker, typed);
    QCOMPARE(QApplication::focusWidget(), picker);
    QCOMPARE(picker->date(), date);
    QCOMPARE(Find<QSpinBox>("UpDown1")->value(), 1);
  }

  // Enter presses the focused button, whichever it is.
  void enterPressesTheFocusedButton() {
    Open();
    UseFolders();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    TForm2 about(form.get());
    form->SetAboutWindow(&about);
    int dialogs = 0;
    form->Ui().SetFileDialog([&](QWidget*) {
      ++dialogs;
      return QString();
    });
    struct Case {
      QWidget* button;
      std::function<bool()> pressed;
    };
    const Case cases[] = {
        {Find<QWidget>("SpeedButton1"), [&] { return boxes->Boxes.size() == 1; }},  // not found
        {Find<QWidget>("SpeedButton2"), [&] { return dialogs == 1; }},
        {Find<QWidget>("BitBtn1"), [&] { return about.isVisible(); }},
        {ColumnButton(1), [&] { return dialogs == 2; }},
        {ColumnButton(2), [&] { return dialogs == 3; }},
        {ColumnButton(4), [&] { return state->Settings.NullText == "typed"; }},
        {Find<QWidget>("RadioButton1"),
         [&] { return Find<QRadioButton>("RadioButton1")->isChecked(); }},
    };
    Type(3, QStringLiteral("typed"));
    for (const Case& c : cases) {
      // A box or the about window took the activation away.
      form->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(form.get()));
      c.button->setFocus(Qt::TabFocusReason);
      QCOMPARE(QApplication::focusWidget(), c.button);
      QVERIFY2(!c.pressed(), qPrintable(c.button->objectName()));
      QTest::keyClick(c.button, Qt::Key_Return);
      QVERIFY2(c.pressed(), qPrintable(c.button->objectName()));
    }
  }

  // A load started with Enter gives the focus back to its button when it ends: disabling the
  // two load buttons for the load moved it on to the about button, and an Enter pressed after
  // the load's last box opened the about window. A control gone to during the load keeps it.
  void loadGivesTheFocusBack_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("toGridDuringLoad");
    QTest::newRow("search") << QStringLiteral("SpeedButton1") << false;
    QTest::newRow("open") << QStringLiteral("SpeedButton2") << false;
    QTest::newRow("search, then the grid") << QStringLiteral("SpeedButton1") << true;
    QTest::newRow("open, then the grid") << QStringLiteral("SpeedButton2") << true;
  }
  void loadGivesTheFocusBack() {
    QFETCH(QString, button);
    QFETCH(bool, toGridDuringLoad);
    Open();
    UseFolders();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    bool duringLoad = false;
    const auto meanwhile = [&] {
      duringLoad = true;
      if (toGridDuringLoad) Grid()->setFocus(Qt::MouseFocusReason);
    };
    // The search finds no files and shows its box; "Открыть" shows its dialog, cancelled.
    boxes->OnBox = [&](QMessageBox*) { meanwhile(); };
    form->Ui().SetFileDialog([&](QWidget*) {
      meanwhile();
      return QString();
    });
    auto* load = Find<QWidget>(qPrintable(button));
    load->setFocus(Qt::TabFocusReason);
    QTest::keyClick(load, Qt::Key_Return);

    QVERIFY(duringLoad);
    QCOMPARE(form->focusWidget(), toGridDuringLoad ? static_cast<QWidget*>(Grid()) : load);
  }

  // A first start writes the defaults; the grid shows the CP1251 keys decoded.
  void firstStartShowsDefaultsDecoded() {
    Open();
    QTableWidget* grid = Grid();
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("Путь к файлам *.ама"));
    QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("Путь к папке назначения"));
    QCOMPARE(grid->item(2, 0)->text(), QStringLiteral("Разделитель (t-tab)"));
    QCOMPARE(grid->item(3, 0)->text(), QStringLiteral("Символ NULL"));
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("T:\\transfer\\"));
    QCOMPARE(grid->item(1, 1)->text(), QString::fromStdString(folder->Dir()));
    QCOMPARE(grid->item(2, 1)->text(), QStringLiteral(","));
    QCOMPARE(grid->item(3, 1)->text(), QString());
    QCOMPARE(state->Settings.SettingsPath, folder->Path("Sorvel.ini"));
  }

  // ConfSave writes what was typed (Cyrillic as CP1251 bytes) and puts it in force.
  void confSaveSavesAndAppliesTypedValues() {
    Open();
    Type(0, QStringLiteral("/data/ama/"));
    Type(2, QStringLiteral("t"));
    Type(3, QStringLiteral("нет"));
    Find<QAction>("ConfSave")->trigger();

    QCOMPARE(state->Settings.AmaDir, std::string("/data/ama/"));
    QCOMPARE(state->Settings.Delimiter, '\t');
    QCOMPARE(state->Settings.NullText, std::string("\xED\xE5\xF2"));  // "нет" in CP1251
    const std::string file = folder->Read("Sorvel.ini");
    QVERIFY(file.find(Utf8ToCp1251("Путь к файлам *.ама") + "=/data/ama/\r\n") == 0);
    QVERIFY(file.find("=t\r\n") != std::string::npos);
    QVERIFY(file.find(Utf8ToCp1251("Символ NULL") + "=\xED\xE5\xF2\r\n") != std::string::npos);
    QCOMPARE(Grid()->item(3, 1)->text(), QStringLiteral("нет"));
    QVERIFY(boxes->Boxes.isEmpty());
  }

  // A folder typed with a character that CP1251 lacks used to be saved as "?": the file is
  // saved as UTF-8 instead, and the window shows the text as typed.
  void confSaveKeepsAFolderOutsideCp1251() {
    Open();
    Type(1, QStringLiteral("/home/José/"));
    Find<QAction>("ConfSave")->trigger();

    QCOMPARE(state->Settings.DestDir, std::string("/home/Jos\xC3\xA9/"));
    QVERIFY(folder->Read("Sorvel.ini").rfind("\xEF\xBB\xBF", 0) == 0);
    QCOMPARE(Grid()->item(0, 0)->text(), QStringLiteral("Путь к файлам *.ама"));
    QCOMPARE(Grid()->item(1, 1)->text(), QStringLiteral("/home/José/"));
    QVERIFY(boxes->Boxes.isEmpty());
  }

  // The user types into a cell and clicks ConfSave without leaving the cell: the text still
  // in the cell's editor is what gets saved and applied.
  void confSaveTakesTheTextOfAnOpenEditor() {
    Open();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTableWidget* grid = Grid();
    grid->setCurrentCell(3, 1);
    grid->editItem(grid->item(3, 1));
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid && grid->isAncestorOf(editor));
    QTest::keyClicks(editor, QStringLiteral("NULL"));
    Find<QAction>("ConfSave")->trigger();

    QCOMPARE(state->Settings.NullText, std::string("NULL"));
    QCOMPARE(grid->item(3, 1)->text(), QStringLiteral("NULL"));
  }

  // A settings file that cannot be written: the error box, and the settings in force stay
  // as they were (the typed delimiter is not applied).
  void confSaveErrorLeavesSettingsInForce() {
    Open();
    QFile::remove(QString::fromStdString(state->Settings.SettingsPath));
    QVERIFY(
        QDir().mkdir(QString::fromStdString(state->Settings.SettingsPath)));  // a folder in its way
    Type(2, QStringLiteral(";"));
    Find<QAction>("ConfSave")->trigger();

    QCOMPARE(boxes->Boxes.size(), 1);
    QCOMPARE(boxes->Boxes[0].Icon, QMessageBox::Critical);
    QVERIFY(!boxes->Boxes[0].Text.isEmpty());
    QCOMPARE(state->Settings.Delimiter, ',');
    QCOMPARE(Grid()->item(2, 1)->text(), QStringLiteral(";"));  // what was typed stays shown
  }

  // "...." and "..." take the folder of the file picked in the dialog, with its separator;
  // a cancelled dialog changes nothing.
  void folderActionsTakeTheChosenFolder() {
    Open();
    QString answer = QString::fromStdString(folder->Path("ama/x.ama"));
    form->Ui().SetFileDialog([&](QWidget*) { return answer; });
    Find<QAction>("AmaPachSave")->trigger();
    QCOMPARE(state->Settings.AmaDir, folder->Path("ama/"));
    QCOMPARE(Grid()->item(0, 1)->text(), QString::fromStdString(folder->Path("ama/")));

    answer = QString::fromStdString(folder->Path("out/y.txt"));
    Find<QAction>("DistSave")->trigger();
    QCOMPARE(state->Settings.DestDir, folder->Path("out/"));
    const std::string file = folder->Read("Sorvel.ini");
    QVERIFY(file.find(Row(folder->Path("ama/"))) != std::string::npos);
    QVERIFY(file.find(Row(folder->Path("out/"))) != std::string::npos);

    answer.clear();
    Find<QAction>("DistSave")->trigger();
    QCOMPARE(state->Settings.DestDir, folder->Path("out/"));
    QCOMPARE(folder->Read("Sorvel.ini"), file);
    QVERIFY(boxes->Boxes.isEmpty());
  }

  // SpeedButton1: the day's file is converted into the batch output, the caption reports
  // the lines and the spinner goes back to 1; a day without files shows its box.
  void batchLoadFromSpeedButton1() {
    Open();
    UseFolders();
    folder->Write("ama/AMA20060305_01.ama", testing::HeadOnlyRecords(3));
    Find<QSpinBox>("UpDown1")->setValue(2);
    Find<QToolButton>("SpeedButton1")->click();

    QCOMPARE(CountLines(folder->Read("out/05032006_2.txt")), int64_t{3});
    QCOMPARE(form->windowTitle(), QStringLiteral("Загружено: 3 записей."));
    QCOMPARE(Find<QSpinBox>("UpDown1")->value(), 1);
    // The second day, 6 March, has no files.
    QCOMPARE(boxes->Boxes.size(), 1);
    QCOMPARE(boxes->Boxes[0].Icon, QMessageBox::Information);
    QVERIFY(boxes->Boxes[0].Text.startsWith(QStringLiteral("Файлы за ")));
    QVERIFY(boxes->Boxes[0].Text.endsWith(QStringLiteral(" не найдены!")));
    QVERIFY(!QApplication::overrideCursor());
  }

  // While a load runs (here held by its not-found box) the two load buttons are disabled
  // and a second load does not start; the grid's actions stay usable.
  void onlyTheLoadButtonsWaitForALoad() {
    Open();
    UseFolders();
    bool checked = false;
    boxes->OnBox = [&](QMessageBox*) {
      if (checked) return;
      checked = true;
      QVERIFY(!Find<QToolButton>("SpeedButton1")->isEnabled());
      QVERIFY(!Find<QPushButton>("SpeedButton2")->isEnabled());
      for (const char* action : {"AmaPachSave", "DistSave", "ConfSave"}) {
        QVERIFY2(Find<QAction>(action)->isEnabled(), action);
      }
      QVERIFY(Grid()->isEnabled());
      form->AmaLoadAll();  // refused: no second box, no second caption
    };
    Find<QToolButton>("SpeedButton1")->click();

    QVERIFY(checked);
    QCOMPARE(boxes->Boxes.size(), 1);
    QCOMPARE(form->windowTitle(), QStringLiteral("Загружено: 0 записей."));
    QVERIFY(Find<QToolButton>("SpeedButton1")->isEnabled());
    QVERIFY(Find<QPushButton>("SpeedButton2")->isEnabled());
  }

  // "..." clicked while the first day's file converts: that file goes on into the output it
  // opened, the next day's file goes to the new folder, under the batch's name.
  void destinationChosenDuringABatchAppliesToTheNextFile() {
    Open();
    UseFolders();
    folder->Write("ama/AMA20060305_01.ama", testing::HeadOnlyRecords(kLongFile, 1));
    folder->Write("ama/AMA20060306_01.ama", testing::HeadOnlyRecords(3, 900001));
    folder->Write("out2/.keep", "");
    const QString answer = QString::fromStdString(folder->Path("out2/x.txt"));
    form->Ui().SetFileDialog([&](QWidget*) { return answer; });
    bool clicked = false;
    DuringConversion([&] {
      QVERIFY(!Find<QToolButton>("SpeedButton1")->isEnabled());
      QToolButton* dist = ColumnButton(2);
      QVERIFY(dist->isEnabled());
      dist->click();
      clicked = true;
    });
    Find<QSpinBox>("UpDown1")->setValue(2);
    Find<QToolButton>("SpeedButton1")->click();

    QVERIFY(clicked);
    QCOMPARE(state->Settings.DestDir, folder->Path("out2/"));
    QCOMPARE(CountLines(folder->Read("out/05032006_2.txt")), int64_t{kLongFile});
    QCOMPARE(testing::LineIndexes(folder->Read("out2/05032006_2.txt")),
             (std::vector<std::string>{"900001", "900002", "900003"}));
    QVERIFY(boxes->Boxes.isEmpty());
  }

  // Closing the window during a load asks first. "Нет" lets the load go on to its end; "Да"
  // ends it after the line being written, with whole lines in the output, starts no other
  // file, and closes the window, which ends the program.
  void closingDuringALoadAsksAndStops() {
    for (const bool stop : {false, true}) {
      Open();
      UseFolders();
      folder->Write("ama/AMA20060305_01.ama", testing::HeadOnlyRecords(kLongFile, 1));
      folder->Write("ama/AMA20060306_01.ama", testing::HeadOnlyRecords(3, 900001));
      QStringList buttons;
      boxes->OnBox = [&](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons()) buttons.append(button->text());
        box->button(stop ? QMessageBox::Yes : QMessageBox::No)->click();
      };
      DuringConversion([&] { form->close(); });
      Find<QSpinBox>("UpDown1")->setValue(2);
      Find<QToolButton>("SpeedButton1")->click();

      QCOMPARE(boxes->Boxes.size(), 1);
      QCOMPARE(boxes->Boxes[0].Icon, QMessageBox::Question);
      QCOMPARE(boxes->Boxes[0].Text,
               QStringLiteral("Идет загрузка файлов.\nПрервать загрузку и закрыть программу?"));
      buttons.sort();
      QCOMPARE(buttons, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
      const std::string output = folder->Read("out/05032006_2.txt");
      QVERIFY(WholeLines(output));
      const std::vector<std::string> indexes = testing::LineIndexes(output);
      QVERIFY(!indexes.empty());
      if (stop) {
        QVERIFY(indexes.size() < size_t{kLongFile});  // stopped inside the first file
        QCOMPARE(indexes.back(), std::to_string(indexes.size()));
        QVERIFY(!form->isVisible());
      } else {
        QCOMPARE(indexes.size(), size_t{kLongFile} + 3);
        QVERIFY(form->isVisible());
      }
      QVERIFY(!LoadUnderWay(*state));
      cleanup();
      init();
    }
  }

  // "Открыть": the picked file is converted into an output named after it.
  void singleFileLoadFromSpeedButton2() {
    Open();
    UseFolders();
    folder->Write("picked/a.b.ama", testing::HeadOnlyRecords(2));
    const QString picked = QString::fromStdString(folder->Path("picked/a.b.ama"));
    form->Ui().SetFileDialog([&](QWidget*) { return picked; });
    Find<QPushButton>("SpeedButton2")->click();

    QCOMPARE(CountLines(folder->Read("out/a.txt")), int64_t{2});
    QCOMPARE(form->windowTitle(), QStringLiteral("Загружено: 2 записей."));
    auto* progress = Find<QProgressBar>("ProgressBar1");
    QCOMPARE(progress->value(), 0);
    QVERIFY(progress->maximum() > progress->minimum());  // no busy animation left behind
    QVERIFY(boxes->Boxes.isEmpty());
  }

  // On several threads the window's single file load writes what it writes on one, and the
  // boxes of unknown identifiers are the window's own modal boxes, shown from its thread in
  // the same order with the same texts.
  void singleFileLoadOnSeveralThreads() {
    Open();
    UseFolders();
    std::string bytes;
    for (int part = 0; part < 3; ++part) {
      bytes += testing::HeadOnlyRecords(400, static_cast<uint32_t>(1 + 400 * part));
      // No identifier: a box, and a head of 16 bytes read from here.
      bytes += '\x63' + std::string(15, '\0');
    }
    folder->Write("picked/p.ama", bytes);
    const QString picked = QString::fromStdString(folder->Path("picked/p.ama"));
    form->Ui().SetFileDialog([&](QWidget*) { return picked; });
    bool boxesOnTheWindowsThread = true;
    boxes->OnBox = [&](QMessageBox*) {
      if (QThread::currentThread() != QApplication::instance()->thread()) boxesOnTheWindowsThread = false;
    };

    std::string texts[2];
    QList<testing::BoxAnswerer::Box> shown[2];
    for (int jobs : {1, 4}) {
      state->Threads.Jobs = jobs;
      state->Threads.ChunkRecords = 7;
      boxes->Boxes.clear();
      Find<QPushButton>("SpeedButton2")->click();
      texts[jobs == 1 ? 0 : 1] = folder->Read("out/p.txt");
      shown[jobs == 1 ? 0 : 1] = boxes->Boxes;
      QFile::remove(QString::fromStdString(folder->Path("out/p.txt")));
    }
    QVERIFY(boxesOnTheWindowsThread);
    QCOMPARE(shown[0].size(), 3);
    QCOMPARE(shown[1].size(), shown[0].size());
    for (int i = 0; i < shown[0].size(); ++i) QCOMPARE(shown[1][i].Text, shown[0][i].Text);
    QVERIFY(texts[0] == texts[1]);
    QVERIFY(CountLines(texts[0]) > 1200);
  }

  // With arguments the start-up run converts yesterday's files while the window is shown;
  // an output that cannot be written shows the error box and keeps the program open even
  // with "-x".
  void startupRunErrorKeepsProgramOpen() {
    folder = std::make_unique<testing::ProgramFolder>();
    folder->Write("ama/AMA20060305.ama", testing::HeadOnlyRecords(1));
    folder->Write("blocker", "");  // a regular file where the output folder should be
    state = std::make_unique<RunState>();
    state->Seams.Today = [] { return Date{2006, 3, 6}; };
    form = std::make_unique<TForm1>(
        *state,
        std::vector<std::string>{"-s", folder->Path("ama/"), "-d", folder->Path("blocker/"), "-x"},
        folder->Dir());
    form->show();

    QCOMPARE(boxes->Boxes.size(), 1);
    QCOMPARE(boxes->Boxes[0].Icon, QMessageBox::Critical);
    QVERIFY(!form->EndRequested());
    QVERIFY(form->windowHandle() && form->windowHandle()->isVisible());
    QVERIFY(Find<QToolButton>("SpeedButton1")->isEnabled());
  }

  // A settings file that can neither be read nor written: the error box, and the command
  // line is not processed at all (no start-up run, no end of the program).
  void unusableSettingsSkipTheCommandLine() {
    folder = std::make_unique<testing::ProgramFolder>();
    folder->Write("blocker", "");  // the program's folder is a path through a regular file
    folder->Write("ama/AMA20060305.ama", testing::HeadOnlyRecords(1));
    // An unwritable program folder sends the settings to the user's folder: block that too.
    const QByteArray userFolder = qgetenv("XDG_CONFIG_HOME");
    const bool hadUserFolder = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder->Path("blocker/config")));
    state = std::make_unique<RunState>();
    state->Seams.Today = [] { return Date{2006, 3, 6}; };
    form = std::make_unique<TForm1>(
        *state, std::vector<std::string>{"-s", folder->Path("ama/"), "-d", folder->Path(""), "-x"},
        folder->Path("blocker/"));
    form->show();

    QCOMPARE(boxes->Boxes.size(), 1);
    QCOMPARE(boxes->Boxes[0].Icon, QMessageBox::Critical);
    QVERIFY(!form->EndRequested());
    QCOMPARE(form->windowTitle(), QStringLiteral("Tarvik"));
    QCOMPARE(folder->Read("05032006_1.txt"), std::string());
    QCOMPARE(Grid()->rowCount(), 0);
    if (hadUserFolder) {
      qputenv("XDG_CONFIG_HOME", userFolder);
    } else {
      qunsetenv("XDG_CONFIG_HOME");
    }
  }

  // "-x" after a run that went well asks the program to end.
  void startupRunWithExitEnds() {
    folder = std::make_unique<testing::ProgramFolder>();
    folder->Write("ama/AMA20060305.ama", testing::HeadOnlyRecords(4));
    state = std::make_unique<RunState>();
    state->Seams.Today = [] { return Date{2006, 3, 6}; };
    form = std::make_unique<TForm1>(
        *state, std::vector<std::string>{"-s", folder->Path("ama/"), "-d", folder->Path(""), "-x"},
        folder->Dir());
    form->show();

    QVERIFY(form->EndRequested());
    QVERIFY(!form->windowHandle() || !form->windowHandle()->isVisible());  // never on screen
    QCOMPARE(CountLines(folder->Read("05032006_1.txt")), int64_t{4});
    QVERIFY(boxes->Boxes.isEmpty());
  }
};

}  // namespace tarvik

QTEST_MAIN(tarvik::MainWindowTest)
#include "main_window_test.moc"
