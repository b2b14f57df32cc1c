#include "gui/controls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace tarvik {

bool DatePicker::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      const bool next = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
      QWidget::focusNextPrevChild(next);
      return true;
    }
  }
  if (event->type() == QEvent::FocusOut) landing_.reset();
  return QDateEdit::event(event);
}

void DatePicker::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  const bool typed =
      text.size() == 1 && text.front().isPrint() &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (typed && !text.front().isLetterOrNumber() && OnLanding() &&
      SeparatorBeforeSelection().contains(text)) {
    // The landing stays: the next character of a separator such as ". " is skipped as well.
    event->accept();
    return;
  }
  const int section = currentSectionIndex();
  landing_.reset();
  QDateEdit::keyPressEvent(event);
  if (typed && currentSectionIndex() != section && lineEdit()->hasSelectedText()) {
    landing_ =
        Landing{currentSectionIndex(), lineEdit()->selectionStart(), lineEdit()->selectedText()};
  }
}

bool DatePicker::OnLanding() const {
  return landing_ && currentSectionIndex() == landing_->Section &&
         lineEdit()->selectionStart() == landing_->Start &&
         lineEdit()->selectedText() == landing_->Text;
}

QString DatePicker::SeparatorBeforeSelection() const {
  const QString text = lineEdit()->text().left(lineEdit()->selectionStart());
  qsizetype from = text.size();
  while (from > 0 && !text.at(from - 1).isLetterOrNumber()) --from;
  return text.mid(from);
}

void SettingsGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Tab and Shift+Tab in an editor ask for the next or the previous cell's editor.
  const bool next = hint == QAbstractItemDelegate::EditNextItem;
  const bool previous = hint == QAbstractItemDelegate::EditPreviousItem;
  QTableWidget::closeEditor(editor, next || previous ? QAbstractItemDelegate::NoHint : hint);
  if (next || previous) focusNextPrevChild(next);
}

void FlatButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!hasFocus()) return;
  QStyleOptionButton button;
  initStyleOption(&button);
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &button, this);
  QStylePainter(this).drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

}  // namespace tarvik
