#include "textname.h"

namespace formfile {

std::size_t UnreadableNameByteGeneral(std::string_view name, NameRole role) {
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
    if (EndsPropertyList(name.substr(0, length), role)) return 0;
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
