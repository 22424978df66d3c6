/*
 * Converts an extended value between its ten stored bytes and its sign, exponent and significand
 * fields, and builds one from a 32-bit integer. The byte conversions use shifts, so the host's
 * byte order does not matter, and no bit pattern is rejected or normalized: Bytes returns exactly
 * what FromBytes took.
 */
#include "formfile/extended.h"

namespace formfile {

// `bytes` must point to at least kByteCount readable bytes; no length is checked.
Extended Extended::FromBytes(const std::uint8_t* bytes) {
  std::uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = significand << 8 | bytes[i];
  const auto sign_exponent = static_cast<std::uint16_t>(bytes[8] | bytes[9] << 8);
  return Extended((sign_exponent & kSignMask) != 0,
                  static_cast<std::uint16_t>(sign_exponent & kExponentMask), significand);
}

std::array<std::uint8_t, Extended::kByteCount> Extended::Bytes() const {
  std::array<std::uint8_t, kByteCount> bytes{};
  for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(significand_ >> (8 * i));
  bytes[8] = static_cast<std::uint8_t>(sign_exponent_);
  bytes[9] = static_cast<std::uint8_t>(sign_exponent_ >> 8);
  return bytes;
}

Extended Extended::FromInt32(std::int32_t value) {
  // Zero has no set bit, so the normalizing loop below would never end.
  if (value == 0) return Extended();
  const bool negative = value < 0;
  // Widened before negating, so that -2147483648 yields 2147483648 without overflow.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                                     : static_cast<std::uint64_t>(value);
  // Moves the highest set bit up to the explicit integer bit: 12 shifts by 60, giving significand
  // 0xC000000000000000 and exponent 16383 + 63 - 60 = 16386.
  int shift = 0;
  while ((magnitude & kIntegerBit) == 0) {
    magnitude <<= 1;
    ++shift;
  }
  return Extended(negative, static_cast<std::uint16_t>(kExponentBias + 63 - shift), magnitude);
}

}  // namespace formfile

// TEMPORARY placeholders until the soft arithmetic lands; they must not reach main.
#include <stdexcept>
namespace formfile {
Extended Multiply(const Extended&, const Extended&, ExtendedFlags&) { throw std::logic_error("Multiply: not built yet"); }
Extended Divide(const Extended&, const Extended&, ExtendedFlags&) { throw std::logic_error("Divide: not built yet"); }
Extended Add(const Extended&, const Extended&, ExtendedFlags&) { throw std::logic_error("Add: not built yet"); }
Extended PowerOfTen(int) { throw std::logic_error("PowerOfTen: not built yet"); }
}  // namespace formfile
