#include "unicodetext.h"

#include <cstdint>

namespace formfile {

std::size_t AppendUtf16FromUtf8(std::string_view bytes, std::u16string& units) {
  const auto* const text = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    if (text[i] < 0x80) {
      units.push_back(text[i++]);
      continue;
    }
    const Utf8Lead lead = Utf8LeadOf(text[i]);
    if (lead.length == 0) return i;
    if (i + static_cast<std::size_t>(lead.length) > size) {
      // Cut off, unless a byte before the end is wrong already.
      if (i + 1 < size && (text[i + 1] < lead.low || text[i + 1] > lead.high)) return i + 1;
      if (i + 2 < size && (text[i + 2] & 0xC0) != 0x80) return i + 2;
      return i;
    }
    if (text[i + 1] < lead.low || text[i + 1] > lead.high) return i + 1;
    std::uint32_t code = text[i] & (0xFFu >> (lead.length + 1));
    for (int k = 1; k < lead.length; ++k) {
      const std::uint8_t next = text[i + static_cast<std::size_t>(k)];
      if ((next & 0xC0) != 0x80) return i + static_cast<std::size_t>(k);
      code = code << 6 | (next & 0x3Fu);
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 | code >> 10));
      units.push_back(static_cast<char16_t>(0xDC00 | (code & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
    i += static_cast<std::size_t>(lead.length);
  }
  return kValidText;
}

std::size_t AppendUtf8FromUtf16(std::u16string_view units, std::string& bytes) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t code = units[i];
    if (code < 0x80) {
      bytes.push_back(static_cast<char>(code));
      continue;
    }
    if (IsLowSurrogate(units[i])) return i;
    if (IsHighSurrogate(units[i])) {
      if (i + 1 == units.size() || !IsLowSurrogate(units[i + 1])) return i;
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00u);
    }
    if (code < 0x800) {
      bytes.push_back(static_cast<char>(0xC0 | code >> 6));
    } else if (code < 0x10000) {
      bytes.push_back(static_cast<char>(0xE0 | code >> 12));
      bytes.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    } else {
      bytes.push_back(static_cast<char>(0xF0 | code >> 18));
      bytes.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    }
    bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
  return kValidText;
}

}  // namespace formfile
