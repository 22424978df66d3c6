// Small helpers to spell byte strings in tests.
#pragma once

#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testing_support {

// "03 07 01" -> the three bytes; blanks between pairs are ignored.
inline std::string Hex(std::string_view text) {
  std::string bytes;
  int high = -1;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int digit = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    if (digit < 0 || digit > 15) throw std::invalid_argument("not a hex digit");
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high << 4 | digit));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits");
  return bytes;
}

// A length byte and the text: how names are stored in a form stream.
inline std::string Counted(std::string_view text) {
  // Appended rather than joined with +: g++ 12 at -O3 warns falsely
  // (-Wrestrict) when the joined temporary is later put behind a literal.
  std::string counted(1, static_cast<char>(text.size()));
  return counted.append(text);
}

// Bytes as spaced hex pairs, for readable failure messages.
inline std::string ToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!text.empty()) text.push_back(' ');
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

}  // namespace testing_support
