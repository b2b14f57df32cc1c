// The window's controls that differ from Qt's own, for the keyboard: the date picker and the
// settings grid are one Tab stop each, and a flat button shows the focus mark.
#pragma once

#include <QDateEdit>
#include <QPushButton>
#include <QTableWidget>
#include <optional>

namespace tarvik {

// A date picker that Tab and Shift+Tab leave at once (rather than walking its day, month and
// year). Inside it the arrow keys move the cursor, and a typed separator ("." in 05.01.2026)
// or Ctrl with an arrow moves to the next section, as in any Qt date edit: Qt moves between
// sections through focusNextPrevChild, so only the Tab keys are taken here.
//
// Qt also moves on by itself once a part can take no more digits ("05", or "5" for a day),
// and the separator a person types next then skipped a whole part: 05.01.2026 showed as
// 05.03.0000. A separator typed while the picker stands on the part it has just moved to
// (wholly selected, untouched) does nothing, so 05.01.2026, 5.1.2026 and 05012026 all give
// 5 January 2026, in the locale's order and with its separator (each of its characters, as
// in "2026. 01. 05.").
class DatePicker : public QDateEdit {
 public:
  using QDateEdit::QDateEdit;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The part the picker moved to on a typed character, as it stood then.
  struct Landing {
    int Section;
    int Start;
    QString Text;
  };
  // Whether the picker still stands on `landing_`, nothing in it typed over or moved.
  bool OnLanding() const;
  // The separator between the part the selection starts and the one before it.
  QString SeparatorBeforeSelection() const;

  std::optional<Landing> landing_;
};

// A grid that Tab leaves, from an open cell editor too (the grid keeps the editor's text);
// the arrow keys move between its cells.
class SettingsGridView : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;

 protected:
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};

// A flat push button with the focus mark that the style draws on the other buttons but
// leaves out on flat ones.
class FlatButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tarvik
