// Exact integer arithmetic for the extended-float code: 128-bit products and
// quotients of 64-bit words, and a fixed-capacity unsigned bignum for exact
// decimal digits and powers of ten. Internal to the library.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace formfile {

// An unsigned 128-bit value as two 64-bit halves.
struct Wide {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

// The compiler's own 128-bit integers make the hot paths a few instructions;
// the portable versions below do the same with 32-bit halves and are used
// where the compiler has none (and are tested against the native ones).
// Defining FORMFILE_NO_INT128 builds the portable path everywhere, to test it.
#if defined(__SIZEOF_INT128__) && !defined(FORMFILE_NO_INT128)
#define FORMFILE_HAVE_INT128 1
// NOLINTNEXTLINE(modernize-use-using): __extension__ takes only a typedef
__extension__ typedef unsigned __int128 NativeWide;
#endif

// The full product a * b.
Wide MultiplyWidePortable(std::uint64_t a, std::uint64_t b);

// (high:low) / divisor with its remainder; requires high < divisor, so that
// the quotient fits in 64 bits.
std::uint64_t DivideWidePortable(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                 std::uint64_t& remainder);

inline Wide MultiplyWide(std::uint64_t a, std::uint64_t b) {
#if defined(FORMFILE_HAVE_INT128)
  const NativeWide product = static_cast<NativeWide>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  return MultiplyWidePortable(a, b);
#endif
}

inline std::uint64_t DivideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                std::uint64_t& remainder) {
#if defined(FORMFILE_HAVE_INT128) && defined(__x86_64__)
  // One divq does it; the compiler's 128-bit division would call the run-time
  // library, which cannot know that the quotient fits in 64 bits.
  std::uint64_t quotient;
  __asm__("divq %[divisor]"
          : "=a"(quotient), "=d"(remainder)
          : [divisor] "rm"(divisor), "a"(low), "d"(high));
  return quotient;
#elif defined(FORMFILE_HAVE_INT128)
  const NativeWide dividend = static_cast<NativeWide>(high) << 64 | low;
  remainder = static_cast<std::uint64_t>(dividend % divisor);
  return static_cast<std::uint64_t>(dividend / divisor);
#else
  return DivideWidePortable(high, low, divisor, remainder);
#endif
}

// 5^0 .. 5^55, every power of five below 2^128, as two words. Those up to
// 5^kMaxPowerOfFiveInOneWord lie below 2^63, in the low word alone.
inline constexpr int kMaxPowerOfFiveInOneWord = 27;
inline constexpr std::array<Wide, 56> kPowersOfFive = [] {
  std::array<Wide, 56> powers{};
  Wide power{0, 1};
  for (Wide& entry : powers) {
    entry = power;
    // power * 5 = power * 4 + power, in words.
    const std::uint64_t low = (power.low << 2) + power.low;
    const std::uint64_t carry = low < (power.low << 2) ? 1 : 0;
    power.high = (power.high << 2 | power.low >> 62) + power.high + carry;
    power.low = low;
  }
  return powers;
}();
static_assert(kPowersOfFive[kMaxPowerOfFiveInOneWord].high == 0 &&
              kPowersOfFive[kMaxPowerOfFiveInOneWord].low < (std::uint64_t{1} << 63) &&
              kPowersOfFive[kMaxPowerOfFiveInOneWord + 1].high != 0);

// An unsigned integer of up to kCapacity 64-bit limbs, kept on the stack so
// that a conversion never allocates. The largest value any caller builds is
// 10^4608 (15308 bits) for the power-of-ten table; the decimal digits of an
// extended value stay below 11700 bits, because the powers of two of the
// value and of the power of ten cancel before either is shifted in.
// Exceeding the capacity is a fault in the caller and aborts.
class Bignum {
 public:
  static constexpr int kCapacity = 272;  // 17408 bits

  Bignum() = default;
  explicit Bignum(std::uint64_t value) { AssignUInt64(value); }
  // Copies only the limbs in use: most values are a few limbs of a large
  // array.
  Bignum(const Bignum& other);
  Bignum& operator=(const Bignum& other);

  void AssignUInt64(std::uint64_t value);
  // The number of significant bits (0 for zero).
  int BitLength() const;

  void ShiftLeft(int bits);
  void MultiplyByUInt64(std::uint64_t factor);
  // Schoolbook multiplication, for a factor of a few limbs or a single one.
  void MultiplyBy(const Bignum& factor);
  void Add(const Bignum& other);
  // Requires other <= *this.
  void Subtract(const Bignum& other);
  // Large powers come from a table of 5^256, 5^512, ... 5^5120, computed
  // exactly on first use.
  void MultiplyByPowerOfFive(int exponent);

  // Makes the top limb of *this have its top bit set and shifts `companion`
  // by the same amount, so that their ratio is unchanged; *this must not be
  // zero.
  void NormalizeWith(Bignum& companion);

  // Replaces *this by *this mod divisor and returns the quotient. Requires a
  // normalized divisor (see NormalizeWith) and a quotient below 2^32, which
  // the decimal digit loops meet with room to spare.
  std::uint64_t DivideModulo(const Bignum& divisor);

  // The value rounded to its 64 most significant bits, to nearest with ties
  // to even: returns the significand (top bit set) and sets `exponent` so that
  // the rounded value is significand * 2^(exponent - 63). *this must not be
  // zero.
  std::uint64_t RoundedTop64(int& exponent) const;

  friend int Compare(const Bignum& a, const Bignum& b);

 private:
  void SubtractTimes(const Bignum& other, std::uint64_t factor);
  void Clamp();
  void Reserve(int limbs);

  // Limbs at and above used_ are never read, so they stay uninitialised: a
  // conversion pays only for the limbs it uses.
  std::array<std::uint64_t, kCapacity> limbs_;  // least significant first
  int used_ = 0;
};

// Negative, zero or positive as a is less than, equal to or greater than b.
int Compare(const Bignum& a, const Bignum& b);

}  // namespace formfile
