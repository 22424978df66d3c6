// The one-byte tags in front of every value of a binary form stream, and the
// flags of an object prefix.
#pragma once

#include <cstdint>

namespace formfile {

enum class ValueTag : std::uint8_t {
  Null = 0,
  List = 1,
  Int8 = 2,
  Int16 = 3,
  Int32 = 4,
  Extended = 5,
  ShortString = 6,
  Identifier = 7,
  False = 8,
  True = 9,
  Binary = 10,
  Set = 11,
  LongString = 12,
  Nil = 13,
  Collection = 14,
};

constexpr std::uint8_t TagByte(ValueTag tag) { return static_cast<std::uint8_t>(tag); }

// Whether `tag` is exactly Int8, Int16 or Int32: the tags that open a
// collection item's index. The high bit makes it no integer tag.
constexpr bool IsIntegerTag(std::uint8_t tag) {
  return tag == TagByte(ValueTag::Int8) || tag == TagByte(ValueTag::Int16) ||
         tag == TagByte(ValueTag::Int32);
}

// An object record starts with a prefix byte exactly when its high nibble is
// 0xF; the low nibble holds these flags (4 and 8 are carried and ignored).
inline constexpr std::uint8_t kPrefixMark = 0xF0;
inline constexpr std::uint8_t InheritedFlag = 1;
inline constexpr std::uint8_t PositionFlag = 2;

constexpr bool IsPrefixByte(std::uint8_t byte) { return (byte & 0xF0) == kPrefixMark; }

// "TPF0", the first four bytes of every form stream.
inline constexpr char kFormSignature[4] = {'T', 'P', 'F', '0'};

}  // namespace formfile
