#include "numbertext.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "bignum.h"
#include "formfile/errors.h"
#include "hexdigits.h"

namespace formfile {

namespace {

[[noreturn]] void InvalidInteger(std::string_view text) {
  throw EConvertError(FormatMessage(messages::kInvalidInteger, text));
}

[[noreturn]] void InvalidFloat(std::string_view text) {
  throw EConvertError(FormatMessage(messages::kInvalidFloat, text));
}

constexpr int kRoundedDigits = 18;  // the exact value is first rounded to this many
constexpr int kWrittenDigits = 15;  // and then cut to this many

constexpr std::uint64_t kTenTo8 = 100000000;
constexpr std::uint64_t kTenTo9 = 1000000000;
constexpr std::uint64_t kTenTo14 = 100000000000000;
constexpr std::uint64_t kTenTo15 = 1000000000000000;
constexpr std::uint64_t kTenTo17 = 100000000000000000;
constexpr std::uint64_t kTenTo18 = 1000000000000000000;

// A value rounded to 18 significant digits: D * 10^(E-18) with the 18-digit
// integer D (10^17 <= D < 10^18) and the decimal exponent E.
struct Rounded {
  std::uint64_t digits = 0;
  int exponent = 0;

  // Rounds D to nearest, ties to even, from what was cut off below it; a carry
  // out of the 18th digit gives 10^17 and bumps E.
  void RoundUpIf(bool above_half, bool exactly_half) {
    if (above_half || (exactly_half && (digits & 1) != 0)) {
      if (++digits == kTenTo18) {
        digits = kTenTo17;
        ++exponent;
      }
    }
  }
};

// The bits of m * 2^q: it lies in [2^(bits-1), 2^bits).
int BitsOf(std::uint64_t m, int q) { return 64 - std::countl_zero(m) + q; }

// The common case, values from about 1E-37 to 1E18, in 192-bit integers:
// value * 10^k = m * 5^k * 2^(k+q) with 5^k in 128 bits and a right shift.
// Returns false for values outside that range.
bool RoundWithWideIntegers(std::uint64_t m, int q, Rounded& rounded) {
  const int estimate = EstimateDecimalExponent(BitsOf(m, q));
  for (int exponent = estimate; exponent <= estimate + 1; ++exponent) {
    const int k = kRoundedDigits - exponent;
    const int shift = -(k + q);
    if (k < 0 || k >= static_cast<int>(kPowersOfFive.size()) || shift < 1 || shift > 191)
      return false;
    // The product in three words, the lowest first, and a fourth of zero.
    const Wide& five = kPowersOfFive[static_cast<std::size_t>(k)];
    const Wide low = MultiplyWide(m, five.low);
    const Wide high = MultiplyWide(m, five.high);
    const std::uint64_t middle = low.high + high.low;
    const std::array<std::uint64_t, 4> scaled = {low.low, middle,
                                                 high.high + (middle < low.high ? 1 : 0), 0};
    // The integer part is below 10^19 and so fits in 64 bits.
    const auto word = static_cast<std::size_t>(shift / 64);
    const int bit = shift % 64;
    const std::uint64_t integer =
        bit == 0 ? scaled[word] : scaled[word] >> bit | scaled[word + 1] << (64 - bit);
    if (integer >= kTenTo18) continue;  // the exponent is the larger one
    const auto half_word = static_cast<std::size_t>((shift - 1) / 64);
    const int half_bit = (shift - 1) % 64;
    const bool half = (scaled[half_word] >> half_bit & 1) != 0;
    bool below = (scaled[half_word] & ((1ull << half_bit) - 1)) != 0;
    for (std::size_t i = 0; i < half_word; ++i) below = below || scaled[i] != 0;
    rounded = {integer, exponent};
    rounded.RoundUpIf(half && below, half && !below);
    return true;
  }
  return false;  // not reached: the second exponent always fits
}

// Any value, with exact bignum arithmetic in the manner of a left-to-right
// digit loop: the value is scaled into [1, 10) as a fraction num/den, and
// each group of digits is the integer part of num/den before the remainder is
// scaled for the next group. Two groups of nine give the 18 digits.
void RoundWithBignums(std::uint64_t m, int q, Rounded& rounded) {
  const int estimate = EstimateDecimalExponent(BitsOf(m, q));
  // num/den = value / 10^estimate, with the powers of two kept apart so that
  // only their difference is ever shifted in.
  Bignum num(m);
  Bignum den(1);
  int num_twos = q > 0 ? q : 0;
  int den_twos = q < 0 ? -q : 0;
  if (estimate >= 0) {
    den.MultiplyByPowerOfFive(estimate);
    den_twos += estimate;
  } else {
    num.MultiplyByPowerOfFive(-estimate);
    num_twos -= estimate;
  }
  const int common_twos = num_twos < den_twos ? num_twos : den_twos;
  num.ShiftLeft(num_twos - common_twos);
  den.ShiftLeft(den_twos - common_twos);

  rounded.exponent = estimate + 1;
  if (Compare(num, den) < 0) {
    num.MultiplyByUInt64(10);
    rounded.exponent = estimate;
  }
  den.NormalizeWith(num);

  rounded.digits = 0;
  for (const std::uint64_t group : {kTenTo8, kTenTo9}) {
    num.MultiplyByUInt64(group);
    rounded.digits = rounded.digits * kTenTo9 + num.DivideModulo(den);
  }
  // The remainder against half the divisor decides the last digit.
  num.ShiftLeft(1);
  const int against_half = Compare(num, den);
  rounded.RoundUpIf(against_half > 0, against_half == 0);
}

// "00" to "99", for writing digits two at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The eight decimal digits of `value` (below 10^8), leading zeros included,
// into out[0] to out[7].
void PutEightDigits(std::uint32_t value, char* out) {
  for (int i = 6; i >= 0; i -= 2) {
    std::memcpy(out + i, &kDigitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
}

}  // namespace

std::string IntegerText(std::int32_t value) {
  char text[kMaxIntegerText];
  return std::string(text, PutIntegerText(value, text));
}

std::size_t PutIntegerText(std::int32_t value, char* out) {
  // Two digits at a time from the right.
  std::uint32_t rest = value < 0 ? 0u - static_cast<std::uint32_t>(value)  // also for INT32_MIN
                                 : static_cast<std::uint32_t>(value);
  std::size_t count = value < 0 ? 1u : 0u;
  if (value < 0) out[0] = '-';
  // The count of digits from the count of bits: log10(2) is about 1233 / 4096,
  // and one comparison corrects the estimate.
  static constexpr std::array<std::uint32_t, 10> kPowersOfTen = {
      1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  const auto estimate = static_cast<std::size_t>(std::bit_width(rest | 1u) * 1233 >> 12);
  count += estimate + ((rest | 1u) < kPowersOfTen[estimate] ? 0u : 1u);
  char* end = out + count;
  while (rest >= 100) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (rest % 100)], 2);
    rest /= 100;
  }
  if (rest >= 10) {
    std::memcpy(end - 2, &kDigitPairs[2 * rest], 2);
  } else {
    end[-1] = static_cast<char>('0' + rest);
  }
  return count;
}

std::int32_t ParseInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  bool hex = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  } else if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  if (i == text.size()) InvalidInteger(text);
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    if (hex) {
      const std::uint8_t digit = HexDigitValue(text[i]);
      if (digit == kNotHexDigit || value > 0x0FFFFFFFu) InvalidInteger(text);
      value = value * 16 + digit;
    } else {
      if (text[i] < '0' || text[i] > '9' || value > 214748364u) InvalidInteger(text);
      value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
  }
  if (hex) return static_cast<std::int32_t>(value);
  if (negative) {
    if (value > 2147483648u) InvalidInteger(text);
    return static_cast<std::int32_t>(0u - value);
  }
  if (value > 2147483647u) InvalidInteger(text);
  return static_cast<std::int32_t>(value);
}

bool IsDecimalBeyond32Bits(std::string_view text) {
  // Nine digits at most, with or without a minus, as most integers: inside.
  if (text.size() < 10) return false;
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  // Digit strings of the same length compare as their values do.
  const std::string_view limit = negative ? "2147483648" : "2147483647";
  return text.size() > limit.size() || (text.size() == limit.size() && text > limit);
}

bool ParseDecimalInt64(std::string_view text, std::int64_t& value) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return false;
  const std::uint64_t limit = (std::uint64_t{1} << 63) - (negative ? 0 : 1);
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<unsigned>(c - '0');
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
  return true;
}

// The rounding happens twice, deliberately: first the exact value to 18
// significant digits (nearest, ties to even), then those digits to 15 with a
// 16th digit of 5 or more rounding up. So 0.1234567890123454999 (18 digits
// ...345500) is written 0.123456789012346. Examples of the layouts: 100,
// 12.5, 0.0001, 1E-5, 1E15, 1.23456789012346E17, -1.5E-7.
std::string FloatText(const Extended& value, char decimal_point) {
  char text[kMaxFloatText];
  return std::string(text, PutFloatText(value, decimal_point, text));
}

std::size_t PutFloatText(const Extended& value, char decimal_point, char* out) {
  auto put_word = [out](std::string_view word) {
    std::memcpy(out, word.data(), word.size());
    return word.size();
  };
  const int biased = value.BiasedExponent();
  if (biased == 0) return put_word("0");
  if (biased == Extended::kExponentMask)
    return put_word(value.Significand() >> 48 == 0x8000 ? "INF" : "NAN");
  // Unnormals (integer bit clear) are written from their exact value too; one
  // whose significand is zero is a zero.
  if (value.Significand() == 0) return put_word("0");

  // The exact value rounded to 18 digits, spread out for the cut.
  const std::uint64_t m = value.Significand();
  const int q = biased - Extended::kExponentBias - 63;
  Rounded rounded;
  if (!RoundWithWideIntegers(m, q, rounded)) RoundWithBignums(m, q, rounded);
  // Cut to 15 digits, the 16th rounding up from 5 on (what is cut is below
  // 1000); 15 nines that carry give 1 and zeros, one place higher.
  std::uint64_t kept = rounded.digits / 1000;
  int exponent = rounded.exponent;
  if (rounded.digits % 1000 >= 500 && ++kept == kTenTo15) {
    kept = kTenTo14;
    ++exponent;
  }
  // The 15 digits as characters, after a leading zero: 16 digits in two
  // halves of eight, each in 32 bits.
  std::array<char, kWrittenDigits + 1> spread;
  PutEightDigits(static_cast<std::uint32_t>(kept / kTenTo8), spread.data());
  PutEightDigits(static_cast<std::uint32_t>(kept % kTenTo8), spread.data() + 8);
  const char* const digits = spread.data() + 1;
  int count = kWrittenDigits;
  while (count > 1 && digits[count - 1] == '0') --count;

  // At most a sign, "0", the point, three zeros and 15 digits, or a sign, 15
  // digits, the point and "E-4951".
  std::size_t length = 0;
  auto put = [&](char c) { out[length++] = c; };
  auto put_digits = [&](int from, int to) {
    for (int i = from; i < to; ++i) put(digits[i]);
  };
  if (value.Negative()) put('-');
  if (exponent > 15 || exponent < -3) {
    put_digits(0, 1);
    if (count > 1) {
      put(decimal_point);
      put_digits(1, count);
    }
    put('E');
    length += PutIntegerText(exponent - 1, out + length);
  } else if (exponent > 0) {
    for (int i = 0; i < exponent; ++i) put(i < count ? digits[i] : '0');
    if (count > exponent) {
      put(decimal_point);
      put_digits(exponent, count);
    }
  } else {
    put('0');
    put(decimal_point);
    for (int i = 0; i < -exponent; ++i) put('0');
    put_digits(0, count);
  }
  return length;
}

namespace {

// Most float texts are short decimals: their digits make an integer below
// 2^64 and an exponent of four digits at most moves them. Taken apart here in
// one pass: the value is `digits` * 10^`scale`.
struct ShortDecimal {
  bool negative = false;
  std::uint64_t digits = 0;
  int scale = 0;
};

// Reads a short decimal as ParseShortDecimal describes it, whatever its
// scale; false for any other text.
bool ReadShortDecimal(std::string_view text, ShortDecimal& decimal) {
  const char* p = text.data();
  const char* const end = p + text.size();
  decimal.negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  auto digit_at = [](const char* at) {
    return static_cast<unsigned>(static_cast<unsigned char>(*at) - '0');
  };
  std::uint64_t digits = 0;
  const char* const first_digit = p;
  for (; p != end && digit_at(p) < 10; ++p) digits = digits * 10 + digit_at(p);
  std::ptrdiff_t count = p - first_digit;
  int scale = 0;
  if (p != end && *p == '.') {
    const char* const first_fraction = ++p;
    for (; p != end && digit_at(p) < 10; ++p) digits = digits * 10 + digit_at(p);
    count += p - first_fraction;
    scale = -static_cast<int>(p - first_fraction);
  }
  if (count == 0 || count > 19) return false;
  if (p != end) {
    // An exponent: "E" or "e", a sign perhaps, one to four digits, the end.
    if ((*p | 0x20) != 'e') return false;
    ++p;
    const bool exponent_negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    if (p == end || end - p > 4) return false;
    int exponent = 0;
    for (; p != end; ++p) {
      if (digit_at(p) >= 10) return false;
      exponent = exponent * 10 + static_cast<int>(digit_at(p));
    }
    scale += exponent_negative ? -exponent : exponent;
  }
  decimal.digits = digits;
  decimal.scale = scale;
  return true;
}

// The extended value of a short decimal whose scale lies within `limit`
// places (at most kMaxScaledPlaces), as ParseFloat's steps make it.
bool ScaledShortDecimal(std::string_view text, int limit, Extended& value) {
  ShortDecimal decimal;
  if (!ReadShortDecimal(text, decimal) || decimal.scale < -limit || decimal.scale > limit)
    return false;
  const Extended result = ScaledByPowerOfTen(decimal.digits, decimal.scale);
  value = decimal.negative ? result.Negated() : result;
  return true;
}

}  // namespace

// Within 27 places the power of ten is exact, and the one division or
// multiplication of ParseFloat's steps is the only rounding.
bool ParseShortDecimal(std::string_view text, Extended& value) {
  return ScaledShortDecimal(text, kMaxExactPowerOfTen, value);
}

// Every step rounds to the nearest extended value; overflow and invalid
// operations are collected and fail the whole text at the end. While the
// digits read so far form an integer below 2^64 they are kept in a plain
// integer: multiplying by ten and adding a digit are then exact, so the
// result is the same as the extended steps would give.
Extended ParseFloat(std::string_view text, char decimal_point) {
  // Only with "." as the decimal point, the one of every conversion.
  if (Extended value; decimal_point == '.' && ScaledShortDecimal(text, kMaxScaledPlaces, value))
    return value;
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size && text[i] == ' ') ++i;
  bool negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  ExtendedFlags flags;
  std::uint64_t exact = 0;
  bool is_exact = true;
  Extended accumulator;
  const Extended ten = Extended::FromUInt64(10);
  auto take_digit = [&](char c) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (is_exact) {
      if (exact <= (~0ull - digit) / 10) {
        exact = exact * 10 + digit;
        return;
      }
      accumulator = Extended::FromUInt64(exact);
      is_exact = false;
    }
    accumulator = Multiply(accumulator, ten, flags);
    accumulator = Add(accumulator, Extended::FromUInt64(digit), flags);
  };
  auto is_digit = [&](std::size_t at) { return at < size && text[at] >= '0' && text[at] <= '9'; };

  bool seen = false;
  for (; is_digit(i); ++i, seen = true) take_digit(text[i]);
  std::int64_t fraction_digits = 0;
  if (i < size && text[i] == decimal_point) {
    seen = true;
    for (++i; is_digit(i); ++i, ++fraction_digits) take_digit(text[i]);
  }
  if (!seen) InvalidFloat(text);

  std::int64_t exponent = 0;
  if (i < size && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    // The digit that takes the exponent to 500 or beyond is the last one
    // read; any digit after it is left over and fails the text below.
    for (; is_digit(i) && exponent < 500; ++i) exponent = exponent * 10 + (text[i] - '0');
    if (exponent_negative) exponent = -exponent;
  }
  while (i < size && text[i] == ' ') ++i;
  if (i != size) InvalidFloat(text);

  if (is_exact) accumulator = Extended::FromUInt64(exact);
  const std::int64_t scale = exponent - fraction_digits;
  const std::int64_t magnitude = scale < 0 ? -scale : scale;
  if (scale < 0 && magnitude >= 5120) {
    accumulator = Extended();
  } else {
    // Three factors: 10^(s mod 32), 10^(32 * ((s div 32) mod 16)) and
    // 10^(512 * (s div 512)); a factor of 10^0 changes nothing.
    const int s = static_cast<int>(magnitude);
    for (const int power : {s % 32, 32 * (s / 32 % 16), 512 * (s / 512)}) {
      if (power == 0) continue;
      accumulator = scale < 0 ? Divide(accumulator, PowerOfTen(power), flags)
                              : Multiply(accumulator, PowerOfTen(power), flags);
    }
  }
  if (negative) accumulator = accumulator.Negated();
  if (flags.overflow || flags.invalid) InvalidFloat(text);
  return accumulator;
}

}  // namespace formfile
