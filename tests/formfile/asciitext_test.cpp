#include "formfile/asciitext.h"

#include <gtest/gtest.h>

#include <string>

namespace formfile {
namespace {

TEST(AsciiText, SameTextFoldsOnlyAToZ) {
  struct Row {
    std::string a, b;
    bool same;
  };
  const Row rows[] = {
      {".dfm", ".DFM", true},
      {".Dfm", ".dFM", true},
      {"", "", true},
      {"az", "AZ", true},
      {"_1", "_1", true},
      {".dfm ", ".DFM", false},
      {"", ".DFM", false},
      {".dfn", ".DFM", false},
      // Neighbours of the letters that differ from each other by 0x20 as
      // lower and upper case letters do.
      {"`", "@", false},
      {"{", "[", false},
      {"\x7F", "_", false},
      // Bytes of a code page are no letters.
      {".df\xED", ".DF\xCD", false},
      {"\xE9t\xE9", "\xC9T\xC9", false},
      {std::string("a\0b", 3), std::string("A\0B", 3), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.a + " / " + row.b);
    EXPECT_EQ(SameText(row.a, row.b), row.same);
    EXPECT_EQ(SameText(row.b, row.a), row.same);
  }
}

TEST(AsciiText, FoldAsciiMakesOnlyAToZUpperCase) {
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<char>(c);
    const char expected = c >= 'a' && c <= 'z' ? "ABCDEFGHIJKLMNOPQRSTUVWXYZ"[c - 'a'] : byte;
    EXPECT_EQ(FoldAscii(byte), expected) << c;
  }
}

}  // namespace
}  // namespace formfile
