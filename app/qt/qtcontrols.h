// The controls of the Qt port: a label, a push button and the log's rich
// edit, each a Qt widget that offers what the window behaviour needs.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

#include "app/core/toolkit.h"

namespace vormflip {

// The text of the system's code page as Qt holds it.
QString LocalText(const std::string& bytes);

class TQtLabel : public QLabel, public TLabel {
  Q_OBJECT

 public:
  explicit TQtLabel(QWidget* parent);
  TBounds Bounds() const override;
  void SetBounds(const TBounds& bounds) override;
  void SetCaption(const std::string& caption) override;
};

// Pressed by Space, by its mnemonic, and, as on the original platform, by
// Enter (and the keypad's Enter) while it has the focus.
class TQtButton : public QPushButton, public TButton {
  Q_OBJECT

 public:
  explicit TQtButton(QWidget* parent) : QPushButton(parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A QTextEdit that, like the Windows control it stands for, shows its
// selection only while it has the focus, yet keeps it for the next insertion.
class TQtRichEdit : public QTextEdit, public TRichEdit {
  Q_OBJECT

 public:
  explicit TQtRichEdit(QWidget* parent);

  void SetSelectionColour(PieceColour colour) override;
  // Plain text through the cursor: a path is never read as markup. A CR LF
  // pair is the break between two paragraphs.
  void InsertText(const std::string& text) override;
  void Clear() override;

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
  QTextCharFormat format_;        // of the text inserted next
};

}  // namespace vormflip
