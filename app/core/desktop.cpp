#include "app/core/desktop.h"

#include <cstdio>

#include "app/core/application.h"
#include "app/core/commandline.h"
#include "app/core/mainform.h"
#include "app/core/storedform.h"
#include "app/core/ureport.h"
#include "app/platform/shell.h"

namespace vormflip {

std::string NoDisplayMessage(std::string_view why) {
  return "vormflip: no display is available for the window (" + std::string(why) +
         "); \"vormflip --batch PATH...\" converts without a window\n";
}

int RunDesktop(TToolkit& toolkit, const std::string& title, std::vector<std::string> paths,
               int show_state, const TSystemSettings& settings) {
  try {
    TApplication application(toolkit, title);
    TForm1 form1(application, std::move(paths), settings);
    TReportForm report_form(application);
    switch (show_state) {
      case kShowMaximized:
        form1.Window().ShowMaximized();
        break;
      case kShowMinNoActive:
        form1.Window().ShowMinimized();
        break;
      default:
        form1.Window().Show();
        break;
    }
    const int status = toolkit.Run();
    // Closing the main window ends the program at once: a file still being
    // converted (from an input that is slow, or never ends) is given up, and
    // its output is never put in place; the files waiting after it are not
    // started.
    toolkit.AbandonBackgroundWork();
    return status;
  } catch (const EFormError& error) {
    // The windows are part of the program: only a build whose stored
    // settings this toolkit cannot apply gets here.
    std::fprintf(stderr, "vormflip: %s\n", error.what());
    return kExitFailure;
  }
}

}  // namespace vormflip
