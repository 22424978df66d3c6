/*
 * Checks the conversion of binary form streams into their text form by building small streams byte
 * by byte and comparing text, error and failure place. Most tests go through Convert, which picks
 * the entry point with or without a resource header and turns an exception into plain strings, so
 * rows of a table can be compared field by field. OneProperty wraps a single value in a minimal
 * root object, and PropertyText strips that wrapper from the result again. The later tests call
 * BinaryToText directly where the stream itself matters: its final position, the sizes of its
 * reads and writes, or a write that falls short.
 */
#include "formfile/binarytotext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bytes.h"
#include "bytesink.h"
#include "failure_place.h"
#include "formfile/errors.h"
#include "formfile/settings.h"
#include "formfile/texttobinary.h"
#include "test_streams.h"
#include "window_forms.h"

namespace formfile {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using testing_support::Counted;
using testing_support::CountingStream;
using testing_support::Hex;
using testing_support::ShortWriteStream;

// The text written for `input`, and the failure if there was one.
struct Outcome {
  // Filled on failure too, with whatever reached the output before the exception left the
  // converter.
  std::string text;
  std::string error;  // "" on success, else "<kind>: <message>"
  // Stays default-constructed on success and for a write error, because only the two input-side
  // errors set it.
  TFailurePlace place;
};

Outcome Convert(const std::string& input_bytes, bool with_header = false,
                const TConvertOptions& options = {}) {
  // Both streams live outside the try block, so the partial output can still be read after a
  // catch. An exception of a type not caught below leaves this helper and fails the calling test.
  CountingStream input(input_bytes);
  CountingStream output;
  Outcome outcome;
  try {
    if (with_header) {
      ResourceToText(input, output, options);
    } else {
      BinaryToText(input, output, options);
    }
  } catch (const EInvalidImage& e) {
    outcome.error = "EInvalidImage: " + e.Message();
    outcome.place = e.Place();
  } catch (const EReadError& e) {
    outcome.error = "EReadError: " + e.Message();
    outcome.place = e.Place();
  } catch (const EWriteError& e) {
    // No place is copied here, so a row that compares places cannot be used for write errors; a
    // separate test below looks at their place.
    outcome.error = "EWriteError: " + e.Message();
  }
  outcome.text = output.Bytes();
  return outcome;
}

// A root object "object T" holding the one property S with the given value.
std::string OneProperty(const std::string& value, const std::string& name = "S") {
  // The value starts after 4 signature bytes, 2 for the class name, 1 for the empty object name
  // and, with the default name, 2 for the property name. Of the two closing zeros the first ends
  // the property list and the second ends the list of child objects. The value has to bring its
  // own terminators, since these two are already spoken for.
  return "TPF0" + Counted("T") + Counted("") + Counted(name) + value + Hex("00 00");
}

// The text between "object T" and "end" for OneProperty.
std::string PropertyText(const std::string& value, const TConvertOptions& options = {}) {
  // The error is dropped, so a value that fails to convert shows up only as a text that differs
  // from the expected one.
  const std::string text = Convert(OneProperty(value), false, options).text;
  const std::string head = "object T\r\n";
  const std::string tail = "end\r\n";
  // A text that cannot hold both outer lines is returned with a mark; otherwise the unsigned
  // subtraction below could wrap round.
  if (text.size() < head.size() + tail.size()) return "<short: " + text + ">";
  return text.substr(head.size(), text.size() - head.size() - tail.size());
}

// Tag 06 is followed by a single length byte, so the string may have at most 255 bytes; a longer
// one would get a length cut to its low 8 bits. Longer strings in these tests use tag 0C with a
// four-byte length instead.
std::string ShortString(const std::string& s) {
  return Hex("06") + std::string(1, static_cast<char>(s.size())) + s;
}

// Passing true sends the fixture through ResourceToText, so the resource header in front of the
// form is part of what is converted.
TEST(BinaryToText, MainWindowForm) {
  const Outcome outcome = Convert(testing_support::MainWindowResource(), true);
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.text, testing_support::MainWindowText());
}

TEST(BinaryToText, Strings) {
  const std::string x64(64, 'x'), x65(65, 'x'), y130(130, 'y'), tabs(66, '\t');
  std::string tab_codes;
  // 64 codes, not 66: a line is limited by the bytes of the value it stands for, not by its
  // columns. 66 tabs therefore give 64 times #9 (128 columns) on the first line and #9#9 on the
  // second.
  for (int i = 0; i < 64; ++i) tab_codes += "#9";
  struct Row {
    const char* name;
    std::string value;
    std::string text;
  };
  // Up to 64 bytes stay behind the equals sign; from 65 on the value moves to lines of its own,
  // one level deeper, joined by " +". The length 2C 01 00 00 is 300 with the low byte first, hence
  // four lines of 64 and one of 44. Bytes below 32 and the apostrophe become # codes outside the
  // quotes, while 7F and everything above is written raw between them.
  const Row rows[] = {
      {"empty", ShortString(""), "  S = ''\r\n"},
      {"64 bytes", ShortString(x64), "  S = '" + x64 + "'\r\n"},
      {"65 bytes", ShortString(x65), "  S = \r\n    '" + x64 + "' +\r\n    'x'\r\n"},
      {"130 bytes", ShortString(y130),
       "  S = \r\n    '" + y130.substr(0, 64) + "' +\r\n    '" + y130.substr(0, 64) +
           "' +\r\n    'yy'\r\n"},
      {"codes", ShortString("It's\r\nok"), "  S = 'It'#39's'#13#10'ok'\r\n"},
      {"66 tabs", ShortString(tabs), "  S = \r\n    " + tab_codes + " +\r\n    #9#9\r\n"},
      {"high bytes", ShortString("\xE9\x7F\x80\xFF"), "  S = '\xE9\x7F\x80\xFF'\r\n"},
      {"apostrophe only", ShortString("'"), "  S = #39\r\n"},
      {"long string tag", Hex("0C 03 00 00 00") + "abc", "  S = 'abc'\r\n"},
      {"long string of 300", Hex("0C 2C 01 00 00") + std::string(300, 'L'),
       "  S = \r\n    '" + std::string(64, 'L') + "' +\r\n    '" + std::string(64, 'L') +
           "' +\r\n    '" + std::string(64, 'L') + "' +\r\n    '" + std::string(64, 'L') +
           "' +\r\n    '" + std::string(44, 'L') + "'\r\n"},
      {"a code ends a full line", ShortString(std::string(63, 'a') + "\x01" + "b"),
       "  S = \r\n    '" + std::string(63, 'a') + "'#1 +\r\n    'b'\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PropertyText(row.value), row.text);
  }
}

TEST(BinaryToText, StringsKeepDoubleByteCharactersWhole) {
  // 0xB0 counts as a lead byte under these options, so it and the byte after it must end up on the
  // same line.
  const TConvertOptions gbk{LeadBytesForCharset("GBK")};
  const std::string wide = "\xB0\xA1";  // one double-byte character
  const std::string codes63 = [] {
    std::string s;
    for (int i = 0; i < 63; ++i) s += "#1";
    return s;
  }();
  struct Row {
    const char* name;
    std::string value;
    std::string text;
  };
  // With 63 letters in front, the lead byte would be the 64th byte and its partner the 65th, so
  // the line ends after 63 and the pair opens the next one. After 63 codes the quote has already
  // been opened when the pair is moved, which leaves '' at the line's end. In the last row the
  // value has exactly 64 bytes, so it starts behind the equals sign, yet the lone lead byte is
  // still moved to a second line.
  const Row rows[] = {
      {"63 letters, a character, b", std::string(63, 'a') + wide + "b",
       "  S = \r\n    '" + std::string(63, 'a') + "' +\r\n    '" + wide + "b'\r\n"},
      {"63 codes, a character, b", std::string(63, '\x01') + wide + "b",
       "  S = \r\n    " + codes63 + "'' +\r\n    '" + wide + "b'\r\n"},
      {"a character across 64 after a pair", wide + std::string(61, 'c') + wide + "d",
       "  S = \r\n    '" + wide + std::string(61, 'c') + "' +\r\n    '" + wide + "d'\r\n"},
      {"a character right after 64", wide + std::string(62, 'c') + wide + "d",
       "  S = \r\n    '" + wide + std::string(62, 'c') + "' +\r\n    '" + wide + "d'\r\n"},
      {"an unpaired lead byte at the end of a full line", std::string(63, 'e') + "\xB0",
       "  S = '" + std::string(63, 'e') + "' +\r\n    '\xB0'\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PropertyText(ShortString(row.value), gbk), row.text);
  }
  // Without lead bytes the same string is cut after 64 bytes.
  EXPECT_EQ(PropertyText(ShortString(std::string(63, 'a') + wide + "b")),
            "  S = \r\n    '" + std::string(63, 'a') + "\xB0' +\r\n    '\xA1" + "b'\r\n");
}

// Each byte differs from its neighbours, so a dropped, repeated or swapped byte shows in the hex
// digits. The values wrap at 256, which the calls here stay well below.
std::string Bytes(int first, int count) {
  std::string b;
  for (int i = 0; i < count; ++i) b.push_back(static_cast<char>(first + i));
  return b;
}

std::string BinaryValue(const std::string& payload) {
  std::string length;
  // The length goes out low byte first: a payload of 40 bytes gives 28 00 00 00.
  for (int i = 0; i < 4; ++i) length.push_back(static_cast<char>(payload.size() >> (8 * i)));
  return Hex("0A") + length + payload;
}

TEST(BinaryToText, OtherValues) {
  const std::string digits32 = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
  const std::string s70(70, 'v');
  struct Row {
    const char* name;
    std::string value;
    std::string text;
  };
  // Binary data is broken into lines of 32 bytes, and the break after the brace already comes at
  // exactly 32; 3 bytes stay on the property's line. A negative length yields the same {} as zero.
  // In a collection an integer before the 01 is the item's index: 02 00 01 opens item [0], a bare
  // 01 opens an item without one, and 00 ends first the item, then the collection. Integers are
  // signed, so F5 is 245 - 256 = -11.
  const Row rows[] = {
      {"binary of 3", BinaryValue(Hex("01 AB FF")), "  S = {01ABFF}\r\n"},
      {"binary of 0", BinaryValue(""), "  S = {}\r\n"},
      {"binary of negative length", Hex("0A FF FF FF FF"), "  S = {}\r\n"},
      {"binary of 32", BinaryValue(Bytes(0, 32)), "  S = {\r\n    " + digits32 + "}\r\n"},
      {"binary of 40", BinaryValue(Bytes(0, 40)),
       "  S = {\r\n    " + digits32 + "\r\n    2021222324252627}\r\n"},
      {"list of a and b", Hex("01") + ShortString("a") + ShortString("b") + Hex("00"),
       "  S = (\r\n    'a'\r\n    'b')\r\n"},
      {"empty list", Hex("01 00"), "  S = ()\r\n"},
      {"nested list", Hex("01 01 02 01 02 02 00 02 03 00"),
       "  S = (\r\n    (\r\n      1\r\n      2)\r\n    3)\r\n"},
      {"list with a long string", Hex("01") + ShortString("short") + ShortString(s70) + Hex("00"),
       "  S = (\r\n    'short'\r\n    \r\n      '" + s70.substr(0, 64) + "' +\r\n      '" +
           s70.substr(0, 6) + "')\r\n"},
      {"list tag with the high bit", Hex("81 02 07 00"), "  S = (\r\n    7)\r\n"},
      {"set", Hex("0B") + Counted("fsBold") + Counted("fsItalic") + Hex("00"),
       "  S = [fsBold, fsItalic]\r\n"},
      {"empty set", Hex("0B 00"), "  S = []\r\n"},
      {"collection",
       Hex("0E 02 00 01") + Counted("Width") + Hex("02 32 00 01") + Counted("Text") +
           ShortString("x") + Hex("00 00"),
       "  S = <\r\n    item [0]\r\n      Width = 50\r\n    end\r\n    item\r\n"
       "      Text = 'x'\r\n    end>\r\n"},
      {"collection index of Int16", Hex("0E 03 2C 01 01 00 00"),
       "  S = <\r\n    item [300]\r\n    end>\r\n"},
      {"empty collection", Hex("0E 00"), "  S = <>\r\n"},
      {"nil", Hex("0D"), "  S = nil\r\n"},
      {"true", Hex("09"), "  S = True\r\n"},
      {"false", Hex("08"), "  S = False\r\n"},
      {"identifier", Hex("07") + Counted("clRed"), "  S = clRed\r\n"},
      {"int8", Hex("02 F5"), "  S = -11\r\n"},
      {"int32", Hex("04 00 00 00 80"), "  S = -2147483648\r\n"},
  };
  // The long string inside a list begins with its own line break, as it does after an equals sign,
  // so the expected text holds a line of indentation only.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PropertyText(row.value), row.text);
  }
}

TEST(BinaryToText, ObjectHeaders) {
  struct Row {
    const char* name;
    std::string record;
    std::string line;
  };
  // A first byte of F0 to FF is a prefix whose low bits are flags: 1 gives inherited, 2 announces
  // a position, 4 gives inline, and 8 changes nothing. F3 is 1 + 2, so an integer follows before
  // the class name, and 02 02 prints as [2]. The record holds the class name first, while the text
  // puts the object name first.
  const Row rows[] = {
      {"both flags and a position", Hex("F3 02 02") + Counted("TPanel") + Counted("Panel1"),
       "inherited Panel1: TPanel [2]"},
      {"no object name", Counted("TPanel") + Counted(""), "object TPanel"},
      {"bit 8 alone", Hex("F8") + Counted("TPanel") + Counted("P"), "object P: TPanel"},
      {"the inline flag and bit 8", Hex("FC") + Counted("TPanel") + Counted("P"),
       "inline P: TPanel"},
      {"prefix without flags", Hex("F0") + Counted("TPanel") + Counted("P"), "object P: TPanel"},
      {"position of Int32", Hex("F2 04 00 00 00 80") + Counted("TPanel") + Counted("P"),
       "object P: TPanel [-2147483648]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The tested record is a child: the 00 before it ends the root's empty property list, the two
    // after it close the child itself, and the last one ends the root's list of children.
    const Outcome outcome = Convert("TPF0" + Counted("TForm") + Counted("F") + Hex("00") +
                                    row.record + Hex("00 00") + Hex("00"));
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.text, "object F: TForm\r\n  " + row.line + "\r\n  end\r\nend\r\n");
  }
}

TEST(BinaryToText, FailuresKeepWhatWasRenderedAndSayWhere) {
  // These are 11 bytes, so the form's signature is expected at offset 11. A wrong signature is
  // placed there, and one cut after 2 bytes is placed at 13, the end of the input.
  const std::string header = Hex("FF 0A 00") + "T" + Hex("00 30 10 00 00 00 00");
  struct Row {
    const char* name;
    std::string input;
    bool with_header;
    std::string error;
    std::string text;
    std::int64_t byte;  // where the failure is placed
  };
  // A wrong byte is placed where it stands, a cut at the end of the input. The cut binary value
  // still has 16 of its first 32 bytes (offsets 14 to 29), but none of their digits is written. A
  // length of 2^31 fails at 14, right behind the length field, whereas 2^31 - 1 is accepted as a
  // length and fails at 19, once the input has run out.
  const Row rows[] = {
      {"empty input", "", true, "EInvalidImage: Invalid stream format", "", 0},
      {"text form in a .dfm", "object Form1: TForm1\r\nend\r\n", true,
       "EInvalidImage: Invalid stream format", "", 0},
      {"line ends converted", Hex("FF 0D 0A 00") + "T" + Hex("00 30 10 00 00 00 00"), true,
       "EInvalidImage: Invalid stream format", "", 1},
      {"no signature", header + "TPF1" + Counted("T"), true, "EReadError: Invalid stream format",
       "", 11},
      {"short signature", header + "TP", true, "EReadError: Stream read error", "", 13},
      {"only FF 0A 00", Hex("FF 0A 00"), true, "EReadError: Stream read error", "", 10},
      {"cut in the first property's name", "TPF0" + Counted("T") + Counted("") + Hex("04") + "Le",
       false, "EReadError: Stream read error", "object T\r\n  ", 10},
      {"cut in a binary value", OneProperty(Hex("0A 40 00 00 00") + Bytes(0, 40)).substr(0, 30),
       false, "EReadError: Stream read error", "object T\r\n  S = {\r\n    ", 30},
      {"integer tag with the high bit", OneProperty(Hex("82 05")), false,
       "EReadError: Invalid property value", "object T\r\n  S = ", 9},
      {"item without its list", OneProperty(Hex("0E 02 00 06 01") + "x" + Hex("00")), false,
       "EReadError: Invalid property value", "object T\r\n  S = <\r\n    item [0]\r\n", 12},
      {"long string of 2^31", OneProperty(Hex("0C 00 00 00 80") + "abc"), false,
       "EReadError: Stream read error", "object T\r\n  S = ", 14},
      {"long string longer than the input", OneProperty(Hex("0C FF FF FF 7F") + "abc"), false,
       "EReadError: Stream read error", "object T\r\n  S = ", 19},
      {"unknown tag in a list", OneProperty(Hex("01 02 01 16 00")), false,
       "EReadError: Invalid property value", "object T\r\n  S = (\r\n    1\r\n    ", 12},
      {"tag 0x80 in a list", OneProperty(Hex("01 80 00")), false,
       "EReadError: Invalid property value", "object T\r\n  S = (\r\n    ", 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Convert(row.input, row.with_header);
    EXPECT_EQ(outcome.error, row.error);
    EXPECT_EQ(outcome.text, row.text);
    EXPECT_EQ(outcome.place, TFailurePlace::Byte(row.byte));
  }
}

// OneProperty's value starts at this offset: "TPF0", the class name "T",
// the empty object name, the property name "S".
constexpr std::int64_t kValueOffset = 9;

// A byte that names no value where a value is due fails there: its text
// would have a value missing.
TEST(BinaryToText, TagsThatNameNoValueFailWhereTheyStand) {
  struct Row {
    const char* name;
    std::string value;
    std::string text;
    std::int64_t offset;
  };
  // The offsets count from the value's own tag. In the list, 01 is at +0, the integer 02 01 at +1
  // and +2, and the bad 16 at +3. In the item, 0E 01 and the counted name P take four bytes, which
  // puts the bad tag at +4.
  const Row rows[] = {
      {"22, the first unassigned tag", Hex("16") + "fifteen letters" + Hex("02 07 00"),
       "object T\r\n  S = ", kValueOffset},
      {"0x91, a later version's Date with the high bit", Hex("91 00 00"),
       "object T\r\n  S = ", kValueOffset},
      {"a space, a TAB expanded", Hex("20 20 20 20"), "object T\r\n  S = ", kValueOffset},
      {"127", Hex("7F"), "object T\r\n  S = ", kValueOffset},
      {"0x80, Null with the high bit", Hex("80"), "object T\r\n  S = ", kValueOffset},
      {"0x8F", Hex("8F"), "object T\r\n  S = ", kValueOffset},
      {"in a list", Hex("01 02 01 16 00"), "object T\r\n  S = (\r\n    1\r\n    ",
       kValueOffset + 3},
      {"as an item's property value", Hex("0E 01") + Counted("P") + Hex("16 00 00"),
       "object T\r\n  S = <\r\n    item\r\n      P = ", kValueOffset + 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Convert(OneProperty(row.value));
    EXPECT_EQ(outcome.error, "EReadError: Invalid property value");
    // The property's name and equals sign are already out when the tag is read, so the text stops
    // right behind them.
    EXPECT_EQ(outcome.text, row.text);
    EXPECT_EQ(outcome.place, TFailurePlace::Byte(row.offset));
  }
}

// A name that the text form would not read back as the same name fails at
// its first byte that the text cannot carry; every other name is kept.
TEST(BinaryToText, NamesMustReadBackFromTheText) {
  const std::string root = "TPF0" + Counted("T") + Counted("");
  // The name's length byte is at offset 7 and its first letter at 8. The value is the integer 1,
  // followed by the two zeros that close the object, so only the name can make the conversion
  // fail.
  auto property = [&](const std::string& name) {
    return root + Counted(name) + Hex("02 01 00 00");
  };
  auto identifier = [&](const std::string& word) { return OneProperty(Hex("07") + Counted(word)); };
  auto element = [&](const std::string& name) {
    // A valid element comes first, so the tested name begins at +9: one tag byte, seven for
    // fsBold, one length byte. The dot in fs.Bold is its third byte, hence +11.
    return OneProperty(Hex("0B") + Counted("fsBold") + Counted(name) + Hex("00"));
  };
  auto header = [](const std::string& class_name, const std::string& object_name) {
    return "TPF0" + Counted(class_name) + Counted(object_name) + Hex("00 00");
  };
  auto item_property = [&](const std::string& name) {
    // 0E 01 opens an unnumbered item. Its first closing zero ends the item and the second the
    // collection; OneProperty then adds the two for the object.
    return OneProperty(Hex("0E 01") + Counted(name) + Hex("02 01 00 00"));
  };
  constexpr std::int64_t kName = 8;  // the first byte of the property name
  struct Row {
    const char* name;
    std::string input;
    std::int64_t bad_byte;  // -1: reads back
  };
  // A dot must be followed by a letter or underscore, and if it is not, the dot itself is
  // reported: a..b and a.1 both fail at their second byte. An empty name has no byte to point to,
  // so its length byte is named instead, such as offset 4 for the class name. Keywords are
  // compared without regard to case and only as a whole first part, and they are reported at their
  // first letter.
  const Row rows[] = {
      // Property names: dotted names.
      {"plain", property("Caption"), -1},
      {"dotted", property("Font.Style"), -1},
      {"underscores and digits", property("_a1.b_2"), -1},
      {"leading digit", property("1x"), kName},
      {"blank", property("a b"), kName + 1},
      {"control byte", property("a\x01"), kName + 1},
      {"byte of a code page", property("na\xEFve"), kName + 2},
      {"two dots", property("a..b"), kName + 1},
      {"dot at the end", property("a."), kName + 1},
      {"dot at the start", property(".a"), kName},
      {"digit after a dot", property("a.1"), kName + 1},
      // A keyword as the first part ends an object's property list.
      {"end", property("end"), kName},
      {"Object", property("Object"), kName},
      {"INHERITED.X", property("INHERITED.X"), kName},
      {"a keyword later on", property("Font.End"), -1},
      {"a keyword's prefix", property("Ending"), -1},
      // In a collection item only end ends the list.
      {"item property object", item_property("object"), -1},
      {"item property end", item_property("End"), kValueOffset + 3},
      // Identifier values: dotted names, keywords included.
      {"identifier", identifier("clRed"), -1},
      {"dotted identifier", identifier("Table1.Field"), -1},
      {"keyword identifier", identifier("end"), -1},
      {"identifier with a blank", identifier("cl Red"), kValueOffset + 4},
      {"empty identifier", identifier(""), kValueOffset + 1},
      {"identifier a-b", identifier("a-b"), kValueOffset + 3},
      // Set elements: single names.
      {"set element", element("fsItalic"), -1},
      {"dotted set element", element("fs.Bold"), kValueOffset + 11},
      {"set element with a blank", element("fs Bold"), kValueOffset + 11},
      // Class and object names: single names; the object name may be empty.
      {"no object name", header("TForm", ""), -1},
      {"empty class name", header("", "F"), 4},
      {"dotted class name", header("Unit1.TForm", "F"), 10},
      {"object name with a digit first", header("TForm", "1F"), 11},
      {"dotted object name", header("TForm", "a.b"), 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Convert(row.input);
    // Names that are kept are checked only for the absence of an error; their text is not compared
    // here.
    if (row.bad_byte < 0) {
      EXPECT_EQ(outcome.error, "");
    } else {
      EXPECT_EQ(outcome.error, "EReadError: Invalid name");
      EXPECT_EQ(outcome.place, TFailurePlace::Byte(row.bad_byte));
    }
  }
  // The name that fails is not written.
  EXPECT_EQ(Convert(property("a b")).text, "object T\r\n  ");
}

// The resource header holds at most 70 bytes of the root class name, so a
// form resource file with a longer one would not come back as one.
TEST(BinaryToText, ARootClassNameLongerThanTheHeaderTakesFails) {
  const std::string header = Hex("FF 0A 00") + "T" + Hex("00 30 10 00 00 00 00");
  auto form = [](std::size_t length) {
    return "TPF0" + Counted(std::string(length, 'T')) + Counted("") + Hex("00 00");
  };
  // The limit is tested from both sides: 70 bytes pass and 71 fail.
  EXPECT_EQ(Convert(header + form(70), true).error, "");
  const Outcome outcome = Convert(header + form(71), true);
  EXPECT_EQ(outcome.error, "EInvalidImage: Root class name too long for the resource header");
  EXPECT_EQ(outcome.text, "");
  // The place is the class name's length byte, behind the resource header and the 4 signature
  // bytes: 11 + 4 = 15.
  EXPECT_EQ(outcome.place, TFailurePlace::Byte(static_cast<std::int64_t>(header.size()) + 4));
  // A bare form stream has no header to fit; a child's class name neither.
  EXPECT_EQ(Convert(form(71)).error, "");
  // Dropping the first 4 bytes removes the signature, which turns a whole form into a record that
  // can stand as a child. Its class name of 100 bytes passes although a header is present, because
  // the limit concerns the root alone.
  EXPECT_EQ(Convert(header + "TPF0" + Counted("T") + Counted("") + Hex("00") + form(100).substr(4) +
                        Hex("00"),
                    true)
                .error,
            "");
}

// A set too long for one line that the tokenizer takes goes on on the next
// lines, one level deeper, and still reads back as the same set.
TEST(BinaryToText, LongSetsGoOnOnTheNextLines) {
  std::string elements, names;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "element" + std::to_string(1000 + i);  // 11 bytes each
    elements += Counted(name);
    // Joins the names as they would stand on one unbroken line, each taking 13 columns with its
    // comma and blank; the expected first line is cut out of this.
    names += (names.empty() ? "" : ", ") + name;
  }
  const std::string stream = OneProperty(Hex("0B") + elements + Hex("00"));
  const std::string text = Convert(stream).text;
  // The first line holds "  S = [" and 157 elements with their ", " (2046
  // columns), then a "," instead of the blank.
  const std::size_t first_line_end = text.find("\r\n", 10);
  // 7 columns for the opening and 157 * 13 - 2 for the elements make 2046, and the comma makes
  // 2047. One more element would go past the 2048 checked below.
  EXPECT_EQ(text.substr(0, first_line_end),
            "object T\r\n  S = [" + names.substr(0, 157 * 13 - 2) + ",");
  // Elements 1000 to 1156 fill the first line, so the second starts with 1157. The 17 characters
  // are the line break, four blanks and the name.
  EXPECT_EQ(text.substr(first_line_end, 17), "\r\n    element1157");
  std::size_t longest = 0;
  // Measures each line without its line break. The text ends with a line break, so no last line is
  // left out.
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    longest = std::max(longest, end - start);
  EXPECT_LE(longest, 2048u);
  // Converting the text back must give the very same bytes, which shows that a line break inside a
  // set does not change it.
  CountingStream input(text);
  CountingStream back;
  TextToBinary(input, back);
  EXPECT_EQ(back.Bytes(), stream);
}

TEST(BinaryToText, BytesAfterTheRootAreNeverRead) {
  CountingStream input(OneProperty(Hex("02 01")) + "trailing");
  CountingStream output;
  BinaryToText(input, output);
  // The input must stand right behind the root's closing zeros, at 13 here, so that a caller can
  // go on with what follows the form.
  EXPECT_EQ(input.Position(), static_cast<std::int64_t>(OneProperty(Hex("02 01")).size()));
  EXPECT_EQ(output.Bytes(), "object T\r\n  S = 1\r\nend\r\n");
}

TEST(BinaryToText, LongFormsStreamThroughWholeBuffers) {
  std::string stream = "TPF0" + Counted("TForm") + Counted("F");
  std::string text = "object F: TForm\r\n";
  // Lines of 16 bytes and more: over twice the text's buffer.
  const int count = static_cast<int>(2 * TByteSink::kConversionBuffer / 16) + 3000;
  for (int i = 0; i < count; ++i) {
    const std::string name = std::string("P").append(std::to_string(i));
    // 03 marks a two-byte integer, low byte first: E8 03 is 1000.
    stream += Counted(name) + Hex("03 E8 03");
    text.append("  ").append(name).append(" = 1000\r\n");
  }
  stream += Hex("00 00");
  text += "end\r\n";
  CountingStream input(stream);
  CountingStream output;
  BinaryToText(input, output);
  EXPECT_EQ(output.Bytes(), text);
  // An assertion that ends the test, since with fewer writes the loop below would have little or
  // nothing to compare.
  ASSERT_GT(output.writes.size(), 2u);
  // Every write but the last must be a full buffer; the last holds the rest and may be shorter.
  for (std::size_t i = 0; i + 1 < output.writes.size(); ++i)
    EXPECT_EQ(output.writes[i], TByteSink::kConversionBuffer);
  for (std::size_t read : input.reads) EXPECT_EQ(read, 4096u);
}

TEST(BinaryToText, AFailingLastWriteReplacesTheError) {
  // Tag 82 makes the input fail as well, after some text has been rendered. That text still has to
  // be written, and when this write fails too, its error is the one the caller sees instead of
  // "Invalid property value".
  CountingStream input(OneProperty(Hex("82 05")));
  ShortWriteStream output(3);
  EXPECT_THAT([&] { BinaryToText(input, output); },
              ThrowsMessage<EWriteError>(StrEq("Stream write error")));
}

// A write that falls short is the output's failure: it names no place in
// the input, where nothing is wrong.
TEST(BinaryToText, AFailedWriteIsPlacedNowhereInTheInput) {
  CountingStream input(OneProperty(Hex("06 03") + "abc"));
  ShortWriteStream output(3);
  // The input is a valid form, so the write is the one thing that can fail, and the place must
  // equal a default-constructed one.
  EXPECT_EQ(PlaceOfFailure<EWriteError>([&] { BinaryToText(input, output); }), TFailurePlace{});
}

// The root object is the first level; lists, collections, items and child
// objects each add one.
TEST(BinaryToText, DeepNestingEndsWithAnError) {
  // Each object is opened inside the child list of the one before; the zero after its names ends
  // its empty property list. The zeros at the end close all the child lists, innermost first.
  auto objects = [](int count) {
    std::string stream = "TPF0";
    for (int i = 0; i < count; ++i) stream += Counted("T") + Counted("") + Hex("00");
    return stream + std::string(static_cast<std::size_t>(count), '\0');
  };
  auto lists = [](int count) {
    return OneProperty(std::string(static_cast<std::size_t>(count), '\x01') +
                       std::string(static_cast<std::size_t>(count), '\x00'));
  };
  // Collections of one item each, which holds the next; the innermost item is
  // empty.
  auto collections = [](int count) {
    std::string value;
    // Every outer collection has one item whose property C holds the next collection, so each
    // needs two closing zeros afterwards, one for the item and one for itself.
    for (int i = 1; i < count; ++i) value += Hex("0E 01") + Counted("C");
    value += Hex("0E 01 00 00");
    for (int i = 1; i < count; ++i) value += Hex("00 00");
    return OneProperty(value);
  };
  // Nothing closes these collections. The row must report the nesting and not a read error at the
  // end of the input, so the depth has to be checked on the way down.
  std::string endless_collections;
  for (int i = 0; i < 100000; ++i) endless_collections += Hex("0E 01") + Counted("C");
  struct Row {
    const char* name;
    std::string input;
    const char* error;
  };
  // The limit is 1000 levels, the root included. 999 lists and the root make exactly 1000. A
  // collection costs two levels, itself and its item, so 499 reach 1 + 2 * 499 = 999 and 500 would
  // reach 1001.
  const Row rows[] = {
      {"1000 objects", objects(1000), ""},
      {"1001 objects", objects(1001), "EReadError: Nesting too deep"},
      {"999 lists", lists(999), ""},
      {"1000 lists", lists(1000), "EReadError: Nesting too deep"},
      {"499 collections", collections(499), ""},
      {"500 collections", collections(500), "EReadError: Nesting too deep"},
      {"100000 lists", OneProperty(std::string(100000, '\x01')), "EReadError: Nesting too deep"},
      {"100000 objects", objects(100000), "EReadError: Nesting too deep"},
      {"100000 collections", OneProperty(endless_collections), "EReadError: Nesting too deep"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Convert(row.input).error, row.error);
  }
}

}  // namespace
}  // namespace formfile
