/*
 * Does exact arithmetic on large non-negative whole numbers, held as 64-bit limbs with the lowest
 * first in an array of fixed capacity. Multiplying and subtracting pass over the limbs with a
 * carry or borrow, built on 64-by-64-bit products with 128-bit results. For a division, the
 * divisor is first normalised together with its dividend, then each step yields one quotient of up
 * to 64 bits and leaves the remainder in place. The highest limb in use is never zero between
 * operations, which lengths and comparisons depend on.
 */
#include "bignum.h"

#include <cstdlib>

namespace formfile {

namespace {

constexpr std::uint64_t kLow32 = 0xFFFFFFFFull;
constexpr std::uint64_t kHalfBase = 1ull << 32;

}  // namespace

// Multiplies by 32-bit halves; `middle` gathers bits 32 to 63 and its own top half is the carry
// into the high word. For two factors of 2^64 - 1 it is 0xFFFFFFFE + 1 + 1 = 2^32, so 1 is carried
// and the result is high 2^64 - 2, low 1.
Wide MultiplyWidePortable(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a_low = a & kLow32;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & kLow32;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t high_high = a_high * b_high;
  // Three 32-bit quantities summed in 64 bits cannot overflow.
  const std::uint64_t middle = (low_low >> 32) + (low_high & kLow32) + (high_low & kLow32);
  return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
          middle << 32 | (low_low & kLow32)};
}

// Long division in base 2^32 with a normalised divisor (Knuth's algorithm D
// for a two-digit divisor): each estimated quotient digit is at most two too
// large and is corrected against the next divisor digit.
std::uint64_t DivideWidePortable(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                 std::uint64_t& remainder) {
  // The divisor must not be zero, and `high` must be below it, or the quotient would not fit in 64
  // bits.
  const int shift = std::countl_zero(divisor);
  divisor <<= shift;
  const std::uint64_t divisor_high = divisor >> 32;
  const std::uint64_t divisor_low = divisor & kLow32;
  // A shift by 64 is undefined, so a divisor whose top bit is already set takes `high` unchanged.
  const std::uint64_t top = shift == 0 ? high : high << shift | low >> (64 - shift);
  const std::uint64_t rest = low << shift;
  const std::uint64_t rest_high = rest >> 32;
  const std::uint64_t rest_low = rest & kLow32;

  std::uint64_t quotient_high = top / divisor_high;
  std::uint64_t partial = top - quotient_high * divisor_high;
  while (quotient_high >= kHalfBase || quotient_high * divisor_low > (partial << 32 | rest_high)) {
    --quotient_high;
    partial += divisor_high;
    // Once `partial` reaches 2^32 the estimate can no longer be too large, and the shift in the
    // loop's test would lose its top bits.
    if (partial >= kHalfBase) break;
  }
  // Wraps modulo 2^64 by design: the true difference is below the divisor.
  const std::uint64_t middle = (top << 32 | rest_high) - quotient_high * divisor;

  std::uint64_t quotient_low = middle / divisor_high;
  partial = middle - quotient_low * divisor_high;
  while (quotient_low >= kHalfBase || quotient_low * divisor_low > (partial << 32 | rest_low)) {
    --quotient_low;
    partial += divisor_high;
    if (partial >= kHalfBase) break;
  }
  // Dividend and divisor were both scaled by 2^shift, which leaves the quotient alone but scales
  // the remainder, so it is shifted back.
  remainder = ((middle << 32 | rest_low) - quotient_low * divisor) >> shift;
  return quotient_high << 32 | quotient_low;
}

// Limbs from used_ upwards are not copied and may hold anything, so no method may read them as
// zeros.
Bignum::Bignum(const Bignum& other) : used_(other.used_) {
  for (int i = 0; i < used_; ++i)
    limbs_[static_cast<std::size_t>(i)] = other.limbs_[static_cast<std::size_t>(i)];
}

Bignum& Bignum::operator=(const Bignum& other) {
  used_ = other.used_;
  for (int i = 0; i < used_; ++i)
    limbs_[static_cast<std::size_t>(i)] = other.limbs_[static_cast<std::size_t>(i)];
  return *this;
}

// Zero is held as no limbs at all, not as one limb of 0.
void Bignum::AssignUInt64(std::uint64_t value) {
  limbs_[0] = value;
  used_ = value == 0 ? 0 : 1;
}

// Counts up to the highest set bit: 2^64 has two limbs with a 1 on top, so 128 - 63 = 65.
int Bignum::BitLength() const {
  if (used_ == 0) return 0;
  return 64 * used_ - std::countl_zero(limbs_[static_cast<std::size_t>(used_ - 1)]);
}

void Bignum::Reserve(int limbs) {
  // The capacity is sized for the largest value any caller can produce; a
  // larger one is a programming fault, and writing past the array is worse.
  if (limbs > kCapacity) std::abort();
}

// Restores the rule that the top limb in use is not zero, after steps that may leave zeros there.
void Bignum::Clamp() {
  while (used_ > 0 && limbs_[static_cast<std::size_t>(used_ - 1)] == 0) --used_;
}

// Shifts in place by whole limbs and then by the bits left over. For 3 shifted by 70 that is one
// limb and 6 bits: limb 1 becomes 192, limb 0 becomes 0, and the empty limb 2 is clamped away.
// Room for that extra limb is needed even when it ends up empty.
void Bignum::ShiftLeft(int bits) {
  if (used_ == 0 || bits == 0) return;
  const int limb_shift = bits / 64;
  const int bit_shift = bits % 64;
  const int new_used = used_ + limb_shift + (bit_shift != 0 ? 1 : 0);
  Reserve(new_used);
  auto at = [this](int i) -> std::uint64_t& { return limbs_[static_cast<std::size_t>(i)]; };
  if (bit_shift == 0) {
    // Going from the top down reads each limb before it is overwritten.
    for (int i = used_ - 1; i >= 0; --i) at(i + limb_shift) = at(i);
  } else {
    at(used_ + limb_shift) = at(used_ - 1) >> (64 - bit_shift);
    for (int i = used_ - 1; i > 0; --i)
      at(i + limb_shift) = at(i) << bit_shift | at(i - 1) >> (64 - bit_shift);
    at(limb_shift) = at(0) << bit_shift;
  }
  for (int i = 0; i < limb_shift; ++i) at(i) = 0;
  used_ = new_used;
  Clamp();
}

void Bignum::MultiplyByUInt64(std::uint64_t factor) {
  if (factor == 0) {
    used_ = 0;
    return;
  }
  std::uint64_t carry = 0;
  for (int i = 0; i < used_; ++i) {
    std::uint64_t& limb = limbs_[static_cast<std::size_t>(i)];
    Wide product = MultiplyWide(limb, factor);
    product.low += carry;
    // A sum smaller than what was added has wrapped. The high word has room for the 1, since the
    // largest product plus a carry stays below 2^128.
    product.high += product.low < carry ? 1 : 0;
    limb = product.low;
    carry = product.high;
  }
  if (carry != 0) {
    Reserve(used_ + 1);
    limbs_[static_cast<std::size_t>(used_++)] = carry;
  }
}

void Bignum::Add(const Bignum& other) {
  const int longer = used_ > other.used_ ? used_ : other.used_;
  // Room for a carry is demanded even when none comes out.
  Reserve(longer + 1);
  std::uint64_t carry = 0;
  for (int i = 0; i < longer; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const std::uint64_t mine = i < used_ ? limbs_[index] : 0;
    const std::uint64_t theirs = i < other.used_ ? other.limbs_[index] : 0;
    const std::uint64_t sum = mine + theirs;
    const std::uint64_t total = sum + carry;
    // At most one of the two additions can wrap: a wrapped `sum` is at most 2^64 - 2, so adding
    // the carry cannot wrap it again.
    carry = (sum < mine ? 1u : 0u) + (total < sum ? 1u : 0u);
    limbs_[index] = total;
  }
  used_ = longer;
  if (carry != 0) limbs_[static_cast<std::size_t>(used_++)] = carry;
}

void Bignum::Subtract(const Bignum& other) { SubtractTimes(other, 1); }

// Long multiplication into a separate product, so the factor may be this very number.
void Bignum::MultiplyBy(const Bignum& factor) {
  if (used_ == 0 || factor.used_ == 0) {
    used_ = 0;
    return;
  }
  const int size = used_ + factor.used_;
  Reserve(size);
  Bignum product;
  // The inner loop adds to what each limb already holds, so they must start at zero.
  for (int i = 0; i < size; ++i) product.limbs_[static_cast<std::size_t>(i)] = 0;
  for (int i = 0; i < used_; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < factor.used_; ++j) {
      // a * b + c + d stays below 2^128 for 64-bit a, b, c and d.
      Wide sum = MultiplyWide(limbs_[static_cast<std::size_t>(i)],
                              factor.limbs_[static_cast<std::size_t>(j)]);
      std::uint64_t& target = product.limbs_[static_cast<std::size_t>(i + j)];
      sum.low += carry;
      sum.high += sum.low < carry ? 1 : 0;
      sum.low += target;
      sum.high += sum.low < target ? 1 : 0;
      target = sum.low;
      carry = sum.high;
    }
    product.limbs_[static_cast<std::size_t>(i + factor.used_)] = carry;
  }
  product.used_ = size;
  // The product may need one limb fewer than the sum of the lengths: 3 times 5 fills one of two.
  product.Clamp();
  *this = product;
}

namespace {

constexpr int kPowerOfFiveStep = 256;
constexpr int kPowersOfFiveKept = 20;  // 5^256 .. 5^5120

// Uses as few factors as 64 bits allow: 5^256 takes nine multiplications by 5^27 and one by 5^13.
// An exponent of zero or below leaves the value as it is.
void MultiplyBySmallPowerOfFive(Bignum& value, int exponent) {
  constexpr std::uint64_t kFiveTo27 = 7450580596923828125ull;  // the largest power in 64 bits
  for (; exponent >= 27; exponent -= 27) value.MultiplyByUInt64(kFiveTo27);
  std::uint64_t factor = 1;
  for (; exponent > 0; --exponent) factor *= 5;
  if (factor != 1) value.MultiplyByUInt64(factor);
}

// 5^(256 * multiple), for 1 <= multiple <= kPowersOfFiveKept.
const Bignum& KeptPowerOfFive(int multiple) {
  // Built at the first call. The language runs this initialisation once even when two threads
  // arrive together, and afterwards the table is only read.
  static const std::array<Bignum, kPowersOfFiveKept> powers = [] {
    std::array<Bignum, kPowersOfFiveKept> table;
    Bignum power(1);
    for (Bignum& entry : table) {
      MultiplyBySmallPowerOfFive(power, kPowerOfFiveStep);
      entry = power;
    }
    return table;
  }();
  return powers[static_cast<std::size_t>(multiple - 1)];
}

}  // namespace

// For 5^4950 the kept power is 5^4864 (19 times 256); the remaining 86 takes three factors of 5^27
// and one of 5^5. Above 5^5120 the largest kept power is used and small factors do the rest.
void Bignum::MultiplyByPowerOfFive(int exponent) {
  // Building 5^4950 from 5^27 would take 183 multiplications of a growing
  // number; one of the kept powers leaves at most ten.
  const int multiple = exponent / kPowerOfFiveStep < kPowersOfFiveKept ? exponent / kPowerOfFiveStep
                                                                       : kPowersOfFiveKept;
  if (multiple > 0) {
    MultiplyBy(KeptPowerOfFive(multiple));
    exponent -= multiple * kPowerOfFiveStep;
  }
  MultiplyBySmallPowerOfFive(*this, exponent);
}

// Shifts this number until its top limb has its highest bit set, as DivideModulo needs of a
// divisor, and the companion equally, so their quotient stays the same while the remainder is
// scaled. This number must not be zero.
void Bignum::NormalizeWith(Bignum& companion) {
  const int shift = std::countl_zero(limbs_[static_cast<std::size_t>(used_ - 1)]);
  ShiftLeft(shift);
  companion.ShiftLeft(shift);
}

int Compare(const Bignum& a, const Bignum& b) {
  // More limbs means a larger number only because top limbs are never zero.
  if (a.used_ != b.used_) return a.used_ < b.used_ ? -1 : 1;
  for (int i = a.used_ - 1; i >= 0; --i) {
    const auto index = static_cast<std::size_t>(i);
    if (a.limbs_[index] != b.limbs_[index]) return a.limbs_[index] < b.limbs_[index] ? -1 : 1;
  }
  return 0;
}

// Takes other * factor away in a single pass, forming each limb of the product just as it is
// needed. The product must not exceed this number: a borrow out of the top limb is dropped, which
// would leave a wrapped value.
void Bignum::SubtractTimes(const Bignum& other, std::uint64_t factor) {
  std::uint64_t carry = 0;   // high part of the running product
  std::uint64_t borrow = 0;  // 0 or 1
  for (int i = 0; i < used_; ++i) {
    const auto index = static_cast<std::size_t>(i);
    // With nothing left to take away, the higher limbs stay as they are.
    if (i >= other.used_ && carry == 0 && borrow == 0) break;
    std::uint64_t subtrahend = carry;
    carry = 0;
    if (i < other.used_) {
      Wide product = MultiplyWide(other.limbs_[index], factor);
      product.low += subtrahend;
      product.high += product.low < subtrahend ? 1 : 0;
      subtrahend = product.low;
      carry = product.high;
    }
    const std::uint64_t limb = limbs_[index];
    const std::uint64_t difference = limb - subtrahend;
    // Both cases cannot hold at once: if the first subtraction wrapped, `difference` is at least
    // 1, so the borrow stays 0 or 1.
    const std::uint64_t borrow_out =
        (limb < subtrahend ? 1u : 0u) + (difference < borrow ? 1u : 0u);
    limbs_[index] = difference - borrow;
    borrow = borrow_out;
  }
  Clamp();
}

// Returns the quotient and leaves the remainder here. The divisor must be normalised, and this
// number at most one limb longer, with that extra limb no greater than the divisor's top. Dividing
// 3 * 2^63 by 2^63 estimates 2, leaves 2^63, and the loop makes it 3.
std::uint64_t Bignum::DivideModulo(const Bignum& divisor) {
  const int n = divisor.used_;
  if (used_ < n) return 0;
  const std::uint64_t top_high = used_ > n ? limbs_[static_cast<std::size_t>(n)] : 0;
  const std::uint64_t top_low = limbs_[static_cast<std::size_t>(n - 1)];
  const std::uint64_t divisor_top = divisor.limbs_[static_cast<std::size_t>(n - 1)];
  // Dividing the top limbs by the divisor's top limb plus one never
  // overestimates, and with a normalised divisor it underestimates by at most
  // one, which the loop below corrects.
  std::uint64_t quotient = top_high;
  // For a top limb of all ones, plus one would wrap to 0; dividing by 2^64 instead simply gives
  // `top_high`.
  if (divisor_top != ~0ull) {
    std::uint64_t unused;
    quotient = DivideWide(top_high, top_low, divisor_top + 1, unused);
  }
  if (quotient != 0) SubtractTimes(divisor, quotient);
  while (Compare(*this, divisor) >= 0) {
    SubtractTimes(divisor, 1);
    ++quotient;
  }
  return quotient;
}

// Gives the 64 leading bits, rounded to nearest with ties to even, and the exponent of the highest
// bit, so the value is about significand * 2^(exponent - 63). The number must not be zero.
std::uint64_t Bignum::RoundedTop64(int& exponent) const {
  const int length = BitLength();
  exponent = length - 1;
  auto bit = [this](int position) {
    return (limbs_[static_cast<std::size_t>(position / 64)] >> (position % 64) & 1) != 0;
  };
  if (length <= 64) return limbs_[0] << (64 - length);
  const int low_bit = length - 64;
  const int limb = low_bit / 64;
  const int shift = low_bit % 64;
  std::uint64_t significand = limbs_[static_cast<std::size_t>(limb)] >> shift;
  // With a partial shift the window of 64 bits reaches into the next limb, which then exists
  // because the number's highest bit lies in it.
  if (shift != 0) significand |= limbs_[static_cast<std::size_t>(limb + 1)] << (64 - shift);
  const int round_bit = low_bit - 1;
  // Tells whether a bit below the rounding bit is set, which separates more than half from an
  // exact tie.
  bool sticky = false;
  for (int i = 0; i < round_bit / 64 && !sticky; ++i)
    sticky = limbs_[static_cast<std::size_t>(i)] != 0;
  if (!sticky && round_bit % 64 != 0) {
    const std::uint64_t mask = (1ull << (round_bit % 64)) - 1;
    sticky = (limbs_[static_cast<std::size_t>(round_bit / 64)] & mask) != 0;
  }
  if (bit(round_bit) && (sticky || (significand & 1) != 0)) {
    // Rounding up all ones wraps to 0: 2^65 - 1 becomes 2^63 with its exponent raised from 64 to
    // 65.
    if (++significand == 0) {
      significand = 1ull << 63;
      ++exponent;
    }
  }
  return significand;
}

}  // namespace formfile
