#include "textname.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "formfile/asciitext.h"
#include "formfile/errors.h"
#include "formfile/texttobinary.h"
#include "test_streams.h"

namespace formfile {
namespace {

using testing_support::Counted;
using testing_support::CountingStream;
using testing_support::Hex;
using testing_support::ToHex;

// What the binary-to-text conversion writes for `name` in `role`, and the
// form stream that holds it there.
struct Placement {
  std::string text;
  std::string stream;
};

Placement Place(const std::string& name, NameRole role) {
  const std::string root = "TPF0" + Counted("A") + Counted("");
  const std::string end = Hex("00 00");
  switch (role) {
    case NameRole::ClassName:
      return {"object " + name + "\r\nend\r\n", "TPF0" + Counted(name) + Counted("") + end};
    case NameRole::ObjectName:
      return {"object " + name + ": A\r\nend\r\n", "TPF0" + Counted("A") + Counted(name) + end};
    case NameRole::ObjectProperty:
      return {"object A\r\n  " + name + " = 1\r\nend\r\n",
              root + Counted(name) + Hex("02 01") + end};
    case NameRole::ItemProperty:
      return {"object A\r\n  C = <\r\n    item\r\n      " + name + " = 1\r\n    end>\r\nend\r\n",
              root + Counted("C") + Hex("0E 01") + Counted(name) + Hex("02 01 00 00") + end};
    case NameRole::SetElement:
      return {"object A\r\n  x = [" + name + "]\r\nend\r\n",
              root + Counted("x") + Hex("0B") + Counted(name) + Hex("00") + end};
    case NameRole::Identifier: {
      // The three words with tags of their own come back as those tags.
      std::string value = Hex("07") + Counted(name);
      if (SameText(name, "False")) value = Hex("08");
      if (SameText(name, "True")) value = Hex("09");
      if (SameText(name, "nil")) value = Hex("0D");
      return {"object A\r\n  x = " + name + "\r\nend\r\n", root + Counted("x") + value + end};
    }
  }
  return {};
}

// Whether the tokenizer and grammar read the text written for `name` back as
// the same name.
bool TextReadsBack(const std::string& name, NameRole role) {
  const Placement placement = Place(name, role);
  CountingStream input(placement.text);
  CountingStream output;
  try {
    TextToBinary(input, output);
  } catch (const Exception&) {
    return false;
  }
  return output.Bytes() == placement.stream;
}

// The rules against the tokenizer itself: for every short name over bytes
// that matter to it, and for the keywords, the check accepts exactly the
// names that the text form reads back.
TEST(TextName, AcceptsExactlyTheNamesThatReadBack) {
  const std::vector<std::string> pieces = {"a", "Z", "_", "7", ".", " ", "-", "\xE9", "\x01", "'"};
  std::vector<std::string> names = {"",      "object", "Object.Name", "INHERITED", "end",
                                    "End.x", "x.end",  "item",        "inline",    "nil",
                                    "TRUE",  "false",  "Ending"};
  for (const std::string& a : pieces) {
    names.push_back(a);
    for (const std::string& b : pieces) {
      names.push_back(a + b);
      for (const std::string& c : pieces) names.push_back(a + b + c);
    }
    // Around 16 bytes, the most that one look takes, with the byte that
    // matters at its start, middle and end.
    for (const char* head : {"Abcdefghijklmn", "Abcdefghijklmno", "Abcdefghijklmnop"})
      names.push_back(std::string(head) + a);
    names.push_back(a + "bcdefghijklmnop");
    names.push_back("Abcdefg" + a + "hijklmn");
    names.push_back("Abcdefg." + a + "hijklm");
    names.push_back("Object." + a);
  }
  int accepted = 0;
  for (const NameRole role : {NameRole::ClassName, NameRole::ObjectName, NameRole::ObjectProperty,
                              NameRole::ItemProperty, NameRole::SetElement, NameRole::Identifier}) {
    for (const std::string& name : names) {
      // An empty object name is written without its ": "; an empty name
      // elsewhere is refused or cannot be stored.
      if (name.empty()) continue;
      SCOPED_TRACE(testing::Message()
                   << "role " << static_cast<int>(role) << ", name " << ToHex(name));
      const bool reads_back = UnreadableNameByte(name, role) == kReadsBack;
      EXPECT_EQ(reads_back, TextReadsBack(name, role));
      accepted += reads_back ? 1 : 0;
    }
  }
  EXPECT_GT(accepted, 0);
}

TEST(TextName, TheFirstByteThatCannotStand) {
  struct Row {
    const char* name;
    NameRole role;
    std::size_t index;
  };
  const Row rows[] = {
      {"Font.Style", NameRole::ObjectProperty, kReadsBack},
      {"", NameRole::ObjectName, kReadsBack},
      {"", NameRole::ClassName, 0},
      {"1a", NameRole::Identifier, 0},
      {"ab c", NameRole::Identifier, 2},
      {"a..b", NameRole::ObjectProperty, 1},
      {"a.b.", NameRole::Identifier, 3},
      {"a.b", NameRole::SetElement, 1},
      {"end.x", NameRole::ObjectProperty, 0},
      {"Object", NameRole::ItemProperty, kReadsBack},
      {"END", NameRole::ItemProperty, 0},
      // Longer names, which are looked at many bytes at a time.
      {"Control123456Click", NameRole::Identifier, kReadsBack},
      {"Items.Strings", NameRole::ObjectProperty, kReadsBack},
      {"Inherits1.Font", NameRole::ObjectProperty, kReadsBack},
      {"INHERITED.Font", NameRole::ObjectProperty, 0},
      {"A_long_name_of_many_bytes", NameRole::ClassName, kReadsBack},
      {"A_long_name_of_many bytes", NameRole::ClassName, 19},
      {"Abcdefg\xE9", NameRole::SetElement, 7},
      {"Abcdefgh.ijklmnopq.9", NameRole::Identifier, 18},
  };
  for (const Row& row : rows)
    EXPECT_EQ(UnreadableNameByte(row.name, row.role), row.index) << row.name;
}

// The keyword comparison folds as SameText does: every byte value at every
// place of each keyword, and words one byte longer or shorter.
TEST(TextName, KeywordsCompareAsSameText) {
  for (const std::string_view keyword :
       {kObjectKeyword, kInheritedKeyword, kInlineKeyword, kEndKeyword, kItemEndKeyword,
        kItemKeyword, kNullWord, std::string_view("ABCDEFGHIJKLMNOPQ")}) {
    for (std::size_t at = 0; at < keyword.size(); ++at) {
      for (int value = 0; value < 256; ++value) {
        std::string word(keyword);
        word[at] = static_cast<char>(value);
        ASSERT_EQ(SameAsKeyword(word, keyword), SameText(word, keyword))
            << keyword << ", byte " << value << " at " << at;
      }
    }
    const std::string word(keyword);
    EXPECT_TRUE(SameAsKeyword(word, keyword));
    EXPECT_FALSE(SameAsKeyword(word + "x", keyword));
    EXPECT_FALSE(SameAsKeyword(word.substr(1), keyword));
  }
}

}  // namespace
}  // namespace formfile
