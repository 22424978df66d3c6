#include "hexdigits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace formfile {
namespace {

TEST(HexDigits, BytesBecomeCapitalDigitsHighNibbleFirst) {
  // Every byte value, in runs of every length up to past two wide steps.
  std::vector<std::uint8_t> bytes(256);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t from = 0; from + length <= bytes.size(); from += 29) {
      std::string digits(2 * length + 1, '!');
      HexFromBytes(bytes.data() + from, length, digits.data());
      std::string expected;
      for (std::size_t i = 0; i < length; ++i) {
        expected += "0123456789ABCDEF"[bytes[from + i] >> 4];
        expected += "0123456789ABCDEF"[bytes[from + i] & 15];
      }
      ASSERT_EQ(digits, expected + "!") << length << " bytes from " << from;
    }
  }
}

// The padded conversion gives what the pair by pair one gives, with a byte
// of every value breaking the digits at every position, and every limit.
TEST(HexDigits, PaddedDigitsReadAsThePlainOnes) {
  const std::string digits = "0123456789abcdefABCDEF";
  for (int value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::vector<std::uint8_t> text(40 + 16, 0);
      for (std::size_t i = 0; i < 40; ++i)
        text[i] = static_cast<std::uint8_t>(digits[(i * 7 + static_cast<std::size_t>(value)) % 22]);
      text[at] = static_cast<std::uint8_t>(value);
      for (std::size_t maximum :
           {std::size_t{3}, std::size_t{8}, std::size_t{19}, std::size_t{30}}) {
        std::uint8_t plain[32] = {}, padded[32] = {};
        const std::size_t count = BytesFromHex(text.data(), plain, maximum);
        ASSERT_EQ(BytesFromPaddedHex(text.data(), padded, maximum), count)
            << "byte " << value << " at " << at << ", at most " << maximum;
        ASSERT_EQ(std::string(plain, plain + count), std::string(padded, padded + count));
      }
    }
  }
}

}  // namespace
}  // namespace formfile
