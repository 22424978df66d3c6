// The rich-text edit control of the log window: a QTextEdit that, like the
// Windows control it stands for, shows its selection only while it has the
// focus, yet keeps it for the next insertion.
#pragma once

#include <QTextCursor>
#include <QTextEdit>

namespace vormflip {

class TRichEdit : public QTextEdit {
  Q_OBJECT

 public:
  explicit TRichEdit(QWidget* parent = nullptr);

  // The caret and selection as the user left them, also while the selection
  // is off view because the control has lost the focus.
  QTextCursor Selection() const;

  // Puts the caret and selection there and scrolls the caret into view.
  void SetSelection(const QTextCursor& cursor);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Sets the editor's own cursor without moving the view.
  void PutCursorInPlace(const QTextCursor& cursor);

  QTextCursor hidden_selection_;  // null while the selection is on view
};

}  // namespace vormflip
