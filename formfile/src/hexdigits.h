// The values of hex digits, for "$" integers and "{...}" binary values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace formfile {

inline constexpr std::uint8_t kNotHexDigit = 0xFF;

// The value of every byte as a hex digit (0-9, A-F, a-f), kNotHexDigit for
// the bytes that are none.
inline constexpr std::array<std::uint8_t, 256> kHexDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  for (std::size_t c = 0; c < values.size(); ++c) {
    if (c >= '0' && c <= '9') {
      values[c] = static_cast<std::uint8_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      values[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      values[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    } else {
      values[c] = kNotHexDigit;
    }
  }
  return values;
}();

// The value of the byte `c` as a hex digit, or kNotHexDigit.
constexpr std::uint8_t HexDigitValue(char c) {
  return kHexDigitValues[static_cast<unsigned char>(c)];
}

}  // namespace formfile
