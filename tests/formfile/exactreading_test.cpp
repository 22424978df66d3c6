// Exact numbers both ways through the public conversions: every 80-bit
// value written with exact numbers comes back with its bits when the text
// is read with exact numbers, also the values that the classic reading of
// a decimal cannot reach.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bytes.h"
#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "formfile/texttobinary.h"
#include "test_streams.h"

namespace formfile {
namespace {

using testing_support::Counted;
using testing_support::Hex;
using testing_support::ToHex;

std::string Convert(void (*convert)(TStream&, TStream&, const TConvertOptions&),
                    const std::string& input, const TConvertOptions& options) {
  testing_support::CountingStream in(input);
  testing_support::CountingStream out;
  convert(in, out, options);
  return out.Bytes();
}

// An 80-bit value's ten bytes: the significand, then sign and exponent.
std::string Extended80(bool negative, std::uint16_t exponent, std::uint64_t significand) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>(significand >> (8 * i));
  const auto sign_exponent = static_cast<std::uint16_t>(exponent | (negative ? 0x8000 : 0));
  bytes += static_cast<char>(sign_exponent & 0xFF);
  bytes += static_cast<char>(sign_exponent >> 8);
  return bytes;
}

// A form stream "object T" whose properties V0, V1, ... hold the values as
// Extended values.
std::string FormOf(const std::vector<std::string>& values) {
  std::string stream = "TPF0" + Counted("T") + Counted("");
  for (std::size_t i = 0; i < values.size(); ++i)
    stream += Counted("V" + std::to_string(i)) + Hex("05") + values[i];
  return stream + Hex("00 00");
}

// Random finite values in their canonical encodings, over the whole range:
// normal ones of every exponent, denormals, and the extremes of both.
std::vector<std::string> RandomValues(int count) {
  std::mt19937_64 random(20261215);
  std::vector<std::string> values = {
      Extended80(false, 0x7FFE, ~std::uint64_t{0}),             // the largest
      Extended80(true, 0x7FFE, ~std::uint64_t{0}),              // the lowest
      Extended80(false, 1, std::uint64_t{1} << 63),             // the smallest normal
      Extended80(false, 0, 1),                                  // the smallest denormal
      Extended80(true, 0, (std::uint64_t{1} << 63) - 1),        // the widest denormal
      Extended80(false, 0x3FFF, (std::uint64_t{1} << 63) | 1),  // one step above 1
  };
  const std::uint64_t top = std::uint64_t{1} << 63;
  for (int i = 0; i < count; ++i) {
    const bool negative = (random() & 1) != 0;
    switch (i % 4) {
      case 0:  // any exponent
        values.push_back(Extended80(negative, static_cast<std::uint16_t>(1 + random() % 0x7FFE),
                                    random() | top));
        break;
      case 1:  // the exponents of the values forms hold
        values.push_back(Extended80(
            negative, static_cast<std::uint16_t>(0x3FFF - 40 + random() % 80), random() | top));
        break;
      case 2:  // denormals
        values.push_back(Extended80(negative, 0, (random() & ~top) >> (random() % 63)));
        break;
      default:  // doubles, as later versions' dates and times come back
        values.push_back(Extended80(negative,
                                    static_cast<std::uint16_t>(0x3FFF - 40 + random() % 80),
                                    (random() | top) & ~std::uint64_t{0x7FF}));
        break;
    }
  }
  return values;
}

// Written with exact numbers and read back with them, every value keeps its
// bits (the fewest digits that do so are FloatTextExact's own test).
TEST(ExactReading, EveryValueComesBackWithItsBits) {
  const std::vector<std::string> values = RandomValues(std::getenv("VORMFLIP_QUICK") ? 800 : 8000);
  const std::string stream = FormOf(values);
  const TConvertOptions exact{.exact_numbers = true};
  const std::string text = Convert(BinaryToText, stream, exact);
  const std::string back = Convert(TextToBinary, text, exact);
  if (back == stream) return;
  // Which values came back otherwise.
  const std::string head = "TPF0" + Counted("T") + Counted("");
  std::size_t at = head.size();
  for (std::size_t i = 0; i < values.size(); ++i) {
    at += Counted("V" + std::to_string(i)).size() + 1;
    EXPECT_EQ(ToHex(back.substr(at, 10)), ToHex(values[i])) << "V" << i;
    at += 10;
  }
  FAIL() << "the form did not come back as it was";
}

// Values of real forms that no text brings back under the classic reading
// (it rounds its digits to 64 bits before it scales them), and the text
// with exact numbers that does under the exact one.
TEST(ExactReading, ValuesTheClassicReadingMisses) {
  const struct {
    const char* name;
    std::string value;  // an Extended
    std::string text;
  } rows[] = {
      // A date and time of a later version (a double), as an Extended.
      {"the double 1846.7916666666667", "00 58 55 55 55 55 D9 E6 09 40", "1846.7916666666667425"},
      {"a measure of about 5.07", "68 6F 68 BB 5F BD 45 A2 01 40", "5.0710131521002618678"},
      {"a measure of about 782293", "37 25 42 39 7E 4E FD BE 12 40", "782292.90581632459674"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string stream = FormOf({Hex(row.value)});
    const std::string text = Convert(BinaryToText, stream, {.exact_numbers = true});
    EXPECT_EQ(text, "object T\r\n  V0 = " + row.text + "\r\nend\r\n");
    EXPECT_EQ(ToHex(Convert(TextToBinary, text, {.exact_numbers = true})), ToHex(stream));
    // The classic reading of the same text lands elsewhere, and so does the
    // classic reading of any text: these are the values exact numbers are for.
    EXPECT_NE(ToHex(Convert(TextToBinary, text, {})), ToHex(stream));
  }
}

// Text to binary with exact numbers changes only how decimal numbers become
// Extended values: a text without such numbers gives the same bytes either
// way, and the classic reading stays the default.
TEST(ExactReading, OnlyDecimalNumbersReadOtherwise) {
  const std::string text =
      "object T\r\n  A = 1\r\n  B = 'x'\r\n  C = 0.1\r\n  D = 12345678901234567890123\r\n"
      "  E = 1.5s\r\nend\r\n";
  const std::string classic = Convert(TextToBinary, text, {});
  const std::string exact = Convert(TextToBinary, text, {.exact_numbers = true});
  EXPECT_EQ(classic.size(), exact.size());
  // 0.1 comes to the same Extended both ways; the 23 digits of D are
  // rounded once to the nearest value by the exact reading.
  const std::string head = "TPF0" + Counted("T") + Counted("") + Counted("A") + Hex("02 01") +
                           Counted("B") + Hex("06") + Counted("x") + Counted("C") +
                           Hex("05 CD CC CC CC CC CC CC CC FB 3F") + Counted("D") + Hex("05");
  EXPECT_EQ(ToHex(classic.substr(0, head.size())), ToHex(head));
  EXPECT_EQ(ToHex(exact.substr(0, head.size())), ToHex(head));
  // 12345678901234567890123 needs 74 bits: the nearest 64-bit significand,
  // 0xA750AD939D9C5091, drops the last ten (203 of 1024: down).
  EXPECT_EQ(ToHex(exact.substr(head.size(), 10)), "91 50 9C 9D 93 AD 50 A7 48 40");
}

}  // namespace
}  // namespace formfile
