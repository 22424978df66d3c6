// The 80-bit extended-precision float of the form stream, held as its raw
// bits, with the soft arithmetic that decimal parsing needs. Results do not
// depend on the host's floating-point types: every operation rounds to the
// nearest extended value, ties to even, denormals included.
#pragma once

#include <array>
#include <cstdint>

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

  bool Negative() const { return (sign_exponent_ & kSignMask) != 0; }
  std::uint16_t BiasedExponent() const { return sign_exponent_ & kExponentMask; }
  std::uint64_t Significand() const { return significand_; }
  Extended Negated() const { return Extended(!Negative(), BiasedExponent(), significand_); }

  friend bool operator==(const Extended&, const Extended&) = default;

 private:
  std::uint64_t significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
};

// Exceptions that an operation met; they do not stop the computation.
struct ExtendedFlags {
  bool overflow = false;  // a finite result too large: it became an infinity
  bool invalid = false;   // no meaningful result (0 * inf, 0 / 0, inf / inf): a NaN
};

// Rounded to nearest, ties to even; overflow gives an infinity of the right
// sign, and tiny results become denormals (or zero) by the same rounding.
Extended Multiply(const Extended& a, const Extended& b, ExtendedFlags& flags);
Extended Divide(const Extended& a, const Extended& b, ExtendedFlags& flags);
Extended Add(const Extended& a, const Extended& b, ExtendedFlags& flags);

// The extended value nearest to 10^n, for 0 <= n <= 4608.
Extended PowerOfTen(int n);

}  // namespace formfile
