#include "app/qt/qtcontrols.h"

#include <QByteArray>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextDocument>

namespace vormflip {

QString LocalText(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

TQtLabel::TQtLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);  // a caption is text, never markup
}

TBounds TQtLabel::Bounds() const { return {x(), y(), width(), height()}; }

void TQtLabel::SetBounds(const TBounds& bounds) {
  setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

void TQtLabel::SetCaption(const std::string& caption) { setText(LocalText(caption)); }

void TQtButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    animateClick();
    return;
  }
  QPushButton::keyPressEvent(event);
}

TQtRichEdit::TQtRichEdit(QWidget* parent) : QTextEdit(parent) {
  // Text goes in without an undo record; the user has nothing to undo.
  setUndoRedoEnabled(false);
}

void TQtRichEdit::SetSelectionColour(PieceColour colour) {
  // The default colour is the automatic one: no colour of its own, so the
  // text takes the editor's text colour.
  format_ = QTextCharFormat();
  if (colour == PieceColour::Green) format_.setForeground(QColor(0, 128, 0));
  if (colour == PieceColour::Red) format_.setForeground(QColor(255, 0, 0));
}

void TQtRichEdit::InsertText(const std::string& text) {
  QTextCursor cursor = Selection();
  QString piece = LocalText(text);
  piece.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  cursor.insertText(piece, format_);
  SetSelection(cursor);
}

void TQtRichEdit::Clear() {
  clear();
  document()->setModified(false);
  SetSelection(QTextCursor(document()));
}

QTextCursor TQtRichEdit::Selection() const {
  return hidden_selection_.isNull() ? textCursor() : hidden_selection_;
}

void TQtRichEdit::SetSelection(const QTextCursor& cursor) {
  hidden_selection_ = QTextCursor();
  setTextCursor(cursor);
}

void TQtRichEdit::focusInEvent(QFocusEvent* event) {
  if (!hidden_selection_.isNull()) {
    PutCursorInPlace(hidden_selection_);
    hidden_selection_ = QTextCursor();
  }
  QTextEdit::focusInEvent(event);
}

void TQtRichEdit::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  // A context menu takes the focus only for a moment, and its Copy needs the
  // selection in place.
  if (event->reason() == Qt::PopupFocusReason || !textCursor().hasSelection()) return;
  hidden_selection_ = textCursor();
  QTextCursor caret = hidden_selection_;
  caret.clearSelection();
  PutCursorInPlace(caret);
}

void TQtRichEdit::PutCursorInPlace(const QTextCursor& cursor) {
  const int horizontal = horizontalScrollBar()->value();
  const int vertical = verticalScrollBar()->value();
  setTextCursor(cursor);
  horizontalScrollBar()->setValue(horizontal);
  verticalScrollBar()->setValue(vertical);
}

}  // namespace vormflip
