// The bytes that make up a name in the text form: the tokenizer scans names
// with them, and the binary-to-text conversion checks with them that a name
// of a form stream reads back. ASCII only; bytes of a code page are none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "formfile/asciitext.h"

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

// SameText of `text` and a keyword made of letters only ("OBJECT", "end"):
// each byte is folded by its 0x20 bit, which makes a letter's two cases one
// and leaves no other byte equal to a letter; up to 16 bytes are compared in
// two words that overlap.
inline bool SameAsKeyword(std::string_view text, std::string_view keyword) {
  const std::size_t size = keyword.size();
  if (text.size() != size) return false;
  auto same = [&](std::size_t at, auto word) {
    decltype(word) a;
    decltype(word) b;
    std::memcpy(&a, text.data() + at, sizeof a);
    std::memcpy(&b, keyword.data() + at, sizeof b);
    constexpr auto kFold = static_cast<decltype(word)>(0x2020202020202020ull);
    return (a | kFold) == (b | kFold);
  };
  if (size >= 8 && size <= 16) return same(0, std::uint64_t{}) && same(size - 8, std::uint64_t{});
  if (size >= 4 && size < 8) return same(0, std::uint32_t{}) && same(size - 4, std::uint32_t{});
  if (size < 4) {
    for (std::size_t n = 0; n < size; ++n)
      if ((text[n] | 0x20) != (keyword[n] | 0x20)) return false;
    return true;
  }
  return SameText(text, keyword);
}

}  // namespace formfile
