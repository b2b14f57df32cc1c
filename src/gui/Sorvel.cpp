#include "gui/Sorvel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "app/command_line.h"
#include "export/run_state.h"
#include "gui/about.h"
#include "gui/controls.h"
#include "gui/icon.h"
#include "gui/qt_ui.h"
#include "gui/window_font.h"
#include "load/batch_load.h"
#include "load/single_load.h"
#include "platform/calendar.h"
#include "platform/cp1251.h"

namespace tarvik {
namespace {

// The grid at the system's 8 points: one grid row and one button of ButtonGroup1 are this
// high, so the buttons line up with the rows beside them. A larger font makes the rows
// higher and the key column as wide as its longest fixed key; the value column keeps its
// proportion to it.
constexpr int kRowHeight = 19;
constexpr int kKeyColumnWidth = 150;
constexpr int kValueColumnWidth = 273;
constexpr int kButtonWidth = 24;
constexpr int kButtonIconSize = 14;
// The button column has a button for the title row and one for each of the four settings,
// and one more for each line of the file past the fourth.
constexpr int kButtonRows = 5;

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The width a column of `grid` needs to show `text` whole in a cell: the text, the style's
// text margin on either side, and the grid line.
int CellWidthFor(const QTableWidget* grid, const QString& text) {
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  const double textWidth = QFontMetricsF(grid->font()).horizontalAdvance(text);
  return static_cast<int>(std::ceil(textWidth)) + 2 * margin + 1;
}

// The user's short date format, with the year always in four digits: a two-digit year typed
// into the picker would otherwise be taken in the wrong century.
QString PickerFormat() {
  QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
  if (!format.contains(QLatin1String("yyyy"))) {
    format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  }
  return format;
}

template <typename T>
T* Named(T* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

}  // namespace

TForm1::TForm1(RunState& state, std::vector<std::string> arguments, std::string exeDir)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      state_(state),
      arguments_(std::move(arguments)),
      exeDir_(std::move(exeDir)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Tarvik"));
  setWindowIcon(ProgramIcon());
  setFont(WindowFont(font()));

  // Panel1: the search group, the single file group and the about button.
  auto* Panel1 = Named(new QFrame(this), "Panel1");
  auto* GroupBox1 =
      Named(new QGroupBox(QStringLiteral(" Поиск и загрузка  файлов "), Panel1), "GroupBox1");
  auto* Label1 = Named(new QLabel(QStringLiteral("Начиная с:"), GroupBox1), "Label1");
  DateTimePicker1 = Named(new DatePicker(GroupBox1), "DateTimePicker1");
  DateTimePicker1->setCalendarPopup(true);
  DateTimePicker1->setDisplayFormat(PickerFormat());
  auto* Label2 = Named(new QLabel(QStringLiteral("за"), GroupBox1), "Label2");
  // The days edit and its spinner are one control; its line edit is Edit1.
  UpDown1 = Named(new QSpinBox(GroupBox1), "UpDown1");
  UpDown1->setRange(1, 100);
  UpDown1->setSingleStep(1);
  UpDown1->setValue(1);
  if (auto* Edit1 = UpDown1->findChild<QLineEdit*>()) Edit1->setObjectName(QStringLiteral("Edit1"));
  auto* Label3 = Named(new QLabel(QStringLiteral("дней"), GroupBox1), "Label3");
  SpeedButton1 = Named(new QToolButton(GroupBox1), "SpeedButton1");
  SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  SpeedButton1->setToolTip(QStringLiteral("Поиск и загрузка файлов"));
  SpeedButton1->setAutoRaise(true);
  auto* search = new QHBoxLayout(GroupBox1);
  search->addWidget(Label1);
  search->addWidget(DateTimePicker1);
  search->addWidget(Label2);
  search->addWidget(UpDown1);
  search->addWidget(Label3);
  search->addWidget(SpeedButton1);

  auto* GroupBox2 = Named(new QGroupBox(QStringLiteral(" Одиночный файл "), Panel1), "GroupBox2");
  SpeedButton2 = Named(new FlatButton(QStringLiteral("Открыть"), GroupBox2), "SpeedButton2");
  SpeedButton2->setFlat(true);
  auto* single = new QHBoxLayout(GroupBox2);
  single->addWidget(SpeedButton2);

  BitBtn1 = Named(new QPushButton(Panel1), "BitBtn1");
  BitBtn1->setIcon(ProgramIcon());
  BitBtn1->setIconSize(QSize(24, 24));
  BitBtn1->setToolTip(QStringLiteral("О программе"));

  auto* top = new QHBoxLayout(Panel1);
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(GroupBox1);
  top->addWidget(GroupBox2);
  top->addStretch(1);
  top->addWidget(BitBtn1, 0, Qt::AlignTop | Qt::AlignRight);

  // Panel2: the settings grid with its button column, the export options, the progress bar.
  auto* Panel2 = Named(new QFrame(this), "Panel2");
  ValueListEditor1 = Named(new SettingsGridView(0, 2, Panel2), "ValueListEditor1");
  ValueListEditor1->setHorizontalHeaderLabels(
      {QStringLiteral("Наименование"), QStringLiteral("Значение")});
  ValueListEditor1->verticalHeader()->hide();
  ValueListEditor1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ValueListEditor1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ValueListEditor1->horizontalHeader()->setHighlightSections(false);
  // The grid is as high as its rows: nothing to scroll, so the buttons stay beside them.
  ValueListEditor1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ValueListEditor1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ValueListEditor1->setTabKeyNavigation(false);
  ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
  ValueListEditor1->setEditTriggers(
      QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
      QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);

  ActionList1 = Named(new QActionGroup(this), "ActionList1");
  ActionList1->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
  AmaPachSave = Named(new QAction(QStringLiteral("...."), ActionList1), "AmaPachSave");
  DistSave = Named(new QAction(QStringLiteral("..."), ActionList1), "DistSave");
  ConfSave = Named(new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                               QStringLiteral("Сохранить"), ActionList1),
                   "ConfSave");
  ConfSave->setToolTip(QStringLiteral("Сохранить параметры"));
  // A tool button shows the icon text, which Qt derives from the text without its dots.
  AmaPachSave->setIconText(AmaPachSave->text());
  DistSave->setIconText(DistSave->text());
  for (QAction* action : {AmaPachSave, DistSave, ConfSave}) addAction(action);

  ButtonGroup1 = Named(new QWidget(Panel2), "ButtonGroup1");
  buttonColumn_ = new QVBoxLayout(ButtonGroup1);
  buttonColumn_->setContentsMargins(0, ValueListEditor1->frameWidth(), 0, 0);
  buttonColumn_->setSpacing(0);
  buttonColumn_->addStretch(1);
  QAction* const rowActions[kButtonRows] = {nullptr, AmaPachSave, DistSave, nullptr, ConfSave};
  for (QAction* action : rowActions) {
    auto* button = new QToolButton(ButtonGroup1);
    button->setObjectName(QStringLiteral("ButtonGroup1Button%1").arg(buttons_.size()));
    if (action) {
      button->setDefaultAction(action);
      // Clicking takes the focus from an open cell editor, which hands its text to the grid.
      button->setFocusPolicy(Qt::StrongFocus);
    } else {
      button->setFocusPolicy(Qt::NoFocus);
    }
    buttonColumn_->insertWidget(static_cast<int>(buttons_.size()), button);
    buttons_.append(button);
  }

  auto* Panel3 = Named(new QFrame(Panel2), "Panel3");
  auto* GroupBox3 =
      Named(new QGroupBox(QStringLiteral(" Параметры экспорта "), Panel3), "GroupBox3");
  RadioButton1 =
      Named(new QRadioButton(QStringLiteral("Только тарификация"), GroupBox3), "RadioButton1");
  RadioButton2 = Named(new QRadioButton(QStringLiteral("Все записи"), GroupBox3), "RadioButton2");
  RadioButton2->setChecked(true);
  // The two options are one Tab stop, at the one selected, as Qt makes them once either has
  // had the focus; the arrow keys move between them.
  RadioButton1->setFocusPolicy(
      static_cast<Qt::FocusPolicy>(RadioButton1->focusPolicy() & ~Qt::TabFocus));
  auto* options = new QHBoxLayout(GroupBox3);
  options->addWidget(RadioButton1);
  options->addWidget(RadioButton2);
  options->addStretch(1);
  auto* panel3Layout = new QVBoxLayout(Panel3);
  panel3Layout->setContentsMargins(0, 0, 0, 0);
  panel3Layout->addWidget(GroupBox3);

  ProgressBar1 = Named(new QProgressBar(Panel2), "ProgressBar1");
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);

  auto* grid = new QHBoxLayout;
  grid->setSpacing(2);
  grid->addWidget(ValueListEditor1, 0, Qt::AlignTop);
  grid->addWidget(ButtonGroup1, 0, Qt::AlignTop);
  grid->addStretch(1);
  auto* client = new QVBoxLayout(Panel2);
  client->setContentsMargins(0, 0, 0, 0);
  client->addLayout(grid);
  client->addWidget(Panel3);
  client->addWidget(ProgressBar1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  layout->addWidget(Panel2);
  // Sized to its contents: no resizing and no maximize box.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  LayOutGrid();
  move(kFixedPosition);

  // One Tab order, top to bottom; Enter presses the focused button.
  QWidget* const tabOrder[] = {DateTimePicker1, UpDown1,          SpeedButton1, SpeedButton2,
                               BitBtn1,         ValueListEditor1, buttons_[1],  buttons_[2],
                               buttons_[4],     RadioButton1,     RadioButton2};
  for (size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
  for (QAbstractButton* button : findChildren<QAbstractButton*>()) button->installEventFilter(this);

  ui_ = std::make_unique<QtUi>(this, ProgressBar1, DateTimePicker1, UpDown1);

  connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &TForm1::SpeedButton2Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
  connect(AmaPachSave, &QAction::triggered, this, &TForm1::AmaPachSaveExecute);
  connect(DistSave, &QAction::triggered, this, &TForm1::DistSaveExecute);
  connect(ConfSave, &QAction::triggered, this, &TForm1::ConfSaveExecute);

  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() { InitRunState(state_, exeDir_); }

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TForm1::FormShow() {
  const Date yesterday = AddDays(state_.Seams.Today(), -1);
  DateTimePicker1->setDate(QDate(yesterday.Year, yesterday.Month, yesterday.Day));
  const bool loaded = LoadStartupSettings(state_, &grid_, *ui_);
  ShowGrid();
  // The window takes its size from the grid's rows now, not at the next event.
  layout()->activate();
  KeepOnScreen();
  // Settings that could neither be loaded nor written: the command line is not processed.
  if (!loaded) return;
  SetLoading(true);
  const StartupOutcome outcome = RunCommandLine(arguments_, state_, *ui_);
  SetLoading(false);
  if (outcome.ShouldExit) {
    endRequested_ = true;
    // The window is being shown: keep it off the screen, so that it never appears at all.
    setAttribute(Qt::WA_DontShowOnScreen);
    // main() ends the program when show() returns; a loop already running ends here.
    QCoreApplication::exit(0);
  }
}

void TForm1::AmaLoadAll() {
  if (LoadUnderWay(state_)) return;
  SetLoading(true);
  tarvik::AmaLoadAll(state_, *ui_);
  SetLoading(false);
  CloseIfAsked();
}

void TForm1::AmaLoadOne() {
  if (LoadUnderWay(state_)) return;
  SetLoading(true);
  tarvik::AmaLoadOne(state_, *ui_);
  SetLoading(false);
  CloseIfAsked();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!LoadUnderWay(state_)) {
    QWidget::closeEvent(event);
    return;
  }
  // The load is on the stack below this event: the window can close only once it returns.
  event->ignore();
  if (closeAfterLoad_ || !ui_->Ask(kStopLoadQuestion)) return;
  state_.StopRequested = true;
  closeAfterLoad_ = true;
}

void TForm1::CloseIfAsked() {
  if (!closeAfterLoad_) return;
  closeAfterLoad_ = false;
  close();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      if (!key->isAutoRepeat()) button->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::SpeedButton1Click() { AmaLoadAll(); }

void TForm1::SpeedButton2Click() { AmaLoadOne(); }

void TForm1::BitBtn1Click() {
  if (!about_) return;
  about_->show();
  about_->raise();
  about_->activateWindow();
}

void TForm1::AmaPachSaveExecute() {
  TakeGridEdits();
  ChooseAmaFolder(state_, &grid_, *ui_);
  ShowGrid();
}

void TForm1::DistSaveExecute() {
  TakeGridEdits();
  ChooseDestFolder(state_, &grid_, *ui_);
  ShowGrid();
}

void TForm1::ConfSaveExecute() {
  TakeGridEdits();
  SaveAndApplySettings(state_, &grid_, *ui_);
  ShowGrid();
}

void TForm1::ShowGrid() {
  const int rows = static_cast<int>(grid_.Lines.size());
  ValueListEditor1->setRowCount(rows);
  LayOutGrid();
  for (int row = 0; row < rows; ++row) {
    auto* key = new QTableWidgetItem(FromUtf8(grid_.KeyText(static_cast<size_t>(row))));
    key->setFlags(Qt::ItemIsEnabled);
    key->setToolTip(key->text());  // a long key is cut at the column's edge
    ValueListEditor1->setItem(row, 0, key);
    auto* value = new QTableWidgetItem(FromUtf8(grid_.ValueText(static_cast<size_t>(row))));
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    ValueListEditor1->setItem(row, 1, value);
  }
  // Tab into the grid lands on the first value, ready for typing.
  if (rows > 0 && !ValueListEditor1->currentIndex().isValid()) {
    ValueListEditor1->setCurrentCell(0, 1, QItemSelectionModel::NoUpdate);
  }
}

void TForm1::TakeGridEdits() {
  // An editor still open gives its text to the grid when it loses the focus.
  if (QWidget* focus = QApplication::focusWidget();
      focus && ValueListEditor1->isAncestorOf(focus) && focus != ValueListEditor1) {
    ValueListEditor1->setFocus();
  }
  const int rows = std::min(ValueListEditor1->rowCount(), static_cast<int>(grid_.Lines.size()));
  for (int row = 0; row < rows; ++row) {
    const QTableWidgetItem* item = ValueListEditor1->item(row, 1);
    if (!item) continue;
    const auto index = static_cast<size_t>(row);
    if (item->text() == FromUtf8(grid_.ValueText(index))) continue;
    grid_.SetValueText(index, item->text().toStdString());
  }
}

void TForm1::LayOutGrid() {
  QTableWidget* grid = ValueListEditor1;
  const QFontMetrics metrics(grid->font());
  const int rowHeight = std::max(kRowHeight, metrics.height() + 4);
  int keyWidth = kKeyColumnWidth;
  for (size_t row = 0; row < kSettingsRowCount; ++row) {
    keyWidth = std::max(keyWidth, CellWidthFor(grid, FromUtf8(Cp1251ToUtf8(SettingsKey(row)))));
  }
  const int valueWidth = (keyWidth * kValueColumnWidth + kKeyColumnWidth / 2) / kKeyColumnWidth;
  grid->setColumnWidth(0, keyWidth);
  grid->setColumnWidth(1, valueWidth);
  grid->horizontalHeader()->setFixedHeight(rowHeight);
  grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
  grid->verticalHeader()->setDefaultSectionSize(rowHeight);
  for (int row = 0; row < grid->rowCount(); ++row) grid->setRowHeight(row, rowHeight);

  // The title row and every row of the grid, each with its button.
  const int rows = std::max(kButtonRows, grid->rowCount() + 1);
  const int frame = 2 * grid->frameWidth();
  grid->setFixedSize(keyWidth + valueWidth + frame, rows * rowHeight + frame);
  while (buttons_.size() < rows) {
    auto* button = new QToolButton(ButtonGroup1);
    button->setObjectName(QStringLiteral("ButtonGroup1Button%1").arg(buttons_.size()));
    button->setFocusPolicy(Qt::NoFocus);
    button->installEventFilter(this);
    buttonColumn_->insertWidget(static_cast<int>(buttons_.size()), button);
    buttons_.append(button);
  }
  while (buttons_.size() > rows) delete buttons_.takeLast();
  const int buttonWidth =
      std::max(kButtonWidth, metrics.horizontalAdvance(QStringLiteral("....")) + 12);
  const int iconSize = kButtonIconSize + (rowHeight - kRowHeight);
  for (QToolButton* button : buttons_) {
    button->setFixedSize(buttonWidth, rowHeight);
    button->setIconSize(QSize(iconSize, iconSize));
  }
}

void TForm1::KeepOnScreen() {
  QScreen* screen = QGuiApplication::screenAt(kFixedPosition);
  if (!screen) screen = this->screen();
  if (!screen) return;
  // The frame is known once the window system has framed the window; before that, allow for
  // a title bar and borders.
  QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  if (frame.isNull()) {
    const int border = 4;
    frame = QMargins(border, fontMetrics().height() + 4 * border, border, border);
  }
  const QRect available = screen->availableGeometry();
  const QSize outer = size().grownBy(frame);
  const auto fit = [](int at, int low, int high, int extent) {
    return std::max(low, std::min(at, high + 1 - extent));
  };
  move(fit(kFixedPosition.x(), available.left(), available.right(), outer.width()),
       fit(kFixedPosition.y(), available.top(), available.bottom(), outer.height()));
}

// Only the two load buttons wait for the load: the grid and the folder actions stay usable.
// The window's own focus widget is the one compared, as a box of the load may still hold the
// application's focus when it ends.
void TForm1::SetLoading(bool loading) {
  QWidget* const focus = focusWidget();
  SpeedButton1->setEnabled(!loading);
  SpeedButton2->setEnabled(!loading);
  if (loading) {
    focusBeforeLoad_ = focus;
    focusAfterDisabling_ = focusWidget();
  } else if (focusBeforeLoad_ && focusBeforeLoad_ != focusAfterDisabling_ &&
             focus == focusAfterDisabling_) {
    focusBeforeLoad_->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace tarvik
