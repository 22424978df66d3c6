// The names of the text form: the keywords of its grammar, and which names of
// a form stream the text form carries so that they read back the same.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
#include <emmintrin.h>
#endif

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

// The comparison of EndsPropertyList with the keywords of `role`.
inline bool IsPropertyListKeyword(std::string_view first_part, NameRole role) {
  if (role == NameRole::ItemProperty) return SameAsKeyword(first_part, kItemEndKeyword);
  return SameAsKeyword(first_part, kObjectKeyword) ||
         SameAsKeyword(first_part, kInheritedKeyword) ||
         SameAsKeyword(first_part, kInlineKeyword) || SameAsKeyword(first_part, kEndKeyword);
}

// Whether `first_part`, the part of a property name before its first dot,
// is a keyword that ends the property list where a property of `role`
// (ObjectProperty or ItemProperty) stands. Only a first part that begins as
// a keyword does and has one's length needs the comparison: most names fail
// that first look.
inline bool EndsPropertyList(std::string_view first_part, NameRole role) {
  if (first_part.empty()) return false;
  const auto initial = static_cast<char>(first_part[0] | 0x20);
  const std::size_t size = first_part.size();
  static_assert(kObjectKeyword.size() == kInlineKeyword.size());
  const bool may_be_keyword =
      role == NameRole::ItemProperty
          ? initial == 'e' && size == kItemEndKeyword.size()
          : (initial == 'e' || initial == 'o' || initial == 'i') &&
                (size == kEndKeyword.size() || size == kObjectKeyword.size() ||
                 size == kInheritedKeyword.size());
  return may_be_keyword && IsPropertyListKeyword(first_part, role);
}

// The index of the first byte of `name` that keeps the text form from reading
// it back as the same name in `role` (0 for an empty name where none may
// stand, and for a keyword), or kReadsBack. Every name of a form is checked:
// most are short ASCII names, dotted or not, which one look at their 16 bytes
// settles; the others go to the general check.
std::size_t UnreadableNameByteGeneral(std::string_view name, NameRole role);

inline std::size_t UnreadableNameByte(std::string_view name, NameRole role) {
#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
  const std::size_t size = name.size();
  if (size - 1 < 16) {
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const __m128i block = bytescan::LoadShort(bytes, size);
    const unsigned all = (1u << size) - 1;
    const unsigned name_bytes = bytescan::NameByteMask(block) & all;
    const auto dots =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('.')))) & all;
    const auto digits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(block, _mm_set1_epi8('9' + 1)))));
    // Each part starts with a letter: the first byte and each byte after a
    // dot (a dot at the end marks a byte beyond the name, no letter).
    const unsigned starts = 1u | (dots << 1);
    if ((name_bytes | dots) == all && (starts & ~(name_bytes & ~digits)) == 0) {
      switch (role) {
        case NameRole::Identifier:
          return kReadsBack;
        case NameRole::ObjectProperty:
        case NameRole::ItemProperty: {
          const auto first_length = static_cast<std::size_t>(std::countr_zero(dots | (1u << size)));
          return EndsPropertyList(name.substr(0, first_length), role) ? 0 : kReadsBack;
        }
        default:  // a single name: no dots
          if (dots == 0) return kReadsBack;
          break;
      }
    }
  }
#endif
  return UnreadableNameByteGeneral(name, role);
}

}  // namespace formfile
