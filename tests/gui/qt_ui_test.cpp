// QtUi on its own controls: boxes, the busy cursor, the progress bar's scaling, and the
// throttling of event processing.
#include "gui/qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QWidget>

#include "gui/translations.h"
#include "gui_test_support.h"

namespace tarvik {

class QtUiTest : public QObject {
  Q_OBJECT

 private:
  struct Controls {
    QWidget window;
    QProgressBar* progress = new QProgressBar(&window);
    QDateEdit* date = new QDateEdit(&window);
    QSpinBox* days = new QSpinBox(&window);
    QtUi ui{&window, progress, date, days};
    Controls() {
      days->setRange(1, 100);
      window.show();
    }
  };

 private slots:
  // Message lines are separated by "\r"; a box that showed them on one line would run the
  // size-mismatch figures together.
  void messageBoxBreaksLinesAtCarriageReturn() {
    Controls c;
    testing::BoxAnswerer boxes;
    c.ui.ShowMessage("Ошибка!\rНайдено:10байт.");
    c.ui.ShowError("cannot open out/x.txt: No such file or directory");
    QCOMPARE(boxes.Boxes.size(), 2);
    QCOMPARE(boxes.Boxes[0].Icon, QMessageBox::Information);
    QCOMPARE(boxes.Boxes[0].Text, QStringLiteral("Ошибка!\nНайдено:10байт."));
    QCOMPARE(boxes.Boxes[1].Icon, QMessageBox::Critical);
    QCOMPARE(boxes.Boxes[1].Text,
             QStringLiteral("cannot open out/x.txt: No such file or directory"));
  }

  // A box opens over the bar at the last position the load gave, not at the one the last
  // pump showed (the moves inside the range wait for the next pump).
  void progressIsUpToDateWhenABoxOpens() {
    Controls c;
    testing::BoxAnswerer boxes;
    QList<int> shown;
    boxes.OnBox = [&](QMessageBox*) { shown.append(c.progress->value()); };
    c.ui.SetProgressMin(0);
    c.ui.SetProgressMax(100);
    c.ui.SetProgressPosition(38);
    QCOMPARE(c.progress->value(), 0);  // waiting for a pump
    c.ui.ShowMessage("Ошибка!");
    c.ui.SetProgressPosition(61);
    c.ui.ShowError("error");
    c.ui.SetProgressPosition(75);
    QVERIFY(!c.ui.Ask("?"));
    QCOMPARE(shown, (QList<int>{38, 61, 75}));
  }

  // The boxes carry Russian texts, so their buttons are Russian too whatever the system's
  // language (this suite runs in the C locale); the question's default is "Нет".
  void boxButtonsAreRussian() {
    Controls c;
    testing::BoxAnswerer boxes;
    QStringList texts;
    QString defaultButton;
    boxes.OnBox = [&](QMessageBox* box) {
      for (QAbstractButton* button : box->buttons()) texts.append(button->text());
      if (box->defaultButton()) defaultButton = box->defaultButton()->text();
    };
    c.ui.ShowMessage("Файлы не найдены!");
    QCOMPARE(texts, QStringList{QStringLiteral("OK")});
    texts.clear();
    boxes.OnBox = [&](QMessageBox* box) {
      for (QAbstractButton* button : box->buttons()) texts.append(button->text());
      defaultButton = box->defaultButton()->text();
      box->button(QMessageBox::Yes)->click();
    };
    QVERIFY(c.ui.Ask("Прервать?"));
    texts.sort();
    QCOMPARE(texts, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
    QCOMPARE(defaultButton, QStringLiteral("&Нет"));
    QVERIFY(!SystemLanguageIsRussian());
  }

  // The busy cursor covers the program through nested spans and goes when the last ends;
  // a box shown meanwhile gets the normal cursor.
  void busyCursorNestsAndLeavesBoxesNormal() {
    Controls c;
    testing::BoxAnswerer boxes;
    const QCursor* duringBox = reinterpret_cast<const QCursor*>(1);
    boxes.OnBox = [&](QMessageBox*) { duringBox = QApplication::overrideCursor(); };
    c.ui.SetBusyCursor(true);
    c.ui.SetBusyCursor(true);
    c.ui.ShowMessage("box");
    c.ui.SetBusyCursor(false);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    c.ui.SetBusyCursor(false);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(duringBox, nullptr);
    c.ui.SetBusyCursor(false);  // one too many restores nothing of anybody else's
    QCOMPARE(QApplication::overrideCursor(), nullptr);
  }

  // Byte counts past INT_MAX are scaled into the bar's int range instead of wrapping.
  void progressScalesSixtyFourBitValues() {
    Controls c;
    c.ui.SetProgressMin(0);
    c.ui.SetProgressMax(6'000'000'000);
    c.ui.SetProgressPosition(3'000'000'000);
    c.ui.PumpEvents();
    QVERIFY(c.progress->maximum() > 0);
    QCOMPARE(c.progress->minimum(), 0);
    const double share = double(c.progress->value()) / c.progress->maximum();
    QVERIFY(share > 0.49 && share < 0.51);
    c.ui.SetProgressPosition(6'000'000'000);
    QCOMPARE(c.progress->value(), c.progress->maximum());
  }

  // A position beyond the maximum (a file that grew between the passes) fills the bar; an
  // empty range leaves an empty bar rather than Qt's busy animation.
  void progressClampsAndAvoidsBusyAnimation() {
    Controls c;
    c.ui.SetProgressMax(100);
    c.ui.SetProgressPosition(150);
    QCOMPARE(c.progress->value(), c.progress->maximum());
    c.ui.SetProgressPosition(0);
    c.ui.SetProgressMax(0);
    QVERIFY(c.progress->maximum() > c.progress->minimum());
    QCOMPARE(c.progress->value(), c.progress->minimum());
  }

  // Called per element and per record, ProcessPendingEvents must pump rarely yet keep the
  // window alive: a posted event is delivered within a long run of calls, and the pumps stay
  // near one per interval however many calls come.
  void processPendingEventsIsThrottled() {
    Controls c;
    bool delivered = false;
    QMetaObject::invokeMethod(
        &c.window, [&] { delivered = true; }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    int64_t calls = 0;
    while (clock.elapsed() < 3 * QtUi::kPumpIntervalMs) {
      for (int i = 0; i < 1000; ++i) c.ui.ProcessPendingEvents();
      calls += 1000;
    }
    const qint64 elapsed = clock.elapsed();
    QVERIFY(delivered);
    QVERIFY(c.ui.PumpCount() >= 1);
    QVERIFY2(c.ui.PumpCount() <= 1 + elapsed / QtUi::kPumpIntervalMs,
             qPrintable(QStringLiteral("%1 pumps in %2 ms").arg(c.ui.PumpCount()).arg(elapsed)));
    QVERIFY(calls > 100 * c.ui.PumpCount());
  }

  // The loads read the first day and the days from the controls and set the days back.
  void datesAndDaysComeFromTheControls() {
    Controls c;
    c.date->setDate(QDate(2005, 12, 30));
    c.days->setValue(3);
    QCOMPARE(c.ui.StartDate(), (Date{2005, 12, 30}));
    QCOMPARE(c.ui.DayCount(), 3);
    c.ui.SetDayCount(1);
    QCOMPARE(c.days->value(), 1);
  }

  // The dialog's answer reaches the core as the path's bytes; cancel is no answer.
  void chooseFileUsesTheDialog() {
    Controls c;
    QString answer = QStringLiteral("/tmp/Файл.ama");
    c.ui.SetFileDialog([&](QWidget*) { return answer; });
    QCOMPARE(c.ui.ChooseFile(), std::optional<std::string>("/tmp/Файл.ama"));
    answer.clear();
    QCOMPARE(c.ui.ChooseFile(), std::nullopt);
  }
};

}  // namespace tarvik

QTEST_MAIN(tarvik::QtUiTest)
#include "qt_ui_test.moc"
