/*
 * Checks the conversions of 32-bit integers and 80-bit extended floats to text and back. Fixed
 * tables pin down exact texts, bit patterns and error messages; most expected floats are built
 * straight from a biased exponent and a significand, so they don't depend on the parser under
 * test. ParseFloat's quick way for short decimals is compared with its full parse of the same text
 * between blanks. The last tests draw random input and compare with a second implementation:
 * OracleText works from the C library's digits, and NativeParse repeats the parsing steps in x87
 * arithmetic. Seeds are fixed, so a failing sample comes up again on the next run.
 */
#include "numbertext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cfenv>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "extended_print.h"
#include "formfile/errors.h"
#include "x87_oracle.h"

namespace formfile {

namespace {

using testing_support::FromNative;
using testing_support::kHaveX87;
using testing_support::Samples;
using testing_support::ToNative;

using testing::StrEq;
using testing::ThrowsMessage;

// Every count of digits, at both of its ends and in both signs, as the C++
// library writes it.
TEST(IntegerText, EveryLengthAtItsEdges) {
  // Held in 64 bits because the loop below goes past the 32-bit range: at power 1000000000, 9 *
  // power + 7 is 9000000007.
  std::vector<std::int64_t> values = {0, 2147483647, -2147483648LL};
  for (std::int64_t power = 1; power <= 1000000000; power *= 10)
    for (std::int64_t near : {power - 1, power, power + 1, 2 * power, 9 * power + 7})
      values.insert(values.end(), {near, -near});
  for (const std::int64_t wide : values) {
    // Leaves out what the cast could not keep: of the values near 10^9, 2000000000 stays and
    // 9000000007 is dropped.
    if (wide > 2147483647 || wide < -2147483648LL) continue;
    const auto value = static_cast<std::int32_t>(wide);
    EXPECT_EQ(IntegerText(value), std::to_string(value));
  }
}

TEST(ParseInteger, AcceptsDecimalAndHex) {
  struct Row {
    const char* text;
    std::int32_t value;
    bool written;  // IntegerText gives back exactly this text
  };
  // A hex text gives the 32-bit pattern, so $80000000 and above come out negative. The lowest
  // value is written as -2147483647 - 1 because 2147483648 does not fit an int, even before the
  // minus is applied.
  const Row rows[] = {
      {"0", 0, true},
      {"263", 263, true},
      {"-11", -11, true},
      {"2147483647", 2147483647, true},
      {"-2147483648", -2147483647 - 1, true},
      {"+5", 5, false},
      {"   -11", -11, false},
      {"007", 7, false},
      {"$FF", 255, false},
      {"$ff", 255, false},
      {"$aBcD", 0xABCD, false},
      {"$FFFFFFFF", -1, false},
      {"$80000000", -2147483647 - 1, false},
      {"$000000001", 1, false},  // leading zeros do not count as significant digits
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseInteger(row.text), row.value);
    // Signs, blanks, leading zeros and hex are accepted on reading but not written back: "+5"
    // would return as "5".
    if (row.written) {
      EXPECT_EQ(IntegerText(row.value), row.text);
    }
  }
}

TEST(ParseInteger, RejectsWithTheWholeText) {
  // The single characters after $ are the ASCII neighbours of the hex digits: / and : surround 0
  // to 9, @ and G surround A to F, ` and g surround a to f. "5 " shows that blanks are allowed in
  // front of an integer but not behind it.
  for (const char* text : {"2147483648", "-2147483649", "$100000000",  "$",   "-",   "+",
                           "",           "   ",         "5 ",          "1.5", "$-1", "-$1",
                           "+-5",        "12abc",       "99999999999", "$FG", "$ 1", "$/",
                           "$:",         "$@",          "$`",          "$g"}) {
    SCOPED_TRACE(text);
    // The message must quote the text unchanged, blanks included, so the empty text gives '' and
    // three blanks stay three blanks.
    EXPECT_THAT([&] { ParseInteger(text); },
                ThrowsMessage<EConvertError>(
                    StrEq(std::string("'") + text + "' is not a valid integer value")));
  }
}

// ---------------------------------------------------------------------------
// Floats.

constexpr unsigned kBias = 16383;
// The top bit of the significand, which this format stores explicitly. With the exponent kBias it
// makes exactly 1.0.
constexpr std::uint64_t kOne = 0x8000000000000000ull;

// The value is significand * 2^(biased - kBias - 63). Pos(kBias + 1, 0xA000000000000000) is 1.25 *
// 2 = 2.5.
Extended Pos(unsigned biased, std::uint64_t significand) {
  return Extended(false, static_cast<std::uint16_t>(biased), significand);
}
Extended Neg(unsigned biased, std::uint64_t significand) {
  return Extended(true, static_cast<std::uint16_t>(biased), significand);
}

// The exact extended value of a (normal) IEEE double.
Extended FromDouble(double value) {
  // Moves the exponent from bias 1023 to kBias and the 52 fraction bits up by 11, to just below
  // the integer bit. 12.5 has the double exponent 1026, which becomes 16386, and the significand
  // 0xC800000000000000. Zero and denormals must not come here, since the integer bit is set
  // unconditionally; infinities and NaNs would get a finite exponent.
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<unsigned>(bits >> 52 & 0x7FF);
  return Extended(bits >> 63 != 0, static_cast<std::uint16_t>(biased - 1023 + kBias),
                  kOne | (bits & 0xFFFFFFFFFFFFFull) << 11);
}

// One row of the table below; what appears in the failure trace, as the bits of value say little
// to a reader.
struct FloatTextCase {
  const char* what;
  Extended value;
  const char* text;
};

// The exponent field decides, not only the value: Pos(0, 1) and Pos(1, 1) are both 2^-16445, yet
// the first is written as "0" and the second with its digits. The two roundings show in
// 1234567890123454995: 18 digits give 123456789012345500 and the cut then gives ...346, where a
// single rounding to 15 digits would give ...345.
const FloatTextCase kFloatTextCases[] = {
    // Zeros and denormals, infinities and NaNs: never a sign.
    {"0", Pos(0, 0), "0"},
    {"negative zero", Neg(0, 0), "0"},
    {"smallest denormal", Pos(0, 1), "0"},
    {"negative denormal", Neg(0, 0x7FFFFFFFFFFFFFFF), "0"},
    {"pseudo-denormal", Pos(0, kOne), "0"},
    {"+infinity", Pos(0x7FFF, kOne), "INF"},
    {"-infinity", Neg(0x7FFF, kOne), "INF"},
    {"quiet NaN", Neg(0x7FFF, 0xC000000000000000), "NAN"},
    {"signaling NaN", Pos(0x7FFF, 0x8001000000000000), "NAN"},
    {"pseudo-infinity", Pos(0x7FFF, 0), "NAN"},
    // Only the top sixteen bits of the significand are looked at.
    {"NaN whose top bits are those of infinity", Pos(0x7FFF, 0x8000000000000001), "INF"},

    // Fixed layout.
    {"0.5", FromDouble(0.5), "0.5"},
    {"1", FromDouble(1), "1"},
    {"10", FromDouble(10), "10"},
    {"100", FromDouble(100), "100"},
    {"12.5", FromDouble(12.5), "12.5"},
    {"-1.25", FromDouble(-1.25), "-1.25"},
    {"1234.5", FromDouble(1234.5), "1234.5"},
    {"123000", FromDouble(123000), "123000"},
    {"the double nearest 0.1", FromDouble(0.1), "0.1"},
    {"the double nearest 1/3", FromDouble(1.0 / 3), "0.333333333333333"},
    {"the double nearest 2/3", FromDouble(2.0 / 3), "0.666666666666667"},
    {"0.0001", FromDouble(0.0001), "0.0001"},
    {"0.00012", FromDouble(0.00012), "0.00012"},
    {"-0.001234", FromDouble(-0.001234), "-0.001234"},
    {"10^14", FromDouble(1e14), "100000000000000"},
    {"15 nines", FromDouble(999999999999999), "999999999999999"},

    // Scientific layout.
    {"0.00001", FromDouble(0.00001), "1E-5"},
    {"1.5 * 10^-7", FromDouble(1.5e-7), "1.5E-7"},
    {"10^-10", FromDouble(1e-10), "1E-10"},
    {"10^15", FromDouble(1e15), "1E15"},
    {"1.5 * 10^15", FromDouble(1.5e15), "1.5E15"},
    {"999999999999999.9: the cut carries into a new digit", FromDouble(999999999999999.9), "1E15"},
    {"1.23456789012345678 * 10^17", FromDouble(1.23456789012345678e17), "1.23456789012346E17"},
    {"10^20", FromDouble(1e20), "1E20"},
    {"10^300", FromDouble(1e300), "1E300"},
    {"largest finite", Pos(0x7FFE, ~0ull), "1.18973149535723E4932"},
    {"smallest normal", Neg(1, kOne), "-3.36210314311209E-4932"},

    // The 18-digit rounding, then the 15-digit cut.
    {"...499|5 is a tie that rounds up to ...500, then up again",
     Extended::FromUInt64(1234567890123454995), "1.23456789012346E18"},
    {"...499|99 rounds to ...500 first: rounded twice", Extended::FromUInt64(12345678901234549999u),
     "1.23456789012346E19"},
    {"18 nines and a tie carry into a new digit", Extended::FromUInt64(9999999999999999995u),
     "1E19"},

    // Unnormals (integer bit clear) are written from their exact value.
    {"unnormal 0.5", Pos(kBias, 0x4000000000000000), "0.5"},
    {"unnormal 1.5", Pos(kBias + 1, 0x6000000000000000), "1.5"},
    {"unnormal 2^-16445", Pos(1, 1), "3.64519953188247E-4951"},
    {"unnormal -2^-16444", Neg(2, 1), "-7.29039906376495E-4951"},
    {"unnormal zero", Neg(kBias + 5, 0), "0"},
};

TEST(FloatText, Table) {
  for (const FloatTextCase& c : kFloatTextCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FloatText(c.value), c.text);
  }
}

struct ParseFloatCase {
  const char* text;
  Extended value;
};

// Above 2^64 neighbouring values are 2 apart. 2^64 + 1 lies between significands kOne and kOne | 1
// and goes to the even kOne; 2^64 + 3 lies between kOne | 1 and kOne | 2 and goes to the latter.
// An exponent letter without digits counts as exponent 0.
const ParseFloatCase kParseFloatCases[] = {
    {"1.5", Pos(kBias, 0xC000000000000000)},
    {"1e3", Extended::FromInt32(1000)},
    {"1E+3", Extended::FromInt32(1000)},
    {"1.", Extended::FromInt32(1)},
    {"1e", Extended::FromInt32(1)},
    {"1e-", Extended::FromInt32(1)},
    {"-0.0", Neg(0, 0)},
    {"-0", Neg(0, 0)},
    {"0", Pos(0, 0)},
    {"  +2.5  ", Pos(kBias + 1, 0xA000000000000000)},
    {".5", Pos(kBias - 1, kOne)},
    {"0.1", Pos(kBias - 4, 0xCCCCCCCCCCCCCCCD)},
    {"-12.5E-1", Neg(kBias, 0xA000000000000000)},
    {"2500e-2", Extended::FromInt32(25)},
    {"18446744073709551615", Pos(kBias + 63, ~0ull)},     // still an exact integer
    {"18446744073709551617", Pos(kBias + 64, kOne)},      // 2^64 + 1: a tie, to even
    {"18446744073709551619", Pos(kBias + 64, kOne | 2)},  // 2^64 + 3: a tie, to even
    // Zeros while the exponent stays below 500 do not stop it.
    {"1e0000000005", Extended::FromInt32(100000)},
    // The point alone counts as a number.
    {".", Pos(0, 0)},
    {"-.", Neg(0, 0)},
    // Underflow is not an error.
    {"1e-4999", Pos(0, 0)},
    {"-1e-4999", Neg(0, 0)},
};

TEST(ParseFloat, Accepts) {
  for (const ParseFloatCase& c : kParseFloatCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseFloat(c.text), c.value);
  }
}

// Short decimals (a sign, up to 19 digits with or without a point, an
// exponent that keeps the scale within 63 places) take a quicker way than
// texts with blanks: at the edges of that form, both ways must give the same
// bits.
TEST(ParseFloat, ShortDecimalsAsTheFullParse) {
  // Fixed results, because comparing the two ways alone would miss an error they share. In the
  // second row the last bit is worth 1/16, so 10^18 - 0.1 is 1.6 units below 0xDE0B6B3A76400000
  // and rounds to 2 units below.
  const struct {
    const char* text;
    Extended value;
  } known[] = {
      {"9999999999999999999", Extended::FromUInt64(9999999999999999999ull)},  // 19 digits
      {"-999999999999999999.9", Neg(kBias + 59, 0xDE0B6B3A763FFFFEull)},      // 19, rounded
      {"0.000000000000000001", Pos(kBias - 60, 0x9392EE8E921D5D07ull)},       // 10^-18
      {"+00000000000000000.5", Pos(kBias - 1, kOne)},                         // zeros count
      {"-0.", Neg(0, 0)},
  };
  for (const auto& c : known) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseFloat(c.text), c.value);
  }
  // The text must be valid: an exception from either call leaves the lambda and fails the test.
  auto same_as_full_parse = [](const char* text) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseFloat(text), ParseFloat(std::string(" ") + text + " "));
  };
  // Leading zeros and zeros after the point count towards the 19 digits, so 0.0000000000000000001
  // has 20 and falls outside the short form, while 1844674407370955161. has 19 and is inside.
  for (const char* text :
       {"1.2", "-7.8", "0.1", "0.3", "2.675", "123456789.987654321", "1.000000000000000001",
        "18446744073709551.61", "1844674407370955161.", ".9999999999999999999",
        "9999999999999999999.9", "99999999999999999999", "0.0000000000000000001",
        "4294967296.4294967296", "-.3333333333333333333", "5e-1", "1.", ".1"}) {
    same_as_full_parse(text);
  }
  // With exponents, at the edges of the scale of 27 places.
  for (const char* text :
       {"5.0625E-5", "-9.0625e-9", "1E27", "1e28", "1E-27", "1e-28", "0.1E-26", "0.1E-27",
        "12.5E+25", "9999999999999999999E8", "9999999999999999999e-8", "-.9999999999999999999E+0",
        "1E0027", "1E-00027", "1E", "1E+", "1E-", "0E5", "-0e-5"}) {
    // The scale is the exponent less the number of digits after the point: 0.1E-26 has scale -27,
    // and 0.1E-27 has -28.
    same_as_full_parse(text);
  }
  // Beyond 27 places the powers of ten are rounded, and from 32 on the
  // scaling takes two steps: at the edges of 31, 32 and 63 places.
  for (const char* text :
       {"1E31", "1e32", "1E-31", "1e-32", "7.3E-31", "1.2340625E-26", "9999999999999999999E-33",
        "1E63", "1e64", "1E-63", "1e-64", "0.1E-62", "0.1E-63", "-12.5E+61", "3.14159E-60",
        "9999999999999999999E44", "9999999999999999999e-44", "0E-63", "0E-64"}) {
    same_as_full_parse(text);
  }
  // And at random: digits of every length with a point anywhere, scales
  // from 70 places down to 70 up.
  std::mt19937_64 random(20261218);
  // Shifting a 64-bit number right by 0 to 63 places gives texts of 1 to 20 digits, so some of
  // them exceed the short form.
  for (int n = 0; n < 20000; ++n) {
    std::string digits = std::to_string(random() >> (random() % 64));
    // The position may be 0 or the full length, so the point can also come first or last, as in
    // ".25" or "25.".
    if (random() % 2 != 0) digits.insert(random() % (digits.size() + 1), ".");
    const int exponent = static_cast<int>(random() % 141) - 70;
    const std::string text =
        (random() % 2 != 0 ? "-" : "") + digits + "E" + std::to_string(exponent);
    same_as_full_parse(text.c_str());
  }
  // Most of these begin like a valid short decimal. The whole text has to be refused, not just
  // read up to the first character that does not fit.
  for (const char* text : {"1E12345", "1.5E3.5", "1E+-5", "1Ee5", "1.5.E5", "-E5"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ParseFloat(text), EConvertError);
  }
}

TEST(ParseFloat, ScaleOf5120OrMoreGivesZero) {
  // 10^4800 in the accumulator, behind 300 leading zeros of fraction.
  const std::string digits = "0." + std::string(300, '0') + "1" + std::string(4800, '0');
  // There are 300 + 1 + 4800 = 5101 digits after the point, so e-18 gives the scale -5119 and e-19
  // gives -5120.
  const Extended at_5119 = ParseFloat(digits + "e-18");  // about 1e-319
  EXPECT_EQ(at_5119.BiasedExponent(), kBias - 1060);     // 1e-319 ~ 1.24 * 2^-1060
  // The true value, about 1e-320, is well within the extended range; it is the scale that makes
  // the result zero. The sign is still kept.
  EXPECT_EQ(ParseFloat(digits + "e-19"), Pos(0, 0));
  EXPECT_EQ(ParseFloat("-" + digits + "e-19"), Neg(0, 0));
}

TEST(ParseFloat, RejectsWithTheWholeText) {
  const std::string many_nines(5000, '9');
  // The list type is spelled out because literals and std::string cannot be deduced together.
  // 1e4999 is read in full, as 499 is still below 500 when the last 9 comes, and then overflows.
  // many_nines + "e-4999" would be about 10, but the overflow in the accumulator is not undone by
  // the scaling.
  for (const std::string& text : std::initializer_list<std::string>{
           "5-3", "1.2.3", "--5", "", "   ", "e5", "E", "+", "-", "+-1", "1 .5", "1.5x", "1e+-5",
           "0x10", "$10", "1,5", "INF", "NAN", " 1e5 5",
           // The exponent stops at 500; the digit after it is left over.
           "1e5000", "1e-5000", "1e12345",
           // Overflow, in the scaling or in the accumulator already.
           "1e4999", "1.2e4932", "-1.2e4932", many_nines, many_nines + "e-4999"}) {
    // Shortened for the trace only, as two of the texts hold 5000 nines.
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_THAT(
        [&] { ParseFloat(text); },
        ThrowsMessage<EConvertError>(StrEq("'" + text + "' is not a valid floating point value")));
  }
}

TEST(FloatText, HonoursTheDecimalPointGiven) {
  EXPECT_EQ(FloatText(FromDouble(12.5), ','), "12,5");
  EXPECT_EQ(FloatText(FromDouble(0.0001), ','), "0,0001");
  EXPECT_EQ(FloatText(FromDouble(1.5e-7), ','), "1,5E-7");
  EXPECT_EQ(FloatText(FromDouble(100), ','), "100");
  EXPECT_EQ(ParseFloat("1,5", ','), Pos(kBias, 0xC000000000000000));
  EXPECT_EQ(ParseFloat(" -1,5e1 ", ','), Extended::FromInt32(-15));
  // With a comma as the decimal point, the dot is no longer accepted as a second choice.
  EXPECT_THAT([] { ParseFloat("1.5", ','); },
              ThrowsMessage<EConvertError>(StrEq("'1.5' is not a valid floating point value")));
}

TEST(FloatText, RoundTripsThroughParseFloat) {
  // A text of at most 15 digits, outside the denormal range, reads back to a
  // value that is written as the same text.
  for (const char* text : {"12.5", "-1.25", "0.333333333333333", "1E-5", "96", "1E300",
                           "1.18973149535723E4932", "3.3621031431121E-4932", "0.0001"}) {
    // The two texts near the limits stay in range: the largest finite value is
    // 1.189731495357231...E4932, slightly above its 15-digit text, and 3.3621031431121E-4932 is
    // slightly above the smallest normal.
    EXPECT_EQ(FloatText(ParseFloat(text)), text);
  }
}

// ---------------------------------------------------------------------------
// Differential tests against the C library and the x87 unit.

// The text from glibc's correctly rounded 18 digits: the 15-digit cut done
// on the integer of those digits, and the layouts with string operations.
std::string OracleText(long double value) {
  char printed[64];
  // One digit before the point and 17 after it make 18 significant digits. The value must be
  // finite and not zero: negative zero would come out as "-0", which FloatText never writes.
  std::snprintf(printed, sizeof printed, "%.17Le", value);  // -d.ddddddddddddddddde+XX
  const std::string text = printed;
  const bool negative = text[0] == '-';
  const std::string mantissa = text.substr(negative ? 1 : 0, 19);
  const std::uint64_t d18 = std::stoull(mantissa.substr(0, 1) + mantissa.substr(2));
  // From here e is the number of digits before the decimal point: 1234.5 prints with e+03 and gets
  // 4, 0.5 prints with e-01 and gets 0.
  int e = std::stoi(text.substr(text.find('e') + 1)) + 1;
  // Rounds halves up, on digits that are already rounded once, to repeat FloatText's double
  // rounding.
  std::uint64_t d15 = (d18 + 500) / 1000;
  // All nines have carried into a sixteenth digit. For 999999999999999.9, d15 becomes 10^15; it
  // goes back to 10^14 and e rises from 15 to 16, which gives "1E15".
  if (d15 == 1000000000000000u) {
    d15 /= 10;
    ++e;
  }
  std::string digits = std::to_string(d15);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const auto size = static_cast<int>(digits.size());
  std::string body;
  // 10^14 has e = 15 and stays fixed, 10^15 has 16 and does not; 0.0001 has e = -3 and stays
  // fixed, 0.00001 has -4 and does not.
  if (e > 15 || e < -3) {
    body = digits.substr(0, 1) + (size > 1 ? "." + digits.substr(1) : "") + "E" +
           std::to_string(e - 1);
  } else if (e > 0) {
    // Whole numbers get back the zeros stripped above: 123000 has the digits "123" and e = 6, so
    // three zeros are added.
    body = size <= e ? digits + std::string(static_cast<std::size_t>(e - size), '0')
                     : digits.substr(0, static_cast<std::size_t>(e)) + "." +
                           digits.substr(static_cast<std::size_t>(e));
  } else {
    // Here e is 0 to -3: 0.00012 has e = -3 and the digits "12", so three zeros go between the
    // point and the digits.
    body = "0." + std::string(static_cast<std::size_t>(-e), '0') + digits;
  }
  return (negative ? "-" : "") + body;
}

TEST(FloatText, MatchesTheCLibraryDigits) {
  if (!kHaveX87) GTEST_SKIP() << "needs the x87 80-bit long double of x86 for glibc's digits";
  std::mt19937_64 random(20240601);
  auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  auto significand = [&]() {
    std::uint64_t bits = random();
    // Clears 0 to 63 low bits. The result may be zero, so callers either set kOne or test for it.
    if (below(2) == 0) bits &= ~0ull << below(64);  // short values: integers, halves...
    return bits;
  };
  int failures = 0;
  // Stops after ten failures, so that one broken step does not report every sample.
  for (int i = 0; i < Samples(1000000) && failures < 10; ++i) {
    const bool negative = below(2) == 1;
    const unsigned kind = below(100);
    Extended value;
    if (kind < 10) {
      // Values nearest to short decimals with runs of nines and fives, where
      // the 18-digit rounding and the cut carry.
      std::string text = std::to_string(below(10));
      // With the leading digit this makes 15 to 20 digits, around the 15 and 18 at which FloatText
      // rounds.
      const unsigned length = 14 + below(6);
      for (unsigned k = 0; k < length; ++k) text += "9954"[below(4)];
      text += "e" + std::to_string(static_cast<int>(below(80)) - 40);
      value = FromNative(std::strtold(text.c_str(), nullptr));
      if (negative) value = value.Negated();
    } else if (kind < 85) {
      // Exponents from 2^-130 to 2^100, where both layouts and the change between them occur
      // often; the next branch covers the whole range of normal exponents.
      value = Extended(negative, static_cast<std::uint16_t>(kBias - 130 + below(231)),
                       significand() | kOne);
    } else if (kind < 95) {
      value =
          Extended(negative, static_cast<std::uint16_t>(1 + below(0x7FFE)), significand() | kOne);
    } else {
      // Unnormals against the canonical encoding of the same value.
      const unsigned biased = 1 + below(0x7FFE);
      // A shift of at least one place clears the integer bit, which makes the value an unnormal.
      const std::uint64_t m = significand() >> (1 + below(63));
      // Zero has no leading bit to shift up, and it is written without a sign, unlike OracleText's
      // result.
      if (m == 0) continue;
      value = Extended(negative, static_cast<std::uint16_t>(biased), m);
      const int shift = std::countl_zero(m);
      const int canonical_biased = static_cast<int>(biased) - shift;
      // Shifting the significand up lowers the exponent by as much: exponent kBias with
      // 0x4000000000000000 becomes kBias - 1 with kOne. If the exponent would fall below 1, the
      // shift stops at biased - 1 and the field becomes 0, because fields 0 and 1 have the same
      // scale. With biased 3 and 10 leading zeros, m moves up by 2 only.
      const Extended canonical =
          canonical_biased >= 1
              ? Extended(negative, static_cast<std::uint16_t>(canonical_biased), m << shift)
              : Extended(negative, 0, m << (biased - 1));
      // The oracle gets the canonical form because the x87 treats an unnormal as an invalid
      // operand.
      const std::string expected = OracleText(ToNative(canonical));
      if (FloatText(value) != expected) {
        ++failures;
        ADD_FAILURE() << testing::PrintToString(value) << ": " << FloatText(value) << " vs "
                      << expected;
      }
      // The comparison after the branches would hand the unnormal itself to the native type.
      continue;
    }
    const std::string expected = OracleText(ToNative(value));
    if (FloatText(value) != expected) {
      ++failures;
      ADD_FAILURE() << testing::PrintToString(value) << ": " << FloatText(value) << " vs "
                    << expected;
    }
  }
}

// ParseFloat's steps done again with native x87 arithmetic, with the factors
// taken from PowerOfTen; fails (returns false) where ParseFloat must.
bool NativeParse(const std::string& text, long double& result) {
  // The text needs at least one character that is not blank, or the index would be npos. The
  // generator below puts a digit or a point into each text.
  std::size_t i = text.find_first_not_of(' ');
  const bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  // volatile makes every step a real operation at run time, between clearing the exception flags
  // and testing them.
  volatile long double accumulator = 0;
  long fraction = 0;
  bool in_fraction = false;
  std::feclearexcept(FE_ALL_EXCEPT);
  for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.');
       ++i) {
    if (text[i] == '.') {
      in_fraction = true;
      continue;
    }
    // Two statements, so that the product and the sum are each rounded to 64 bits. Past 2^64 this
    // can differ from rounding once.
    accumulator = accumulator * 10;
    accumulator = accumulator + (text[i] - '0');
    if (in_fraction) ++fraction;
  }
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    exponent = std::stol(text.substr(i + 1));
  // "12.5e3" has accumulated 125 with one digit of fraction, so its scale is 3 - 1 = 2.
  long scale = exponent - fraction;
  if (scale <= -5120) {
    accumulator = 0;
  } else {
    const long s = scale < 0 ? -scale : scale;
    // Splits the scale into three powers of ten: 5003 gives 11, 384 and 4608. The order matters,
    // since each step rounds and may overflow or lose bits to underflow.
    for (const long power : {s % 32, 32 * (s / 32 % 16), 512 * (s / 512)}) {
      // The factors are the ones ParseFloat uses, so an error within PowerOfTen itself would not
      // show up in this comparison.
      const long double factor = ToNative(PowerOfTen(static_cast<int>(power)));
      accumulator = scale < 0 ? accumulator / factor : accumulator * factor;
    }
  }
  // The sign comes last, which lets "-0.0" give negative zero.
  if (negative) accumulator = -accumulator;
  result = accumulator;
  // The flags are sticky: an overflow while reading digits still counts after a division has
  // brought the scale down. Underflow and inexact results are no failure.
  return std::fetestexcept(FE_OVERFLOW | FE_INVALID) == 0;
}

TEST(ParseFloat, MatchesNativeArithmetic) {
  if (!kHaveX87) GTEST_SKIP() << "needs the x87 80-bit long double of x86 as the oracle";
  std::mt19937_64 random(77);
  auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  auto digits = [&](unsigned count) {
    std::string text;
    // Strings of only 0 and 9 bring long carries and long runs of zeros more often than even
    // digits would.
    const char* alphabet = below(3) == 0 ? "09" : "0123456789";
    const auto size = static_cast<unsigned>(std::strlen(alphabet));
    for (unsigned k = 0; k < count; ++k) text += alphabet[below(size)];
    return text;
  };
  int failures = 0;
  for (int i = 0; i < Samples(500000) && failures < 10; ++i) {
    // The length 3 is needed because the literal starts with a zero character, which stands for
    // "no sign" and is removed again in the next statement.
    std::string text =
        std::string(below(3) == 0 ? 2 : 0, ' ') + std::string("\0-+", 3).substr(below(3), 1);
    if (text.back() == '\0') text.pop_back();
    const unsigned long_digits = below(10) == 0 ? 40 : 0;  // beyond 2^64 and beyond 64 bits
    const unsigned integer_length = below(22 + long_digits);
    const unsigned fraction_length = below(4) == 0 ? 0 : below(22 + long_digits);
    text += digits(integer_length);
    // Without integer digits the point is forced, so even the shortest text is ".", which
    // ParseFloat accepts as zero.
    if (fraction_length > 0 || below(2) == 0 || integer_length == 0)
      text += "." + digits(fraction_length);
    if (below(4) != 0) {
      // Aim the decimal magnitude at an edge of the range now and then.
      int target = static_cast<int>(below(81)) - 40;
      // 4900 to 4944 surrounds the overflow limit near 10^4932; -4900 to -4969 runs from small
      // normals through the denormals to values that underflow to zero.
      switch (below(4)) {
        case 0:
          target = 4900 + static_cast<int>(below(45));
          break;
        case 1:
          target = -4900 - static_cast<int>(below(70));
          break;
        case 2:
          target = static_cast<int>(below(9900)) - 4950;
          break;
        default:
          break;
      }
      // Subtracting the integer digits puts the value just below 10^target: "123" with target 5
      // gets exponent 2, giving 12300.
      int exponent = target - static_cast<int>(integer_length);
      // ParseFloat reads exponents up to 4999 only, while std::stol in NativeParse would take
      // larger ones, and the two would then disagree about which texts are valid.
      if (exponent > 4999) exponent = 4999;
      if (exponent < -4999) exponent = -4999;
      text += below(2) == 0 ? "e" : "E";
      text += exponent < 0 ? "-" : (below(2) == 0 ? "+" : "");
      text += std::to_string(exponent < 0 ? -exponent : exponent);
    }
    if (below(4) == 0) text += "  ";
    // Makes sure that negative zero is tested in every run, whatever the generator yields.
    if (i == 0) text = "-0.0";

    long double expected = 0;
    const bool valid = NativeParse(text, expected);
    try {
      const Extended actual = ParseFloat(text);
      // A returned value is also a failure if the x87 run overflowed, even though there is no
      // number to compare then.
      if (!valid || actual != FromNative(expected)) {
        ++failures;
        ADD_FAILURE() << "'" << text << "': x87 "
                      << (valid ? testing::PrintToString(FromNative(expected)) : "fails")
                      << ", ours " << testing::PrintToString(actual);
      }
    } catch (const EConvertError& error) {
      // An exception is right only if the native run failed too; in that case the message must
      // still quote the whole text with its blanks.
      if (valid) {
        ++failures;
        ADD_FAILURE() << "'" << text << "': x87 " << testing::PrintToString(FromNative(expected))
                      << ", ours " << error.what();
      } else if (error.what() != "'" + text + "' is not a valid floating point value") {
        ++failures;
        ADD_FAILURE() << error.what();
      }
    }
  }
}

}  // namespace
}  // namespace formfile
