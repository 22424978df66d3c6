// Text between UTF-8, in which the program holds every path and name, and
// UTF-16, in which the Windows API takes and gives them. The conversion is
// exact both ways for every name the system allows, including names with a
// surrogate that has no partner: such a unit is held as its own three-byte
// sequence (the generalised UTF-8 known as WTF-8).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace formfile {

// The UTF-16 units of a UTF-8 text; none when the text is not UTF-8 (an
// invalid, overlong, cut-off or out-of-range sequence, or a surrogate pair
// written as two three-byte sequences, which has a four-byte form).
std::optional<std::u16string> Utf16FromUtf8(std::string_view text);

// The UTF-8 text of UTF-16 units; a surrogate without its partner becomes
// its own three-byte sequence, so that Utf16FromUtf8 gives it back.
std::string Utf8FromUtf16(std::u16string_view units);

#ifdef _WIN32
// A path as the wide Windows API takes it: none when it is not UTF-8 or holds
// a NUL, which would end it early and so name another file.
inline std::optional<std::wstring> WidePath(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  const std::optional<std::u16string> units = Utf16FromUtf8(path);
  if (!units) return std::nullopt;
  return std::wstring(units->begin(), units->end());
}

// Wide text of the Windows API as UTF-8.
inline std::string Utf8FromWide(std::wstring_view text) {
  return Utf8FromUtf16(std::u16string(text.begin(), text.end()));
}
#endif

}  // namespace formfile
