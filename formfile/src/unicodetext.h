// The strings of later versions of the format between their stored shapes:
// UTF-8 (UTF8String values) and UTF-16 units (WString values, and the text
// form's "#" codes). Strict both ways: no sequence that is not UTF-8 is
// taken, and no surrogate without its partner is written as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace formfile {

inline constexpr std::size_t kValidText = static_cast<std::size_t>(-1);

// What a byte says about the UTF-8 sequence it starts: its length (0 when no
// sequence starts with it, 1 for ASCII) and the range its second byte must
// lie in, so that no overlong form, surrogate or character beyond U+10FFFF
// passes; every later byte of a sequence lies in 80 .. BF.
struct Utf8Lead {
  int length;
  std::uint8_t low, high;
};

constexpr Utf8Lead Utf8LeadOf(std::uint8_t byte) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte < 0xC2) return {0, 0, 0};
  if (byte < 0xE0) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte < 0xF0) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte < 0xF4) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// The length (2 to 4) of the UTF-8 sequence of a character above U+007F
// that starts at `bytes`, or 0 when none does there. Looks at no byte after
// the first one that is wrong, so a zero byte behind the text ends the look.
inline std::size_t Utf8SequenceAt(const std::uint8_t* bytes) {
  const Utf8Lead lead = Utf8LeadOf(bytes[0]);
  if (lead.length < 2 || bytes[1] < lead.low || bytes[1] > lead.high) return 0;
  for (int k = 2; k < lead.length; ++k)
    if ((bytes[k] & 0xC0) != 0x80) return 0;
  return static_cast<std::size_t>(lead.length);
}

// Appends the UTF-16 units of the UTF-8 `bytes` to `units` (a character
// above U+FFFF as a surrogate pair) and returns kValidText, or returns the
// index of the first byte that is no part of UTF-8: one that no sequence
// starts with, one that cannot go on the sequence before it (an overlong
// form, a surrogate, a character beyond U+10FFFF), or the first byte of a
// sequence that the end of `bytes` cuts off. `units` then holds the units of
// the characters before that sequence.
std::size_t AppendUtf16FromUtf8(std::string_view bytes, std::u16string& units);

// Appends the UTF-8 of the UTF-16 `units` to `bytes` (a surrogate pair as
// the one character it stands for) and returns kValidText, or returns the
// index of the first surrogate without its partner, which UTF-8 cannot hold.
std::size_t AppendUtf8FromUtf16(std::u16string_view units, std::string& bytes);

// Whether a unit is the first or the second half of a surrogate pair.
constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The same within the `available` bytes at `bytes` (at least 1).
inline std::size_t Utf8SequenceIn(const std::uint8_t* bytes, std::size_t available) {
  const Utf8Lead lead = Utf8LeadOf(bytes[0]);
  if (lead.length < 2 || static_cast<std::size_t>(lead.length) > available) return 0;
  return Utf8SequenceAt(bytes);
}

}  // namespace formfile
