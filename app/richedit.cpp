#include "app/richedit.h"

#include <QFocusEvent>
#include <QScrollBar>

namespace vormflip {

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent) {
  // Text goes in without an undo record; the user has nothing to undo.
  setUndoRedoEnabled(false);
}

QTextCursor TRichEdit::Selection() const {
  return hidden_selection_.isNull() ? textCursor() : hidden_selection_;
}

void TRichEdit::SetSelection(const QTextCursor& cursor) {
  hidden_selection_ = QTextCursor();
  setTextCursor(cursor);
}

void TRichEdit::focusInEvent(QFocusEvent* event) {
  if (!hidden_selection_.isNull()) {
    PutCursorInPlace(hidden_selection_);
    hidden_selection_ = QTextCursor();
  }
  QTextEdit::focusInEvent(event);
}

void TRichEdit::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  // A context menu takes the focus only for a moment, and its Copy needs the
  // selection in place.
  if (event->reason() == Qt::PopupFocusReason || !textCursor().hasSelection()) return;
  hidden_selection_ = textCursor();
  QTextCursor caret = hidden_selection_;
  caret.clearSelection();
  PutCursorInPlace(caret);
}

void TRichEdit::PutCursorInPlace(const QTextCursor& cursor) {
  const int horizontal = horizontalScrollBar()->value();
  const int vertical = verticalScrollBar()->value();
  setTextCursor(cursor);
  horizontalScrollBar()->setValue(horizontal);
  verticalScrollBar()->setValue(vertical);
}

}  // namespace vormflip
