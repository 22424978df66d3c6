#include "formfile/errors.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace formfile {
namespace {

TEST(Errors, StreamFamilyIsDecidedByDerivation) {
  static_assert(std::is_base_of_v<std::exception, Exception>);
  static_assert(std::is_base_of_v<EStreamError, EFOpenError>);
  static_assert(std::is_base_of_v<EStreamError, EFCreateError>);
  static_assert(std::is_base_of_v<EFilerError, EReadError>);
  static_assert(std::is_base_of_v<EFilerError, EWriteError>);
  static_assert(std::is_base_of_v<EFilerError, EInvalidImage>);
  static_assert(std::is_base_of_v<EStreamError, EFilerError>);
  static_assert(!std::is_base_of_v<EStreamError, EParserError>);
  static_assert(!std::is_base_of_v<EStreamError, EConvertError>);
  static_assert(!std::is_base_of_v<EStreamError, EOutOfMemory>);

  // A catch of the family takes every member and lets the others pass.
  auto caught_as_stream_error = [](auto&& raise) {
    try {
      raise();
    } catch (const EStreamError&) {
      return true;
    } catch (const Exception&) {
      return false;
    }
    return false;
  };
  EXPECT_TRUE(caught_as_stream_error([] { throw EInvalidImage("x"); }));
  EXPECT_TRUE(caught_as_stream_error([] { throw EStreamError("x"); }));
  EXPECT_FALSE(caught_as_stream_error([] { throw EParserError("x"); }));
  EXPECT_FALSE(caught_as_stream_error([] { throw EOutOfMemory("x"); }));
}

TEST(Errors, MessageIsCarriedAsBytes) {
  const std::string path = "C:\\F\\\xE9t\xE9.dfm";
  EReadError error(FormatMessage(messages::kCannotOpenFile, path));
  EXPECT_EQ(error.Message(), "Cannot open file " + path);
  EXPECT_STREQ(error.what(), ("Cannot open file " + path).c_str());
}

TEST(Errors, FormatMessageFillsTheTemplateOnce) {
  EXPECT_EQ(FormatMessage(messages::kOnLine, "Line too long", 7), "Line too long on line 7");
  EXPECT_EQ(FormatMessage(messages::kCharExpected, "="), "''='' expected");
  // A placeholder inside the filled-in text is left alone.
  EXPECT_EQ(FormatMessage(messages::kOnLine, "%d %s expected", 3), "%d %s expected on line 3");
  EXPECT_EQ(FormatMessage(messages::kInvalidInteger, "$"), "'$' is not a valid integer value");
}

}  // namespace
}  // namespace formfile
