/*
 * Runs the shared desktop code on a Win32 toolkit and turns an exception that escapes it into a
 * message box and a failure status.
 */
#include "app/win32/win32desktop.h"

#include <windows.h>

#include <exception>

#include "app/core/commandline.h"
#include "app/core/desktop.h"
#include "app/platform/shell.h"
#include "app/platform/system.h"
#include "app/platform/widetext.h"
#include "app/win32/win32toolkit.h"

namespace vormflip {

int RunWin32Desktop(std::vector<std::string> paths, const TSystemSettings& settings) {
  // Made before the try block, since the handler shows it too.
  const std::string title = ApplicationTitle(ExecutablePath());
  try {
    TWin32Toolkit toolkit;
    return RunDesktop(toolkit, title, std::move(paths), StartupShowState(), settings);
  } catch (const std::exception& error) {
    ::MessageBoxW(nullptr, WideText(error.what()).c_str(), WideText(title).c_str(),
                  MB_ICONSTOP | MB_OK);
    return kExitFailure;
  }
}

}  // namespace vormflip
