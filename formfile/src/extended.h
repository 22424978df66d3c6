// The 80-bit extended-precision float of the form stream, held as its raw
// bits, with the soft arithmetic that decimal parsing needs. Results do not
// depend on the host's floating-point types: every operation rounds to the
// nearest extended value, ties to even, denormals included.
#pragma once

#include <array>
#include <cstdint>

#include "bignum.h"

namespace formfile {

class Extended {
 public:
  static constexpr int kByteCount = 10;
  static constexpr std::uint16_t kSignMask = 0x8000;
  static constexpr std::uint16_t kExponentMask = 0x7FFF;
  static constexpr int kExponentBias = 16383;
  static constexpr std::uint64_t kIntegerBit = 0x8000000000000000ull;

  constexpr Extended() = default;  // +0
  constexpr Extended(bool negative, std::uint16_t biased_exponent, std::uint64_t significand)
      : significand_(significand),
        sign_exponent_(static_cast<std::uint16_t>((negative ? kSignMask : 0) |
                                                  (biased_exponent & kExponentMask))) {}

  // The 10 bytes as the form stream stores them: significand least
  // significant byte first, then sign and exponent.
  static Extended FromBytes(const std::uint8_t* bytes);
  std::array<std::uint8_t, kByteCount> Bytes() const;

  // Exact: every 32-bit integer is an extended value.
  static Extended FromInt32(std::int32_t value);
  // Exact too: the significand holds all 64 bits.
  static Extended FromUInt64(std::uint64_t value);
  // Exact as well: every IEEE double (and so every single) is an extended
  // value, its sign, infinities and NaN payloads included.
  static Extended FromDouble(double value);

  bool Negative() const { return (sign_exponent_ & kSignMask) != 0; }
  std::uint16_t BiasedExponent() const { return sign_exponent_ & kExponentMask; }
  std::uint64_t Significand() const { return significand_; }
  Extended Negated() const { return Extended(!Negative(), BiasedExponent(), significand_); }

  friend bool operator==(const Extended&, const Extended&) = default;

 private:
  std::uint64_t significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
};

// Exceptions that an operation met; they do not stop the computation. Flags
// are only ever set, so one set can collect a whole chain of operations.
struct ExtendedFlags {
  bool overflow = false;  // a finite result too large: it became an infinity
  // No meaningful result (0 * inf, 0 / 0, inf / inf, inf - inf, a signaling
  // NaN or an encoding the x87 unit refuses as an operand): a NaN.
  bool invalid = false;
  bool divide_by_zero = false;  // a finite non-zero value divided by zero: an infinity
};

// The three operations behave as the x87 unit does at 64-bit precision with
// every exception masked. Finite results are rounded once to the nearest
// extended value, ties to even; tiny results become denormals (or zero) by
// that same rounding, and one that rounds up to 2^-16382 is the smallest
// normal. Overflow gives an infinity of the right sign. A NaN operand makes
// the result that NaN, made quiet (of a quiet and a signaling NaN, the quiet
// one; of two of a kind, the larger significand, then the positive one), and
// a signaling NaN sets `invalid`. Unnormals, pseudo-infinities and pseudo-NaNs are invalid
// operands (the default NaN, sign set, significand C000000000000000);
// pseudo-denormals count as the denormal of the same value. An exact zero sum
// of finite values is +0. Results are always canonical encodings.
Extended Multiply(const Extended& a, const Extended& b, ExtendedFlags& flags);
Extended Divide(const Extended& a, const Extended& b, ExtendedFlags& flags);
Extended Add(const Extended& a, const Extended& b, ExtendedFlags& flags);

// Rounds significand * 2^(exponent - 127), plus something below its last bit
// when `sticky`, to the nearest extended value, ties to even, as the three
// operations above round their exact results. The significand has its top bit
// set. Results below the normal range are shifted into the denormal position
// first, so that they too are rounded only once; overflow gives an infinity
// and sets `overflow`.
Extended RoundAndPack(bool negative, int exponent, Wide significand, bool sticky,
                      ExtendedFlags& flags);

// The extended value nearest to 10^n, for 0 <= n <= 4608 (std::out_of_range
// otherwise). The table is computed exactly on first use.
Extended PowerOfTen(int n);

// Up to 10^27 the powers of ten are exact extended values.
inline constexpr int kMaxExactPowerOfTen = kMaxPowerOfFiveInOneWord;
// The scales ScaledByPowerOfTen takes, either way.
inline constexpr int kMaxScaledPlaces = 63;

// FromUInt64(whole) multiplied (scale > 0) or divided (scale < 0) by
// PowerOfTen(|scale| mod 32) and then, from 32 places on, by PowerOfTen(32),
// each step rounded once as Multiply and Divide round, for |scale| up to
// kMaxScaledPlaces, where no step can leave the normal range: the short way
// that operands of these kinds allow. Up to kMaxExactPowerOfTen places that
// is a single rounding of the exact value.
Extended ScaledByPowerOfTen(std::uint64_t whole, int scale);

// The decimal exponent E of a value in [2^(bits-1), 2^bits), with 10^(E-1) <=
// value < 10^E, is this estimate or one more, for the bits of every extended
// value: (bits - 1) * log10(2), which stays at least 1e-5 away from every
// integer over that range, with log10(2) * 2^32 cut to an integer, which is
// off by less than 1e-6 there.
constexpr int EstimateDecimalExponent(int bits) {
  constexpr std::int64_t kLog10Of2Times2To32 = 1292913986;
  return static_cast<int>((static_cast<std::int64_t>(bits - 1) * kLog10Of2Times2To32) >> 32) + 1;
}

}  // namespace formfile
