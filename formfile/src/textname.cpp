#include "textname.h"

#include "asciitext.h"
#include "namechars.h"

namespace formfile {

namespace {

// The length of the single name at the start of `text`: 0 when it does not
// start with a letter or underscore.
std::size_t NameLength(std::string_view text) {
  if (text.empty() || !IsLetter(static_cast<std::uint8_t>(text[0]))) return 0;
  std::size_t length = 1;
  while (length < text.size() && kNameChars[static_cast<std::uint8_t>(text[length])]) ++length;
  return length;
}

// Whether the first part of a property name ends the property list where it
// stands, as a keyword there does.
bool EndsPropertyList(std::string_view first_part, NameRole role) {
  if (role == NameRole::ItemProperty) return SameText(first_part, kItemEndKeyword);
  return SameText(first_part, kObjectKeyword) || SameText(first_part, kInheritedKeyword) ||
         SameText(first_part, kEndKeyword);
}

}  // namespace

std::size_t UnreadableNameByte(std::string_view name, NameRole role) {
  if (name.empty()) return role == NameRole::ObjectName ? kReadsBack : 0;
  const bool dotted = role == NameRole::ObjectProperty || role == NameRole::ItemProperty ||
                      role == NameRole::Identifier;
  std::size_t length = NameLength(name);
  if (length == 0) return 0;
  if ((role == NameRole::ObjectProperty || role == NameRole::ItemProperty) &&
      EndsPropertyList(name.substr(0, length), role))
    return 0;
  // Each dot must be followed directly by the next part.
  while (dotted && length < name.size() && name[length] == '.') {
    const std::size_t part = NameLength(name.substr(length + 1));
    if (part == 0) return length;
    length += 1 + part;
  }
  return length == name.size() ? kReadsBack : length;
}

}  // namespace formfile
