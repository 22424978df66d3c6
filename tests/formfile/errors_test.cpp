#include "formfile/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace formfile {
namespace {

// Callers tell the failures apart by the class they catch: the stream family
// is one file's failed conversion, the filer family a damaged or unwritable
// stream within it, and every kind is an Exception with its message.
TEST(Errors, EachKindIsCaughtByItsFamilies) {
  struct Row {
    const char* name;
    void (*raise)();
    bool stream_family;
    bool filer_family;
  };
  const Row rows[] = {
      {"EStreamError", [] { throw EStreamError("m"); }, true, false},
      {"EFOpenError", [] { throw EFOpenError("m"); }, true, false},
      {"EFCreateError", [] { throw EFCreateError("m"); }, true, false},
      {"EFilerError", [] { throw EFilerError("m"); }, true, true},
      {"EReadError", [] { throw EReadError("m"); }, true, true},
      {"EWriteError", [] { throw EWriteError("m"); }, true, true},
      {"EInvalidImage", [] { throw EInvalidImage("m"); }, true, true},
      {"EParserError", [] { throw EParserError("m"); }, false, false},
      {"EConvertError", [] { throw EConvertError("m"); }, false, false},
      {"EOutOfMemory", [] { throw EOutOfMemory("m"); }, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool stream_family = false;
    bool filer_family = false;
    std::string message;
    try {
      try {
        try {
          row.raise();
        } catch (const EFilerError&) {
          filer_family = true;
          throw;
        }
      } catch (const EStreamError&) {
        stream_family = true;
        throw;
      }
    } catch (const Exception& error) {
      message = error.Message();
    }
    EXPECT_EQ(stream_family, row.stream_family);
    EXPECT_EQ(filer_family, row.filer_family);
    EXPECT_EQ(message, "m");
  }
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
