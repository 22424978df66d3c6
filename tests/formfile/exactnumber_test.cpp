#include "exactnumber.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "extended_print.h"
#include "formfile/errors.h"
#include "numbertext.h"
#include "x87_oracle.h"

namespace formfile {
namespace {

using testing_support::FromNative;
using testing_support::kHaveX87;
using testing_support::Samples;
using testing_support::ToNative;

using testing::StrEq;
using testing::ThrowsMessage;

// glibc's strtold, strtod and strtof round correctly (to nearest, ties to
// even), and on x86 strtold's long double is the 80-bit format: an oracle for
// the readings. Other C libraries are not relied on.
#if defined(__GLIBC__)
constexpr bool kHaveGlibc = true;
#else
constexpr bool kHaveGlibc = false;
#endif
constexpr bool kHaveStrtoldOracle = kHaveX87 && kHaveGlibc;

constexpr unsigned kBias = 16383;
constexpr std::uint64_t kOne = 0x8000000000000000ull;

Extended Pos(unsigned biased, std::uint64_t significand) {
  return Extended(false, static_cast<std::uint16_t>(biased), significand);
}
Extended Neg(unsigned biased, std::uint64_t significand) {
  return Extended(true, static_cast<std::uint16_t>(biased), significand);
}

// The exact extended value of a finite double.
Extended FromDouble(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = bits >> 63 != 0;
  const auto biased = static_cast<int>(bits >> 52 & 0x7FF);
  std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
  if (biased == 0 && fraction == 0) return Extended(negative, 0, 0);
  int exponent = biased - 1023;  // of the leading one
  if (biased == 0) {
    const int shift = std::countl_zero(fraction) - 11;
    fraction <<= shift;
    exponent = -1022 - shift;
  }
  return Extended(negative, static_cast<std::uint16_t>(exponent + static_cast<int>(kBias)),
                  kOne | (fraction & 0xFFFFFFFFFFFFFull) << 11);
}

// The canonical encoding of the same value: unnormals and pseudo-denormals
// read back so.
Extended Canonical(const Extended& x) {
  if (x.BiasedExponent() == 0x7FFF) return x;
  std::uint64_t m = x.Significand();
  if (m == 0) return Extended(x.Negative(), 0, 0);
  int biased = x.BiasedExponent() == 0 ? 1 : x.BiasedExponent();
  while ((m & kOne) == 0 && biased > 1) {
    m <<= 1;
    --biased;
  }
  if ((m & kOne) == 0) biased = 0;
  return Extended(x.Negative(), static_cast<std::uint16_t>(biased), m);
}

// The value m * 2^q of a finite extended value, its sign aside.
void Split(const Extended& x, std::uint64_t& m, int& q) {
  const Extended canonical = Canonical(x);
  m = canonical.Significand();
  q = (canonical.BiasedExponent() == 0 ? 1 : canonical.BiasedExponent()) - static_cast<int>(kBias) -
      63;
}

// ---------------------------------------------------------------------------
// Exact decimals, worked out here with plain schoolbook arithmetic in base
// 10^9, apart from the library's bignums.

// A decimal as its digits and the power of ten of the last one: 1.5 is
// {"15", -1}.
struct Decimal {
  std::string digits;
  long exponent = 0;

  std::string Text() const { return digits + "e" + std::to_string(exponent); }
};

// The exact value of (2m + plus_one) * 2^q... as limbs of 10^9, lowest first.
class DecimalBuilder {
 public:
  explicit DecimalBuilder(std::uint64_t value) {
    do {
      limbs_.push_back(static_cast<std::uint32_t>(value % kBase));
      value /= kBase;
    } while (value != 0);
  }

  void Multiply(std::uint32_t factor, std::uint32_t add = 0) {
    std::uint64_t carry = add;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }

  // Times 2^q: for a negative q, times 5^-q with the point moved -q places.
  Decimal TimesPowerOfTwo(int q) {
    long exponent = 0;
    if (q >= 0) {
      for (; q >= 29; q -= 29) Multiply(1u << 29);
      Multiply(1u << q);
    } else {
      exponent = q;
      for (q = -q; q >= 12; q -= 12) Multiply(244140625u);  // 5^12
      for (; q > 0; --q) Multiply(5);
    }
    Decimal decimal;
    char group[16];
    std::snprintf(group, sizeof group, "%u", limbs_.back());
    decimal.digits = group;
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
      std::snprintf(group, sizeof group, "%09u", limbs_[i]);
      decimal.digits += group;
    }
    decimal.exponent = exponent;
    return decimal;
  }

 private:
  static constexpr std::uint64_t kBase = 1000000000;
  std::vector<std::uint32_t> limbs_;
};

// The exact decimal value of a finite extended value's magnitude.
Decimal ExactValue(const Extended& x) {
  std::uint64_t m = 0;
  int q = 0;
  Split(x, m, q);
  return DecimalBuilder(m).TimesPowerOfTwo(q);
}

// The exact midpoint between a finite value's magnitude and the next value
// up: (2m + 1) * 2^(q - 1).
Decimal MidpointAbove(const Extended& x) {
  std::uint64_t m = 0;
  int q = 0;
  Split(x, m, q);
  DecimalBuilder builder(m);
  builder.Multiply(2, 1);
  return builder.TimesPowerOfTwo(q - 1);
}

// The next value up in magnitude (canonical, finite).
Extended NextUp(const Extended& x) {
  const Extended c = Canonical(x);
  if (c.Significand() == ~0ull)
    return Extended(c.Negative(), static_cast<std::uint16_t>(c.BiasedExponent() + 1), kOne);
  if (c.BiasedExponent() == 0 && c.Significand() == kOne - 1)
    return Extended(c.Negative(), 1, kOne);
  return Extended(c.Negative(), c.BiasedExponent(), c.Significand() + 1);
}

// A text taken apart as the tests see it: its significant digits (no
// trailing zeros) and the place of the point, 0.d1...dn * 10^point.
struct TextDigits {
  bool negative = false;
  std::string digits;
  long point = 0;
};

TextDigits TakeApart(const std::string& text) {
  TextDigits parts;
  std::string body = text;
  if (!body.empty() && body[0] == '-') {
    parts.negative = true;
    body.erase(0, 1);
  }
  long exponent = 0;
  if (const auto e = body.find_first_of("Ee"); e != std::string::npos) {
    exponent = std::stol(body.substr(e + 1));
    body.erase(e);
  }
  auto dot = body.find('.');
  if (dot == std::string::npos) dot = body.size();
  std::string all = body.substr(0, dot) + (dot < body.size() ? body.substr(dot + 1) : "");
  long point = static_cast<long>(dot) + exponent;
  while (!all.empty() && all[0] == '0') {
    all.erase(0, 1);
    --point;
  }
  while (!all.empty() && all.back() == '0') all.pop_back();
  parts.digits = all;
  parts.point = all.empty() ? 0 : point;
  return parts;
}

// 0.digits * 10^point as a text any float reading takes.
std::string FromParts(bool negative, const std::string& digits, long point) {
  return std::string(negative ? "-" : "") + "0." + digits + "e" + std::to_string(point);
}

// The two decimals of one digit fewer around a text of n digits: its digits
// cut to n - 1 and one more at the last of those.
std::vector<std::string> ShorterNeighbours(const TextDigits& parts) {
  const std::string cut = parts.digits.substr(0, parts.digits.size() - 1);
  std::string up = cut;
  long up_point = parts.point;
  int i = static_cast<int>(up.size()) - 1;
  while (i >= 0 && up[static_cast<std::size_t>(i)] == '9') up[static_cast<std::size_t>(i--)] = '0';
  if (i >= 0) {
    ++up[static_cast<std::size_t>(i)];
  } else {
    up = "1";
    ++up_point;
  }
  return {FromParts(parts.negative, cut, parts.point), FromParts(parts.negative, up, up_point)};
}

// Whether ParseFloatExact reads the text as exactly this value (an overflow
// reads as nothing).
bool ReadsBackAs(const std::string& text, const Extended& value) {
  try {
    return ParseFloatExact(text) == value;
  } catch (const EConvertError&) {
    return false;
  }
}

Extended Strtold(const std::string& text) {
  return FromNative(std::strtold(text.c_str(), nullptr));
}

// ---------------------------------------------------------------------------
// FloatTextExact.

struct TextCase {
  const char* what;
  Extended value;
  const char* bare;        // WholeFloats::Bare
  const char* point_zero;  // WholeFloats::PointZero
};

// The texts of the rows needing more than 15 digits were worked out apart,
// with exact rational arithmetic.
const TextCase kTextCases[] = {
    // Whole values: ".0" only where the text has neither a point nor an
    // exponent.
    {"0", Pos(0, 0), "0", "0.0"},
    {"negative zero", Neg(0, 0), "-0", "-0.0"},
    {"100", Extended::FromInt32(100), "100", "100.0"},
    {"-3", Extended::FromInt32(-3), "-3", "-3.0"},
    {"37622", Extended::FromInt32(37622), "37622", "37622.0"},
    {"10^15: scientific", FromDouble(1e15), "1E15", "1E15"},
    {"15 nines", FromDouble(999999999999999), "999999999999999", "999999999999999.0"},
    {"2^64: 20 digits", Pos(kBias + 64, kOne), "1.8446744073709551616E19",
     "1.8446744073709551616E19"},
    {"10^20", FromDouble(1e20), "1E20", "1E20"},
    // Fractions and small values, as FloatText writes them.
    {"12.5", FromDouble(12.5), "12.5", "12.5"},
    {"-1.25", FromDouble(-1.25), "-1.25", "-1.25"},
    {"0.0001", ParseFloatExact("0.0001"), "0.0001", "0.0001"},
    {"1E-5", ParseFloatExact("1E-5"), "1E-5", "1E-5"},
    {"-1.5E-7", ParseFloatExact("-1.5E-7"), "-1.5E-7", "-1.5E-7"},
    // Doubles held as extended values need their own digits.
    {"the double nearest 0.1", FromDouble(0.1), "0.10000000000000000555", "0.10000000000000000555"},
    {"the double nearest 1/3", FromDouble(1.0 / 3), "0.33333333333333331483",
     "0.33333333333333331483"},
    {"the double nearest 0.3", FromDouble(0.3), "0.2999999999999999889", "0.2999999999999999889"},
    {"a date-time as a double", FromDouble(1846.7916666666667), "1846.7916666666667425",
     "1846.7916666666667425"},
    {"the double nearest 1E-5", FromDouble(1e-5), "1.0000000000000000818E-5",
     "1.0000000000000000818E-5"},
    // The ends of the range.
    {"largest finite", Pos(0x7FFE, ~0ull), "1.189731495357231765E4932",
     "1.189731495357231765E4932"},
    {"smallest normal", Pos(1, kOne), "3.3621031431120935063E-4932", "3.3621031431120935063E-4932"},
    // Powers of two: the value below lies half as far as the one above,
    // which takes a digit more than an even gap would or changes the last.
    {"2^-16381", Pos(2, kOne), "6.7242062862241870125E-4932", "6.7242062862241870125E-4932"},
    {"2^-50", Pos(kBias - 50, kOne), "8.8817841970012523234E-16", "8.8817841970012523234E-16"},
    {"2^-146", Pos(kBias - 146, kOne), "1.12103877145985365674E-44", "1.12103877145985365674E-44"},
    {"2^65", Pos(kBias + 65, kOne), "3.6893488147419103232E19", "3.6893488147419103232E19"},
    // Values 4m just past 2^65, whose neighbours lie 4 away: the midpoint 2
    // away is a decimal of one digit fewer, which reads back as the value
    // when m is even (ties go to even) and as its neighbour when m is odd.
    {"4m, m even: the end above", Pos(kBias + 65, kOne | 4), "3.689348814741910325E19",
     "3.689348814741910325E19"},
    {"4m, m odd: not the end above", Pos(kBias + 65, kOne | 9), "3.6893488147419103268E19",
     "3.6893488147419103268E19"},
    {"4m, m even: the end below", Pos(kBias + 65, kOne | 10), "3.689348814741910327E19",
     "3.689348814741910327E19"},
    {"4m, m odd: not the end below", Pos(kBias + 65, kOne | 5), "3.6893488147419103252E19",
     "3.6893488147419103252E19"},
    {"largest denormal", Pos(0, kOne - 1), "3.362103143112093506E-4932",
     "3.362103143112093506E-4932"},
    {"smallest denormal: one digit", Pos(0, 1), "4E-4951", "4E-4951"},
    {"negative denormal", Neg(0, 1), "-4E-4951", "-4E-4951"},
    // Encodings that are not canonical, by their values.
    {"pseudo-denormal: the smallest normal", Pos(0, kOne), "3.3621031431120935063E-4932",
     "3.3621031431120935063E-4932"},
    {"unnormal 1.5", Pos(kBias + 1, 0x6000000000000000), "1.5", "1.5"},
    {"unnormal zero", Neg(kBias + 5, 0), "-0", "-0.0"},
    // No float reading takes these back.
    {"+infinity", Pos(0x7FFF, kOne), "INF", "INF"},
    {"-infinity", Neg(0x7FFF, kOne), "INF", "INF"},
    {"quiet NaN", Neg(0x7FFF, 0xC000000000000000), "NAN", "NAN"},
    {"pseudo-infinity", Pos(0x7FFF, 0), "NAN", "NAN"},
};

TEST(FloatTextExact, Table) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FloatTextExact(c.value), c.bare);
    EXPECT_EQ(FloatTextExact(c.value, WholeFloats::Bare), c.bare);
    EXPECT_EQ(FloatTextExact(c.value, WholeFloats::PointZero), c.point_zero);
    if (c.value.BiasedExponent() != 0x7FFF) {
      EXPECT_EQ(ParseFloatExact(c.bare), Canonical(c.value));
      EXPECT_EQ(ParseFloatExact(c.point_zero), Canonical(c.value));
    }
  }
}

// Random extended values of the kinds the tests draw: normals over the whole
// range and over the usual one, values of short decimals and of doubles,
// powers of two, denormals, the extremes and their neighbours, unnormals and
// pseudo-denormals.
class RandomValues {
 public:
  explicit RandomValues(std::uint64_t seed) : random_(seed) {}

  Extended Next() {
    const bool negative = Below(2) == 1;
    Extended value;
    switch (Below(10)) {
      case 0:
        value = Pos(1 + Below(0x7FFE), random_() | kOne);
        break;
      case 1:
      case 2:
        value = Pos(kBias - 70 + Below(140), Significand() | kOne);
        break;
      case 3: {
        // The value nearest to a decimal of up to 15 digits.
        std::string text = std::to_string(random_() % 1000000000000000ull) + "e" +
                           std::to_string(static_cast<int>(Below(80)) - 50);
        value = ParseFloatExact(text);
        break;
      }
      case 4:
        value = FromDouble(std::bit_cast<double>(random_() & 0x7FEFFFFFFFFFFFFFull));
        break;
      case 5:
        value = Pos(Below(2) == 0 ? 1 + Below(0x7FFE) : kBias - 400 + Below(800), kOne);
        break;
      case 6:
        value = Pos(0, Significand() >> (1 + Below(63)));
        break;
      case 7: {
        const Extended extremes[] = {Pos(0x7FFE, ~0ull), Pos(1, kOne), Pos(0, kOne - 1),
                                     Pos(0, 1),          Pos(0, 0),    Pos(2, kOne)};
        value = extremes[Below(6)];
        for (unsigned step = Below(4); step > 0; --step) value = NextUp(value);
        if (value.BiasedExponent() == 0x7FFF) value = Pos(0x7FFE, ~0ull);
        break;
      }
      case 8:
        value = Pos(Below(0x7FFF), Significand() >> Below(64));  // unnormals among them
        break;
      default:
        value = Pos(kBias - 30 + Below(60), Significand() | kOne);
        break;
    }
    return negative ? value.Negated() : value;
  }

  unsigned Below(unsigned n) { return static_cast<unsigned>(random_() % n); }

 private:
  // Sometimes with trailing zero bits: whole numbers, halves...
  std::uint64_t Significand() {
    std::uint64_t bits = random_();
    if (Below(3) == 0) bits &= ~0ull << Below(64);
    return bits;
  }

  std::mt19937_64 random_;
};

// The property of the shortest text: it reads back to the same bits, and
// neither decimal of one digit fewer around it does. With the C library's
// reading as well, where it is an oracle.
TEST(FloatTextExact, ReadsBackAndNothingShorterDoes) {
  RandomValues values(20240715);
  int failures = 0;
  for (int i = 0; i < Samples(100000) && failures < 10; ++i) {
    const Extended value = values.Next();
    const Extended expected = Canonical(value);
    const std::string text = FloatTextExact(value);
    const TextDigits parts = TakeApart(text);
    const bool back = ParseFloatExact(text) == expected;
    bool shorter = false;
    if (parts.digits.size() > 1)
      for (const std::string& neighbour : ShorterNeighbours(parts))
        shorter = shorter || ReadsBackAs(neighbour, expected);
    bool oracle_agrees = true;
    if (kHaveStrtoldOracle) {
      oracle_agrees = Strtold(text) == expected;
      if (parts.digits.size() > 1)
        for (const std::string& neighbour : ShorterNeighbours(parts))
          oracle_agrees = oracle_agrees && Strtold(neighbour) != expected;
    }
    if (!back || shorter || parts.digits.size() > 21 || !oracle_agrees) {
      ++failures;
      ADD_FAILURE() << testing::PrintToString(value) << ": " << text << (back ? "" : " reads back")
                    << (shorter ? " one digit fewer reads back" : "")
                    << (oracle_agrees ? "" : " the C library disagrees");
    }
  }
}

// Where the fewest digits are 15 or fewer, FloatText's 15 rounded digits
// are those digits, and both write the same text. (Zeros and denormals
// aside, which FloatText writes as "0".) The length is taken from the C
// library's nearest digits too, where it is an oracle: a length it finds is
// never below the fewest.
TEST(FloatTextExact, AsFloatTextUpTo15Digits) {
  RandomValues values(77);
  int failures = 0;
  for (int i = 0; i < Samples(100000) && failures < 10; ++i) {
    const Extended value = Canonical(values.Next());
    if (value.BiasedExponent() == 0) continue;
    const std::string text = FloatTextExact(value);
    bool short_enough = TakeApart(text).digits.size() <= 15;
    if (kHaveStrtoldOracle && !short_enough) {
      char printed[64];
      std::snprintf(printed, sizeof printed, "%.14Le", ToNative(value));
      short_enough = Strtold(printed) == value;
    }
    if (!short_enough) continue;
    if (text != FloatText(value)) {
      ++failures;
      ADD_FAILURE() << testing::PrintToString(value) << ": " << text << " against FloatText's "
                    << FloatText(value);
    }
  }
}

// ---------------------------------------------------------------------------
// ParseFloatExact.

TEST(ParseFloatExact, Accepts) {
  const std::string five_thousand_nines(5000, '9');
  const struct {
    std::string text;
    Extended value;
  } cases[] = {
      // ParseFloat's syntax.
      {"1.5", Pos(kBias, 0xC000000000000000)},
      {"1e3", Extended::FromInt32(1000)},
      {"1E+3", Extended::FromInt32(1000)},
      {"1.", Extended::FromInt32(1)},
      {"1e", Extended::FromInt32(1)},
      {"1e-", Extended::FromInt32(1)},
      {"-0.0", Neg(0, 0)},
      {"-0", Neg(0, 0)},
      {"+0", Pos(0, 0)},
      {"  +2.5  ", Pos(kBias + 1, 0xA000000000000000)},
      {".5", Pos(kBias - 1, kOne)},
      {".", Pos(0, 0)},
      {"-.", Neg(0, 0)},
      {"0.1", Pos(kBias - 4, 0xCCCCCCCCCCCCCCCD)},
      {"-12.5E-1", Neg(kBias, 0xA000000000000000)},
      {"18446744073709551617", Pos(kBias + 64, kOne)},      // 2^64 + 1: a tie, to even
      {"18446744073709551619", Pos(kBias + 64, kOne | 2)},  // 2^64 + 3: a tie, to even
      // No cut at 500 in the exponent, nor at any count of digits.
      {"1e0000000005", Extended::FromInt32(100000)},
      {"1e-5000", Pos(0, 0)},
      {"-1e-99999999999999999999999", Neg(0, 0)},
      {"0e99999999999999999999999", Pos(0, 0)},
      {"0." + std::string(6000, '0') + "125e6003", Pos(kBias + 6, 0xFA00000000000000)},  // 125
      {five_thousand_nines + "e-4999", Extended::FromInt32(10)},
      {five_thousand_nines + "e-5000", Extended::FromInt32(1)},
      // The ends of the range.
      {"1e4932", Pos(0x7FFE, 0xD72CB2A95C7EF6CDull)},
      {"1.18973149535723176502e4932", Pos(0x7FFE, ~0ull)},
      {"3.6451995318824746025e-4951", Pos(0, 1)},
      // Half the smallest denormal is 1.82259976594123730126...e-4951.
      {"1.8225997659412373012e-4951", Pos(0, 0)},
      {"-1.8225997659412373012e-4951", Neg(0, 0)},
      {"1.8225997659412373013e-4951", Pos(0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(ParseFloatExact(c.text), c.value);
  }
}

TEST(ParseFloatExact, RejectsWithTheWholeText) {
  // The midpoint between the largest finite value and 2^16384 rounds up to
  // even, beyond the range; a little below it does not.
  const Decimal midpoint = MidpointAbove(Pos(0x7FFE, ~0ull));
  const std::string overflow_midpoint = midpoint.Text();
  const std::string below_it =
      midpoint.digits.substr(0, 30) + "e" +
      std::to_string(midpoint.exponent + static_cast<long>(midpoint.digits.size()) - 30);
  EXPECT_EQ(ParseFloatExact(below_it), Pos(0x7FFE, ~0ull));
  for (const std::string& text : std::initializer_list<std::string>{"5-3",
                                                                    "1.2.3",
                                                                    "--5",
                                                                    "",
                                                                    "   ",
                                                                    "e5",
                                                                    "E",
                                                                    "+",
                                                                    "-",
                                                                    "+-1",
                                                                    "1 .5",
                                                                    "1.5x",
                                                                    "1e+-5",
                                                                    "0x10",
                                                                    "$10",
                                                                    "1,5",
                                                                    "INF",
                                                                    "NAN",
                                                                    " 1e5 5",
                                                                    "1e5 5",
                                                                    "1e4933",
                                                                    "1.2e4932",
                                                                    "-1.2e4932",
                                                                    "1e99999999999999999999",
                                                                    std::string(5000, '9'),
                                                                    overflow_midpoint}) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_THAT(
        [&] { ParseFloatExact(text); },
        ThrowsMessage<EConvertError>(StrEq("'" + text + "' is not a valid floating point value")));
  }
}

// The exact midpoints between neighbours, with their thousands of digits:
// a tie goes to the even one, and a digit far down decides otherwise.
TEST(ParseFloatExact, MidpointsExactlyAndNearly) {
  RandomValues values(4242);
  int failures = 0;
  for (int i = 0; i < Samples(3000) && failures < 10; ++i) {
    const Extended low = Canonical(values.Next());
    if (low == Pos(0x7FFE, ~0ull) || low == Neg(0x7FFE, ~0ull)) continue;
    const Extended high = NextUp(low);
    const Extended even = (low.Significand() & 1) == 0 ? low : high;
    const Decimal midpoint = MidpointAbove(low);
    const std::string sign = low.Negative() ? "-" : "";
    // Far below and above it: the midpoint less and more 10^-70 of its last
    // digit, so that the digits run beyond those converted at once.
    std::string below_digits = midpoint.digits + std::string(70, '0');
    std::size_t at = below_digits.size() - 1;
    while (below_digits[at] == '0') below_digits[at--] = '9';
    --below_digits[at];
    const std::string exponent = "e" + std::to_string(midpoint.exponent - 70);
    const struct {
      std::string text;
      Extended value;
    } cases[] = {
        {sign + midpoint.Text(), even},
        {sign + midpoint.digits + std::string(69, '0') + "1" + exponent, high},
        {sign + below_digits + exponent, low},
    };
    for (const auto& c : cases) {
      const Extended actual = ParseFloatExact(c.text);
      const bool oracle_agrees = !kHaveStrtoldOracle || Strtold(c.text) == c.value;
      if (actual != c.value || !oracle_agrees) {
        ++failures;
        ADD_FAILURE() << c.text.substr(0, 40) << "... (" << c.text.size() << " bytes) gives "
                      << testing::PrintToString(actual) << ", not "
                      << testing::PrintToString(c.value)
                      << (oracle_agrees ? "" : "; the C library disagrees with the expectation");
      }
    }
  }
}

// Random texts of every shape against glibc's correctly rounded strtold.
TEST(ParseFloatExact, MatchesTheCLibrary) {
  if (!kHaveStrtoldOracle) GTEST_SKIP() << "needs glibc's strtold on the 80-bit long double of x86";
  std::mt19937_64 random(31337);
  auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  auto digits = [&](unsigned count) {
    std::string text;
    const char* alphabet = below(4) == 0 ? "09" : below(3) == 0 ? "05" : "0123456789";
    const auto size = static_cast<unsigned>(std::string(alphabet).size());
    for (unsigned k = 0; k < count; ++k) text += alphabet[below(size)];
    return text;
  };
  int failures = 0;
  for (int i = 0; i < Samples(300000) && failures < 10; ++i) {
    const unsigned length_kind = below(10);
    const unsigned long_digits = length_kind == 0 ? 60 : length_kind == 1 ? 400 : 0;
    const unsigned integer_length = below(23 + long_digits);
    const unsigned fraction_length = below(3) == 0 ? 0 : below(23 + long_digits);
    std::string text = std::string(below(2) == 0 ? "" : below(2) == 0 ? "-" : "+");
    text += digits(integer_length);
    if (fraction_length > 0 || integer_length == 0) text += "." + digits(fraction_length);
    if (text.find_first_of("0123456789") == std::string::npos) text += "0";
    int target = static_cast<int>(below(81)) - 40;
    switch (below(5)) {
      case 0:
        target = 4900 + static_cast<int>(below(40));
        break;
      case 1:
        target = -4960 + static_cast<int>(below(70));
        break;
      case 2:
        target = static_cast<int>(below(9900)) - 4950;
        break;
      default:
        break;
    }
    text += (below(2) == 0 ? "e" : "E") + std::to_string(target - static_cast<int>(integer_length));

    errno = 0;
    const long double native = std::strtold(text.c_str(), nullptr);
    const bool overflows = errno == ERANGE && std::isinf(native);
    try {
      const Extended actual = ParseFloatExact(text);
      if (overflows || actual != FromNative(native)) {
        ++failures;
        ADD_FAILURE() << "'" << text << "': strtold "
                      << (overflows ? "overflows" : testing::PrintToString(FromNative(native)))
                      << ", ours " << testing::PrintToString(actual);
      }
    } catch (const EConvertError& error) {
      if (!overflows) {
        ++failures;
        ADD_FAILURE() << "'" << text << "': strtold " << testing::PrintToString(FromNative(native))
                      << ", ours " << error.what();
      }
    }
  }
}

// Where the classic reading rounds only once (up to 19 digits and a power of
// ten up to 10^27, both exact), the two readings agree.
TEST(ParseFloatExact, AsParseFloatWhereThatRoundsOnce) {
  std::mt19937_64 random(99);
  for (int i = 0; i < Samples(100000); ++i) {
    const unsigned count = 1 + static_cast<unsigned>(random() % 19);
    std::string digits;
    for (unsigned k = 0; k < count; ++k) digits += static_cast<char>('0' + random() % 10);
    const int exponent = static_cast<int>(random() % 55) - 27;
    const auto point = static_cast<unsigned>(random() % (count + 1));
    const std::string text = (random() % 2 == 0 ? "-" : "") + digits.substr(0, point) + "." +
                             digits.substr(point) + "e" +
                             std::to_string(exponent + static_cast<int>(count - point));
    ASSERT_EQ(ParseFloatExact(text), ParseFloat(text)) << text;
  }
}

// ---------------------------------------------------------------------------
// Values the classic reading cannot reach.

// Every value ParseFloat gives for a text of at most 21 digits near `value`:
// each decimal of at most 21 significant digits within 16 units of the last
// bit of it, in every spelling with up to 21 digits (trailing zeros in the
// digits change what the classic reading computes; leading ones do not). The
// classic reading is off by a few units of the last bit at most, so no text
// further away can give the value.
bool ClassicReadingReaches(const Extended& value) {
  const Decimal exact = ExactValue(value);
  // The first 21 digits of the value and the power of ten of the 21st.
  const long exponent = exact.exponent + static_cast<long>(exact.digits.size()) - 21;
  const std::string digits = exact.digits + std::string(21, '0');
  const std::uint64_t first = std::stoull(digits.substr(0, 18));
  const std::uint64_t last = std::stoull(digits.substr(18, 3));
  std::uint64_t m = 0;
  int q = 0;
  Split(value, m, q);
  // A unit of the last bit, 2^q, in units of the 21st digit.
  const double unit = std::pow(10.0, q * 0.30102999566398119521 - static_cast<double>(exponent));
  const auto window = static_cast<long long>(16 * unit) + 2;
  for (long long step = -window; step <= window; ++step) {
    // first * 1000 + last + step as decimal digits, in 64-bit halves.
    long long low = static_cast<long long>(last) + step;
    std::uint64_t high = first;
    while (low < 0) {
      low += 1000;
      --high;
    }
    while (low >= 1000) {
      low -= 1000;
      ++high;
    }
    char candidate[32];
    std::snprintf(candidate, sizeof candidate, "%llu%03lld", static_cast<unsigned long long>(high),
                  low);
    std::string significant = candidate;
    long significant_exponent = exponent;
    while (significant.size() > 1 && significant.back() == '0') {
      significant.pop_back();
      ++significant_exponent;
    }
    for (std::size_t zeros = 0; significant.size() + zeros <= 21; ++zeros) {
      const std::string text = (value.Negative() ? "-" : "") + significant +
                               std::string(zeros, '0') + "e" +
                               std::to_string(significant_exponent - static_cast<long>(zeros));
      try {
        if (ParseFloat(text) == value) return true;
      } catch (const EConvertError&) {
      }
    }
  }
  return false;
}

TEST(ClassicReading, ValuesItCannotReach) {
  // Found by a search over random values; the exact texts were worked out
  // apart, with exact rational arithmetic.
  const struct {
    const char* what;
    Extended value;
    const char* text;
  } cases[] = {
      {"a date-time as a double", FromDouble(1846.7916666666667), "1846.7916666666667425"},
      {"the double 1.8533903652784631", Pos(0x3FFF, 0xED3BE53ECBD6D000), "1.8533903652784631255"},
      {"the double 0.21137337839650955", Pos(0x3FFC, 0xD872434DD508D000), "0.21137337839650954807"},
      {"the double 187.5988343995386", Pos(0x4006, 0xBB994D3611BCF000), "187.59883439953858897"},
      {"a small fraction", Pos(0x3FCF, 0xEEDF06DBA1934767), "6.6300076094142141823E-15"},
      {"a tiny value", Pos(0x3F5C, 0xE537EAEC3CC169E8), "1.531617315742146195E-49"},
      {"a large value", Pos(0x40AE, 0xD2D58B7B4302F4A4), "7.888242417020715604E52"},
      {"a negative one", Neg(0x3FB1, 0xEB8EF89F278C3236), "-6.0890440232181491367E-24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FloatTextExact(c.value), c.text);
    EXPECT_EQ(ParseFloatExact(c.text), c.value);
    EXPECT_FALSE(ClassicReadingReaches(c.value));
  }
  // And the search finds the texts of values it can reach.
  for (const Extended& reachable : {FromDouble(0.1), FromDouble(12.5), ParseFloat("1.2345e-20")}) {
    SCOPED_TRACE(FloatTextExact(reachable));
    EXPECT_TRUE(ClassicReadingReaches(reachable));
  }
}

// ---------------------------------------------------------------------------
// Singles and doubles.

TEST(SingleAndDoubleText, Table) {
  const struct {
    const char* what;
    double value;
    const char* bare;
    const char* point_zero;
  } doubles[] = {
      {"0", 0.0, "0", "0.0"},
      {"negative zero", -0.0, "-0", "-0.0"},
      {"37622", 37622, "37622", "37622.0"},
      {"-3", -3, "-3", "-3.0"},
      {"12.5", 12.5, "12.5", "12.5"},
      {"0.1", 0.1, "0.1", "0.1"},
      {"a date-time", 1846.7916666666667, "1846.7916666666667", "1846.7916666666667"},
      {"0.0001", 0.0001, "0.0001", "0.0001"},
      {"1E-5", 1e-5, "1E-5", "1E-5"},
      {"10^15", 1e15, "1E15", "1E15"},
      {"15 nines", 999999999999999, "999999999999999", "999999999999999.0"},
      {"17 digits", 1.2345678901234568e17, "1.2345678901234568E17", "1.2345678901234568E17"},
      {"largest", DBL_MAX, "1.7976931348623157E308", "1.7976931348623157E308"},
      {"smallest normal", DBL_MIN, "2.2250738585072014E-308", "2.2250738585072014E-308"},
      {"smallest denormal", std::numeric_limits<double>::denorm_min(), "5E-324", "5E-324"},
      {"+infinity", std::numeric_limits<double>::infinity(), "INF", "INF"},
      {"-infinity", -std::numeric_limits<double>::infinity(), "INF", "INF"},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"},
  };
  for (const auto& c : doubles) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DoubleText(c.value), c.bare);
    EXPECT_EQ(DoubleText(c.value, WholeFloats::PointZero), c.point_zero);
  }
  const struct {
    const char* what;
    float value;
    const char* bare;
    const char* point_zero;
  } singles[] = {
      {"negative zero", -0.0f, "-0", "-0.0"},
      {"1.5", 1.5f, "1.5", "1.5"},
      {"0.1", 0.1f, "0.1", "0.1"},
      {"2^24", 16777216.0f, "16777216", "16777216.0"},
      {"10^10", 1e10f, "10000000000", "10000000000.0"},
      {"largest", FLT_MAX, "3.4028235E38", "3.4028235E38"},
      {"smallest denormal", std::numeric_limits<float>::denorm_min(), "1E-45", "1E-45"},
      {"-infinity", -std::numeric_limits<float>::infinity(), "INF", "INF"},
      {"NaN", std::numeric_limits<float>::quiet_NaN(), "NAN", "NAN"},
  };
  for (const auto& c : singles) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SingleText(c.value), c.bare);
    EXPECT_EQ(SingleText(c.value, WholeFloats::PointZero), c.point_zero);
  }
}

TEST(ParseSingleAndDouble, SyntaxAndRange) {
  const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
  const struct {
    std::string text;
    double value;
  } doubles[] = {
      {"1.", 1},
      {"1e", 1},
      {".", 0},
      {"-.", -0.0},
      {"+5", 5},
      {"  -2.5  ", -2.5},
      {"-0.0", -0.0},
      {"1e-400", 0},
      {"-1e-99999999999999999999", -0.0},
      {"2.4703282292062327e-324", 0},  // below half the smallest denormal
      {"2.4703282292062328e-324", std::numeric_limits<double>::denorm_min()},
      {"1.7976931348623158e308", DBL_MAX},
      // 1 + 2^-53, the midpoint above 1: a tie to even, then a digit 800
      // places down makes it larger.
      {"1.00000000000000011102230246251565404236316680908203125", 1},
      {"1.00000000000000011102230246251565404236316680908203125" + std::string(800, '0') + "1",
       1 + DBL_EPSILON},
      {"0." + std::string(3000, '0') + "15e3001", 1.5},
  };
  for (const auto& c : doubles) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(bits(ParseDouble(c.text)), bits(c.value));
  }
  EXPECT_EQ(std::bit_cast<std::uint32_t>(ParseSingle("1.000000059604644775390625")),
            std::bit_cast<std::uint32_t>(1.0f));  // 1 + 2^-24: a tie to even
  EXPECT_EQ(std::bit_cast<std::uint32_t>(
                ParseSingle("1.000000059604644775390625" + std::string(900, '0') + "1")),
            std::bit_cast<std::uint32_t>(1.0f + FLT_EPSILON));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(ParseSingle("-1e-50")),
            std::bit_cast<std::uint32_t>(-0.0f));
  EXPECT_EQ(ParseSingle("3.4028235e38"), FLT_MAX);
  for (const std::string& text : std::initializer_list<std::string>{
           "1e309", "1.7976931348623159e308", "-1e400", "5-3", "", "1.2.3", "INF", "1e5 5"}) {
    SCOPED_TRACE(text);
    EXPECT_THAT(
        [&] { ParseDouble(text); },
        ThrowsMessage<EConvertError>(StrEq("'" + text + "' is not a valid floating point value")));
  }
  for (const std::string text : {"3.5e38", "1e39", "-1e50"}) {
    EXPECT_THAT(
        [&] { ParseSingle(text); },
        ThrowsMessage<EConvertError>(StrEq("'" + text + "' is not a valid floating point value")));
  }
}

// Every finite single and double drawn reads back from its text, nothing of
// one digit fewer does, and the C library reads the text the same.
TEST(SingleAndDoubleText, ReadBackAndNothingShorterDoes) {
  std::mt19937_64 random(1234);
  int failures = 0;
  for (int i = 0; i < Samples(200000) && failures < 10; ++i) {
    const auto double_bits = random();
    const auto single_bits = static_cast<std::uint32_t>(random());
    const auto d = std::bit_cast<double>(double_bits);
    const auto f = std::bit_cast<float>(single_bits);
    if (std::isfinite(d)) {
      const std::string text = DoubleText(d);
      bool good = std::bit_cast<std::uint64_t>(ParseDouble(text)) == double_bits;
      if (kHaveGlibc) good = good && std::strtod(text.c_str(), nullptr) == d;
      const TextDigits parts = TakeApart(text);
      if (parts.digits.size() > 1)
        for (const std::string& neighbour : ShorterNeighbours(parts))
          good = good && ParseDouble(neighbour) != d;
      if (!good) {
        ++failures;
        ADD_FAILURE() << "double " << std::hex << double_bits << ": " << text;
      }
    }
    if (std::isfinite(f)) {
      const std::string text = SingleText(f);
      bool good = std::bit_cast<std::uint32_t>(ParseSingle(text)) == single_bits;
      if (kHaveGlibc) good = good && std::strtof(text.c_str(), nullptr) == f;
      const TextDigits parts = TakeApart(text);
      if (parts.digits.size() > 1)
        for (const std::string& neighbour : ShorterNeighbours(parts))
          good = good && ParseSingle(neighbour) != f;
      if (!good) {
        ++failures;
        ADD_FAILURE() << "single " << std::hex << single_bits << ": " << text;
      }
    }
  }
}

// Random texts against glibc's correctly rounded strtod and strtof.
TEST(ParseSingleAndDouble, MatchTheCLibrary) {
  if (!kHaveGlibc) GTEST_SKIP() << "needs glibc's strtod and strtof";
  std::mt19937_64 random(2718);
  int failures = 0;
  for (int i = 0; i < Samples(200000) && failures < 10; ++i) {
    std::string text = random() % 2 == 0 ? "-" : "";
    const auto count = static_cast<unsigned>(1 + random() % (random() % 8 == 0 ? 900 : 25));
    for (unsigned k = 0; k < count; ++k) text += static_cast<char>('0' + random() % 10);
    if (random() % 2 == 0) text.insert(text.size() - random() % count, ".");
    const int target = static_cast<int>(random() % 700) - 350;
    // A quarter of the short ones as plain decimals, as most texts are.
    if (count > 25 || random() % 4 != 0)
      text += "e" + std::to_string(target - static_cast<int>(count));
    errno = 0;
    const double d = std::strtod(text.c_str(), nullptr);
    const bool d_overflows = errno == ERANGE && std::isinf(d);
    errno = 0;
    const float f = std::strtof(text.c_str(), nullptr);
    const bool f_overflows = errno == ERANGE && std::isinf(f);
    try {
      const double ours = ParseDouble(text);
      if (d_overflows || std::bit_cast<std::uint64_t>(ours) != std::bit_cast<std::uint64_t>(d)) {
        ++failures;
        ADD_FAILURE() << "double '" << text << "'";
      }
    } catch (const EConvertError&) {
      if (!d_overflows) {
        ++failures;
        ADD_FAILURE() << "double '" << text << "' fails";
      }
    }
    try {
      const float ours = ParseSingle(text);
      if (f_overflows || std::bit_cast<std::uint32_t>(ours) != std::bit_cast<std::uint32_t>(f)) {
        ++failures;
        ADD_FAILURE() << "single '" << text << "'";
      }
    } catch (const EConvertError&) {
      if (!f_overflows) {
        ++failures;
        ADD_FAILURE() << "single '" << text << "' fails";
      }
    }
  }
}

}  // namespace
}  // namespace formfile
