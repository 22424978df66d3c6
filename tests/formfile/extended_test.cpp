/*
 * Checks software arithmetic on 80-bit extended values in two independent ways: against results
 * worked out by hand and against the processor's own x87 unit. Both ways send their operands
 * through one dispatcher and compare the result together with the overflow, invalid and
 * divide-by-zero flags. The tables run everywhere, while the comparisons with native long double
 * skip themselves where that type is not the x87 one. Random operands come from a generator with a
 * fixed seed for each operation, weighted towards encodings and exponents where rounding goes
 * wrong most easily. Powers of ten and the decimal exponent estimate have their own tests, by
 * exact integers, by doubles and by the C library.
 */
#include "extended.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>

#include "extended_print.h"
#include "x87_oracle.h"

namespace formfile {

namespace {

using testing_support::FromNative;
using testing_support::kHaveX87;
using testing_support::Samples;
using testing_support::ToNative;

// Passes the three parts on as given, without normalising, so the tests can also build encodings
// such as unnormals and pseudo-infinities. The biased exponent must fit in 15 bits, because the
// sign is a separate argument.
Extended X(bool negative, unsigned biased, std::uint64_t significand) {
  return Extended(negative, static_cast<std::uint16_t>(biased), significand);
}
Extended Pos(unsigned biased, std::uint64_t significand) { return X(false, biased, significand); }
Extended Neg(unsigned biased, std::uint64_t significand) { return X(true, biased, significand); }

constexpr std::uint64_t kOne = 0x8000000000000000ull;  // significand of every power of two
// The exponent field of 1.0, so Pos(kBias + n, kOne) is 2^n for normal values. The significand
// counts in units of 2^-63: 1.5 is kBias with 0xC000000000000000. A field of 0 scales like a field
// of 1, which is why Pos(0, kOne) equals Pos(1, kOne) in value.
constexpr unsigned kBias = 16383;
const Extended kMax = Pos(0x7FFE, ~0ull);
// Infinity needs the explicit top bit of the significand. With a significand of 0 the same
// exponent is a pseudo-infinity, which the table expects to be refused as invalid.
const Extended kInf = Pos(0x7FFF, kOne);
// The result of an invalid operation that has no NaN operand to pass on: negative, with the quiet
// bit (bit 62) set. The sign matters, since the x87 unit delivers this exact pattern.
const Extended kDefaultNaN = Neg(0x7FFF, 0xC000000000000000ull);

// A new operation needs a case in Apply, OpName and NativeApply, and an entry in both the value
// list and the name function of the parameterized suite. The numeric value also goes into the
// random seed, so reordering changes the operands drawn for each operation.
enum class Op { kMultiply, kDivide, kAdd };

// The flags are handed on without being cleared, so a caller who wants those of a single operation
// must pass a fresh object.
Extended Apply(Op op, const Extended& a, const Extended& b, ExtendedFlags& flags) {
  switch (op) {
    case Op::kMultiply:
      return Multiply(a, b, flags);
    case Op::kDivide:
      return Divide(a, b, flags);
    case Op::kAdd:
      return Add(a, b, flags);
  }
  return {};
}

const char* OpName(Op op) {
  switch (op) {
    case Op::kMultiply:
      return "*";
    case Op::kDivide:
      return "/";
    case Op::kAdd:
      return "+";
  }
  return "?";
}

// The three exceptions under test, in a form that compares as a whole. Tables and tests fill it by
// position, so the order of the fields is part of its use: {true, false, false} means overflow
// alone, and {} means no flag.
struct Flags {
  bool overflow = false;
  bool invalid = false;
  bool divide_by_zero = false;
  friend bool operator==(const Flags&, const Flags&) = default;
};

struct ArithmeticCase {
  const char* what;
  Op op;
  Extended a;
  Extended b;
  // The expected encoding, rounded to nearest with ties to even. For 1.5 * 1.5 = 2.25 = 1.125 *
  // 2^1 the exponent is kBias + 1 and the significand 0x9000000000000000. NaN results are compared
  // with == too, so that operator has to find equal NaNs equal, unlike the one of long double.
  Extended result;
  Flags flags;
};

// Results worked out by hand; significands in hex, 8000000000000000 = 1.0.
const ArithmeticCase kArithmeticCases[] = {
    // Exact and rounded products.
    {"1.5 * 1.5",
     Op::kMultiply,
     Pos(kBias, 0xC000000000000000),
     Pos(kBias, 0xC000000000000000),
     Pos(kBias + 1, 0x9000000000000000),
     {}},
    {"(2^32+1)(2^32+3): a tie, rounded to even (up)",
     Op::kMultiply,
     Extended::FromUInt64(0x100000001),
     Extended::FromUInt64(0x100000003),
     Pos(kBias + 64, 0x8000000200000002),
     {}},
    {"(1+2^-32)^2: a tie, rounded to even (down)",
     Op::kMultiply,
     Pos(kBias, 0x8000000080000000),
     Pos(kBias, 0x8000000080000000),
     Pos(kBias, 0x8000000100000000),
     {}},
    {"-3 * 0.5",
     Op::kMultiply,
     Extended::FromInt32(-3),
     Pos(kBias - 1, kOne),
     Neg(kBias, 0xC000000000000000),
     {}},
    {"max * 2 overflows", Op::kMultiply, kMax, Pos(kBias + 1, kOne), kInf, {true, false, false}},
    {"max * -(1+2^-63) rounds to -infinity",
     Op::kMultiply,
     kMax,
     Neg(kBias, kOne | 1),
     Neg(0x7FFF, kOne),
     {true, false, false}},
    {"smallest normal * 0.5 is a denormal",
     Op::kMultiply,
     Pos(1, kOne),
     Pos(kBias - 1, kOne),
     Pos(0, 0x4000000000000000),
     {}},
    {"smallest denormal * 0.5: a tie, to zero",
     Op::kMultiply,
     Pos(0, 1),
     Pos(kBias - 1, kOne),
     Pos(0, 0),
     {}},
    {"smallest denormal * 1.5: a tie, up to 2",
     Op::kMultiply,
     Pos(0, 1),
     Pos(kBias, 0xC000000000000000),
     Pos(0, 2),
     {}},
    {"largest denormal * (1+2^-63) rounds up to the smallest normal",
     Op::kMultiply,
     Pos(0, 0x7FFFFFFFFFFFFFFF),
     Pos(kBias, kOne | 1),
     Pos(1, kOne),
     {}},
    {"pseudo-denormal * 1 is the same value, canonical",
     Op::kMultiply,
     Pos(0, kOne),
     Pos(kBias, kOne),
     Pos(1, kOne),
     {}},
    {"-0 * 5", Op::kMultiply, Neg(0, 0), Extended::FromInt32(5), Neg(0, 0), {}},
    {"infinity * -2", Op::kMultiply, kInf, Extended::FromInt32(-2), Neg(0x7FFF, kOne), {}},
    {"0 * infinity is invalid", Op::kMultiply, Pos(0, 0), kInf, kDefaultNaN, {false, true, false}},
    {"unnormal operand is invalid",
     Op::kMultiply,
     Pos(kBias, 0x4000000000000000),
     Pos(kBias, kOne),
     kDefaultNaN,
     {false, true, false}},
    {"pseudo-infinity operand is invalid",
     Op::kMultiply,
     Pos(0x7FFF, 0),
     Pos(kBias, kOne),
     kDefaultNaN,
     {false, true, false}},

    // NaN operands.
    {"quiet NaN passes through",
     Op::kMultiply,
     Pos(0x7FFF, 0xC000000000001234),
     Pos(kBias, kOne),
     Pos(0x7FFF, 0xC000000000001234),
     {}},
    {"signaling NaN is made quiet, invalid",
     Op::kMultiply,
     Pos(kBias, kOne),
     Neg(0x7FFF, 0x8000000000001234),
     Neg(0x7FFF, 0xC000000000001234),
     {false, true, false}},
    {"of two quiet NaNs the larger significand",
     Op::kAdd,
     Pos(0x7FFF, 0xC000000000000001),
     Neg(0x7FFF, 0xC000000000000002),
     Neg(0x7FFF, 0xC000000000000002),
     {}},
    {"of a quiet and a signaling NaN the quiet one",
     Op::kDivide,
     Pos(0x7FFF, 0x8000000000000009),
     Neg(0x7FFF, 0xC000000000000001),
     Neg(0x7FFF, 0xC000000000000001),
     {false, true, false}},
    {"of two equal NaNs the positive one",
     Op::kMultiply,
     Neg(0x7FFF, 0xC000000000000005),
     Pos(0x7FFF, 0xC000000000000005),
     Pos(0x7FFF, 0xC000000000000005),
     {}},

    // Quotients.
    {"1 / 3",
     Op::kDivide,
     Extended::FromInt32(1),
     Extended::FromInt32(3),
     Pos(kBias - 2, 0xAAAAAAAAAAAAAAAB),
     {}},
    {"-2 / 3",
     Op::kDivide,
     Extended::FromInt32(-2),
     Extended::FromInt32(3),
     Neg(kBias - 1, 0xAAAAAAAAAAAAAAAB),
     {}},
    {"1 / 0", Op::kDivide, Extended::FromInt32(1), Pos(0, 0), kInf, {false, false, true}},
    {"1 / -0",
     Op::kDivide,
     Extended::FromInt32(1),
     Neg(0, 0),
     Neg(0x7FFF, kOne),
     {false, false, true}},
    {"infinity / 0 is infinity without a flag", Op::kDivide, kInf, Pos(0, 0), kInf, {}},
    {"0 / 0", Op::kDivide, Pos(0, 0), Neg(0, 0), kDefaultNaN, {false, true, false}},
    {"infinity / infinity", Op::kDivide, kInf, kInf, kDefaultNaN, {false, true, false}},
    {"-1 / infinity", Op::kDivide, Extended::FromInt32(-1), kInf, Neg(0, 0), {}},
    {"denormal 3 / 2: a tie, to even",
     Op::kDivide,
     Pos(0, 3),
     Extended::FromInt32(2),
     Pos(0, 2),
     {}},
    {"denormal 5 / 2: a tie, to even",
     Op::kDivide,
     Pos(0, 5),
     Extended::FromInt32(2),
     Pos(0, 2),
     {}},
    {"smallest normal / 2^64: a tie, to zero",
     Op::kDivide,
     Pos(1, kOne),
     Pos(kBias + 64, kOne),
     Pos(0, 0),
     {}},
    {"max / 0.5 overflows", Op::kDivide, kMax, Pos(kBias - 1, kOne), kInf, {true, false, false}},

    // Sums and differences.
    {"1 + 2^-64: a tie, to even (down)",
     Op::kAdd,
     Pos(kBias, kOne),
     Pos(kBias - 64, kOne),
     Pos(kBias, kOne),
     {}},
    {"(1+2^-63) + 2^-64: a tie, to even (up)",
     Op::kAdd,
     Pos(kBias, kOne | 1),
     Pos(kBias - 64, kOne),
     Pos(kBias, kOne | 2),
     {}},
    {"1 + 1.5 * 2^-64 rounds up",
     Op::kAdd,
     Pos(kBias, kOne),
     Pos(kBias - 64, 0xC000000000000000),
     Pos(kBias, kOne | 1),
     {}},
    {"(2 - 2^-63) + 2^-63 carries into the exponent",
     Op::kAdd,
     Pos(kBias, ~0ull),
     Pos(kBias - 63, kOne),
     Pos(kBias + 1, kOne),
     {}},
    {"max + max overflows", Op::kAdd, kMax, kMax, kInf, {true, false, false}},
    {"1 - 2^-64 is exact",
     Op::kAdd,
     Pos(kBias, kOne),
     Neg(kBias - 64, kOne),
     Pos(kBias - 1, ~0ull),
     {}},
    {"1 - 2^-65: a tie, to even (1)",
     Op::kAdd,
     Pos(kBias, kOne),
     Neg(kBias - 65, kOne),
     Pos(kBias, kOne),
     {}},
    {"1 - 3 * 2^-66 rounds to 1 - 2^-64",
     Op::kAdd,
     Pos(kBias, kOne),
     Neg(kBias - 65, 0xC000000000000000),
     Pos(kBias - 1, ~0ull),
     {}},
    {"-1 + 2^-200 rounds to -1",
     Op::kAdd,
     Neg(kBias, kOne),
     Pos(kBias - 200, kOne),
     Neg(kBias, kOne),
     {}},
    {"1.5 - 1.5 is +0",
     Op::kAdd,
     Neg(kBias, 0xC000000000000000),
     Pos(kBias, 0xC000000000000000),
     Pos(0, 0),
     {}},
    {"-0 + -0 is -0", Op::kAdd, Neg(0, 0), Neg(0, 0), Neg(0, 0), {}},
    {"-0 + 0 is +0", Op::kAdd, Neg(0, 0), Pos(0, 0), Pos(0, 0), {}},
    {"two denormals make the smallest normal",
     Op::kAdd,
     Pos(0, 0x4000000000000000),
     Pos(0, 0x4000000000000000),
     Pos(1, kOne),
     {}},
    {"smallest normal - smallest denormal is a denormal",
     Op::kAdd,
     Pos(1, kOne),
     Neg(0, 1),
     Pos(0, 0x7FFFFFFFFFFFFFFF),
     {}},
    {"0 + pseudo-denormal is canonical",
     Op::kAdd,
     Pos(0, 0),
     Pos(0, 0xC000000000000000),
     Pos(1, 0xC000000000000000),
     {}},
    {"infinity - infinity", Op::kAdd, kInf, Neg(0x7FFF, kOne), kDefaultNaN, {false, true, false}},
    {"-infinity + max", Op::kAdd, Neg(0x7FFF, kOne), kMax, Neg(0x7FFF, kOne), {}},
};

TEST(ExtendedArithmetic, WorkedCases) {
  for (const ArithmeticCase& c : kArithmeticCases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case: a flag left over from an earlier row would otherwise show up in the
    // later ones.
    ExtendedFlags flags;
    EXPECT_EQ(Apply(c.op, c.a, c.b, flags), c.result);
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // of its own arguments.
    EXPECT_EQ((Flags{flags.overflow, flags.invalid, flags.divide_by_zero}), c.flags);
  }
}

TEST(ExtendedArithmetic, FlagsAccumulate) {
  ExtendedFlags flags;
  // Overflows, while the sum after it is exact and raises nothing. The overflow flag must survive
  // that second call, so that a caller can run a chain of operations and look at the flags once at
  // the end.
  Multiply(kMax, kMax, flags);
  Add(Extended::FromInt32(1), Extended::FromInt32(2), flags);
  EXPECT_TRUE(flags.overflow);
  EXPECT_FALSE(flags.invalid);
}

TEST(Extended, FromUInt64IsExact) {
  // Zero has no leading one to shift to the top, so it must come out as exponent 0 and significand
  // 0. The other end, 2^64 - 1, already fills all 64 bits and needs no rounding.
  EXPECT_EQ(Extended::FromUInt64(0), Pos(0, 0));
  EXPECT_EQ(Extended::FromUInt64(1), Pos(kBias, kOne));
  EXPECT_EQ(Extended::FromUInt64(~0ull), Pos(kBias + 63, ~0ull));
  EXPECT_EQ(Extended::FromUInt64(10), Extended::FromInt32(10));
}

TEST(PowerOfTen, ExactPowersUpTo27) {
  // 10^n = 5^n * 2^n, and 5^n fits in 64 bits up to n = 27.
  std::uint64_t five_to_n = 1;
  // 5^27 is about 7.5 * 10^18, below 2^63. The last step of the loop still multiplies to 5^28,
  // which wraps in 64 bits, but that value is never used.
  for (int n = 0; n <= 27; ++n, five_to_n *= 5) {
    SCOPED_TRACE(n);
    const Extended five = Extended::FromUInt64(five_to_n);
    // Multiplying by 2^n moves only the exponent. For n = 1, five is 1.25 * 2^2, so ten must have
    // the same significand with the exponent kBias + 3.
    EXPECT_EQ(PowerOfTen(n),
              Pos(five.BiasedExponent() + static_cast<unsigned>(n), five.Significand()));
  }
}

// Over the bits of every extended value, denormals included, with room: the
// integer estimate against the floor of the product in doubles, whose error is
// far below the distance of the product from the nearest integer.
TEST(EstimateDecimalExponent, FloorOfTheBitsTimesLog10Of2) {
  // The smallest denormal is 2^-16445 and the largest finite value lies just below 2^16384, so
  // this range has some hundreds of bits to spare at each end.
  for (int bits = -17000; bits <= 17000; ++bits) {
    // For bits = 10 the product is 9 * 0.30103 = 2.709, its floor 2 and the estimate 3. The floor
    // matters below zero: bits = 0 gives -0.301, floor -1 and estimate 0, where cutting off the
    // fraction would give 1.
    const int expected = static_cast<int>(std::floor((bits - 1) * 0.30102999566398119521)) + 1;
    ASSERT_EQ(EstimateDecimalExponent(bits), expected) << bits;
  }
  // Exact where it is plain: 2^0 = 1 and 2^9 = 512 lie below 10^1 and 10^3.
  static_assert(EstimateDecimalExponent(1) == 1 && EstimateDecimalExponent(10) == 3);
}

TEST(PowerOfTen, RefusesExponentsOutsideTheTable) {
  EXPECT_THROW(PowerOfTen(-1), std::out_of_range);
  EXPECT_THROW(PowerOfTen(4609), std::out_of_range);
  // The last valid index, next to the first refused one. 4608 * log2(10) is about 15307.44, and
  // its whole part is the exponent.
  EXPECT_EQ(PowerOfTen(4608).BiasedExponent(), kBias + 15307);  // 10^4608 ~ 1.4 * 2^15307
}

// ---------------------------------------------------------------------------
// Differential tests against the x87 unit.

// One x87 operation with the exceptions it raised. The volatile operands keep
// the compiler from folding or moving the operation.
Extended NativeApply(Op op, const Extended& a, const Extended& b, Flags& flags) {
  volatile long double x = ToNative(a);
  volatile long double y = ToNative(b);
  // Volatile as well, so that the result is really stored and the operation cannot be dropped or
  // delayed past the reading of the exceptions.
  volatile long double result = 0;
  // Comes after the operands are converted and directly before the operation, so that only
  // exceptions of the operation itself are counted.
  std::feclearexcept(FE_ALL_EXCEPT);
  switch (op) {
    case Op::kMultiply:
      result = x * y;
      break;
    case Op::kDivide:
      result = x / y;
      break;
    case Op::kAdd:
      result = x + y;
      break;
  }
  // Read before the result is converted back, which could raise exceptions of its own. Underflow
  // and inexact are left out because Flags has no place for them.
  const int raised = std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
  flags = {(raised & FE_OVERFLOW) != 0, (raised & FE_INVALID) != 0, (raised & FE_DIVBYZERO) != 0};
  return FromNative(result);
}

// Random operands weighted towards the places where rounding is delicate:
// short significands (so that exact ties are common), the edges of the
// exponent range, denormals, and every special encoding.
class OperandSource {
 public:
  // The seed fixes the engine's whole sequence, so a failure repeats when the same build runs
  // again.
  explicit OperandSource(std::uint64_t seed) : random_(seed) {}

  // The bounds on kind are cumulative percentages: the first branch takes 25 of 100, the second
  // the next 15, and the switch at the end the remaining 6. Widening one branch therefore narrows
  // the one after it unless the later bounds move too.
  Extended Next() {
    const unsigned kind = Below(100);
    const bool negative = Below(2) == 1;
    // Exponents from -70 to 70 around 1. Two such operands often overlap within 64 bits or lie
    // just beyond, where sums have to round.
    if (kind < 25) return X(negative, kBias - 70 + Below(141), NormalSignificand());
    if (kind < 40) return X(negative, 1 + Below(0x7FFE), NormalSignificand());
    if (kind < 50) return X(negative, 0x7FFE - Below(80), NormalSignificand());
    if (kind < 60) return X(negative, 1 + Below(80), NormalSignificand());
    // Pairs of these land products and quotients at both edges.
    if (kind < 68) {
      // Offsets from 8151 to 8231. Two operands on the same side multiply to exponents of about
      // 16302 to 16462 in size, which straddle the overflow limit above and the start of the
      // denormals below.
      const unsigned offset = 8191 - 40 + Below(81);
      return X(negative, Below(2) == 1 ? kBias + offset : kBias - offset, NormalSignificand());
    }
    // A shift of 1 to 63 clears the top bit, as a true denormal requires, and still leaves at
    // least the value 1, so zero never comes from here.
    if (kind < 76) return X(negative, 0, NormalSignificand() >> (1 + Below(63)));
    if (kind < 82) return X(negative, kBias + Below(64), kOne);  // powers of two
    if (kind < 86) return X(negative, 0, 0);
    if (kind < 89) return X(negative, 0x7FFF, kOne);
    if (kind < 94) {  // NaNs, quiet and signaling, with short payloads too
      std::uint64_t payload = Significand() >> Below(63);
      // With all 63 lower bits clear the encoding would be infinity instead of a NaN.
      if ((payload & 0x7FFFFFFFFFFFFFFF) == 0) payload = 1;
      // Bit 62 stays as drawn and decides between quiet (set) and signaling (clear). A shift of
      // two or more always clears it.
      return X(negative, 0x7FFF, kOne | (payload & 0x7FFFFFFFFFFFFFFF));
    }
    switch (Below(4)) {  // encodings the unit refuses or reinterprets
      case 0:
        // The shift clears the top bit while the exponent stays nonzero, which makes the value an
        // unnormal.
        return X(negative, 1 + Below(0x7FFE), NormalSignificand() >> 1);  // unnormal
      case 1:
        return X(negative, 0x7FFF, Significand() >> 1);  // pseudo-infinity or pseudo-NaN
      // Covers two of the four draws, so pseudo-denormals come up twice as often as either of the
      // other kinds.
      default:
        return X(negative, 0, NormalSignificand());  // pseudo-denormal
    }
  }

  // A second operand close to the first, for cancellation in sums and for
  // products and quotients near 1.
  Extended Near(const Extended& a) {
    const int exponent = static_cast<int>(a.BiasedExponent()) - 70 + static_cast<int>(Below(141));
    // Falls back to an unrelated operand when the shifted exponent would leave the normal range or
    // when the first operand is an infinity, a NaN or another special with the top exponent.
    if (exponent < 1 || exponent > 0x7FFE || a.BiasedExponent() == 0x7FFF) return Next();
    // The shift leaves the leading bits of the first operand unchanged: with a shift of 40 only
    // the low 24 bits can differ. Close significands with opposite signs then cancel deeply in a
    // sum.
    std::uint64_t significand = a.Significand() ^ (Significand() >> Below(64));
    return X(Below(2) == 1, static_cast<unsigned>(exponent), significand | kOne);
  }

  // Gives 0 to n - 1, so n must not be zero. Against 64 random bits the unevenness of the
  // remainder is negligible for the small ranges used here.
  unsigned Below(unsigned n) { return static_cast<unsigned>(random_() % n); }

 private:
  std::uint64_t Significand() {
    std::uint64_t bits = random_();
    const unsigned form = Below(4);
    // A shift of 60, for example, keeps only the top four bits. Products of such short values
    // often end exactly halfway between two results.
    if (form == 0) bits &= ~0ull << Below(64);       // short: many trailing zeros
    // Sets up to 63 low bits, so that rounding up has to carry through a long run of ones. Forms 2
    // and 3 leave the bits purely random.
    if (form == 1) bits |= (1ull << Below(64)) - 1;  // runs of ones
    return bits;
  }
  std::uint64_t NormalSignificand() { return Significand() | kOne; }

  std::mt19937_64 random_;
};

class X87Differential : public testing::TestWithParam<Op> {};

TEST_P(X87Differential, BitForBitWithFlags) {
  if (!kHaveX87) GTEST_SKIP() << "needs the x87 80-bit long double of x86 as the oracle";
  const Op op = GetParam();
  // Each operation gets its own seed and so its own series of operands.
  OperandSource source(0x5EED0000u + static_cast<unsigned>(op));
  int failures = 0;
  const int samples = Samples(2000000);
  // Stops after ten mismatches, since one broken rule would otherwise fill the log with thousands
  // of similar reports.
  for (int i = 0; i < samples && failures < 10; ++i) {
    const Extended a = source.Next();
    // About a third of the pairs are close to each other; independent draws alone would seldom
    // cancel.
    const Extended b = source.Below(3) == 0 ? source.Near(a) : source.Next();
    Flags expected_flags;
    const Extended expected = NativeApply(op, a, b, expected_flags);
    ExtendedFlags flags;
    const Extended actual = Apply(op, a, b, flags);
    const Flags actual_flags{flags.overflow, flags.invalid, flags.divide_by_zero};
    // A right result with a wrong flag counts as a failure too. The message prints both sides with
    // their flags as o, i and z.
    if (actual != expected || actual_flags != expected_flags) {
      ++failures;
      ADD_FAILURE() << testing::PrintToString(a) << " " << OpName(op) << " "
                    << testing::PrintToString(b) << ": x87 " << testing::PrintToString(expected)
                    << " (o" << expected_flags.overflow << " i" << expected_flags.invalid << " z"
                    << expected_flags.divide_by_zero << "), ours " << testing::PrintToString(actual)
                    << " (o" << actual_flags.overflow << " i" << actual_flags.invalid << " z"
                    << actual_flags.divide_by_zero << ")";
    }
  }
}

// The name function makes the tests appear by operation instead of by index. The names must be
// unique and, as GoogleTest requires, free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Operations, X87Differential,
                         testing::Values(Op::kMultiply, Op::kDivide, Op::kAdd),
                         [](const testing::TestParamInfo<Op>& param) {
                           switch (param.param) {
                             case Op::kMultiply:
                               return std::string("Multiply");
                             case Op::kDivide:
                               return std::string("Divide");
                             case Op::kAdd:
                               return std::string("Add");
                           }
                           return std::string("Unknown");
                         });

TEST(PowerOfTen, MatchesTheCLibrary) {
  if (!kHaveX87) GTEST_SKIP() << "needs the x87 80-bit long double of x86 as the oracle";
  // glibc's strtold rounds correctly to nearest.
  for (int n = 0; n <= 4608; ++n) {
    // The decimal text states the power exactly, so the library rounds once. Building the expected
    // value by repeated multiplication would gather rounding errors. Even 1e4608 is well below the
    // largest long double of about 1.19e4932, so nothing overflows.
    const std::string text = "1e" + std::to_string(n);
    ASSERT_EQ(PowerOfTen(n), FromNative(std::strtold(text.c_str(), nullptr))) << text;
  }
}

}  // namespace
}  // namespace formfile
