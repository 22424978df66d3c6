#include "hexdigits.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
#include <emmintrin.h>
#endif

namespace formfile {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
// The sixteen values 0..15 in `nibbles` as digits: '0' + n, and 7 more from
// 10 on, where the letters begin.
__m128i DigitsOf(__m128i nibbles) {
  const __m128i letters = _mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9));
  return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')),
                      _mm_and_si128(letters, _mm_set1_epi8(7)));
}
#endif

}  // namespace

void HexFromBytes(const std::uint8_t* bytes, std::size_t count, char* digits) {
  std::size_t i = 0;
#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
  const __m128i low_nibbles = _mm_set1_epi8(0x0F);
  for (; i + 16 <= count; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(block, 4), low_nibbles);
    const __m128i low = _mm_and_si128(block, low_nibbles);
    // High nibble first: interleaved as high 0, low 0, high 1, low 1, ...
    _mm_storeu_si128(reinterpret_cast<__m128i*>(digits + 2 * i),
                     DigitsOf(_mm_unpacklo_epi8(high, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(digits + 2 * i + 16),
                     DigitsOf(_mm_unpackhi_epi8(high, low)));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // Four bytes at a time: their nibbles are spread to one per byte of a
    // 64-bit word and turned into digits together.
    constexpr std::uint64_t kLowNibbles = 0x000F000F000F000Full;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    for (; i + 4 <= count; i += 4) {
      std::uint64_t spread = static_cast<std::uint64_t>(bytes[i]) |
                             static_cast<std::uint64_t>(bytes[i + 1]) << 16 |
                             static_cast<std::uint64_t>(bytes[i + 2]) << 32 |
                             static_cast<std::uint64_t>(bytes[i + 3]) << 48;
      // Byte 2k holds the high nibble of byte k, byte 2k + 1 its low nibble.
      const std::uint64_t nibbles = (spread >> 4 & kLowNibbles) | (spread & kLowNibbles) << 8;
      // '0' + n, and 7 more where n is 10 or above (bit 4 of n + 6).
      const std::uint64_t letters = (nibbles + 6 * kOnes) >> 4 & kOnes;
      spread = nibbles + '0' * kOnes + 7 * letters;
      std::memcpy(digits + 2 * i, &spread, 8);  // byte k of the word is digit k
    }
  }
  for (; i < count; ++i) {
    digits[2 * i] = kDigits[bytes[i] >> 4];
    digits[2 * i + 1] = kDigits[bytes[i] & 15];
  }
}

std::size_t BytesFromHex(const std::uint8_t* text, std::uint8_t* output, std::size_t maximum) {
  std::size_t count = 0;
  while (count < maximum) {
    const std::uint8_t high = kHexDigitValues[text[0]];
    if (high == kNotHexDigit) break;
    const std::uint8_t low = kHexDigitValues[text[1]];
    if (low == kNotHexDigit) break;
    output[count++] = static_cast<std::uint8_t>(high << 4 | low);
    text += 2;
  }
  return count;
}

std::size_t BytesFromPaddedHex(const std::uint8_t* text, std::uint8_t* output,
                               std::size_t maximum) {
  std::size_t count = 0;
#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
  const __m128i zero_digit = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i small_letters = _mm_set1_epi8(0x20);
  const __m128i letter_a = _mm_set1_epi8('a');
  const __m128i five = _mm_set1_epi8(5);
  const __m128i ten = _mm_set1_epi8(10);
  const __m128i low_bytes = _mm_set1_epi16(0x00FF);
  // Sixteen digits at a time while all of them are hex digits; the first
  // block that holds another byte is left to the pair by pair loop.
  for (; count + 8 <= maximum; count += 8, text += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    // Unsigned ranges: x - first is at most the span when the smaller of the
    // two is x - first. Setting the 0x20 bit makes capitals small letters.
    const __m128i digit = _mm_sub_epi8(block, zero_digit);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(block, small_letters), letter_a);
    const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, nine), digit);
    const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, five), letter);
    if (_mm_movemask_epi8(_mm_or_si128(is_digit, is_letter)) != 0xFFFF) break;
    const __m128i values = _mm_or_si128(_mm_and_si128(is_digit, digit),
                                        _mm_and_si128(is_letter, _mm_add_epi8(letter, ten)));
    // Each 16-bit lane holds a pair, the high digit in its low byte.
    const __m128i pairs = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(values, 4), low_bytes),
                                       _mm_srli_epi16(values, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(output + count), _mm_packus_epi16(pairs, pairs));
  }
#endif
  return count + BytesFromHex(text, output + count, maximum - count);
}

}  // namespace formfile
