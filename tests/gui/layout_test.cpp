// TForm1's layout in the font and at the scale factor it runs with: the suite runs once per
// scale factor (QT_SCALE_FACTOR 1, 1.25, 1.5 and 2) on a 1280x1024 screen in a Russian
// locale. The fixed keys are whole in their column, each button of the column sits beside
// its row however many rows Sorvel.ini has, the window's frame lies on the screen, both
// windows take the desktop's font where it is larger than 8 points; and Qt's own texts are
// Russian.
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "app/settings.h"
#include "export/run_state.h"
#include "gui/Sorvel.h"
#include "gui/about.h"
#include "gui/translations.h"
#include "gui_test_support.h"

namespace tarvik {

class LayoutTest : public QObject {
  Q_OBJECT

 private:
  // A window over a fresh program folder holding `ini` as Sorvel.ini (none: the defaults),
  // with the desktop's font at the size of the test's "desktopPoints" (0: the platform's).
  void Open(const std::string& ini = {}) {
    if (QTest::currentDataTag()) {
      QFETCH(int, desktopPoints);
      if (desktopPoints > 0) {
        QFont desktop = QApplication::font();
        desktop.setPointSize(desktopPoints);
        QApplication::setFont(desktop);
      }
    }
    folder = std::make_unique<testing::ProgramFolder>();
    if (!ini.empty()) folder->Write("Sorvel.ini", ini);
    state = std::make_unique<RunState>();
    form = std::make_unique<TForm1>(*state, std::vector<std::string>{}, folder->Dir());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  QTableWidget* Grid() {
    return form->findChild<QTableWidget*>(QStringLiteral("ValueListEditor1"));
  }
  static QString Scale() { return qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")); }

  std::unique_ptr<testing::ProgramFolder> folder;
  std::unique_ptr<RunState> state;
  std::unique_ptr<TForm1> form;
  QFont platformFont;

 private slots:
  void initTestCase() { platformFont = QApplication::font(); }
  void cleanup() {
    form.reset();
    state.reset();
    folder.reset();
    QApplication::setFont(platformFont);
  }

  // The platform's font, and a large desktop font (as on a HiDPI desktop), which the window
  // takes instead of its 8 points.
  static void DesktopFonts() {
    QTest::addColumn<int>("desktopPoints");
    QTest::newRow("platform font") << 0;
    QTest::newRow("16 pt desktop") << 16;
  }
  void keysAreWholeInTheirColumn_data() { DesktopFonts(); }
  void buttonsStandBesideTheirRowsWithSixLines_data() { DesktopFonts(); }

  // Each fixed key is whole in its cell (a key cut at the edge was the fault: "Путь к папке
  // ..."): the key's width in the font metrics of the grid, with the style's text margin on
  // either side, and the size that the grid's own delegate asks for the item, both within
  // the cell (the column less its grid line).
  void keysAreWholeInTheirColumn() {
    Open();
    QTableWidget* grid = Grid();
    const QFontMetricsF metrics(grid->font());
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int cell = grid->columnWidth(0) - (grid->showGrid() ? 1 : 0);
    for (int row = 0; row < static_cast<int>(kSettingsRowCount); ++row) {
      const QTableWidgetItem* key = grid->item(row, 0);
      const QModelIndex index = grid->model()->index(row, 0);
      QStyleOptionViewItem option;
      option.initFrom(grid->viewport());
      option.rect = grid->visualRect(index);
      option.font = grid->font();
      const QSize delegate = grid->itemDelegate()->sizeHint(option, index);
      const int delegateWidth = delegate.width();
      const double needed = metrics.horizontalAdvance(key->text()) + 2 * margin;
      qInfo(
          "scale %s, %g pt: \"%s\" needs %.1f px (delegate %d) of %d; columns %d and %d, rows "
          "%d px",
          qPrintable(Scale()), grid->font().pointSizeF(), qPrintable(key->text()), needed,
          delegateWidth, cell, grid->columnWidth(0), grid->columnWidth(1), grid->rowHeight(row));
      QVERIFY2(needed <= cell, qPrintable(key->text()));
      QVERIFY2(delegateWidth <= cell, qPrintable(key->text()));
      // Nor is it cut at the bottom by a row made for a smaller font.
      QVERIFY2(delegate.height() <= grid->rowHeight(row),
               qPrintable(QStringLiteral("%1 px high, row %2")
                              .arg(delegate.height())
                              .arg(grid->rowHeight(row))));
      QCOMPARE(key->font(), grid->font());
    }
  }

  // Both windows use the desktop's font: at the 8 points their layout was made for where the
  // desktop's is smaller, at the desktop's own size where it is larger (a HiDPI desktop).
  void windowsTakeTheDesktopFontFrom8Points_data() {
    QTest::addColumn<int>("desktopPoints");
    QTest::addColumn<int>("windowPoints");
    QTest::newRow("6 pt desktop") << 6 << 8;
    QTest::newRow("8 pt desktop") << 8 << 8;
    QTest::newRow("16 pt desktop") << 16 << 16;
  }
  void windowsTakeTheDesktopFontFrom8Points() {
    QFETCH(int, windowPoints);
    Open();
    TForm2 about(form.get());
    const QWidget* const windows[] = {form.get(), &about};
    for (const QWidget* window : windows) {
      QCOMPARE(window->font().pointSize(), windowPoints);
      QCOMPARE(window->font().family(), QApplication::font().family());
    }
    QCOMPARE(Grid()->font().pointSize(), windowPoints);
  }

  // Six lines: the grid shows all seven rows (the title row included) without scrolling, and
  // a button stands beside each, as high as its row.
  void buttonsStandBesideTheirRowsWithSixLines() {
    std::string ini;
    for (size_t row = 0; row < kSettingsRowCount; ++row) ini += SettingsKey(row) + "=v\r\n";
    ini += "extra one=5\r\nextra two=6\r\n";
    Open(ini);
    QTableWidget* grid = Grid();
    QCOMPARE(grid->rowCount(), 6);
    QVERIFY(!grid->verticalScrollBar()->isVisible());
    QCOMPARE(grid->verticalScrollBar()->maximum(), 0);
    QList<QToolButton*> buttons =
        form->findChild<QWidget*>(QStringLiteral("ButtonGroup1"))->findChildren<QToolButton*>();
    QCOMPARE(buttons.size(), 7);
    const auto top = [&](const QWidget* widget, int y) {
      return widget->mapTo(form.get(), QPoint(0, y)).y();
    };
    QHeaderView* header = grid->horizontalHeader();
    QVERIFY(std::abs(top(buttons[0], 0) - top(header, 0)) <= 1);
    QCOMPARE(buttons[0]->height(), header->height());
    for (int row = 0; row < grid->rowCount(); ++row) {
      const QRect cell = grid->visualRect(grid->model()->index(row, 1));
      QVERIFY(grid->viewport()->rect().contains(cell));
      QToolButton* button = buttons[row + 1];
      QVERIFY2(std::abs(top(button, 0) - top(grid->viewport(), cell.top())) <= 1,
               qPrintable(QStringLiteral("row %1").arg(row)));
      QCOMPARE(button->height(), grid->rowHeight(row));
    }
  }

  // The window opens at its fixed position when it fits there, and otherwise moves just
  // enough for its whole frame to lie on the screen (at scale 2 the fixed position put the
  // right edge and the title buttons off a 1280-pixel screen).
  void frameLiesOnTheScreen() {
    Open();
    const QRect screen = form->screen()->availableGeometry();
    const QRect frame = form->frameGeometry();
    qInfo("scale %s: screen %dx%d, frame %d,%d %dx%d", qPrintable(Scale()), screen.width(),
          screen.height(), frame.x(), frame.y(), frame.width(), frame.height());
    QCOMPARE(qRound(form->screen()->geometry().width() * form->screen()->devicePixelRatio()), 1280);
    QVERIFY(screen.contains(frame));
    const bool fitsThere = screen.contains(QRect(TForm1::kFixedPosition, frame.size()));
    if (fitsThere) {
      QCOMPARE(frame.topLeft(), TForm1::kFixedPosition);
    } else {
      // Moved no further than needed: against the right or the bottom edge.
      QVERIFY(frame.right() == screen.right() || frame.bottom() == screen.bottom());
    }
  }

  // On a Russian system the file dialog and the other texts of Qt's own are Russian.
  void qtOwnTextsAreRussian() {
    QVERIFY(SystemLanguageIsRussian());
    QVERIFY(InstallQtTranslations());
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QLabel* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn);
    QCOMPARE(lookIn->text(), QStringLiteral("Перейти к:"));
  }
};

}  // namespace tarvik

QTEST_MAIN(tarvik::LayoutTest)
#include "layout_test.moc"
