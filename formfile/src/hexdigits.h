// Hex digits: their values, for "$" integers and "{...}" binary values, and
// bytes written as hex digits and read back from them, sixteen at a time
// where the machine has SSE2 (every x86-64) and a word or a byte at a time
// elsewhere (or with FORMFILE_NO_SIMD), with the same results.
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

// Two digits per byte from "0123456789ABCDEF", high nibble first: the
// `count` bytes at `bytes` give 2 * count digits at `digits`.
void HexFromBytes(const std::uint8_t* bytes, std::size_t count, char* digits);

// Converts pairs of hex digits (0-9, A-F, a-f) at `text` into `output`,
// stopping at the first pair that is not two hex digits or after `maximum`
// bytes; returns the count. `text` must hold a byte that is no hex digit
// before its end.
std::size_t BytesFromHex(const std::uint8_t* text, std::uint8_t* output, std::size_t maximum);

// The same, for a `text` that can be read 15 bytes beyond its first byte that
// is no hex digit: it is taken sixteen digits at a time where it can be.
std::size_t BytesFromPaddedHex(const std::uint8_t* text, std::uint8_t* output, std::size_t maximum);

}  // namespace formfile
