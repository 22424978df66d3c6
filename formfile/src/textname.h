// The names of the text form: the keywords of its grammar, and which names of
// a form stream the text form carries so that they read back the same.
#pragma once

#include <cstddef>
#include <string_view>

namespace formfile {

// Keywords, matched in any letter case; the spelling here is the one that
// "%s expected" shows.
inline constexpr std::string_view kObjectKeyword = "OBJECT";
inline constexpr std::string_view kInheritedKeyword = "INHERITED";
inline constexpr std::string_view kEndKeyword = "END";
inline constexpr std::string_view kItemKeyword = "item";
inline constexpr std::string_view kItemEndKeyword = "end";

// Where a name stands, which decides how the text form reads it back:
//   ClassName, ObjectName, SetElement: a single name ("TForm1"); an object
//     name may be empty (the header then shows the class name alone).
//   ObjectProperty, ItemProperty: a dotted name ("Font.Style") whose first
//     part is no keyword that ends the property list there: OBJECT,
//     INHERITED or END in an object, end in a collection item.
//   Identifier: a dotted name ("clRed", "Table1.Field"); keywords are fine.
// A name is a letter or underscore followed by letters, digits and
// underscores; the parts of a dotted name are names joined by single dots.
enum class NameRole { ClassName, ObjectName, ObjectProperty, ItemProperty, SetElement, Identifier };

inline constexpr std::size_t kReadsBack = static_cast<std::size_t>(-1);

// The index of the first byte of `name` that keeps the text form from reading
// it back as the same name in `role` (0 for an empty name where none may
// stand, and for a keyword), or kReadsBack.
std::size_t UnreadableNameByte(std::string_view name, NameRole role);

}  // namespace formfile
