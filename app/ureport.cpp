#include "app/ureport.h"

#include <QByteArray>
#include <QFile>
#include <QTextCharFormat>
#include <QTextDocument>

#include "app/resultline.h"

namespace vormflip {

namespace {

// The format of the text inserted next. The default colour is the automatic
// one: no colour of its own, so the text takes the editor's text colour.
QTextCharFormat FormatFor(PieceColour colour) {
  QTextCharFormat format;
  if (colour == PieceColour::Green) format.setForeground(QColor(0, 128, 0));
  if (colour == PieceColour::Red) format.setForeground(QColor(255, 0, 0));
  return format;
}

}  // namespace

TReportForm::TReportForm(QWidget* parent) : TForm(parent) {
  TPublished published("TReportForm");
  published.Field("Editor", Editor);
  published.Field("ClearBtn", ClearBtn);
  published.Field("CloseBtn", CloseBtn);
  published.Method("ClearBtnClick", [this] { ClearBtnClick(); });
  published.Method("CloseBtnClick", [this] { CloseBtnClick(); });
  LoadForm(FormResource("ureport"), published);
  // Closing the log only hides it; it never ends the application.
  setAttribute(Qt::WA_QuitOnClose, false);
}

void TReportForm::ReportResult(const std::string& path, bool success, const std::string& reason) {
  if (!isVisible()) {
    show();
    raise();
    activateWindow();
  }
  QTextCursor cursor = Editor->Selection();
  QTextCharFormat format = FormatFor(PieceColour::Default);
  for (const LinePiece& piece : ResultLinePieces(path, success, reason)) {
    format = FormatFor(piece.colour);
    // Plain text through the cursor: a path is never read as markup.
    cursor.insertText(QFile::decodeName(QByteArray::fromStdString(piece.text)), format);
  }
  cursor.insertText(QStringLiteral("\n"), format);
  Editor->SetSelection(cursor);
}

void TReportForm::ClearBtnClick() {
  Editor->clear();
  Editor->document()->setModified(false);
  Editor->SetSelection(QTextCursor(Editor->document()));
}

void TReportForm::CloseBtnClick() { close(); }

}  // namespace vormflip
