// The one-byte tags in front of every value of a binary form stream, and the
// flags of an object prefix.
#pragma once

#include <array>
#include <cstdint>

#include "formfile/options.h"

namespace formfile {

// Every tag, how its value is stored after it, how the text form shows it,
// and which encodings of text to binary write it. Binary to text reads them
// all; the tags from Single on come from later versions of the format.
//
//   tag  value        payload after the tag                  text                 written by
//    0   Null         none (ends lists; a property's value)  Null                 wide, utf8
//    1   List         values, then Null                      ( ... )              all
//    2   Int8         1 byte, signed                         -11                  all
//    3   Int16        2 bytes, signed                        263                  all
//    4   Int32        4 bytes, signed                        100000               all
//    5   Extended     10 bytes, the 80-bit value             12.5                 all
//    6   ShortString  1 length byte, the bytes               'It'#39's'           all
//    7   Identifier   1 length byte, the bytes               clRed                all
//    8   False        none                                   False                all
//    9   True         none                                   True                 all
//   10   Binary       4-byte length, the bytes               {0A1B}               all
//   11   Set          names, then an empty one               [fsBold, fsItalic]   all
//   12   LongString   4-byte length, the bytes               as ShortString       all
//   13   Nil          none                                   nil                  all
//   14   Collection   items, then Null                       < item ... end >     all
//   15   Single       4 bytes, an IEEE single                1.5s                 wide, utf8
//   16   Currency     8 bytes, signed, the value * 10000     12.5c                wide, utf8
//   17   Date         8 bytes, an IEEE double                37622d               wide, utf8
//   18   WString      4-byte count, the UTF-16 units         #1055'ab'            wide, utf8
//   19   Int64        8 bytes, signed                        5000000000           wide, utf8
//   20   UTF8String   4-byte length, the UTF-8 bytes         as WString           utf8
//   21   Double       8 bytes, an IEEE double                0.1 (an Extended)    none
//
// The classic encoding writes the values of the later tags with the classic
// ones: numbers as Extended, strings of codes up to 255 as bytes.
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
  Single = 15,
  Currency = 16,
  Date = 17,
  WString = 18,
  Int64 = 19,
  Utf8String = 20,
  Double = 21,
};

constexpr std::uint8_t TagByte(ValueTag tag) { return static_cast<std::uint8_t>(tag); }

// The "written by" column of the table above, one bit per Encoding.
inline constexpr std::array<std::uint8_t, 22> kWrittenBy = [] {
  constexpr auto kAll = static_cast<std::uint8_t>(1u << static_cast<unsigned>(Encoding::Classic) |
                                                  1u << static_cast<unsigned>(Encoding::Wide) |
                                                  1u << static_cast<unsigned>(Encoding::Utf8));
  constexpr auto kLater = static_cast<std::uint8_t>(1u << static_cast<unsigned>(Encoding::Wide) |
                                                    1u << static_cast<unsigned>(Encoding::Utf8));
  std::array<std::uint8_t, 22> written{};
  for (std::uint8_t tag = TagByte(ValueTag::List); tag <= TagByte(ValueTag::Collection); ++tag)
    written[tag] = kAll;
  for (const ValueTag later : {ValueTag::Null, ValueTag::Single, ValueTag::Currency, ValueTag::Date,
                               ValueTag::WString, ValueTag::Int64})
    written[TagByte(later)] = kLater;
  written[TagByte(ValueTag::Utf8String)] = 1u << static_cast<unsigned>(Encoding::Utf8);
  return written;
}();

// Whether text to binary in `encoding` writes values with `tag`.
constexpr bool Writes(Encoding encoding, ValueTag tag) {
  return ((static_cast<unsigned>(kWrittenBy[TagByte(tag)]) >> static_cast<unsigned>(encoding)) &
          1u) != 0;
}

// Whether `tag` is exactly Int8, Int16 or Int32: the tags that open a
// collection item's index. The high bit makes it no integer tag.
constexpr bool IsIntegerTag(std::uint8_t tag) {
  return tag == TagByte(ValueTag::Int8) || tag == TagByte(ValueTag::Int16) ||
         tag == TagByte(ValueTag::Int32);
}

// An object record starts with a prefix byte exactly when its high nibble is
// 0xF; the low nibble holds these flags (8 is carried and ignored).
inline constexpr std::uint8_t kPrefixMark = 0xF0;
inline constexpr std::uint8_t InheritedFlag = 1;
inline constexpr std::uint8_t PositionFlag = 2;
// An inline object (a frame), which later versions write; its text begins
// with "inline". With InheritedFlag as well, the text says "inherited" and
// this flag is not shown.
inline constexpr std::uint8_t InlineFlag = 4;

constexpr bool IsPrefixByte(std::uint8_t byte) { return (byte & 0xF0) == kPrefixMark; }

// "TPF0", the first four bytes of every form stream.
inline constexpr char kFormSignature[4] = {'T', 'P', 'F', '0'};

}  // namespace formfile
