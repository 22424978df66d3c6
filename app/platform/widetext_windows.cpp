/*
 * Tries strict UTF-8 first, then has the system measure and convert the bytes in two calls.
 */
#include <windows.h>

#include <optional>

#include "app/platform/widetext.h"
#include "formfile/utf16.h"

namespace vormflip {

std::wstring WideText(std::string_view text) {
  if (const std::optional<std::u16string> units = formfile::Utf16FromUtf8(text))
    return std::wstring(units->begin(), units->end());
  const int size = static_cast<int>(text.size());
  // Without an output buffer the call returns the length needed, with no NUL counted.
  std::wstring wide(
      static_cast<std::size_t>(::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0)),
      L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

}  // namespace vormflip
