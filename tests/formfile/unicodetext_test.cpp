// The strings of later versions between UTF-8 and UTF-16 units: strict both
// ways, with the place of the first thing that is wrong.
#include "unicodetext.h"

#include <gtest/gtest.h>

#include <string>

namespace formfile {
namespace {

TEST(UnicodeText, BothWaysExactly) {
  const struct {
    std::string utf8;
    std::u16string units;
  } rows[] = {
      {"", u""},
      {"plain", u"plain"},
      {"\x7F\xC2\x80\xDF\xBF", u"\u007F\u0080\u07FF"},  // the ends of one and two bytes
      {"\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF"},    // of three bytes
      {"\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},    // around the surrogates
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010FFFF"},  // of four bytes: pairs
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.utf8);
    std::u16string units = u">";
    EXPECT_EQ(AppendUtf16FromUtf8(row.utf8, units), kValidText);
    EXPECT_EQ(units, u">" + row.units);
    std::string bytes = ">";
    EXPECT_EQ(AppendUtf8FromUtf16(row.units, bytes), kValidText);
    EXPECT_EQ(bytes, ">" + row.utf8);
  }
}

// The index of the first byte that is no part of UTF-8, and the units of
// the characters before the sequence it belongs to.
TEST(UnicodeText, NotUtf8) {
  const struct {
    const char* name;
    std::string bytes;
    std::size_t bad;
    std::u16string before;
  } rows[] = {
      {"a continuation byte alone", "ab\x80", 2, u"ab"},
      {"C0 and C1 start nothing", "\xC1\xBF", 0, u""},
      {"F5 and above start nothing", "x\xF5\x80\x80\x80", 1, u"x"},
      {"FF", "\xFF", 0, u""},
      {"overlong three bytes", "\xE0\x9F\xBF", 1, u""},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", 1, u""},
      {"a high surrogate", "\xED\xA0\x80", 1, u""},
      {"a low surrogate", "\xED\xBF\xBF", 1, u""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 1, u""},
      {"ASCII where the second byte belongs",
       "\xC3"
       "A",
       1, u""},
      {"ASCII where the third byte belongs",
       "\xE2\x82"
       "A",
       2, u""},
      {"ASCII where the fourth byte belongs",
       "\xF0\x9F\x98"
       "A",
       3, u""},
      {"cut off after one byte", "ok\xE2", 2, u"ok"},
      {"cut off after two bytes", "\xC3\xA9\xF0\x9F", 2, u"\u00E9"},
      {"cut off, and wrong before the end", "\xF0\x41", 1, u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::u16string units;
    EXPECT_EQ(AppendUtf16FromUtf8(row.bytes, units), row.bad);
    EXPECT_EQ(units, row.before);
  }
}

// UTF-8 holds no surrogate without its partner.
TEST(UnicodeText, UnpairedSurrogates) {
  const struct {
    std::u16string units;
    std::size_t bad;
  } rows[] = {
      {std::u16string{u'a', 0xD800}, 1},
      {std::u16string{0xDC00, u'a'}, 0},
      {std::u16string{0xDC00, 0xD800}, 0},
      {std::u16string{0xD83D, 0xDE00, 0xD83D, u'x'}, 2},
  };
  for (const auto& row : rows) {
    std::string bytes;
    EXPECT_EQ(AppendUtf8FromUtf16(row.units, bytes), row.bad);
  }
}

// Long runs of ASCII go over in blocks: a character outside it, or a byte or
// unit that is wrong, at every place before, across and after the blocks'
// edges.
TEST(UnicodeText, AnyPlaceInLongRunsOfAscii) {
  const struct {
    std::string utf8;
    std::u16string units;
  } characters[] = {
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (std::size_t at = 0; at <= 19; ++at) {
    SCOPED_TRACE(at);
    const std::string before(at, 'a');
    const std::string after(19 - at, 'b');
    const std::u16string units_before(at, u'a');
    const std::u16string units_after(19 - at, u'b');
    for (const auto& character : characters) {
      SCOPED_TRACE(character.utf8);
      const std::string utf8 = before + character.utf8 + after + character.utf8;
      const std::u16string units = units_before + character.units + units_after + character.units;
      std::u16string units_out = u">";
      EXPECT_EQ(AppendUtf16FromUtf8(utf8, units_out), kValidText);
      EXPECT_EQ(units_out, u">" + units);
      std::string utf8_out = ">";
      EXPECT_EQ(AppendUtf8FromUtf16(units, utf8_out), kValidText);
      EXPECT_EQ(utf8_out, ">" + utf8);
    }
    std::u16string units_out;
    EXPECT_EQ(AppendUtf16FromUtf8(before + "\xFF" + after, units_out), at);
    EXPECT_EQ(units_out, units_before);
    std::string utf8_out;
    EXPECT_EQ(AppendUtf8FromUtf16(units_before + u'\xDC00' + units_after, utf8_out), at);
    EXPECT_EQ(utf8_out, before);
  }
}

}  // namespace
}  // namespace formfile
