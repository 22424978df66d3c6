/*
 * Throws the calling thread's last error as an EWin32Error.
 */
#include "app/win32/win32handles.h"

#include <string>

#include "app/win32/systemmessage.h"
#include "formfile/utf16.h"

namespace vormflip {

void RaiseLastError(const char* call) {
  // Read first, since the calls below may overwrite it.
  const DWORD code = ::GetLastError();
  throw EWin32Error(std::string(call) + " failed: " + formfile::Utf8FromWide(SystemMessage(code)));
}

}  // namespace vormflip
