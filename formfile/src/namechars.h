// The bytes that make up a name in the text form: the tokenizer scans names
// with them, and the binary-to-text conversion checks with them that a name
// of a form stream reads back. ASCII only; bytes of a code page are none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace formfile {

// A to Z, a to z and the underscore: what a name starts with.
constexpr bool IsLetter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
// What a name goes on with.
constexpr bool IsNameChar(std::uint8_t c) { return IsLetter(c) || IsDigit(c); }

// IsNameChar for every byte, for loops over many names.
inline constexpr std::array<bool, 256> kNameChars = [] {
  std::array<bool, 256> chars{};
  for (std::size_t c = 0; c < chars.size(); ++c)
    chars[c] = IsNameChar(static_cast<std::uint8_t>(c));
  return chars;
}();

}  // namespace formfile
