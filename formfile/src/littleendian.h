// Integers as the form formats store them: least significant byte first.
#pragma once

#include <cstdint>

namespace formfile {

// The 16-bit value of two bytes, as resource types, memory flags and Int16
// values are stored.
constexpr std::uint16_t LittleEndian16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// The signed 32-bit value of four bytes, as lengths, sizes and Int32 values
// are stored.
constexpr std::int32_t LittleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
      static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The 64-bit value of eight bytes, as Int64, Currency and double values are
// stored.
constexpr std::uint64_t LittleEndian64(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Stores `value` in two bytes, least significant first.
constexpr void PutLittleEndian16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// Stores `value` in four bytes, least significant first.
constexpr void PutLittleEndian32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Stores `value` in eight bytes, least significant first.
constexpr void PutLittleEndian64(std::uint8_t* bytes, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace formfile
