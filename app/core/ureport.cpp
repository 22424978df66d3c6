/*
 * Fills the result log window from its stored form and writes the outcome of each file into it.
 * The constructor publishes the fields and handlers by name before the form is created, since
 * creation looks them up there. ReportResult then writes through Editor and window_.
 */
#include "app/core/ureport.h"

#include "app/core/formbuilder.h"
#include "app/core/published.h"
#include "app/core/resultline.h"
#include "app/core/storedform.h"

namespace vormflip {

TReportForm::TReportForm(TApplication& application) {
  TPublished published("TReportForm");
  published.Field("Editor", Editor);
  published.Field("ClearBtn", ClearBtn);
  published.Field("CloseBtn", CloseBtn);
  published.Method("ClearBtnClick", application.AtBoundary([this] { ClearBtnClick(); }));
  published.Method("CloseBtnClick", application.AtBoundary([this] { CloseBtnClick(); }));
  CreateForm(application.Toolkit(), ReadStoredForm(FormResource("ureport")), published, {},
             window_);
  application.AddStayOnTopWindow(*window_);
  // The application and both handlers above hold this object's address, so it must stay in place
  // while they can use it.
  application.ReportForm = this;
}

void TReportForm::ReportResult(const std::string& path, bool success, const std::string& reason) {
  if (!window_->Visible()) window_->Show();
  // Every line starts in the default colour, whatever the line before ended in.
  PieceColour colour = PieceColour::Default;
  Editor->SetSelectionColour(colour);
  for (const TLinePiece& piece : ResultLinePieces(path, success, reason)) {
    // The assignment keeps the tracked colour in step, so neighbouring pieces of one colour need
    // no new call.
    if (piece.colour != colour) Editor->SetSelectionColour(colour = piece.colour);
    Editor->InsertText(piece.text);
  }
  Editor->InsertText("\r\n");
}

void TReportForm::ClearBtnClick() { Editor->Clear(); }

void TReportForm::CloseBtnClick() { window_->Close(); }

}  // namespace vormflip
