// Scans over runs of text bytes sixteen at a time where the machine has SSE2
// (every x86-64), eight at a time in a word on other little-endian machines,
// and one at a time elsewhere, with the same results. FORMFILE_NO_SIMD leaves
// SSE2 aside, so that the other paths can be tested on any machine.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
#include <emmintrin.h>
#endif

namespace formfile {

namespace bytescan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// A high bit for each byte of `word` that is `byte`. A borrow can mark bytes
// after the first one found, never before it, so the lowest mark is exact.
constexpr std::uint64_t BytesEqual(std::uint64_t word, std::uint8_t byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return (x - kOnes) & ~x & kHighBits;
}

// The same for each byte below `limit` (at most 128).
constexpr std::uint64_t BytesBelow(std::uint64_t word, std::uint8_t limit) {
  return (word - kOnes * limit) & ~word & kHighBits;
}

// The index of the byte of the lowest mark, on a little-endian machine.
inline std::size_t FirstMarked(std::uint64_t marks) {
  return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

}  // namespace bytescan

// The count of bytes from `bytes` on, at most `limit`, that a quoted run of
// the text form takes as they are: none below 32 and no apostrophe. Reads
// nothing at or beyond `limit`.
inline std::size_t QuotableRun(const std::uint8_t* bytes, std::size_t limit) {
  std::size_t n = 0;
#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
  const __m128i below_32 = _mm_set1_epi8(31);
  const __m128i apostrophes = _mm_set1_epi8('\'');
  for (; n + 16 <= limit; n += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
    // Unsigned: the byte is at most 31 when the smaller of it and 31 is it.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, below_32), block);
    const __m128i found = _mm_or_si128(control, _mm_cmpeq_epi8(block, apostrophes));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found));
    if (mask != 0) return n + static_cast<std::size_t>(std::countr_zero(mask));
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    for (; n + 8 <= limit; n += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + n, 8);
      const std::uint64_t marks = bytescan::BytesBelow(word, 32) | bytescan::BytesEqual(word, '\'');
      if (marks != 0) return n + bytescan::FirstMarked(marks);
    }
  }
#endif
  while (n < limit && bytes[n] >= 32 && bytes[n] != '\'') ++n;
  return n;
}

// The count of bytes from `bytes` on before the first zero byte, CR, LF or
// apostrophe: what a quoted run holds before it ends or needs a look. There
// must be such a byte, and 15 readable bytes after it.
inline std::size_t PlainStretch(const std::uint8_t* bytes) {
  std::size_t n = 0;
#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
  const __m128i zeros = _mm_setzero_si128();
  const __m128i returns = _mm_set1_epi8('\r');
  const __m128i feeds = _mm_set1_epi8('\n');
  const __m128i apostrophes = _mm_set1_epi8('\'');
  for (;; n += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
    const __m128i found = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block, zeros), _mm_cmpeq_epi8(block, returns)),
        _mm_or_si128(_mm_cmpeq_epi8(block, feeds), _mm_cmpeq_epi8(block, apostrophes)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found));
    if (mask != 0) return n + static_cast<std::size_t>(std::countr_zero(mask));
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    for (;; n += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + n, 8);
      const std::uint64_t marks = bytescan::BytesEqual(word, 0) | bytescan::BytesEqual(word, '\r') |
                                  bytescan::BytesEqual(word, '\n') |
                                  bytescan::BytesEqual(word, '\'');
      if (marks != 0) return n + bytescan::FirstMarked(marks);
    }
  }
  while (bytes[n] != 0 && bytes[n] != '\r' && bytes[n] != '\n' && bytes[n] != '\'') ++n;
  return n;
#endif
}

// The count of spaces from `bytes` on. There must be a byte that is no
// space, and 7 readable bytes after it.
inline std::size_t SpaceRun(const std::uint8_t* bytes) {
  std::size_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kSpaces = bytescan::kOnes * ' ';
    for (;; n += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + n, 8);
      // The lowest byte that differs from a space is the first one that is none.
      if (word != kSpaces) return n + bytescan::FirstMarked(word ^ kSpaces);
    }
  }
  while (bytes[n] == ' ') ++n;
  return n;
}

#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
namespace bytescan {

// A bit for each of the 16 bytes of `block` that goes on with a name: ASCII
// letters, digits and "_".
inline unsigned NameByteMask(__m128i block) {
  // Unsigned ranges: x - first is at most the span when the smaller of the
  // two is x - first. Setting the 0x20 bit makes capitals small letters
  // and no other byte a letter.
  const __m128i letter = _mm_sub_epi8(_mm_or_si128(block, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i digit = _mm_sub_epi8(block, _mm_set1_epi8('0'));
  const __m128i in_name =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(25)), letter),
                                _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit)),
                   _mm_cmpeq_epi8(block, _mm_set1_epi8('_')));
  return static_cast<unsigned>(_mm_movemask_epi8(in_name));
}

// The `size` bytes (1 to 16) from `bytes` on in a block, zeros after them,
// read in two words that overlap, nothing outside them.
inline __m128i LoadShort(const std::uint8_t* bytes, std::size_t size) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  if (size >= 8) {
    std::memcpy(&low, bytes, 8);
    if (size > 8) {
      std::memcpy(&high, bytes + size - 8, 8);
      high >>= 8 * (16 - size);
    }
  } else if (size >= 4) {
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, bytes, 4);
    std::memcpy(&last, bytes + size - 4, 4);
    low = first | (static_cast<std::uint64_t>(last) >> (8 * (8 - size)) << 32);
  } else {
    for (std::size_t n = 0; n < size; ++n) low |= static_cast<std::uint64_t>(bytes[n]) << (8 * n);
  }
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

}  // namespace bytescan
#endif

// The count of units from `units` on, at most `limit`, that are printable
// ASCII other than the apostrophe (32 to 126 but 39), each copied to `out`
// as its byte: the units a quoted run of the text form takes as they are.
// Reads nothing at or beyond `limit`.
inline std::size_t NarrowQuotableRun(const char16_t* units, std::size_t limit, char* out) {
  std::size_t n = 0;
#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
  const __m128i space = _mm_set1_epi16(32);
  const __m128i span = _mm_set1_epi16(126 - 32);
  const __m128i apostrophes = _mm_set1_epi16('\'');
  for (; n + 8 <= limit; n += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + n));
    // Unsigned: unit - 32 lies within the span when nothing is left of it
    // after taking the span away.
    const __m128i printable =
        _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(block, space), span), _mm_setzero_si128());
    const __m128i taken = _mm_andnot_si128(_mm_cmpeq_epi16(block, apostrophes), printable);
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(taken));
    // Printable units are below 128: packing them keeps each as its byte.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n), _mm_packus_epi16(block, block));
    if (mask != 0xFFFFu) return n + static_cast<std::size_t>(std::countr_zero(~mask & 0xFFFFu)) / 2;
  }
#endif
  for (; n < limit && units[n] >= 32 && units[n] <= 126 && units[n] != '\''; ++n)
    out[n] = static_cast<char>(units[n]);
  return n;
}

// The count of bytes from `bytes` on that go on with a name: ASCII letters,
// digits and "_". There must be a byte that is none of them, and 15 readable
// bytes after it.
inline std::size_t NameRun(const std::uint8_t* bytes) {
  std::size_t n = 0;
#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
  for (;; n += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
    const unsigned outside = ~bytescan::NameByteMask(block) & 0xFFFFu;
    if (outside != 0) return n + static_cast<std::size_t>(std::countr_zero(outside));
  }
#else
  auto in_name = [](std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  while (in_name(bytes[n])) ++n;
  return n;
#endif
}

// Whether each of the `count` bytes from `bytes` on goes on with a name, as
// NameRun takes them. Reads nothing outside them: pieces of 4, 8 or 16 bytes
// that overlap where the count is no multiple of them.
inline bool AllNameBytes(const std::uint8_t* bytes, std::size_t count) {
#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
  if (count >= 16) {
    for (std::size_t n = 0;; n += 16) {
      if (n + 16 > count) n = count - 16;
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
      if (bytescan::NameByteMask(block) != 0xFFFFu) return false;
      if (n + 16 == count) return true;
    }
  }
  if (count >= 4) {
    // The first and the last 8 (or 4) bytes side by side in one block.
    __m128i block;
    if (count >= 8) {
      block =
          _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + count - 8)));
    } else {
      std::uint32_t first;
      std::uint32_t last;
      std::memcpy(&first, bytes, 4);
      std::memcpy(&last, bytes + count - 4, 4);
      block = _mm_unpacklo_epi64(_mm_cvtsi32_si128(static_cast<int>(first)),
                                 _mm_cvtsi32_si128(static_cast<int>(last)));
    }
    // The bytes beyond the loaded ones are zeros, which are no name bytes.
    const unsigned loaded = count >= 8 ? 0xFFFFu : 0x0F0Fu;
    return (bytescan::NameByteMask(block) & loaded) == loaded;
  }
#endif
  auto in_name = [](std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (std::size_t n = 0; n < count; ++n)
    if (!in_name(bytes[n])) return false;
  return true;
}

}  // namespace formfile
