// The window's controls that differ from Qt's own, for the keyboard: the date picker and the
// settings grid are one Tab stop each, and a flat button shows the focus mark.
#pragma once

#include <QDateEdit>
#include <QPushButton>
#include <QTableWidget>

namespace tarvik {

// A date picker that Tab and Shift+Tab leave at once (rather than walking its day, month and
// year). Inside it the arrow keys move the cursor, and a typed separator ("." in 05.01.2026)
// or Ctrl with an arrow moves to the next section, as in any Qt date edit: Qt moves between
// sections through focusNextPrevChild, so only the Tab keys are taken here.
class DatePicker : public QDateEdit {
 public:
  using QDateEdit::QDateEdit;

 protected:
  bool event(QEvent* event) override;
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
