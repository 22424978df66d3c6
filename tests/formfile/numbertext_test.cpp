#include "formfile/numbertext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formfile/errors.h"

namespace formfile {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;

TEST(IntegerText, SignedDecimal) {
  EXPECT_EQ(IntegerText(0), "0");
  EXPECT_EQ(IntegerText(-11), "-11");
  EXPECT_EQ(IntegerText(263), "263");
  EXPECT_EQ(IntegerText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntegerText(2147483647), "2147483647");
}

TEST(ParseInteger, AcceptsDecimalAndHex) {
  struct Row {
    const char* text;
    std::int32_t value;
  };
  const Row rows[] = {
      {"0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"+5", 5},
      {"   -11", -11},
      {"007", 7},
      {"$FF", 255},
      {"$ff", 255},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"$000000001", 1},  // leading zeros do not count as significant digits
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseInteger(row.text), row.value);
  }
}

TEST(ParseInteger, RejectsWithTheWholeText) {
  for (const char* text : {"2147483648", "-2147483649", "$100000000", "$", "-", "+", "",
                           "   ", "5 ", "1.5", "$-1", "-$1", "+-5", "12abc", "99999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_THAT([&] { ParseInteger(text); },
                ThrowsMessage<EConvertError>(
                    StrEq(std::string("'") + text + "' is not a valid integer value")));
  }
}

}  // namespace
}  // namespace formfile
