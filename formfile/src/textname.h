// The names of the text form: the keywords of its grammar, and which names of
// a form stream the text form carries so that they read back the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bytescan.h"
#include "namechars.h"
#include "unicodetext.h"

namespace formfile {

// Keywords, matched in any letter case; the spelling here is the one that
// "%s expected" shows.
inline constexpr std::string_view kObjectKeyword = "OBJECT";
inline constexpr std::string_view kInheritedKeyword = "INHERITED";
// Opens an inline object (a frame), as later versions write.
inline constexpr std::string_view kInlineKeyword = "INLINE";
inline constexpr std::string_view kEndKeyword = "END";
inline constexpr std::string_view kItemKeyword = "item";
inline constexpr std::string_view kItemEndKeyword = "end";
// The word of a Null value, as later versions write it for a property.
inline constexpr std::string_view kNullWord = "Null";

// Where a name stands, which decides how the text form reads it back:
//   ClassName, ObjectName, SetElement: a single name ("TForm1"); an object
//     name may be empty (the header then shows the class name alone).
//   ObjectProperty, ItemProperty: a dotted name ("Font.Style") whose first
//     part is no keyword that ends the property list there: OBJECT,
//     INHERITED, INLINE or END in an object, end in a collection item.
//   Identifier: a dotted name ("clRed", "Table1.Field"); keywords are fine.
// A name is a letter or underscore followed by letters, digits and
// underscores; the parts of a dotted name are names joined by single dots.
// Characters outside ASCII in UTF-8, which later versions store in names,
// count as letters: the text reads them back in the later encodings.
enum class NameRole { ClassName, ObjectName, ObjectProperty, ItemProperty, SetElement, Identifier };

inline constexpr std::size_t kReadsBack = static_cast<std::size_t>(-1);

// Whether `first_part`, the part of a property name before its first dot,
// is a keyword that ends the property list where a property of `role`
// (ObjectProperty or ItemProperty) stands.
bool EndsPropertyList(std::string_view first_part, NameRole role);

// The index of the first byte of `name` that keeps the text form from reading
// it back as the same name in `role` (0 for an empty name where none may
// stand, and for a keyword), or kReadsBack. Inline, in one pass over the
// bytes: every name of a form is checked.
inline std::size_t UnreadableNameByte(std::string_view name, NameRole role) {
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const std::size_t size = name.size();
  if (size == 0) return role == NameRole::ObjectName ? kReadsBack : 0;
  // The end of the name characters from `at` on.
  auto name_run = [&](std::size_t at) {
    for (;;) {
      while (at < size && kNameChars[bytes[at]]) ++at;
      const std::size_t utf8 = at < size ? Utf8SequenceIn(bytes + at, size - at) : 0;
      if (utf8 == 0) return at;
      at += utf8;
    }
  };
  // Most names hold nothing but name bytes; a dot or a byte that cannot
  // stand ends the first part.
  std::size_t length = size;
  if (!AllNameBytes(bytes, size)) {
    if (!IsLetter(bytes[0]) && Utf8SequenceIn(bytes, size) == 0) return 0;
    length = name_run(IsLetter(bytes[0]) ? 1 : Utf8SequenceIn(bytes, size));
  } else if (!IsLetter(bytes[0])) {
    return 0;
  }
  if (role == NameRole::ObjectProperty || role == NameRole::ItemProperty) {
    // Only a first part of a keyword's length needs the comparison.
    const bool keyword_length =
        role == NameRole::ItemProperty
            ? length == kItemEndKeyword.size()
            : length == kEndKeyword.size() || length == kObjectKeyword.size() ||
                  length == kInheritedKeyword.size() || length == kInlineKeyword.size();
    if (keyword_length && EndsPropertyList(name.substr(0, length), role)) return 0;
  } else if (role != NameRole::Identifier) {
    return length == size ? kReadsBack : length;
  }
  // Each dot must be followed directly by the next part.
  while (length < size && bytes[length] == '.') {
    if (length + 1 == size) return length;
    const std::size_t first =
        IsLetter(bytes[length + 1]) ? 1 : Utf8SequenceIn(bytes + length + 1, size - length - 1);
    if (first == 0) return length;
    length = name_run(length + 1 + first);
  }
  return length == size ? kReadsBack : length;
}

}  // namespace formfile
