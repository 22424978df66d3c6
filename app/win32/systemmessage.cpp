/*
 * Lets the system allocate the message, copies and trims it, and falls back to the bare number.
 */
#include "app/win32/systemmessage.h"

namespace vormflip {

std::wstring SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  // Inserts such as %1 stay as they stand, since no arguments are passed to fill them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length != 0 ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) ::LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' '))
    words.pop_back();
  return words.empty() ? L"error " + std::to_wstring(code) : words;
}

}  // namespace vormflip
