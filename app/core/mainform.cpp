/*
 * Runs the main window and feeds files to the dispatch by two routes. Command-line files are
 * converted directly in FormShow, one after another. Dropped files join a queue that
 * ConvertPending empties through the toolkit's background work, one file at a time, with each
 * completion starting the next. Both routes end in Report, which keeps the reason and passes the
 * result to the log window.
 */
#include "app/core/mainform.h"

#include <array>
#include <exception>
#include <memory>

#include "app/core/dispatch.h"
#include "app/core/formbuilder.h"
#include "app/core/published.h"
#include "app/core/resultline.h"
#include "app/core/storedform.h"
#include "app/core/ureport.h"

namespace vormflip {

TForm1::TForm1(TApplication& application, std::vector<std::string> arguments,
               const TSystemSettings& settings)
    : application_(application), arguments_(std::move(arguments)), settings_(settings) {
  // The names must match those in the stored form: BuildForm rejects a control without a field and
  // a field without a control.
  TPublished published("TForm1");
  published.Field("Label1", Label1);
  published.Field("Label2", Label2);
  published.Field("Label3", Label3);
  published.Field("Label4", Label4);
  published.Method("FormCreate", application.AtBoundary([this] { FormCreate(); }));
  published.Method("FormShow", application.AtBoundary([this] { FormShow(); }));
  TWindowHandlers handlers;
  handlers.drop_files = [this](const std::vector<std::string>& paths) {
    application_.RunHandler([&] { FormDropFiles(paths); });
  };
  CreateForm(application.Toolkit(), ReadStoredForm(FormResource("mainform")), published,
             std::move(handlers), window_);
  application.AddStayOnTopWindow(*window_);
}

void TForm1::FormCreate() { window_->MoveTo(15, 15); }

void TForm1::FormShow() {
  window_->AcceptDrops();
  const std::array labels = {Label1, Label2, Label3, Label4};
  // The client width is read anew for each label; then all move to the left.
  for (TLabel* label : labels) {
    TBounds bounds = label->Bounds();
    // With a client width of 200 a label becomes 196 wide; at left 2 it ends at 198, leaving 2 on
    // either side.
    bounds.width = window_->ClientArea().width - 4;
    label->SetBounds(bounds);
  }
  for (TLabel* label : labels) {
    TBounds bounds = label->Bounds();
    bounds.left = 2;
    label->SetBounds(bounds);
  }
  Label1->SetCaption("Pleur en sleur hier");
  Label2->SetCaption("Delphi 3 Form bestanden");
  Label3->SetCaption("voor conversie");
  Label4->SetCaption("DFM naar TXT en vice versa");
  // An error that escapes ConvertFile ends this loop, so the remaining arguments are not
  // converted.
  for (const std::string& argument : arguments_) ConvertFile(argument);
}

void TForm1::FormDropFiles(const std::vector<std::string>& paths) {
  // Numbers the drop, from 1, so that a failure can later pick out the files that came with it.
  const std::uint64_t drop = ++drops_;
  for (const std::string& path : paths) pending_.push_back({path, drop});
  ConvertPending();
}

void TForm1::ConvertFile(const std::string& path) {
  // Cleared first, so an error that skips Report does not leave the previous file's reason
  // standing.
  ErrorText.clear();
  Report(path, ConvertPath(path, settings_));
}

void TForm1::Report(const std::string& path, const TOutcome& outcome) {
  ErrorText = ReasonText(outcome);
  application_.Toolkit().BringApplicationToFront();
  application_.ReportForm->ReportResult(path, outcome.Succeeded(), ErrorText);
}

void TForm1::ConvertPending() {
  // A toolkit may finish a file before RunInBackground returns; the loop
  // then goes on here rather than one level deeper for every file.
  if (starting_) return;
  starting_ = true;
  // If the work is still running, converting_ ends the loop and the completion calls
  // ConvertPending again; if it finished at once, the flag is already false and the loop takes the
  // next file.
  while (!converting_ && !pending_.empty()) {
    const TPendingFile file = pending_.front();
    pending_.pop_front();
    converting_ = true;
    ErrorText.clear();
    // Filled by the background work, read by the user-interface thread once
    // the work is done.
    auto outcome = std::make_shared<TOutcome>();
    // Stays null unless the conversion threw; it carries the exception over to the completion.
    auto error = std::make_shared<std::exception_ptr>();
    application_.Toolkit().RunInBackground(
        // Its own copy of the settings: the work may outlast the window.
        [path = file.path, settings = settings_, outcome, error] {
          try {
            *outcome = ConvertPath(path, settings);
          } catch (...) {
            *error = std::current_exception();
          }
        },
        [this, file, outcome, error] {
          converting_ = false;
          // Rethrown inside RunHandler, so the error is handled as one from an event handler would
          // be, and Report is skipped.
          const bool reported = application_.RunHandler([&] {
            if (*error) std::rethrow_exception(*error);
            Report(file.path, *outcome);
          });
          if (!reported) {
            // If the first of files a, b and c of drop 1 fails this way, b and c go and the files
            // of drop 2 come next.
            std::erase_if(pending_, [&](const TPendingFile& p) { return p.drop == file.drop; });
          }
          ConvertPending();
        });
  }
  starting_ = false;
}

}  // namespace vormflip
