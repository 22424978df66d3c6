// The values and shapes that later versions of the format added, both ways
// through the public conversions: each tag's bytes and text, the three
// encodings of text to binary on one text, inline objects, positions, exact
// numbers, UTF-8 that is not, surrogates and "#" codes. The classic results
// stay as they were (the other suites).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "bytes.h"
#include "failure_place.h"
#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "formfile/formreader.h"
#include "formfile/texttobinary.h"
#include "test_streams.h"

namespace formfile {
namespace {

using testing_support::Counted;
using testing_support::CountingStream;
using testing_support::Hex;
using testing_support::ToHex;

// What a conversion wrote, and how it failed ("" on success).
struct Result {
  std::string output;
  std::string error;
  TFailurePlace place;
};

Result Run(void (*convert)(TStream&, TStream&, const TConvertOptions&), const std::string& input,
           const TConvertOptions& options) {
  CountingStream in(input);
  CountingStream out;
  Result result;
  try {
    convert(in, out, options);
  } catch (const Exception& error) {
    result.error = error.Message();
    result.place = error.Place();
  }
  result.output = out.Bytes();
  return result;
}

Result ToText(const std::string& stream, const TConvertOptions& options = {}) {
  return Run(BinaryToText, stream, options);
}

Result ToBinary(const std::string& text, Encoding encoding, bool exact_numbers = false) {
  return Run(TextToBinary, text, {.encoding = encoding, .exact_numbers = exact_numbers});
}

// A root object "object T" holding the one property S with the given value.
std::string OneProperty(const std::string& value) {
  return "TPF0" + Counted("T") + Counted("") + Counted("S") + value + Hex("00 00");
}

// Its text, with the value's text.
std::string OnePropertyText(const std::string& value) {
  return "object T\r\n  S = " + value + "\r\nend\r\n";
}

// The stream "object T" with the one property S holds after its text comes
// back: the tag and payload of S's value, as spaced hex; the error if the
// text did not convert.
std::string ValueBack(const std::string& text, Encoding encoding, bool exact_numbers = false) {
  const Result back = ToBinary(text, encoding, exact_numbers);
  if (!back.error.empty()) return back.error;
  const std::string head = "TPF0" + Counted("T") + Counted("") + Counted("S");
  if (back.output.substr(0, head.size()) != head) return "no property S";
  return ToHex(back.output.substr(head.size(), back.output.size() - head.size() - 2));
}

// Each tag of later versions: its bytes, its text, and the bytes its text
// comes back as in the encoding that writes that tag, and in the classic
// one.
TEST(LaterVersions, EveryTagBothWays) {
  struct Row {
    const char* name;
    std::string value;    // tag and payload, as hex
    std::string text;     // the value's text
    std::string later;    // back in the UTF-8 encoding (the wide one where it says so)
    std::string classic;  // back in the classic encoding
    Encoding encoding = Encoding::Utf8;
  };
  const std::string extended_one_and_a_half = "05 00 00 00 00 00 00 00 C0 FF 3F";
  const Row rows[] = {
      {"Null", "00", "Null", "00", "07 04 4E 75 6C 6C"},
      // Single: the fewest digits that read back to the same single.
      {"Single 1.5", "0F 00 00 C0 3F", "1.5s", "0F 00 00 C0 3F", extended_one_and_a_half},
      {"Single 0.1", "0F CD CC CC 3D", "0.1s", "0F CD CC CC 3D",
       // The single nearest 0.1 as an Extended, exactly: 0.100000001490116...
       "05 00 00 00 00 00 CD CC CC FB 3F"},
      {"Single negative zero", "0F 00 00 00 80", "-0s", "0F 00 00 00 80",
       "05 00 00 00 00 00 00 00 00 00 80"},
      {"Single 2^24, whole", "0F 00 00 80 4B", "16777216s", "0F 00 00 80 4B",
       "05 00 00 00 00 00 00 00 80 17 40"},
      {"Single, the largest", "0F FF FF 7F 7F", "3.4028235E38s", "0F FF FF 7F 7F",
       "05 00 00 00 00 00 FF FF FF 7E 40"},
      {"Single, the smallest denormal", "0F 01 00 00 00", "1E-45s", "0F 01 00 00 00",
       "05 00 00 00 00 00 00 00 80 6A 3F"},
      // Currency: the exact decimal of the amount / 10000.
      {"Currency 12.5", "10 48 E8 01 00 00 00 00 00", "12.5c", "10 48 E8 01 00 00 00 00 00",
       "05 00 00 00 00 00 00 00 C8 02 40"},
      {"Currency -0.0001", "10 FF FF FF FF FF FF FF FF", "-0.0001c", "10 FF FF FF FF FF FF FF FF",
       // The Extended nearest -0.0001.
       "05 2C 65 19 E2 58 17 B7 D1 F1 BF"},
      {"Currency 0", "10 00 00 00 00 00 00 00 00", "0c", "10 00 00 00 00 00 00 00 00",
       "05 00 00 00 00 00 00 00 00 00 00"},
      {"Currency, the lowest", "10 00 00 00 00 00 00 00 80", "-922337203685477.5808c",
       "10 00 00 00 00 00 00 00 80", "05 2C 65 19 E2 58 17 B7 D1 30 C0"},
      // Date: as a double, with its suffix.
      {"Date 37622", "11 00 00 00 00 C0 5E E2 40", "37622d", "11 00 00 00 00 C0 5E E2 40",
       "05 00 00 00 00 00 00 F6 92 0E 40"},
      {"Date with 17 digits", "11 AB AA AA AA 2A DB 9C 40", "1846.7916666666667d",
       "11 AB AA AA AA 2A DB 9C 40", "05 00 58 55 55 55 55 D9 E6 09 40"},
      {"Date negative zero", "11 00 00 00 00 00 00 00 80", "-0d", "11 00 00 00 00 00 00 00 80",
       "05 00 00 00 00 00 00 00 00 00 80"},
      // WString: UTF-16 units, each above 126 as a code.
      {"WString", "12 04 00 00 00 1F 04 40 04 61 00 27 00", "#1055#1088'a'#39",
       "14 06 00 00 00 D0 9F D1 80 61 27", "Character code out of range on line 2"},
      {"WString in the wide encoding", "12 02 00 00 00 1F 04 40 04", "#1055#1088",
       "12 02 00 00 00 1F 04 40 04", "Character code out of range on line 2", Encoding::Wide},
      {"WString of codes up to 255 only", "12 02 00 00 00 E9 00 7F 00", "#233#127",
       "14 03 00 00 00 C3 A9 7F", "06 02 E9 7F"},
      {"WString of codes up to 255, wide", "12 02 00 00 00 E9 00 7F 00", "#233#127", "06 02 E9 7F",
       "06 02 E9 7F", Encoding::Wide},
      {"WString, empty", "12 00 00 00 00", "''", "06 00", "06 00"},
      // Int64: integer text; within 32 bits it comes back as the smallest.
      {"Int64 beyond 32 bits", "13 00 F2 05 2A 01 00 00 00", "5000000000",
       "13 00 F2 05 2A 01 00 00 00", "05 00 00 00 00 00 F9 02 95 1F 40"},
      {"Int64, the lowest", "13 00 00 00 00 00 00 00 80", "-9223372036854775808",
       "13 00 00 00 00 00 00 00 80", "05 00 00 00 00 00 00 00 80 3E C0"},
      {"Int64 within 8 bits", "13 05 00 00 00 00 00 00 00", "5", "02 05", "02 05"},
      // UTF8String: decoded to UTF-16 units, a character above U+FFFF as two.
      {"UTF8String", "14 06 00 00 00 D0 9F D1 80 61 27", "#1055#1088'a'#39",
       "14 06 00 00 00 D0 9F D1 80 61 27", "Character code out of range on line 2"},
      {"UTF8String above U+FFFF", "14 04 00 00 00 F0 9F 98 80", "#55357#56832",
       "14 04 00 00 00 F0 9F 98 80", "Character code out of range on line 2"},
      {"UTF8String above U+FFFF, wide", "14 04 00 00 00 F0 9F 98 80", "#55357#56832",
       "12 02 00 00 00 3D D8 00 DE", "Character code out of range on line 2", Encoding::Wide},
      {"UTF8String of ASCII", "14 02 00 00 00 6F 6B", "'ok'", "06 02 6F 6B", "06 02 6F 6B"},
      {"UTF8String, empty", "14 00 00 00 00", "''", "06 00", "06 00"},
      // Double: no suffix, the Extended that holds it exactly.
      {"Double 0.5", "15 00 00 00 00 00 00 E0 3F", "0.5", "05 00 00 00 00 00 00 00 80 FE 3F",
       "05 00 00 00 00 00 00 00 80 FE 3F"},
      {"Double 0.1", "15 9A 99 99 99 99 99 B9 3F", "0.10000000000000000555",
       "05 00 D0 CC CC CC CC CC CC FB 3F", "05 00 D0 CC CC CC CC CC CC FB 3F"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result text = ToText(OneProperty(Hex(row.value)));
    EXPECT_EQ(text.error, "");
    EXPECT_EQ(text.output, OnePropertyText(row.text));
    EXPECT_EQ(ValueBack(OnePropertyText(row.text), row.encoding), row.later);
    EXPECT_EQ(ValueBack(OnePropertyText(row.text), Encoding::Classic), row.classic);
  }
}

// Infinities and NaNs of the IEEE tags are written as an Extended's are,
// without a suffix; like those, they read back as names.
TEST(LaterVersions, InfinitiesAndNaNsAsForAnExtended) {
  const struct {
    std::string value, text;
  } rows[] = {
      {"0F 00 00 80 7F", "INF"},
      {"0F 00 00 80 FF", "INF"},
      {"0F 00 00 C0 7F", "NAN"},
      {"11 00 00 00 00 00 00 F0 7F", "INF"},
      {"11 00 00 00 00 00 00 F8 FF", "NAN"},
      {"15 00 00 00 00 00 00 F0 FF", "INF"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(ToText(OneProperty(Hex(row.value))).output, OnePropertyText(row.text));
  }
  EXPECT_EQ(ValueBack(OnePropertyText("INF"), Encoding::Wide), "07 03 49 4E 46");
}

// A WString and a UTF8String split their lines as a string of bytes does,
// counting UTF-16 units.
TEST(LaterVersions, WideStringsSplitAt64Units) {
  std::string units;
  for (int i = 0; i < 70; ++i) units += i < 62 ? "61 00 " : "1F 04 ";
  const Result text = ToText(OneProperty(Hex("12 46 00 00 00" + units)));
  EXPECT_EQ(text.error, "");
  EXPECT_EQ(text.output, "object T\r\n  S = \r\n    '" + std::string(62, 'a') +
                             "'#1055#1055 +\r\n    #1055#1055#1055#1055#1055#1055\r\nend\r\n");
}

// One text in the three encodings: the classic stream every reader takes,
// the tags of the first later versions, and UTF-8 for every string with a
// character above 127. Each comes back as the text it was made of, but for
// what its stream cannot say: the classic one has no [0], no tags for the
// numbers, and bytes where the UTF-8 one has characters.
TEST(LaterVersions, ThreeEncodingsOfOneText) {
  const std::string text =
      "inline Frame1: TFrame1 [0]\r\n"
      "  A = Null\r\n"
      "  B = 'caf'#233\r\n"
      "  C = 'plain'\r\n"
      "  D = 1.5s\r\n"
      "  E = 37622d\r\n"
      "  F = 12.5c\r\n"
      "  G = 5000000000\r\n"
      "  H = (\r\n"
      "    Null)\r\n"
      "end\r\n";
  const std::string head = "TPF0";
  const std::string names = Counted("TFrame1") + Counted("Frame1");
  const std::string classic = head + Hex("F4") + names + Counted("A") + Hex("07") +
                              Counted("Null") + Counted("B") + Hex("06 04") + "caf\xE9" +
                              Counted("C") + Hex("06 05") + "plain" + Counted("D") +
                              Hex("05 00 00 00 00 00 00 00 C0 FF 3F") + Counted("E") +
                              Hex("05 00 00 00 00 00 00 F6 92 0E 40") + Counted("F") +
                              Hex("05 00 00 00 00 00 00 00 C8 02 40") + Counted("G") +
                              Hex("05 00 00 00 00 00 F9 02 95 1F 40") + Counted("H") +
                              Hex("01 07") + Counted("Null") + Hex("00 00 00");
  const std::string wide_values =
      Counted("A") + Hex("00") + Counted("B") + Hex("06 04") + "caf\xE9" + Counted("C") +
      Hex("06 05") + "plain" + Counted("D") + Hex("0F 00 00 C0 3F") + Counted("E") +
      Hex("11 00 00 00 00 C0 5E E2 40") + Counted("F") + Hex("10 48 E8 01 00 00 00 00 00") +
      Counted("G") + Hex("13 00 F2 05 2A 01 00 00 00") + Counted("H") + Hex("01 07") +
      Counted("Null") + Hex("00 00 00");
  const std::string wide = head + Hex("F6 02 00") + names + wide_values;
  std::string utf8 = wide;
  utf8.replace(utf8.find(Hex("06 04") + "caf\xE9"), 6, Hex("14 05 00 00 00") + "caf\xC3\xA9");
  EXPECT_EQ(ToHex(ToBinary(text, Encoding::Classic).output), ToHex(classic));
  EXPECT_EQ(ToHex(ToBinary(text, Encoding::Wide).output), ToHex(wide));
  EXPECT_EQ(ToHex(ToBinary(text, Encoding::Utf8).output), ToHex(utf8));
  std::string bytes_text = text;
  bytes_text.replace(bytes_text.find("'caf'#233"), 9, "'caf\xE9'");
  EXPECT_EQ(ToText(utf8).output, text);
  EXPECT_EQ(ToText(wide).output, bytes_text);
  EXPECT_EQ(ToText(classic).output,
            "inline Frame1: TFrame1\r\n  A = Null\r\n  B = 'caf\xE9'\r\n  C = 'plain'\r\n"
            "  D = 1.5\r\n  E = 37622\r\n  F = 12.5\r\n  G = 5000000000\r\n  H = (\r\n    Null)\r\n"
            "end\r\n");
}

// The text carries no code page: a byte above 127 in a quoted run, and a
// code from 128 to 255, are the characters U+0080 to U+00FF where a string
// becomes wide or UTF-8; in the wide encoding such a string stays bytes.
TEST(LaterVersions, BytesAboveAsciiAreLatin1Characters) {
  const std::string text = OnePropertyText("'\xE9'#128#1055");
  EXPECT_EQ(ValueBack(text, Encoding::Wide), "12 03 00 00 00 E9 00 80 00 1F 04");
  EXPECT_EQ(ValueBack(text, Encoding::Utf8), "14 06 00 00 00 C3 A9 C2 80 D0 9F");
  EXPECT_EQ(ValueBack(OnePropertyText("'\xE9'#128"), Encoding::Wide), "06 02 E9 80");
  EXPECT_EQ(ValueBack(OnePropertyText("'\xE9'#128"), Encoding::Utf8), "14 04 00 00 00 C3 A9 C2 80");
  // The same in a quoted run after the code that made the string wide.
  EXPECT_EQ(ValueBack(OnePropertyText("#1055'\xE9x'"), Encoding::Wide),
            "12 03 00 00 00 1F 04 E9 00 78 00");
  // Joined by "+", the pieces before a wide one become wide too.
  EXPECT_EQ(ValueBack("object T\r\n  S = '\xE9' +\r\n    #1055 + 'a'\r\nend\r\n", Encoding::Wide),
            "12 03 00 00 00 E9 00 1F 04 61 00");
}

// "#" codes up to 65535 in the later encodings; above 255 the classic one
// fails with a hint of its own elsewhere, above 65535 every one fails.
TEST(LaterVersions, CharacterCodes) {
  EXPECT_EQ(ValueBack(OnePropertyText("#65535"), Encoding::Wide), "12 01 00 00 00 FF FF");
  EXPECT_EQ(ValueBack(OnePropertyText("#00256"), Encoding::Wide), "12 01 00 00 00 00 01");
  for (const Encoding encoding : {Encoding::Classic, Encoding::Wide, Encoding::Utf8}) {
    const Result back = ToBinary(OnePropertyText("'a'#65536"), encoding);
    EXPECT_EQ(back.error, "Character code out of range on line 2");
    EXPECT_EQ(back.place, TFailurePlace::Line(2));
  }
  EXPECT_EQ(ToBinary(OnePropertyText("#256"), Encoding::Classic).error,
            "Character code out of range on line 2");
}

// A surrogate pair in "#" codes is one character in UTF-8, also across "+";
// half of one fails there, on the line where the string begins, and is kept
// in a WString.
TEST(LaterVersions, Surrogates) {
  EXPECT_EQ(ValueBack(OnePropertyText("#55357#56832"), Encoding::Utf8),
            "14 04 00 00 00 F0 9F 98 80");
  EXPECT_EQ(ValueBack("object T\r\n  S = #55357 +\r\n    #56832\r\nend\r\n", Encoding::Utf8),
            "14 04 00 00 00 F0 9F 98 80");
  const struct {
    const char* name;
    std::string value;
    std::string wide;
  } lone[] = {
      {"high alone", "'a'#55357'b'", "12 03 00 00 00 61 00 3D D8 62 00"},
      {"low alone", "#56832", "12 01 00 00 00 00 DE"},
      {"the wrong order", "#56832#55357", "12 02 00 00 00 00 DE 3D D8"},
      {"high at the end", "'x' +\r\n    'y'#55357", "12 03 00 00 00 78 00 79 00 3D D8"},
  };
  for (const auto& row : lone) {
    SCOPED_TRACE(row.name);
    const Result back = ToBinary(OnePropertyText(row.value), Encoding::Utf8);
    EXPECT_EQ(back.error, "Unpaired surrogate in a UTF-8 string on line 2");
    EXPECT_EQ(back.place, TFailurePlace::Line(2));
    EXPECT_EQ(ValueBack(OnePropertyText(row.value), Encoding::Wide), row.wide);
  }
  // A WString's lone half comes out as a code, and back in the same place.
  EXPECT_EQ(ToText(OneProperty(Hex("12 01 00 00 00 3D D8"))).output, OnePropertyText("#55357"));
}

// A UTF8String whose bytes are not UTF-8 fails at the first byte that goes
// wrong, with the text before its property line intact; the form reader
// fails there too.
TEST(LaterVersions, InvalidUtf8FailsWhereItGoesWrong) {
  // The value's payload starts here: "TPF0", 01 "T", 00, 01 "S", tag, count.
  constexpr std::int64_t kPayload = 9 + 5;
  const struct {
    const char* name;
    std::string bytes;
    std::int64_t bad;  // index in the payload
  } rows[] = {
      {"no lead byte", "61 80 62", 1},          {"a byte that starts nothing", "61 FF", 1},
      {"overlong two bytes", "C0 80", 0},       {"overlong three bytes", "E0 80 80", 1},
      {"a surrogate", "ED A0 80", 1},           {"beyond U+10FFFF", "F4 90 80 80", 1},
      {"a lead byte before ASCII", "C3 41", 1}, {"the third byte wrong", "E2 82 41", 2},
      {"cut off by the end", "61 E2 82", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string payload = Hex(row.bytes);
    const std::string stream =
        OneProperty(Hex("14") + std::string(1, static_cast<char>(payload.size())) +
                    std::string(3, '\0') + payload);
    const Result text = ToText(stream);
    EXPECT_EQ(text.error, "Invalid UTF-8 string");
    EXPECT_EQ(text.place, TFailurePlace::Byte(kPayload + row.bad));
    EXPECT_EQ(text.output, "object T\r\n  S = ");
    TMemoryStream input;
    input.WriteBuffer(stream.data(), stream.size());
    input.SetPosition(0);
    TFormReader reader(input, TFormReader::Start::FormStream);
    try {
      while (reader.Next() != FormEvent::EndOfForm) {
      }
      ADD_FAILURE() << "the form reader took it";
    } catch (const EReadError& error) {
      EXPECT_EQ(error.Message(), "Invalid UTF-8 string");
      EXPECT_EQ(error.Place(), TFailurePlace::Byte(kPayload + row.bad));
    }
  }
}

// The later tags are matched as whole bytes: with the high bit set they name
// no value, as the number and string tags do; a WString or UTF8String longer
// than the input, or of 2^31 bytes, ends in "Stream read error".
TEST(LaterVersions, DamagedLaterValuesFailWhereTheyStand) {
  const struct {
    const char* name;
    std::string value;
    std::string error;
    std::int64_t place;
  } rows[] = {
      {"0x92", "92 00 00 00 00", "Invalid property value", 9},
      {"0x80, Null with the high bit", "80", "Invalid property value", 9},
      {"22, the first unassigned tag", "16 00", "Invalid property value", 9},
      {"a WString cut short", "12 03 00 00 00 61 00", "Stream read error", 16},
      {"a WString of 2^30 units", "12 00 00 00 40", "Stream read error", 14},
      {"a UTF8String of 2^31 bytes", "14 00 00 00 80", "Stream read error", 14},
      {"a Single cut short", "0F 00 00", "Stream read error", 12},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string stream = "TPF0" + Counted("T") + Counted("") + Counted("S") + Hex(row.value);
    const Result text = ToText(stream);
    EXPECT_EQ(text.error, row.error);
    EXPECT_EQ(text.place, TFailurePlace::Byte(row.place));
    EXPECT_EQ(text.output, "object T\r\n  S = ");
  }
}

// Prefix bit 4 marks an inline object (a frame): "inline" both ways, in
// every encoding; with the inherited bit too, the text says "inherited" and
// the inline bit is lost.
TEST(LaterVersions, InlineObjectsBothWays) {
  const struct {
    const char* name;
    std::string prefix;  // before the names of "Frame1: TFrame1"
    std::string header;
    std::string back;  // the prefix that comes back in every encoding
  } rows[] = {
      {"inline", "F4", "inline Frame1: TFrame1", "F4"},
      {"inline with a position", "F6 02 03", "inline Frame1: TFrame1 [3]", "F6 02 03"},
      {"inline and inherited", "F5", "inherited Frame1: TFrame1", "F1"},
      {"bit 8 alone, ignored", "F8", "object Frame1: TFrame1", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string child =
        Hex(row.prefix) + Counted("TFrame1") + Counted("Frame1") + Hex("00 00");
    const std::string stream =
        "TPF0" + Counted("TForm1") + Counted("") + Hex("00") + child + Hex("00");
    const std::string text = "object TForm1\r\n  " + row.header + "\r\n  end\r\nend\r\n";
    EXPECT_EQ(ToText(stream).output, text);
    const std::string back = "TPF0" + Counted("TForm1") + Counted("") + Hex("00") + Hex(row.back) +
                             Counted("TFrame1") + Counted("Frame1") + Hex("00 00 00");
    for (const Encoding encoding : {Encoding::Classic, Encoding::Wide, Encoding::Utf8})
      EXPECT_EQ(ToHex(ToBinary(text, encoding).output), ToHex(back));
  }
  // The root may be inline, in any letter case; "inline" ends a property
  // list as "object" does.
  EXPECT_EQ(ToHex(ToBinary("INLINE A end", Encoding::Classic).output),
            ToHex("TPF0" + Hex("F4") + Counted("A") + Hex("00 00 00")));
  EXPECT_EQ(ToBinary("object A\r\n  inline = 1\r\nend\r\n", Encoding::Classic).error,
            "Identifier expected on line 2");
  // So a property named inline has no text that reads back.
  const Result refused =
      ToText("TPF0" + Counted("T") + Counted("") + Counted("Inline.X") + Hex("02 01 00 00"));
  EXPECT_EQ(refused.error, "Invalid name");
  EXPECT_EQ(refused.place, TFailurePlace::Byte(8));
}

// Positions: the classic encoding drops [0] and negatives, the later ones
// keep every position as written; a collection item's index of -1 too.
TEST(LaterVersions, PositionsKeptAsWritten) {
  const struct {
    std::string position;
    std::string classic, later;  // the prefix that comes back
  } rows[] = {
      {" [0]", "", "F2 02 00"},
      {" [-3]", "", "F2 02 FD"},
      {" [300]", "F2 03 2C 01", "F2 03 2C 01"},
      {"", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.position);
    const std::string text = "object A\r\n  object B: TB" + row.position + "\r\n  end\r\nend\r\n";
    auto stream = [](const std::string& prefix) {
      return ToHex("TPF0" + Counted("A") + Counted("") + Hex("00") + Hex(prefix) + Counted("TB") +
                   Counted("B") + Hex("00 00 00"));
    };
    EXPECT_EQ(ToHex(ToBinary(text, Encoding::Classic).output), stream(row.classic));
    EXPECT_EQ(ToHex(ToBinary(text, Encoding::Wide).output), stream(row.later));
    EXPECT_EQ(ToHex(ToBinary(text, Encoding::Utf8).output), stream(row.later));
    if (!row.later.empty()) {
      EXPECT_EQ(ToText(ToBinary(text, Encoding::Wide).output).output, text);
    }
  }
  const std::string items = OnePropertyText("<\r\n    item [-1]\r\n    end>");
  EXPECT_EQ(ValueBack(items, Encoding::Classic), "0E 01 00 00");
  EXPECT_EQ(ValueBack(items, Encoding::Wide), "0E 02 FF 01 00 00");
}

// Null is a value of its own only where a property's value stands, in any
// letter case; in a list its tag would end the list. Binary to text tells a
// Null value from the end of a property list by where it stands: after a
// property's name a value is due.
TEST(LaterVersions, NullOnlyAsAPropertysValue) {
  EXPECT_EQ(ValueBack(OnePropertyText("null"), Encoding::Wide), "00");
  EXPECT_EQ(ValueBack(OnePropertyText("Null.X"), Encoding::Wide), "07 06 4E 75 6C 6C 2E 58");
  EXPECT_EQ(ValueBack(OnePropertyText("(Null)"), Encoding::Utf8), "01 07 04 4E 75 6C 6C 00");
  EXPECT_EQ(
      ValueBack(OnePropertyText("<\r\n    item\r\n      P = NULL\r\n    end>"), Encoding::Wide),
      "0E 01 01 50 00 00 00");
  // Two Null values in a row, then the end of the properties and children.
  const std::string stream = "TPF0" + Counted("T") + Counted("") + Counted("A") + Hex("00") +
                             Counted("B") + Hex("00 00 00");
  EXPECT_EQ(ToText(stream).output, "object T\r\n  A = Null\r\n  B = Null\r\nend\r\n");
}

// Numbers with a suffix, in either letter case, are read correctly rounded
// to their type; "5dx" stays a number and a name, and a minus alone takes
// no suffix.
TEST(LaterVersions, SuffixedNumbers) {
  const struct {
    std::string value;
    std::string wide;  // back in the wide encoding
  } rows[] = {
      {"1.5S", "0F 00 00 C0 3F"},
      {"-1.5E1s", "0F 00 00 70 C1"},
      {"0.1000000000000000000001s", "0F CD CC CC 3D"},
      {"-0D", "11 00 00 00 00 00 00 00 80"},
      {"37622.0d", "11 00 00 00 00 C0 5E E2 40"},
      {"12.50C", "10 48 E8 01 00 00 00 00 00"},
      {"1E-4c", "10 01 00 00 00 00 00 00 00"},
      {"922337203685477.5807c", "10 FF FF FF FF FF FF FF 7F"},
      {"(5dx)", "01 02 05 07 02 64 78 00"},
      {"(5d x)", "01 11 00 00 00 00 00 00 14 40 07 01 78 00"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(ValueBack(OnePropertyText(row.value), Encoding::Wide), row.wide);
  }
  const struct {
    std::string value, error;
  } failures[] = {
      {"12.34567c", "'12.34567c' is not a valid floating point value"},
      {"922337203685477.5808c", "'922337203685477.5808c' is not a valid floating point value"},
      {"1e39s", "'1e39s' is not a valid floating point value"},
      {"1e309d", "'1e309d' is not a valid floating point value"},
      {"1.2.3d", "'1.2.3d' is not a valid floating point value"},
      {"-d", "'-' is not a valid integer value"},
  };
  for (const auto& row : failures) {
    SCOPED_TRACE(row.value);
    for (const Encoding encoding : {Encoding::Classic, Encoding::Wide}) {
      const Result back = ToBinary(OnePropertyText(row.value), encoding);
      EXPECT_EQ(back.error, row.error);
      EXPECT_EQ(back.place, TFailurePlace::Line(2));
    }
  }
}

// Integers beyond 32 bits: an Int64 in the later encodings where 64 bits
// hold them, else (and in the classic one) the Extended of the number.
TEST(LaterVersions, IntegersBeyond32Bits) {
  const struct {
    std::string value, wide, classic;
  } rows[] = {
      {"2147483648", "13 00 00 00 80 00 00 00 00", "05 00 00 00 00 00 00 00 80 1E 40"},
      {"9223372036854775807", "13 FF FF FF FF FF FF FF 7F", "05 FE FF FF FF FF FF FF FF 3D 40"},
      {"9223372036854775808", "05 00 00 00 00 00 00 00 80 3E 40",
       "05 00 00 00 00 00 00 00 80 3E 40"},
      {"2147483647", "04 FF FF FF 7F", "04 FF FF FF 7F"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(ValueBack(OnePropertyText(row.value), Encoding::Utf8), row.wide);
    EXPECT_EQ(ValueBack(OnePropertyText(row.value), Encoding::Classic), row.classic);
  }
}

// With exact numbers, every Extended gets the fewest digits that read back
// to the same 80-bit value, and a whole one ".0" so that it reads back as an
// Extended; fractions of 15 digits or fewer and exponents look as without.
// Read back with exact numbers, each comes back as it was (a Double as the
// Extended of its value). Singles and dates are floats by their suffix.
TEST(LaterVersions, ExactNumbers) {
  const struct {
    const char* name;
    std::string value;  // tag and payload
    std::string usual, exact;
    std::string back{};  // with exact numbers, when not the value itself
  } rows[] = {
      {"1.5", "05 00 00 00 00 00 00 00 C0 FF 3F", "1.5", "1.5"},
      {"100, whole", "05 00 00 00 00 00 00 00 C8 05 40", "100", "100.0"},
      {"-3, whole", "05 00 00 00 00 00 00 00 C0 00 C0", "-3", "-3.0"},
      {"zero", "05 00 00 00 00 00 00 00 00 00 00", "0", "0.0"},
      {"negative zero", "05 00 00 00 00 00 00 00 00 00 80", "0", "-0.0"},
      {"the largest whole value of 15 digits", "05 00 C0 FF 9F 31 A9 5F E3 30 40",
       "999999999999999", "999999999999999.0"},
      {"2^32, whole beyond 32 bits", "05 00 00 00 00 00 00 00 80 1F 40", "4294967296",
       "4294967296.0"},
      // An exponent makes a float already.
      {"1E15", "05 00 00 00 A0 31 A9 5F E3 30 40", "1E15", "1E15"},
      {"1E20", "05 00 00 62 AC C5 EB 78 AD 41 40", "1E20", "1E20"},
      {"2^63", "05 00 00 00 00 00 00 00 80 3E 40", "9.22337203685478E18",
       "9.223372036854775808E18"},
      {"the Extended nearest 1E-5", "05 23 84 47 1B 47 AC C5 A7 EE 3F", "1E-5", "1E-5"},
      {"the Extended nearest 0.1", "05 CD CC CC CC CC CC CC CC FB 3F", "0.1", "0.1"},
      // The double's own shortest digits, 1846.7916666666667, are 382 steps
      // of an 80-bit value away from it.
      {"the double 1846.7916666666667", "05 00 58 55 55 55 55 D9 E6 09 40", "1846.79166666667",
       "1846.7916666666667425"},
      {"the Extended nearest 1/3", "05 AB AA AA AA AA AA AA AA FD 3F", "0.333333333333333",
       "0.33333333333333333334"},
      {"the smallest denormal", "05 01 00 00 00 00 00 00 00 00 00", "0", "4E-4951"},
      // Names, as without exact numbers; they read back as identifiers.
      {"infinity", "05 00 00 00 00 00 00 00 80 FF 7F", "INF", "INF", "07 03 49 4E 46"},
      {"NaN", "05 00 00 00 00 00 00 00 C0 FF 7F", "NAN", "NAN", "07 03 4E 41 4E"},
      {"Single 1, whole", "0F 00 00 80 3F", "1s", "1s"},
      {"Date 37622, whole", "11 00 00 00 00 C0 5E E2 40", "37622d", "37622d"},
      {"Double 2, whole", "15 00 00 00 00 00 00 00 40", "2", "2.0",
       "05 00 00 00 00 00 00 00 80 00 40"},
      {"Double 0.5", "15 00 00 00 00 00 00 E0 3F", "0.5", "0.5",
       "05 00 00 00 00 00 00 00 80 FE 3F"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string stream = OneProperty(Hex(row.value));
    EXPECT_EQ(ToText(stream).output, OnePropertyText(row.usual));
    EXPECT_EQ(ToText(stream, {.exact_numbers = true}).output, OnePropertyText(row.exact));
    EXPECT_EQ(ValueBack(OnePropertyText(row.exact), Encoding::Wide, true),
              row.back.empty() ? row.value : row.back);
  }
  // Without exact numbers a whole value comes back as an integer, the value
  // kept.
  EXPECT_EQ(ValueBack(OnePropertyText("100"), Encoding::Wide), "02 64");
}

// Later versions save a text with a character outside ASCII as UTF-8 behind
// a byte-order mark: the later encodings pass over the mark and read the
// quoted runs of such a text as UTF-8. Names may hold characters outside
// ASCII in UTF-8 (later versions store them so), with or without the mark;
// binary to text writes such names, which only the later encodings read.
TEST(LaterVersions, Utf8TextsAndNames) {
  const std::string names =
      "object Tama\xC3\xB1o: TX\r\n"
      "  \xC3\x89tat.Cl\xC3\xAD"
      "ck = A\xC3\xB1"
      "adir.Cl\xC3\xAD"
      "ck\r\n"
      "  S = [f\xC3\xA9, \xE2\x82\xAC]\r\n"
      "end\r\n";
  const std::string stream = "TPF0" + Counted("TX") + Counted("Tama\xC3\xB1o") +
                             Counted(
                                 "\xC3\x89tat.Cl\xC3\xAD"
                                 "ck") +
                             Hex("07") +
                             Counted(
                                 "A\xC3\xB1"
                                 "adir.Cl\xC3\xAD"
                                 "ck") +
                             Counted("S") + Hex("0B") + Counted("f\xC3\xA9") +
                             Counted("\xE2\x82\xAC") + Hex("00 00 00");
  for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
    SCOPED_TRACE(mark.empty() ? "no mark" : "a byte-order mark");
    for (const Encoding encoding : {Encoding::Wide, Encoding::Utf8})
      EXPECT_EQ(ToHex(ToBinary(mark + names, encoding).output), ToHex(stream));
  }
  EXPECT_EQ(ToText(stream).output, names);
  EXPECT_EQ(ToBinary(names, Encoding::Classic).error, "Identifier expected on line 1");
  EXPECT_EQ(ToBinary("\xEF\xBB\xBF" + names, Encoding::Classic).error, "OBJECT expected on line 1");
  // A byte outside UTF-8 is no part of a name.
  EXPECT_EQ(ToBinary("object A\r\n  S\xE9 = 1\r\nend\r\n", Encoding::Wide).error,
            "''='' expected on line 2");

  // Quoted runs: UTF-8 behind the mark, bytes (U+0080 to U+00FF) without.
  const std::string text = OnePropertyText("'caf\xC3\xA9 \xE2\x82\xAC'");
  EXPECT_EQ(ValueBack("\xEF\xBB\xBF" + text, Encoding::Utf8),
            "14 09 00 00 00 63 61 66 C3 A9 20 E2 82 AC");
  EXPECT_EQ(ValueBack("\xEF\xBB\xBF" + text, Encoding::Wide),
            "12 06 00 00 00 63 00 61 00 66 00 E9 00 20 00 AC 20");
  EXPECT_EQ(ValueBack("\xEF\xBB\xBF" + OnePropertyText("'caf\xC3\xA9'"), Encoding::Wide),
            "06 04 63 61 66 E9");
  EXPECT_EQ(ValueBack(text, Encoding::Wide), "06 09 63 61 66 C3 A9 20 E2 82 AC");
  const Result broken = ToBinary("\xEF\xBB\xBF" + OnePropertyText("'caf\xE9'"), Encoding::Wide);
  EXPECT_EQ(broken.error, "Invalid UTF-8 string on line 2");
  EXPECT_EQ(broken.place, TFailurePlace::Line(2));
}

// The public form reader reads the later tags as kinds of their own or with
// the classic kinds that hold them, and the inline flag.
TEST(LaterVersions, FormReaderReadsEveryTag) {
  const std::string stream =
      "TPF0" + Hex("F4") + Counted("TFrame1") + Counted("Frame1") + Counted("N") + Hex("00") +
      Counted("S") + Hex("0F 00 00 C0 3F") + Counted("C") + Hex("10 48 E8 01 00 00 00 00 00") +
      Counted("D") + Hex("11 00 00 00 00 C0 5E E2 40") + Counted("W") +
      Hex("12 01 00 00 00 1F 04") + Counted("I") + Hex("13 00 F2 05 2A 01 00 00 00") +
      Counted("U") + Hex("14 04 00 00 00 F0 9F 98 80") + Counted("F") +
      Hex("15 9A 99 99 99 99 99 B9 3F") + Hex("00 00");
  TMemoryStream input;
  input.WriteBuffer(stream.data(), stream.size());
  input.SetPosition(0);
  TFormReader reader(input, TFormReader::Start::FormStream);
  ASSERT_EQ(reader.Next(), FormEvent::Object);
  EXPECT_TRUE(reader.Object().Inline());
  EXPECT_FALSE(reader.Object().Inherited());
  auto next = [&] {
    EXPECT_EQ(reader.Next(), FormEvent::Property);
    return reader.Value();
  };
  EXPECT_EQ(next().kind, ValueKind::Null);
  const TFormValue single = next();
  EXPECT_EQ(single.kind, ValueKind::Float);
  EXPECT_EQ(single.tag, 15);
  EXPECT_EQ(single.Double(), 1.5);
  const TFormValue currency = next();
  EXPECT_EQ(currency.kind, ValueKind::Currency);
  EXPECT_EQ(currency.integer, 125000);
  EXPECT_EQ(currency.Double(), 12.5);
  const TFormValue date = next();
  EXPECT_EQ(date.kind, ValueKind::Float);
  EXPECT_EQ(date.Double(), 37622.0);
  const TFormValue wide = next();
  EXPECT_EQ(wide.kind, ValueKind::WideString);
  EXPECT_EQ(wide.units, u"\u041F");
  const TFormValue int64 = next();
  EXPECT_EQ(int64.kind, ValueKind::Integer);
  EXPECT_EQ(int64.tag, 19);
  EXPECT_EQ(int64.integer, 5000000000);
  const TFormValue utf8 = next();
  EXPECT_EQ(utf8.kind, ValueKind::WideString);
  EXPECT_EQ(utf8.tag, 20);
  EXPECT_EQ(utf8.units, u"\U0001F600");
  const TFormValue double_value = next();
  EXPECT_EQ(double_value.kind, ValueKind::Float);
  EXPECT_EQ(double_value.Double(), 0.1);
  EXPECT_EQ(reader.Next(), FormEvent::EndOfObject);
  EXPECT_EQ(reader.Next(), FormEvent::EndOfForm);
}

}  // namespace
}  // namespace formfile
