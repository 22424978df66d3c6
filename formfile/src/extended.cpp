#include "extended.h"

#include <bit>
#include <stdexcept>
#include <utility>

#include "bignum.h"

namespace formfile {

Extended Extended::FromBytes(const std::uint8_t* bytes) {
  std::uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = significand << 8 | bytes[i];
  const auto sign_exponent = static_cast<std::uint16_t>(bytes[8] | bytes[9] << 8);
  return Extended((sign_exponent & kSignMask) != 0,
                  static_cast<std::uint16_t>(sign_exponent & kExponentMask), significand);
}

std::array<std::uint8_t, Extended::kByteCount> Extended::Bytes() const {
  std::array<std::uint8_t, kByteCount> bytes{};
  for (int i = 0; i < 8; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(significand_ >> (8 * i));
  bytes[8] = static_cast<std::uint8_t>(sign_exponent_);
  bytes[9] = static_cast<std::uint8_t>(sign_exponent_ >> 8);
  return bytes;
}

Extended Extended::FromInt32(std::int32_t value) {
  const bool negative = value < 0;
  const Extended magnitude =
      FromUInt64(negative ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                          : static_cast<std::uint64_t>(value));
  return negative ? magnitude.Negated() : magnitude;
}

Extended Extended::FromUInt64(std::uint64_t value) {
  if (value == 0) return Extended();
  const int shift = std::countl_zero(value);
  return Extended(false, static_cast<std::uint16_t>(kExponentBias + 63 - shift), value << shift);
}

Extended Extended::FromDouble(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const auto exponent = static_cast<int>(bits >> 52 & 0x7FF);
  const std::uint64_t fraction = bits & ((1ull << 52) - 1);
  if (exponent == 0x7FF) return Extended(negative, kExponentMask, kIntegerBit | fraction << 11);
  if (exponent == 0) {
    // Zero, or a subnormal: fraction * 2^-1074, normal as an extended value.
    if (fraction == 0) return Extended(negative, 0, 0);
    const Extended magnitude = FromUInt64(fraction);
    return Extended(negative, static_cast<std::uint16_t>(magnitude.BiasedExponent() - 1074),
                    magnitude.Significand());
  }
  return Extended(negative, static_cast<std::uint16_t>(exponent - 1023 + kExponentBias),
                  kIntegerBit | fraction << 11);
}

namespace {

constexpr int kMaxBiased = Extended::kExponentMask;  // infinities and NaNs
constexpr std::uint64_t kIntegerBit = Extended::kIntegerBit;
constexpr std::uint64_t kQuietBit = 1ull << 62;
// What the x87 unit delivers for an invalid operation without a NaN operand.
constexpr Extended kDefaultNaN(true, kMaxBiased, kIntegerBit | kQuietBit);

enum class Kind { kZero, kFinite, kInfinity, kNaN, kUnsupported };

// An operand taken apart. A finite value is significand * 2^(exponent - 63)
// with the significand's top bit set, whatever its encoding was.
struct Operand {
  Kind kind = Kind::kFinite;
  bool negative = false;
  int exponent = 0;
  std::uint64_t significand = 0;
};

Operand Unpack(const Extended& x) {
  Operand operand;
  operand.negative = x.Negative();
  const int biased = x.BiasedExponent();
  const std::uint64_t significand = x.Significand();
  operand.significand = significand;
  if (biased == kMaxBiased) {
    if ((significand & kIntegerBit) == 0)
      operand.kind = Kind::kUnsupported;  // pseudo-infinity or pseudo-NaN
    else
      operand.kind = significand == kIntegerBit ? Kind::kInfinity : Kind::kNaN;
    return operand;
  }
  if (biased == 0) {
    if (significand == 0) {
      operand.kind = Kind::kZero;
      return operand;
    }
    // Denormals, and pseudo-denormals with the integer bit set, share the
    // exponent of the smallest normal.
    const int shift = std::countl_zero(significand);
    operand.significand = significand << shift;
    operand.exponent = 1 - Extended::kExponentBias - shift;
    return operand;
  }
  if ((significand & kIntegerBit) == 0) {
    operand.kind = Kind::kUnsupported;  // unnormal
    return operand;
  }
  operand.exponent = biased - Extended::kExponentBias;
  return operand;
}

Extended Infinity(bool negative) { return Extended(negative, kMaxBiased, kIntegerBit); }
Extended Zero(bool negative) { return Extended(negative, 0, 0); }

bool IsSignaling(const Extended& nan) { return (nan.Significand() & kQuietBit) == 0; }
Extended Quieted(const Extended& nan) {
  return Extended(nan.Negative(), kMaxBiased, nan.Significand() | kQuietBit);
}

// The NaN result of an operation with at least one NaN operand, chosen as the
// x87 unit chooses it.
Extended PropagateNaN(const Extended& a, bool a_nan, const Extended& b, bool b_nan,
                      ExtendedFlags& flags) {
  const bool a_signaling = a_nan && IsSignaling(a);
  const bool b_signaling = b_nan && IsSignaling(b);
  if (a_signaling || b_signaling) flags.invalid = true;
  if (!b_nan) return Quieted(a);
  if (!a_nan) return Quieted(b);
  if (a_signaling != b_signaling) return a_signaling ? b : a;
  const Extended qa = Quieted(a);
  const Extended qb = Quieted(b);
  if (qa.Significand() != qb.Significand()) return qa.Significand() > qb.Significand() ? qa : qb;
  return qa.Negative() ? qb : qa;
}

// Handles the operands that stop the arithmetic before it starts: encodings
// the unit refuses and NaNs. Returns true with `result` set when it did.
bool RefuseOrPropagate(const Extended& a, const Operand& x, const Extended& b, const Operand& y,
                       ExtendedFlags& flags, Extended& result) {
  if (x.kind == Kind::kUnsupported || y.kind == Kind::kUnsupported) {
    flags.invalid = true;
    result = kDefaultNaN;
    return true;
  }
  const bool a_nan = x.kind == Kind::kNaN;
  const bool b_nan = y.kind == Kind::kNaN;
  if (!a_nan && !b_nan) return false;
  result = PropagateNaN(a, a_nan, b, b_nan, flags);
  return true;
}

Extended Invalid(ExtendedFlags& flags) {
  flags.invalid = true;
  return kDefaultNaN;
}

int CountLeadingZeros(const Wide& value) {
  return value.high != 0 ? std::countl_zero(value.high) : 64 + std::countl_zero(value.low);
}

Wide ShiftLeft(const Wide& value, int shift) {
  if (shift == 0) return value;
  // Callers shift a value that is not zero by its leading zeros at most.
  // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
  if (shift >= 64) return {value.low << (shift - 64), 0};
  return {value.high << shift | value.low >> (64 - shift), value.low << shift};
}

// Shifts right, folding every bit shifted out into `sticky`.
Wide ShiftRightSticky(const Wide& value, int shift, bool& sticky) {
  if (shift == 0) return value;
  if (shift >= 128) {
    sticky = sticky || value.high != 0 || value.low != 0;
    return {};
  }
  if (shift >= 64) {
    const int inner = shift - 64;
    sticky = sticky || value.low != 0 || (inner != 0 && value.high << (64 - inner) != 0);
    return {0, value.high >> inner};
  }
  sticky = sticky || value.low << (64 - shift) != 0;
  return {value.high >> shift, value.low >> shift | value.high << (64 - shift)};
}

}  // namespace

Extended RoundAndPack(bool negative, int exponent, Wide significand, bool sticky,
                      ExtendedFlags& flags) {
  int biased = exponent + Extended::kExponentBias;
  if (biased >= kMaxBiased) {
    flags.overflow = true;
    return Infinity(negative);
  }
  if (biased <= 0) {
    significand = ShiftRightSticky(significand, 1 - biased, sticky);
    biased = 0;
  }
  std::uint64_t result = significand.high;
  const bool round_bit = (significand.low & kIntegerBit) != 0;
  const bool below = sticky || (significand.low << 1) != 0;
  if (round_bit && (below || (result & 1) != 0)) {
    if (++result == 0) {
      result = kIntegerBit;
      ++biased;
    }
  }
  if (biased == 0 && (result & kIntegerBit) != 0) biased = 1;  // rounded up to 2^-16382
  if (biased >= kMaxBiased) {
    flags.overflow = true;
    return Infinity(negative);
  }
  return Extended(negative, static_cast<std::uint16_t>(biased), result);
}

namespace {

Extended Pack(const Operand& x, ExtendedFlags& flags) {
  return RoundAndPack(x.negative, x.exponent, {x.significand, 0}, false, flags);
}

// The product and the quotient of two finite operands that are not zero,
// rounded once: what Multiply and Divide come to once the kinds of their
// operands are settled.
Extended MultiplyFinite(bool negative, const Operand& x, const Operand& y, ExtendedFlags& flags) {
  // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128).
  Wide product = MultiplyWide(x.significand, y.significand);
  int exponent = x.exponent + y.exponent + 1;
  if ((product.high & kIntegerBit) == 0) {
    product = ShiftLeft(product, 1);
    --exponent;
  }
  return RoundAndPack(negative, exponent, product, false, flags);
}

Extended DivideFinite(bool negative, const Operand& x, const Operand& y, ExtendedFlags& flags) {
  // One division gives the 64 quotient bits from the leading one on: the
  // dividend is x * 2^63 when x >= y and x * 2^64 otherwise, as the ratio
  // lies in [1, 2) or [1/2, 1). The remainder r then tells what lies below
  // the last bit, which is all that rounding needs; it becomes a stand-in
  // lower word: more than half a unit, exactly half, less, or nothing.
  const std::uint64_t divisor = y.significand;
  const bool ratio_below_one = x.significand < divisor;
  std::uint64_t remainder = 0;
  const std::uint64_t quotient =
      ratio_below_one ? DivideWide(x.significand, 0, divisor, remainder)
                      : DivideWide(x.significand >> 1, x.significand << 63, divisor, remainder);
  const std::uint64_t complement = divisor - remainder;  // 2r against the divisor, without overflow
  std::uint64_t below = 0;
  if (remainder > complement) {
    below = 0xC000000000000000ull;
  } else if (remainder == complement) {
    below = 0x8000000000000000ull;
  } else if (remainder != 0) {
    below = 0x4000000000000000ull;
  }
  const int exponent = x.exponent - y.exponent - (ratio_below_one ? 1 : 0);
  return RoundAndPack(negative, exponent, {quotient, below}, false, flags);
}

}  // namespace

Extended Multiply(const Extended& a, const Extended& b, ExtendedFlags& flags) {
  const Operand x = Unpack(a);
  const Operand y = Unpack(b);
  Extended result;
  if (RefuseOrPropagate(a, x, b, y, flags, result)) return result;
  const bool negative = x.negative != y.negative;
  if (x.kind == Kind::kInfinity || y.kind == Kind::kInfinity) {
    if (x.kind == Kind::kZero || y.kind == Kind::kZero) return Invalid(flags);
    return Infinity(negative);
  }
  if (x.kind == Kind::kZero || y.kind == Kind::kZero) return Zero(negative);
  return MultiplyFinite(negative, x, y, flags);
}

Extended Divide(const Extended& a, const Extended& b, ExtendedFlags& flags) {
  const Operand x = Unpack(a);
  const Operand y = Unpack(b);
  Extended result;
  if (RefuseOrPropagate(a, x, b, y, flags, result)) return result;
  const bool negative = x.negative != y.negative;
  if (x.kind == Kind::kInfinity) {
    if (y.kind == Kind::kInfinity) return Invalid(flags);
    return Infinity(negative);
  }
  if (y.kind == Kind::kInfinity) return Zero(negative);
  if (y.kind == Kind::kZero) {
    if (x.kind == Kind::kZero) return Invalid(flags);
    flags.divide_by_zero = true;
    return Infinity(negative);
  }
  if (x.kind == Kind::kZero) return Zero(negative);
  return DivideFinite(negative, x, y, flags);
}

Extended Add(const Extended& a, const Extended& b, ExtendedFlags& flags) {
  Operand x = Unpack(a);
  Operand y = Unpack(b);
  Extended result;
  if (RefuseOrPropagate(a, x, b, y, flags, result)) return result;
  if (x.kind == Kind::kInfinity || y.kind == Kind::kInfinity) {
    if (x.kind == Kind::kInfinity && y.kind == Kind::kInfinity && x.negative != y.negative)
      return Invalid(flags);
    return Infinity(x.kind == Kind::kInfinity ? x.negative : y.negative);
  }
  if (x.kind == Kind::kZero && y.kind == Kind::kZero) return Zero(x.negative && y.negative);
  if (y.kind == Kind::kZero) return Pack(x, flags);
  if (x.kind == Kind::kZero) return Pack(y, flags);

  // x becomes the operand of larger magnitude.
  if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand))
    std::swap(x, y);
  bool sticky = false;
  const Wide larger{x.significand, 0};
  const Wide smaller = ShiftRightSticky({y.significand, 0}, x.exponent - y.exponent, sticky);
  int exponent = x.exponent;
  Wide sum;
  if (x.negative == y.negative) {
    sum.low = larger.low + smaller.low;
    const std::uint64_t carry = sum.low < larger.low ? 1 : 0;
    sum.high = larger.high + smaller.high + carry;
    if (sum.high < larger.high || (sum.high == larger.high && carry != 0)) {
      // Carried out of 128 bits: move everything down one place.
      sum = ShiftRightSticky(sum, 1, sticky);
      sum.high |= kIntegerBit;
      ++exponent;
    }
  } else {
    sum.low = larger.low - smaller.low;
    const std::uint64_t borrow = larger.low < smaller.low ? 1 : 0;
    sum.high = larger.high - smaller.high - borrow;
    if (sticky) {
      // The subtrahend was cut short: take one more unit off and let the
      // sticky bit stand for the fraction of a unit given back. Bits are lost
      // only when the exponents differ by 65 or more, so at most one place of
      // cancellation follows and the round bit stays exact.
      if (sum.low-- == 0) --sum.high;
    }
    if (sum.high == 0 && sum.low == 0 && !sticky) return Zero(false);
    const int shift = CountLeadingZeros(sum);
    sum = ShiftLeft(sum, shift);
    exponent -= shift;
  }
  return RoundAndPack(x.negative, exponent, sum, sticky, flags);
}

namespace {

constexpr int kMaxPowerOfTen = 4608;

struct PowerOfTenTable {
  std::array<Extended, kMaxPowerOfTen + 1> values;

  PowerOfTenTable() {
    Bignum power(1);
    for (int n = 0; n <= kMaxPowerOfTen; ++n) {
      int exponent = 0;
      const std::uint64_t significand = power.RoundedTop64(exponent);
      values[static_cast<std::size_t>(n)] = Extended(
          false, static_cast<std::uint16_t>(exponent + Extended::kExponentBias), significand);
      power.MultiplyByUInt64(10);
    }
  }
};

// 10^n = 5^n * 2^n is exact as long as 5^n fits the 64-bit significand, up
// to n = 27: these powers, which the usual short decimals need, are known at
// compile time, and a conversion that needs no other does not build the table.
constexpr std::array<Extended, kMaxExactPowerOfTen + 1> kExactPowersOfTen = [] {
  std::array<Extended, kMaxExactPowerOfTen + 1> powers{};
  for (int n = 0; n <= kMaxExactPowerOfTen; ++n) {
    const std::uint64_t five_to_n = kPowersOfFive[static_cast<std::size_t>(n)].low;
    const int shift = std::countl_zero(five_to_n);
    powers[static_cast<std::size_t>(n)] =
        Extended(false, static_cast<std::uint16_t>(Extended::kExponentBias + 63 - shift + n),
                 five_to_n << shift);
  }
  return powers;
}();

}  // namespace

Extended PowerOfTen(int n) {
  if (n >= 0 && n <= kMaxExactPowerOfTen) return kExactPowersOfTen[static_cast<std::size_t>(n)];
  if (n < 0 || n > kMaxPowerOfTen) throw std::out_of_range("PowerOfTen: exponent out of range");
  static const PowerOfTenTable table;
  return table.values[static_cast<std::size_t>(n)];
}

Extended ScaledByPowerOfTen(std::uint64_t whole, int scale) {
  Extended value = Extended::FromUInt64(whole);
  if (whole == 0) return value;
  // Every step stays between 10^-64 and 10^84: no flag can be raised.
  ExtendedFlags flags;
  auto step = [&](int power) {
    const Operand x = Unpack(value);
    const Operand y = Unpack(PowerOfTen(power));
    value = scale < 0 ? DivideFinite(false, x, y, flags) : MultiplyFinite(false, x, y, flags);
  };
  const int places = scale < 0 ? -scale : scale;
  if (places % 32 != 0) step(places % 32);
  if (places >= 32) step(32);
  return value;
}

}  // namespace formfile
