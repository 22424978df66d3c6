/*
 * Converts between UTF-8 and UTF-16 while letting a surrogate without its partner through as a
 * three-byte sequence, which strict UTF-8 forbids. Any sequence of units therefore turns into text
 * and back unchanged. Going to UTF-16, one bad sequence rejects the whole text; going to UTF-8
 * cannot fail on its input.
 */
#include "formfile/utf16.h"

namespace formfile {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool IsHighSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDBFF; }
bool IsLowSurrogate(char32_t code) { return code >= 0xDC00 && code <= 0xDFFF; }

// Decodes the sequence at `i` and moves past it; false for anything that is
// not the shortest form of a code point up to U+10FFFF (surrogates allowed).
bool DecodeOne(std::string_view text, std::size_t& i, char32_t& code, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  char32_t minimum = 0;
  if (lead < 0x80) {
    length = 1, code = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, minimum = 0x10000;
  } else {
    return false;
  }
  // Needs `i` below the size, so the subtraction cannot wrap. It must come before the loop, which
  // reads up to `length` - 1 bytes past the lead.
  if (text.size() - i < length) return false;
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[i + k]);
    if (!IsContinuation(byte)) return false;
    code = code << 6 | (byte & 0x3Fu);
  }
  // The lead ranges alone let some bad forms in: E0 80 80 decodes to 0, below 0x800, and F4 90 80
  // 80 to 0x110000, above the last code point.
  if (code < minimum || code > 0x10FFFF) return false;
  // `i` moves only on success; `code` and `length` may already be changed on failure.
  i += length;
  return true;
}

void Append(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | code >> 6));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | code >> 12));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | code >> 18));
    out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::optional<std::u16string> Utf16FromUtf8(std::string_view text) {
  std::u16string units;
  // Enough for any input, since a sequence never gives more units than it has bytes.
  units.reserve(text.size());
  bool after_high_surrogate = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    std::size_t length = 0;
    if (!DecodeOne(text, i, code, length)) return std::nullopt;
    // A pair has a four-byte form of its own; two halves would give a second
    // text for the same name.
    if (after_high_surrogate && IsLowSurrogate(code)) return std::nullopt;
    after_high_surrogate = IsHighSurrogate(code);
    if (code >= 0x10000) {
      // For U+1F600 this leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten,
      // 0x200, give DE00.
      code -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
  }
  return units;
}

std::string Utf8FromUtf16(std::u16string_view units) {
  std::string text;
  text.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t code = units[i];
    // A half without its partner, also one at the very end, skips this and is written as three
    // bytes.
    if (IsHighSurrogate(code) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00u);
    }
    Append(text, code);
  }
  return text;
}

}  // namespace formfile
