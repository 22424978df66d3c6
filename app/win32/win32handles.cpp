/*
 * Builds the error for a failed API call from the system's own text for the error code, or from
 * the bare number when there is none.
 */
#include "app/win32/win32handles.h"

#include <string>

#include "formfile/utf16.h"

namespace vormflip {

void RaiseLastError(const char* call) {
  // Read first, as the calls below may change it.
  const DWORD code = ::GetLastError();
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = std::string(call) + " failed: ";
  if (length != 0) {
    std::wstring_view wide(text, length);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
      wide.remove_suffix(1);
    message += formfile::Utf8FromWide(wide);
  } else {
    message += "error " + std::to_string(code);
  }
  // FormatMessageW allocated this buffer, so it is freed before the throw.
  if (text != nullptr) ::LocalFree(text);
  throw EWin32Error(message);
}

}  // namespace vormflip
