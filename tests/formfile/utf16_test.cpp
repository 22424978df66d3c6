// Paths between the program's UTF-8 and the UTF-16 of the Windows API: exact
// both ways, also for names with a surrogate that has no partner.
#include "formfile/utf16.h"

#include <gtest/gtest.h>

namespace formfile {
namespace {

TEST(Utf16, BothWaysExactly) {
  struct Row {
    std::string utf8;
    std::u16string utf16;
  };
  const Row rows[] = {
      {"", u""},
      {"Main.dfm", u"Main.dfm"},
      {"C:\\F\\\xC3\xA9t\xC3\xA9.dfm", u"C:\\F\\\u00E9t\u00E9.dfm"},  // two bytes
      {"\xE8\xA1\xA8\xE7\xA4\xBA.txt", u"\u8868\u793A.txt"},          // three bytes
      {"\xF0\x9F\x93\x84.dfm", u"\U0001F4C4.dfm"},                    // a surrogate pair
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},          // the highest
      {"\xED\xA0\x80x", std::u16string{0xD800, u'x'}},                // a lone high half
      {"x\xED\xBF\xBF", std::u16string{u'x', 0xDFFF}},                // a lone low half
      {"\xED\xB0\x80\xED\xA0\x80", std::u16string{0xDC00, 0xD800}},   // halves the wrong way
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Utf16FromUtf8(row.utf8), row.utf16) << row.utf8;
    EXPECT_EQ(Utf8FromUtf16(row.utf16), row.utf8) << row.utf8;
  }
}

TEST(Utf16, TextThatIsNotUtf8IsRefused) {
  const char* const texts[] = {
      "\xE9t\xE9",             // Latin-1
      "\x80",                  // a continuation byte alone
      "\xC3",                  // cut off
      "\xE8\xA1",              // cut off
      "\xC0\xAF",              // overlong "/"
      "\xE0\x80\xAE",          // overlong "."
      "\xF0\x80\x80\xAE",      // overlong "."
      "\xF4\x90\x80\x80",      // beyond U+10FFFF
      "\xF8\x88\x80\x80\x80",  // five bytes
      "\xFF",
      "\xED\xA0\xBD\xED\xB3\x84",  // a pair as two halves: it has a four-byte form
  };
  for (const char* text : texts) EXPECT_EQ(Utf16FromUtf8(text), std::nullopt) << text;
}

}  // namespace
}  // namespace formfile
