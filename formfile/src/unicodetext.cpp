#include "unicodetext.h"

#include <cstdint>
#include <cstring>

namespace formfile {

namespace {

constexpr std::uint64_t kHighBitOfEachByte = 0x8080808080808080ull;
// Of four UTF-16 units in a 64-bit word: the bits that make a unit 0x80 or more.
constexpr std::uint64_t kAboveAsciiOfEachUnit = 0xFF80FF80FF80FF80ull;

}  // namespace

// Strings are mostly ASCII with a character outside it here and there: eight
// bytes at a time go over as units while none of them has its high bit, and
// the rest one character at a time. The units are written into room made
// once (one unit per byte at most), which is cut to what was written.
std::size_t AppendUtf16FromUtf8(std::string_view bytes, std::u16string& units) {
  const auto* const text = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t size = bytes.size();
  const std::size_t start = units.size();
  units.resize(start + size);
  char16_t* const first = units.data() + start;
  char16_t* out = first;
  auto stop = [&](std::size_t result) {
    units.resize(start + static_cast<std::size_t>(out - first));
    return result;
  };
  std::size_t i = 0;
  while (i < size) {
    for (std::uint64_t word; i + 8 <= size; i += 8, out += 8) {
      std::memcpy(&word, text + i, 8);
      if ((word & kHighBitOfEachByte) != 0) break;
      for (std::size_t k = 0; k < 8; ++k) out[k] = text[i + k];
    }
    if (i == size) break;
    if (text[i] < 0x80) {
      *out++ = text[i++];
      continue;
    }
    const Utf8Lead lead = Utf8LeadOf(text[i]);
    if (lead.length == 0) return stop(i);
    if (i + static_cast<std::size_t>(lead.length) > size) {
      // Cut off, unless a byte before the end is wrong already.
      if (i + 1 < size && (text[i + 1] < lead.low || text[i + 1] > lead.high)) return stop(i + 1);
      if (i + 2 < size && (text[i + 2] & 0xC0) != 0x80) return stop(i + 2);
      return stop(i);
    }
    if (text[i + 1] < lead.low || text[i + 1] > lead.high) return stop(i + 1);
    std::uint32_t code = text[i] & (0xFFu >> (lead.length + 1));
    for (int k = 1; k < lead.length; ++k) {
      const std::uint8_t next = text[i + static_cast<std::size_t>(k)];
      if ((next & 0xC0) != 0x80) return stop(i + static_cast<std::size_t>(k));
      code = code << 6 | (next & 0x3Fu);
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 | code >> 10);
      *out++ = static_cast<char16_t>(0xDC00 | (code & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(code);
    }
    i += static_cast<std::size_t>(lead.length);
  }
  return stop(kValidText);
}

// The same the other way: four units at a time while none is above 0x7F,
// into room for three bytes a unit, the most one takes.
std::size_t AppendUtf8FromUtf16(std::u16string_view units, std::string& bytes) {
  const std::size_t size = units.size();
  const std::size_t start = bytes.size();
  bytes.resize(start + 3 * size);
  char* const first = bytes.data() + start;
  char* out = first;
  auto stop = [&](std::size_t result) {
    bytes.resize(start + static_cast<std::size_t>(out - first));
    return result;
  };
  std::size_t i = 0;
  while (i < size) {
    for (std::uint64_t word; i + 4 <= size; i += 4, out += 4) {
      std::memcpy(&word, units.data() + i, 8);
      if ((word & kAboveAsciiOfEachUnit) != 0) break;
      for (std::size_t k = 0; k < 4; ++k) out[k] = static_cast<char>(units[i + k]);
    }
    if (i == size) break;
    std::uint32_t code = units[i];
    if (code < 0x80) {
      *out++ = static_cast<char>(code);
      ++i;
      continue;
    }
    if (IsLowSurrogate(units[i])) return stop(i);
    if (IsHighSurrogate(units[i])) {
      if (i + 1 == size || !IsLowSurrogate(units[i + 1])) return stop(i);
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00u);
    }
    if (code < 0x800) {
      *out++ = static_cast<char>(0xC0 | code >> 6);
    } else if (code < 0x10000) {
      *out++ = static_cast<char>(0xE0 | code >> 12);
      *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | code >> 18);
      *out++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
      *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
    ++i;
  }
  return stop(kValidText);
}

}  // namespace formfile
