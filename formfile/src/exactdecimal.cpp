#include "exactdecimal.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "bignum.h"

namespace formfile {

namespace {

constexpr int kMinExponent = 1 - Extended::kExponentBias - 63;  // of a denormal's last bit: -16445

// 10^0 .. 10^19, every power of ten below 2^64.
constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

constexpr std::uint64_t kTenTo9 = 1000000000;

// A finite non-zero value as significand * 2^exponent in the canonical
// encoding: the significand's top bit is set unless the value is a denormal,
// whose exponent is that of the smallest normal.
struct Finite {
  std::uint64_t significand = 0;
  int exponent = 0;
  // The value is a power of two above the smallest normal: the next value
  // below lies half as far away as the next one above.
  bool narrow_below = false;
};

Finite Decompose(const Extended& value) {
  std::uint64_t significand = value.Significand();
  // Denormals and pseudo-denormals share the exponent of the smallest normal;
  // an unnormal moves its leading one up as far as the exponent allows.
  int biased = std::max<int>(value.BiasedExponent(), 1);
  const int shift = std::min(std::countl_zero(significand), biased - 1);
  significand <<= shift;
  biased -= shift;
  return {significand, biased + kMinExponent - 1,
          significand == Extended::kIntegerBit && biased > 1};
}

// factor / den = 2^binary_exponent / 10^decimal_exponent exactly, with the
// powers of two of both sides cancelled before either is shifted in.
void ScalePowerOfTwo(int binary_exponent, int decimal_exponent, Bignum& factor, Bignum& den) {
  factor.AssignUInt64(1);
  den.AssignUInt64(1);
  int factor_twos = std::max(binary_exponent, 0);
  int den_twos = std::max(-binary_exponent, 0);
  if (decimal_exponent >= 0) {
    den.MultiplyByPowerOfFive(decimal_exponent);
    den_twos += decimal_exponent;
  } else {
    factor.MultiplyByPowerOfFive(-decimal_exponent);
    factor_twos -= decimal_exponent;
  }
  const int common = std::min(factor_twos, den_twos);
  factor.ShiftLeft(factor_twos - common);
  den.ShiftLeft(den_twos - common);
}

// Writes the `count` decimal digits of `value`, leading zeros included.
void PutDigits(std::uint64_t value, int count, char* out) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// ---------------------------------------------------------------------------
// Shortest digits.

// Distances beyond this many units of the last digit lie outside every
// rounding interval (whose half-widths stay below 200 units); capping them
// there keeps the arithmetic in 64 bits.
constexpr std::uint64_t kFarUnits = std::uint64_t{1} << 40;

// A value brought to the scale on which it has `count` digits before the
// point: X = v * 10^k = D + f, with the integer D and 0 <= f < 1, and its
// half-gaps H (above) and L (below) on the same scale, as whole units and a
// fraction. The candidates of n digits lie t + f below X (D cut to n digits)
// and c - f above it (one more at the n-th digit), with t the cut-off digits
// and c = 10^(count - n) - t. The fractions are only ever compared with one
// another in three ways, so those comparisons are all that is kept.
struct Scaled {
  std::array<char, kMaxShortestDigits> digits;  // D
  int count = 0;
  int point = 0;      // of v itself
  bool exact = true;  // f = 0
  std::uint64_t below_units = 0;
  std::uint64_t above_units = 0;
  // Whether a candidate lies inside when its whole units equal the limit's:
  // f against L's fraction below; 1 - f (or 0 when exact) against H's
  // fraction above. At an equal fraction it lies on the end, which belongs to
  // the interval when the significand is even.
  bool below_tie_inside = false;
  bool above_tie_inside = false;
  // The sign of 2f - 1: which of the two candidates of `count` digits is the
  // nearer.
  int last_digit_nearer = 0;
};

int Sign(int comparison) { return (comparison > 0) - (comparison < 0); }

// In 64- and 128-bit integers for values from 1E-7 to about 1E19, by far the
// most common: there k is at most 27, so that X = m * 5^k / 2^s with 5^k in
// 64 bits, and both half-gaps are 5^k / 2^(s+1), so that every fraction is a
// count of 2^-(s+2). False for any other value, and for powers of two, whose
// gap below is narrower.
bool ScaleWithWideIntegers(const Finite& x, Scaled& scaled) {
  if (x.significand < Extended::kIntegerBit || x.narrow_below) return false;
  const int estimate = EstimateDecimalExponent(64 + x.exponent);
  for (int point = estimate + 1; point >= estimate; --point) {
    const int k = kMaxShortestDigits - point;
    const int s = -(x.exponent + k);
    // s stays below 61 where D has 21 digits; the check keeps 2^(s+2) in
    // 64 bits whatever the estimate.
    if (k < 0 || k > kMaxPowerOfFiveInOneWord || s < 1 || s > 61) return false;
    const std::uint64_t five_to_k = kPowersOfFive[static_cast<std::size_t>(k)].low;
    const Wide product = MultiplyWide(x.significand, five_to_k);
    const Wide d{product.high >> s, product.high << (64 - s) | product.low >> s};
    // 10^20 = 5 * 2^64 + 0x6BC75E2D63100000: fewer digits means the smaller
    // exponent.
    if (d.high < 5 || (d.high == 5 && d.low < 0x6BC75E2D63100000ull)) continue;
    std::uint64_t low_digits = 0;
    const std::uint64_t high_digits = DivideWide(d.high, d.low, 100000000000ull, low_digits);
    PutDigits(high_digits, 10, scaled.digits.data());
    PutDigits(low_digits, 11, scaled.digits.data() + 10);
    scaled.count = kMaxShortestDigits;
    scaled.point = point;

    const std::uint64_t one = std::uint64_t{1} << (s + 2);
    const std::uint64_t f = (product.low & ((std::uint64_t{1} << s) - 1)) << 2;
    const std::uint64_t half_gap_fraction = (five_to_k & ((std::uint64_t{1} << (s + 1)) - 1)) << 1;
    scaled.above_units = five_to_k >> (s + 1);
    scaled.below_units = scaled.above_units;
    const bool ends_count = (x.significand & 1) == 0;
    scaled.exact = f == 0;
    scaled.below_tie_inside = f < half_gap_fraction || (f == half_gap_fraction && ends_count);
    const std::uint64_t up = scaled.exact ? 0 : one - f;
    scaled.above_tie_inside = up < half_gap_fraction || (up == half_gap_fraction && ends_count);
    scaled.last_digit_nearer = scaled.exact || f < up ? -1 : (f > up ? 1 : 0);
    return true;
  }
  return false;
}

// Any value, with exact bignum arithmetic: v = 4m * 2^(q-2), so that the
// half-gaps 2^(q-1) and 2^(q-2) are whole multiples of the same factor, and
// X = num / den is found in groups of nine digits in the manner of a
// left-to-right digit loop. `count` is chosen so that H lies between 1 and
// 200 units: the interval always holds a candidate of that length, and the
// units fit the 32-bit quotients of the bignum division.
void ScaleWithBignums(const Finite& x, Scaled& scaled) {
  const int bits = 64 - std::countl_zero(x.significand);
  // ceil((bits + 1) * log10(2)) + 1, which is 21 for a normal significand.
  scaled.count = (bits + 1) * 30103 / 100000 + 2;
  const int estimate = EstimateDecimalExponent(bits + x.exponent);
  Bignum factor;
  Bignum den;
  ScalePowerOfTwo(x.exponent - 2, estimate, factor, den);
  den.NormalizeWith(factor);
  Bignum num = factor;
  num.MultiplyByUInt64(x.significand);
  num.ShiftLeft(2);
  scaled.point = estimate + 1;
  if (Compare(num, den) < 0) {
    num.MultiplyByUInt64(10);
    factor.MultiplyByUInt64(10);
    scaled.point = estimate;
  }
  // num / den is now v / 10^(point - 1), in [1, 10); X is 10^(count - 1)
  // times that.
  const int scale = scaled.count - 1;
  factor.MultiplyByPowerOfFive(scale);
  Bignum above = factor;
  above.ShiftLeft(scale + 1);
  Bignum below = factor;
  below.ShiftLeft(x.narrow_below ? scale : scale + 1);

  // D in groups of nine digits, the first group shorter; num keeps f * den.
  int group = scaled.count % 9 == 0 ? 9 : scaled.count % 9;
  num.MultiplyByUInt64(kPowersOfTen[static_cast<std::size_t>(group - 1)]);
  for (int filled = 0;;) {
    PutDigits(num.DivideModulo(den), group, scaled.digits.data() + filled);
    filled += group;
    if (filled == scaled.count) break;
    group = 9;
    num.MultiplyByUInt64(kTenTo9);
  }
  scaled.above_units = above.DivideModulo(den);  // `above` keeps its fraction * den
  scaled.below_units = below.DivideModulo(den);
  const bool ends_count = (x.significand & 1) == 0;
  scaled.exact = num.BitLength() == 0;
  const int below_tie = Compare(num, below);
  scaled.below_tie_inside = below_tie < 0 || (below_tie == 0 && ends_count);
  if (scaled.exact) {
    scaled.above_tie_inside = above.BitLength() != 0 || ends_count;
    scaled.last_digit_nearer = -1;
  } else {
    Bignum up = den;  // (1 - f) * den
    up.Subtract(num);
    const int above_tie = Compare(up, above);
    scaled.above_tie_inside = above_tie < 0 || (above_tie == 0 && ends_count);
    scaled.last_digit_nearer = Sign(Compare(num, up));
  }
}

// The search over the lengths n, from the longest down, with the distances
// t and c kept as integers: a length that works also works one digit longer,
// so the first length that fails ends it.
ShortestDecimal ChooseShortest(const Scaled& scaled) {
  auto below_inside = [&](std::uint64_t t) {
    return t < scaled.below_units || (t == scaled.below_units && scaled.below_tie_inside);
  };
  auto above_inside = [&](std::uint64_t c) {
    const std::uint64_t whole = scaled.exact ? c : c - 1;
    return whole < scaled.above_units || (whole == scaled.above_units && scaled.above_tie_inside);
  };
  auto capped = [](std::uint64_t v) { return std::min(v, kFarUnits); };
  int n = scaled.count;
  std::uint64_t t = 0;     // the digits after the n-th, as an integer
  std::uint64_t c = 1;     // 10^(count - n) - t
  std::uint64_t unit = 1;  // 10^(count - n)
  bool take_below = below_inside(t);
  bool take_above = above_inside(c);
  while (n > 1) {
    const auto digit =
        static_cast<std::uint64_t>(scaled.digits[static_cast<std::size_t>(n - 1)] - '0');
    const std::uint64_t next_t = capped(digit * unit + t);
    const std::uint64_t next_c = capped((9 - digit) * unit + c);
    const bool below_fits = below_inside(next_t);
    const bool above_fits = above_inside(next_c);
    if (!below_fits && !above_fits) break;
    --n;
    t = next_t;
    c = next_c;
    unit = capped(unit * 10);
    take_below = below_fits;
    take_above = above_fits;
  }

  bool up = take_above;
  if (take_below && take_above) {
    // Both lie inside: the nearer one, t + f against c - f. As c + t is a
    // power of ten, c - t is 1 only at the last digit itself.
    int nearer = 0;  // < 0: the one below, > 0: the one above, 0: a tie
    if (c >= t + 2) {
      nearer = -1;
    } else if (c + 1 <= t) {
      nearer = 1;
    } else if (c == t) {
      nearer = scaled.exact ? 0 : 1;
    } else {
      nearer = scaled.last_digit_nearer;
    }
    up = nearer > 0 ||
         (nearer == 0 && (scaled.digits[static_cast<std::size_t>(n - 1)] - '0') % 2 != 0);
  }

  ShortestDecimal result;
  result.count = n;
  result.point = scaled.point;
  std::copy(scaled.digits.begin(), scaled.digits.begin() + n, result.digits.begin());
  if (up) {
    int i = n - 1;
    while (i >= 0 && result.digits[static_cast<std::size_t>(i)] == '9') {
      result.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++result.digits[static_cast<std::size_t>(i)];
    } else {
      result.digits[0] = '1';  // all nines: a one, one place higher
      ++result.point;
    }
  }
  while (result.count > 1 && result.digits[static_cast<std::size_t>(result.count - 1)] == '0')
    --result.count;
  return result;
}

}  // namespace

ShortestDecimal ShortestDigits(const Extended& value) {
  const Finite x = Decompose(value);
  Scaled scaled;
  if (!ScaleWithWideIntegers(x, scaled)) ScaleWithBignums(x, scaled);
  return ChooseShortest(scaled);
}

namespace {

// ---------------------------------------------------------------------------
// Nearest extended value.

// So many leading digits are converted exactly; any digits after them only
// decide between two neighbours, by a comparison with their midpoint.
constexpr int kExactDigits = 64;

// The magnitudes of the decimal exponent beyond which nothing needs
// computing: 10^4933 and above overflow, below 10^-4951 (less than half the
// smallest denormal, about 1.8e-4951) is zero.
constexpr std::int64_t kOverflowPoint = 4933;  // point > this: at least 10^4933
constexpr std::int64_t kZeroPoint = -4950;     // point < this: below 10^-4951

// The decimal digits of DecimalDigits::digits one by one, the "." skipped,
// zeros after the last one.
class DigitCursor {
 public:
  explicit DigitCursor(std::string_view digits) : digits_(digits) {}

  bool AtEnd() const { return at_ == digits_.size(); }

  // The next `count` digits (at most 19) as an integer.
  std::uint64_t Take(int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_ < digits_.size() && digits_[at_] == '.') ++at_;
      const unsigned digit = at_ < digits_.size() ? static_cast<unsigned>(digits_[at_++] - '0') : 0;
      value = value * 10 + digit;
    }
    if (at_ < digits_.size() && digits_[at_] == '.') ++at_;
    return value;
  }

 private:
  std::string_view digits_;
  std::size_t at_ = 0;
};

Extended Zero(bool negative) { return Extended(negative, 0, 0); }

Extended Overflow(bool negative, ExtendedFlags& flags) {
  flags.overflow = true;
  return Extended(negative, Extended::kExponentMask, Extended::kIntegerBit);
}

// The extended value nearest to t * 10^exponent (t not zero), rounded once:
// to nearest, ties to even, denormals included (by RoundAndPack).
Extended RoundScaled(bool negative, Bignum t, std::int64_t exponent, ExtendedFlags& flags) {
  if (exponent >= 0) {
    // An integer: its top 64 bits rounded, which no later step rounds again
    // as a value of 1 or more is never a denormal.
    t.MultiplyByPowerOfFive(static_cast<int>(exponent));
    int top = 0;
    const std::uint64_t significand = t.RoundedTop64(top);
    return RoundAndPack(negative, top + static_cast<int>(exponent), {significand, 0}, false, flags);
  }
  // t / 5^n / 2^n: 96 bits of the quotient t * 2^shift / 5^n in three 32-bit
  // steps of the long division, and whether a remainder is left.
  const int n = static_cast<int>(-exponent);
  Bignum den(1);
  den.MultiplyByPowerOfFive(n);
  const int shift = den.BitLength() - t.BitLength() + 31;  // the first step in [2^30, 2^32)
  if (shift >= 0) {
    t.ShiftLeft(shift);
  } else {
    den.ShiftLeft(-shift);
  }
  den.NormalizeWith(t);
  const std::uint64_t high = t.DivideModulo(den);
  t.ShiftLeft(32);
  const std::uint64_t middle = t.DivideModulo(den);
  t.ShiftLeft(32);
  const std::uint64_t low = middle << 32 | t.DivideModulo(den);
  const bool sticky = t.BitLength() != 0;
  // The quotient is high * 2^64 + low; moved up to the top of 128 bits.
  const int lead = std::countl_zero(high);  // 32 or 33
  const Wide quotient{high << lead | low >> (64 - lead), low << lead};
  return RoundAndPack(negative, 63 - shift - n - lead, quotient, sticky, flags);
}

// The extended value nearest to t / 10^n (t not zero, 1 <= n <= 27), rounded
// once, to nearest with ties to even: 128 bits of the quotient t * 2^z / 5^n,
// with t moved up to the top of 128 bits, in two 64-bit steps of the long
// division, and whether a remainder is left.
Extended DivideByPowerOfTen(bool negative, Wide t, int n, ExtendedFlags& flags) {
  const int z = t.high != 0 ? std::countl_zero(t.high) : 64 + std::countl_zero(t.low);
  if (z >= 64) {
    // t is not zero, so z < 128.
    // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
    t = {t.low << (z - 64), 0};
  } else if (z > 0) {
    t = {t.high << z | t.low >> (64 - z), t.low << z};
  }
  const std::uint64_t five_to_n = kPowersOfFive[static_cast<std::size_t>(n)].low;
  std::uint64_t remainder = 0;
  const std::uint64_t high = DivideWide(0, t.high, five_to_n, remainder);
  const std::uint64_t low = DivideWide(remainder, t.low, five_to_n, remainder);
  // high >= 1 as t >= 2^127 and 5^n < 2^63; high < 2^62 as 5^n >= 5.
  const int lead = std::countl_zero(high);
  const Wide quotient{high << lead | low >> (64 - lead), low << lead};
  return RoundAndPack(negative, 127 - z - n - lead, quotient, remainder != 0, flags);
}

// The decimal compared with (2m + 1) * 2^(q - 1), the midpoint between m *
// 2^q and the value one unit of its last bit above: negative, zero or
// positive as the decimal is below, at or above it. The midpoint's exact
// decimal digits are made nine at a time and compared with the decimal's
// until they differ or one side runs out.
int CompareWithMidpoint(const DecimalDigits& decimal, std::uint64_t m, int q) {
  const int bits = 65 - std::countl_zero(m) + (q - 1);  // of 2m + 1, then the exponent
  const int estimate = EstimateDecimalExponent(bits);
  Bignum factor;
  Bignum den;
  ScalePowerOfTwo(q - 1, estimate, factor, den);
  den.NormalizeWith(factor);
  Bignum num = factor;
  num.MultiplyByUInt64(m);
  num.ShiftLeft(1);
  num.Add(factor);
  std::int64_t point = estimate + 1;
  if (Compare(num, den) < 0) {
    num.MultiplyByUInt64(10);
    point = estimate;
  }
  if (decimal.point != point) return decimal.point < point ? -1 : 1;
  // num / den in [1, 10): the first group is nine digits from the first on.
  DigitCursor cursor(decimal.digits);
  std::int64_t compared = 0;
  num.MultiplyByUInt64(kTenTo9 / 10);
  for (;;) {
    const std::uint64_t midpoint_digits = num.DivideModulo(den);
    const std::uint64_t decimal_digits = cursor.Take(9);
    compared += 9;
    if (decimal_digits != midpoint_digits) return decimal_digits < midpoint_digits ? -1 : 1;
    // The decimal's last digit is not 0: digits left over make it larger.
    if (num.BitLength() == 0) return compared >= decimal.count ? 0 : 1;
    if (compared >= decimal.count) return -1;
    num.MultiplyByUInt64(kTenTo9);
  }
}

// The next extended value up in magnitude from a finite one, the sign kept.
Extended NextUp(const Extended& value, ExtendedFlags& flags) {
  const int biased = value.BiasedExponent();
  const std::uint64_t significand = value.Significand();
  if (significand == ~std::uint64_t{0}) {
    if (biased + 1 == Extended::kExponentMask) return Overflow(value.Negative(), flags);
    return Extended(value.Negative(), static_cast<std::uint16_t>(biased + 1),
                    Extended::kIntegerBit);
  }
  if (biased == 0 && significand == Extended::kIntegerBit - 1)
    return Extended(value.Negative(), 1, Extended::kIntegerBit);  // the smallest normal
  return Extended(value.Negative(), static_cast<std::uint16_t>(biased), significand + 1);
}

}  // namespace

Extended NearestExtended(bool negative, const DecimalDigits& decimal, ExtendedFlags& flags) {
  if (decimal.count == 0 || decimal.point < kZeroPoint) return Zero(negative);
  if (decimal.point > kOverflowPoint) return Overflow(negative, flags);
  const int taken = static_cast<int>(std::min<std::int64_t>(decimal.count, kExactDigits));
  const std::int64_t exponent = decimal.point - taken;
  DigitCursor cursor(decimal.digits);
  if (taken == decimal.count && taken <= 19 && exponent >= -27 && exponent <= 27) {
    // The digits and the power of ten are both exact extended values: one
    // multiplication or division rounds their product once.
    const Extended digits = Extended::FromUInt64(cursor.Take(taken));
    const Extended power = PowerOfTen(static_cast<int>(exponent < 0 ? -exponent : exponent));
    const Extended result =
        exponent < 0 ? Divide(digits, power, flags) : Multiply(digits, power, flags);
    return negative ? result.Negated() : result;
  }
  if (taken == decimal.count && taken <= 38 && exponent >= -27 && exponent < 0) {
    // Up to 38 digits make an integer below 2^127.
    const int head = std::min(taken, 19);
    const std::uint64_t first = cursor.Take(head);
    Wide t{0, first};
    if (taken > head) {
      t = MultiplyWide(first, kPowersOfTen[static_cast<std::size_t>(taken - head)]);
      const std::uint64_t rest = cursor.Take(taken - head);
      t.low += rest;
      t.high += t.low < rest ? 1 : 0;
    }
    return DivideByPowerOfTen(negative, t, static_cast<int>(-exponent), flags);
  }
  Bignum t(0);
  for (int left = taken; left > 0;) {
    const int group = std::min(left, 19);
    t.MultiplyByUInt64(kPowersOfTen[static_cast<std::size_t>(group)]);
    t.Add(Bignum(cursor.Take(group)));
    left -= group;
  }
  const Extended nearest = RoundScaled(negative, t, exponent, flags);
  if (taken == decimal.count || flags.overflow) return nearest;
  // More digits follow the ones converted, and the last of them is not 0:
  // the decimal lies above those digits by less than a unit of the last one
  // taken, far less than the gap between two extended values. So it rounds to
  // `nearest` or to the value above, as it lies below or above their
  // midpoint; at the midpoint itself, to the even one.
  std::uint64_t m = 0;
  int q = kMinExponent;
  if (nearest.Significand() != 0) {
    const Finite x = Decompose(nearest);
    m = x.significand;
    q = x.exponent;
  }
  const int against = CompareWithMidpoint(decimal, m, q);
  if (against < 0 || (against == 0 && (m & 1) == 0)) return nearest;
  return NextUp(nearest, flags);
}

}  // namespace formfile
