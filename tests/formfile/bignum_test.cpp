/*
 * Checks exact big-integer arithmetic on 64-bit limbs, together with the multiplication and
 * division of two-word numbers. Test values are described as a product of factors, a power of five
 * and a shift, and Build turns them into a Bignum. The results are read back through BitLength,
 * RoundedTop64 and Compare. Expected values come from constants, from the same number built along
 * another path, or from the compiler's 128-bit integers where it has them. In the division tests
 * NormalizeWith has to run before DivideModulo, and the remainder is then found in the dividend,
 * still scaled by the normalizing shift.
 */
#include "bignum.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "x87_oracle.h"

namespace formfile {
namespace {

using testing_support::Samples;

#if defined(__SIZEOF_INT128__)
// The compiler's own 128-bit integers as the oracle, also in a build whose
// library is made without them.
// NOLINTNEXTLINE(modernize-use-using): __extension__ takes only a typedef
__extension__ typedef unsigned __int128 Oracle128;
#endif

// A value built only by multiplying and shifting: the product of the factors,
// times 5^power_of_five, times 2^shift.
struct Value {
  // An empty list is the product 1, so a plain {} in a table means one. Zero can only be written
  // as a factor 0.
  std::vector<std::uint64_t> factors;
  int power_of_five = 0;
  int shift = 0;
};

// Starts from 1 and applies the three parts in turn, so the operations under test also make the
// test values. For {{3}, 2, 0} this gives 3 * 25 = 75, which has 7 bits.
Bignum Build(const Value& value) {
  Bignum result(1);
  for (const std::uint64_t factor : value.factors) result.MultiplyByUInt64(factor);
  result.MultiplyByPowerOfFive(value.power_of_five);
  result.ShiftLeft(value.shift);
  return result;
}

// The value of a Bignum below 2^64, where RoundedTop64 is exact.
std::uint64_t Small(const Bignum& x) {
  // Zero has no highest bit for RoundedTop64 to place at bit 63, so it is answered before that
  // call.
  if (x.BitLength() == 0) return 0;
  EXPECT_LE(x.BitLength(), 64);
  int exponent = 0;
  const std::uint64_t top = x.RoundedTop64(exponent);
  // The highest set bit is at bit 63 of top and has the weight 2^exponent, so the shift moves it
  // back to its own place. 9 comes as 0x9000000000000000 with exponent 3, and shifting by 60 gives
  // 9. The shift count is valid only for exponents 0 to 63, which a value of at most 64 bits has.
  return top >> (63 - exponent);
}

// The expected bit lengths and top 64 bits were worked out apart from this
// code, with exact integer arithmetic. For a value below 2^64 the value itself
// is top >> (63 - exponent): 0xA8... with exponent 4 is 10101, 21.
TEST(Bignum, ValuesBuiltByMultiplyingAndShifting) {
  struct Row {
    const char* name;
    Value value;
    int bit_length;
    // The highest 64 bits, rounded to nearest. For 2^64 + 3 one bit is dropped, leaving 2^63 +
    // 1.5; of the two neighbours 2^63 + 2 is even, hence 0x8000000000000002.
    std::uint64_t top;  // RoundedTop64 (nothing for zero)
    // Usually bit_length - 1, but rounding can raise it by one: 2^65 - 1 has 65 bits and rounds up
    // to 2^65, so its exponent is 65 and its top is again a lone high bit.
    int exponent;
  };
  const Row rows[] = {
      // Small values, to be checked by hand.
      {"zero", {{0u}, 0, 0}, 0, 0, 0},
      {"zero stays zero when shifted", {{0u}, 0, 100}, 0, 0, 0},
      {"one", {{}, 0, 0}, 1, 0x8000000000000000ull, 0},
      {"3 * 7", {{3u, 7u}, 0, 0}, 5, 0xA800000000000000ull, 4},
      {"times zero", {{12345u, 0u}, 0, 0}, 0, 0, 0},
      {"3 * 5^2", {{3u}, 2, 0}, 7, 0x9600000000000000ull, 6},
      {"2^63 by a shift within the limb", {{}, 0, 63}, 64, 0x8000000000000000ull, 63},
      {"5^27, one factor", {{}, 27, 0}, 63, 0xCECB8F27F4200F3Aull, 62},
      // Carries and shifts across limbs.
      {"(2^64 - 1)^2: the carry fills the second limb",
       {{18446744073709551615ull, 18446744073709551615ull}, 0, 0},
       128,
       0xFFFFFFFFFFFFFFFEull,
       127},
      {"2^64 by a shift into the next limb", {{}, 0, 64}, 65, 0x8000000000000000ull, 64},
      {"2^64 by two factors",
       {{4294967296ull, 4294967296ull}, 0, 0},
       65,
       0x8000000000000000ull,
       64},
      {"5^28: two factors", {{}, 28, 0}, 66, 0x813F3978F8940984ull, 65},
      {"10^30 as 5^30 * 2^30", {{}, 30, 30}, 100, 0xC9F2C9CD04674EDFull, 99},
      {"5^100 shifted by whole and part limbs", {{}, 100, 129}, 362, 0x924D692CA61BE758ull, 361},
      {"10^4608, the largest value built", {{}, 4608, 4608}, 15308, 0xAE3511626ED559F0ull, 15307},
      // Rounding to 64 bits, ties to even.
      {"2^64 + 1: a tie, kept even",
       {{274177u, 67280421310721ull}, 0, 0},
       65,
       0x8000000000000000ull,
       64},
      {"2^64 + 3: a tie, rounded up to even",
       {{467443687u, 39463029637ull}, 0, 0},
       65,
       0x8000000000000002ull,
       64},
      {"2^65 - 1: rounds up into a new bit",
       {{31u, 8191u, 145295143558111ull}, 0, 0},
       65,
       0x8000000000000000ull,
       65},
      {"(2^65 + 1)^2: a tie broken by a bit two limbs down",
       {{3u, 12297829382473034411ull, 3u, 12297829382473034411ull}, 0, 0},
       131,
       0x8000000000000001ull,
       130},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Bignum x = Build(row.value);
    EXPECT_EQ(x.BitLength(), row.bit_length);
    // For zero only the bit length is defined here; its top and exponent columns are mere fillers.
    if (row.bit_length == 0) continue;
    int exponent = 0;
    EXPECT_EQ(x.RoundedTop64(exponent), row.top);
    EXPECT_EQ(exponent, row.exponent);
  }
}

// 7 shifted by 300 has 303 bits and fills five limbs. Assigning 9 must drop the upper ones, or
// BitLength would not come down to 4. The second round does the same for zero, whose bit length is
// 0.
TEST(Bignum, AssignReplacesTheWholeValue) {
  Bignum x(7);
  x.ShiftLeft(300);
  x.AssignUInt64(9);
  EXPECT_EQ(x.BitLength(), 4);
  EXPECT_EQ(Small(x), 9u);
  x.ShiftLeft(300);
  x.AssignUInt64(0);
  EXPECT_EQ(x.BitLength(), 0);
}

TEST(Bignum, Compare) {
  struct Row {
    const char* name;
    Value a, b;
    int sign;
  };
  const Row rows[] = {
      {"10^30 built two ways", {{1000000000000000000ull, 1000000000000ull}, 0, 0}, {{}, 30, 30}, 0},
      {"2^64 built two ways", {{}, 0, 64}, {{4294967296ull, 4294967296ull}, 0, 0}, 0},
      {"zero and zero", {{0u}, 0, 0}, {{0u}, 0, 100}, 0},
      {"zero and one", {{0u}, 0, 0}, {{}, 0, 0}, -1},
      {"more limbs", {{}, 0, 64}, {{18446744073709551615ull}, 0, 0}, 1},
      {"same limbs, the lowest differs",
       {{274177u, 67280421310721ull}, 0, 0},
       {{467443687u, 39463029637ull}, 0, 0},
       -1},
      {"same limbs, the highest differs", {{}, 100, 129}, {{}, 100, 128}, 1},
  };
  // Reduces the result of Compare to -1, 0 or 1, so the test relies on its sign alone and not on a
  // particular magnitude.
  auto sign = [](int comparison) { return (comparison > 0) - (comparison < 0); };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(sign(Compare(Build(row.a), Build(row.b))), row.sign);
    // Swapping the operands must flip the sign, so each row also covers the opposite case, such as
    // fewer limbs against more.
    EXPECT_EQ(sign(Compare(Build(row.b), Build(row.a))), -row.sign);
  }
}

// Each row is a + b = sum with the three values built apart; the sum is
// checked both ways round, and each difference sum - a, sum - b.
TEST(Bignum, AddAndSubtract) {
  struct Row {
    const char* name;
    Value a, b, sum;
  };
  const Row rows[] = {
      {"the carry makes a new limb", {{18446744073709551615ull}, 0, 0}, {}, {{}, 0, 64}},
      {"zero added", {{0u}, 0, 0}, {{}, 100, 129}, {{}, 100, 129}},
      {"10^30 twice", {{}, 30, 30}, {{}, 30, 30}, {{2u}, 30, 30}},
      {"shorter to longer, the carry ends inside",
       {{}, 100, 129},
       {{}, 100, 128},
       {{3u}, 100, 128}},
      // 2^128 - 1 = (2^64 - 1) * (2^64 + 1) = (2^64 - 1) * 274177 * 67280421310721
      {"the low limb filled, no carry",
       {{18446744073709551615ull}, 0, 64},
       {{18446744073709551615ull}, 0, 0},
       {{18446744073709551615ull, 274177u, 67280421310721ull}, 0, 0}},
      {"a carry through two limbs",
       {{18446744073709551615ull, 274177u, 67280421310721ull}, 0, 0},
       {},
       {{}, 0, 128}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bignum a_plus_b = Build(row.a);
    a_plus_b.Add(Build(row.b));
    EXPECT_EQ(Compare(a_plus_b, Build(row.sum)), 0);
    Bignum b_plus_a = Build(row.b);
    b_plus_a.Add(Build(row.a));
    EXPECT_EQ(Compare(b_plus_a, Build(row.sum)), 0);
    // The sum is never smaller than either operand, so these subtractions cannot go below zero. In
    // the first row 2^64 - (2^64 - 1) = 1: the difference has one limb less than the sum and must
    // still compare equal to a freshly built 1.
    Bignum sum_minus_a = Build(row.sum);
    sum_minus_a.Subtract(Build(row.a));
    EXPECT_EQ(Compare(sum_minus_a, Build(row.b)), 0);
    Bignum sum_minus_b = Build(row.sum);
    sum_minus_b.Subtract(Build(row.b));
    EXPECT_EQ(Compare(sum_minus_b, Build(row.a)), 0);
  }
}

// 2^192 is a fourth limb of 1 above three zero limbs. Taking 1 away borrows through all three and
// empties the fourth, which leaves 192 bits; adding 1 carries all the way back up. Subtracting the
// equal value at the end must leave a true zero with bit length 0.
TEST(Bignum, BorrowAndCarryThroughEveryLimb) {
  Bignum x = Build({{}, 0, 192});
  x.Subtract(Bignum(1));  // 2^192 - 1: three limbs of ones
  EXPECT_EQ(x.BitLength(), 192);
  Bignum ones = Build({{18446744073709551615ull}, 0, 0});
  EXPECT_GT(Compare(x, ones), 0);
  x.Add(Bignum(1));
  EXPECT_EQ(Compare(x, Build({{}, 0, 192})), 0);
  x.Subtract(Build({{}, 0, 192}));
  EXPECT_EQ(x.BitLength(), 0);
}

// Each row is a * b = product, built apart; the big powers of five come
// from the kept table and are checked against products of small factors.
TEST(Bignum, MultiplyBy) {
  struct Row {
    const char* name;
    Value a, b, product;
  };
  // Products are written by adding up the parts: 7 * 5^300 * 2^5 times 3 * 5^500 * 2^200 is 21 *
  // 5^800 * 2^205.
  const Row rows[] = {
      {"by zero", {{}, 100, 129}, {{0u}, 0, 0}, {{0u}, 0, 0}},
      {"zero by", {{0u}, 0, 0}, {{}, 100, 129}, {{0u}, 0, 0}},
      {"one limb each, carried into a second",
       {{18446744073709551615ull}, 0, 0},
       {{18446744073709551615ull}, 0, 0},
       {{18446744073709551615ull, 18446744073709551615ull}, 0, 0}},
      {"many limbs by many", {{7u}, 300, 5}, {{3u}, 500, 200}, {{21u}, 800, 205}},
      {"(2^128 - 1)^2, every carry",
       {{18446744073709551615ull, 274177u, 67280421310721ull}, 0, 0},
       {{18446744073709551615ull, 274177u, 67280421310721ull}, 0, 0},
       {{18446744073709551615ull, 274177u, 67280421310721ull, 18446744073709551615ull, 274177u,
         67280421310721ull},
        0,
        0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bignum product = Build(row.a);
    product.MultiplyBy(Build(row.b));
    EXPECT_EQ(Compare(product, Build(row.product)), 0);
  }
}

TEST(Bignum, LargePowersOfFiveAsRepeatedFactors) {
  // The exponents include both sides of 256 and 512, and values well beyond them.
  for (const int exponent : {255, 256, 257, 511, 512, 1000, 4951, 5120, 5300}) {
    SCOPED_TRACE(exponent);
    // Starting from 3 instead of 1 shows that the power is multiplied into the value already there
    // and does not replace it.
    Bignum kept(3);
    kept.MultiplyByPowerOfFive(exponent);
    Bignum repeated(3);
    for (int i = 0; i < exponent; ++i) repeated.MultiplyByUInt64(5);
    EXPECT_EQ(Compare(kept, repeated), 0);
  }
}

TEST(Bignum, CopiesAreIndependent) {
  const Bignum original = Build({{}, 100, 129});
  Bignum copy = original;
  EXPECT_EQ(Compare(copy, original), 0);
  // Changing the copy must not reach the original, which is compared with a newly built value
  // because the copy no longer serves as a reference.
  copy.MultiplyByUInt64(3);
  EXPECT_EQ(Compare(original, Build({{}, 100, 129})), 0);
  // Assigning a shorter value leaves nothing of the longer one behind.
  copy = Bignum(7);
  EXPECT_EQ(Small(copy), 7u);
  // Growing the short value back to six limbs checks assignment in the other direction.
  copy = original;
  EXPECT_EQ(Compare(copy, original), 0);
}

// NormalizeWith shifts both by the divisor's leading zeros; DivideModulo then
// leaves the remainder of the shifted values.
TEST(Bignum, DivideModulo) {
  // The quotient is that of the unshifted numbers, since scaling both sides leaves it unchanged;
  // the remainder columns describe the shifted remainder. Example: 987654321 * 1000002 divided by
  // 1000003 leaves 348643. The divisor has 20 bits, so both are shifted by 44, and the 19-bit
  // remainder becomes one of 63 bits.
  struct Row {
    const char* name;
    Value dividend, divisor;
    std::uint64_t quotient;
    int remainder_bit_length;
    std::uint64_t remainder_top;
    int remainder_exponent;
  };
  const Row rows[] = {
      {"one limb",
       {{3735928559u, 18364758544493064720ull}, 0, 0},
       {{18364758544493064721ull}, 0, 0},
       3735928558u,
       64,
       0xFEDCBA9797A67322ull,
       63},
      {"one limb, normalized by a shift",
       {{987654321u, 1000002u}, 0, 0},
       {{1000003u}, 0, 0},
       987653333u,
       63,
       0xAA3C600000000000ull,
       62},
      {"a divisor of all ones",
       {{12346u, 18446744073709551614ull}, 0, 0},
       {{18446744073709551615ull}, 0, 0},
       12345u,
       64,
       0xFFFFFFFFFFFFCFC5ull,
       63},
      {"fewer limbs than the divisor",
       {{5u}, 0, 0},
       {{7u}, 0, 64},
       0u,
       64,
       0xA000000000000000ull,
       63},
      {"equal values",
       {{1000000000000000000ull, 1000000000000ull}, 0, 0},
       {{}, 30, 30},
       1u,
       0,
       0,
       0},
      {"two limbs, the largest quotient",
       {{14186325849392007674ull, 275983617288949463ull, 1097u}, 0, 0},
       {{}, 30, 30},
       4294967295u,
       128,
       0x9D3AC94AF0F21DDBull,
       127},
      {"three limbs",
       {{15460139955239430261ull, 580689553610024967ull, 12169678407738243947ull, 113u}, 0, 0},
       {{}, 50, 50},
       123456789u,
       191,
       0xC8FD8EBE0EF41588ull,
       190},
      {"three limbs, a quotient above 2^31",
       {{11949340116440475191ull, 13480875829451865369ull, 29299022339050210ull, 84751u}, 0, 0},
       {{}, 50, 50},
       4000000000u,
       190,
       0x8F112B8ACA3903B9ull,
       189},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bignum dividend = Build(row.dividend);
    Bignum divisor = Build(row.divisor);
    divisor.NormalizeWith(dividend);
    // After normalizing, the divisor's highest bit is the highest bit of its top limb, so its
    // length is a whole number of limbs.
    EXPECT_EQ(divisor.BitLength() % 64, 0);
    // This call returns the quotient and overwrites the dividend with the remainder, which the
    // checks below read.
    EXPECT_EQ(dividend.DivideModulo(divisor), row.quotient);
    EXPECT_EQ(dividend.BitLength(), row.remainder_bit_length);
    if (row.remainder_bit_length == 0) continue;
    int exponent = 0;
    EXPECT_EQ(dividend.RoundedTop64(exponent), row.remainder_top);
    EXPECT_EQ(exponent, row.remainder_exponent);
  }
}

TEST(Bignum, OneLimbDivisionAgainstInt128) {
#if defined(__SIZEOF_INT128__)
  std::mt19937_64 random(2024);
  for (int i = 0; i < Samples(100000); ++i) {
    // The random shift spreads the divisors over all lengths from 1 to 64 bits, and the set low
    // bit keeps them from being zero.
    const std::uint64_t divisor = (random() >> (random() % 64)) | 1;
    // a < divisor and b < 2^32 keep the quotient below 2^32.
    const std::uint64_t a = random() % divisor;
    const std::uint64_t b = random() >> 32;
    const Oracle128 product = static_cast<Oracle128>(a) * b;
    Bignum dividend(a);
    dividend.MultiplyByUInt64(b);
    Bignum normalized(divisor);
    normalized.NormalizeWith(dividend);
    // ASSERT ends the test at the first mismatch, so one error does not produce a message for
    // every further sample.
    ASSERT_EQ(dividend.DivideModulo(normalized), static_cast<std::uint64_t>(product / divisor))
        << a << " * " << b << " / " << divisor;
    // The remainder is below the divisor, so shifting it by the divisor's leading zeros loses no
    // bits and the result still fits the 64 bits that Small can read.
    ASSERT_EQ(Small(dividend), static_cast<std::uint64_t>(product % divisor)
                                   << std::countl_zero(divisor));
  }
#else
  GTEST_SKIP() << "needs the compiler's 128-bit integers as the oracle";
#endif
}

TEST(WideArithmetic, KnownProductsAndQuotients) {
  for (const Wide square : {MultiplyWide(~0ull, ~0ull), MultiplyWidePortable(~0ull, ~0ull)}) {
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1
    EXPECT_EQ(square.high, ~0ull - 1);
    EXPECT_EQ(square.low, 1u);
  }
  std::uint64_t remainder = 0;
  EXPECT_EQ(DivideWidePortable(1, 0, 3, remainder), 6148914691236517205ull);  // 2^64 / 3
  EXPECT_EQ(remainder, 1u);
  EXPECT_EQ(DivideWide(1, 0, 3, remainder), 6148914691236517205ull);
  EXPECT_EQ(remainder, 1u);
  // The high word is one less than the divisor, the largest it may be while the quotient still
  // fits 64 bits. The dividend is 2^128 - 2^64 - 1; dividing by 2^64 - 1 gives 2^64 - 1 with
  // remainder 2^64 - 2.
  EXPECT_EQ(DivideWidePortable(~0ull - 1, ~0ull, ~0ull, remainder), ~0ull);
  EXPECT_EQ(remainder, ~0ull - 1);
  EXPECT_EQ(DivideWide(~0ull - 1, ~0ull, ~0ull, remainder), ~0ull);
  EXPECT_EQ(remainder, ~0ull - 1);
}

// Both the versions the library uses and the portable ones, which a build
// without 128-bit integers uses everywhere.
TEST(WideArithmetic, AgainstInt128) {
#if defined(__SIZEOF_INT128__)
  std::mt19937_64 random(12345);
  for (int i = 0; i < Samples(200000); ++i) {
    // Shifting by a random amount mixes short operands with full ones; unshifted random numbers
    // would nearly all be close to 64 bits long.
    const std::uint64_t a = random() >> (random() % 64);
    const std::uint64_t b = random() >> (random() % 64);
    const Oracle128 product = static_cast<Oracle128>(a) * b;
    for (const Wide wide : {MultiplyWide(a, b), MultiplyWidePortable(a, b)}) {
      ASSERT_EQ(wide.high, static_cast<std::uint64_t>(product >> 64)) << a << " * " << b;
      ASSERT_EQ(wide.low, static_cast<std::uint64_t>(product)) << a << " * " << b;
    }
    // The shift can leave b at 0, which is fine for the product but not for a division.
    if (b == 0) continue;
    // A high word below b keeps the quotient within 64 bits: high * 2^64 + low is less than (high
    // + 1) * 2^64, which is at most b * 2^64.
    const std::uint64_t high = random() % b;
    const std::uint64_t low = random();
    // The cast must come before the shift, because shifting a 64-bit integer by 64 is undefined.
    const Oracle128 dividend = static_cast<Oracle128>(high) << 64 | low;
    std::uint64_t remainder = 0;
    ASSERT_EQ(DivideWide(high, low, b, remainder), static_cast<std::uint64_t>(dividend / b))
        << high << ":" << low << " / " << b;
    ASSERT_EQ(remainder, static_cast<std::uint64_t>(dividend % b));
    ASSERT_EQ(DivideWidePortable(high, low, b, remainder), static_cast<std::uint64_t>(dividend / b))
        << high << ":" << low << " / " << b;
    ASSERT_EQ(remainder, static_cast<std::uint64_t>(dividend % b));
  }
#else
  GTEST_SKIP() << "needs the compiler's 128-bit integers as the oracle";
#endif
}

}  // namespace
}  // namespace formfile
