#include "textname.h"

#include "formfile/asciitext.h"

namespace formfile {

bool EndsPropertyList(std::string_view first_part, NameRole role) {
  if (role == NameRole::ItemProperty) return SameText(first_part, kItemEndKeyword);
  return SameText(first_part, kObjectKeyword) || SameText(first_part, kInheritedKeyword) ||
         SameText(first_part, kInlineKeyword) || SameText(first_part, kEndKeyword);
}

}  // namespace formfile
