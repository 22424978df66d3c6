// The reader of form streams through the public face alone: the events and
// values of streams, and failures with the kind, message and place of the
// conversions.
#include "formfile/formreader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "bytes.h"
#include "corpus.h"
#include "failure_place.h"
#include "formfile/formfile.h"
#include "temp_folder.h"

namespace formfile {
namespace {

using testing_support::Counted;
using testing_support::Hex;

// A memory stream that holds `bytes`, at its start.
class TBytesStream : public TMemoryStream {
 public:
  explicit TBytesStream(const std::string& bytes) {
    WriteBuffer(bytes.data(), bytes.size());
    // Writing leaves the position after the last byte, so without this step a reader would start
    // at the end of the input.
    SetPosition(0);
  }
};

// Declared ahead because the two functions call each other: a collection value holds items with
// properties, and each property holds a value.
std::string Describe(const TFormValue& value);

std::string DescribeProperties(const std::vector<TFormProperty>& properties) {
  std::string text;
  for (const TFormProperty& property : properties)
    text += (text.empty() ? "" : "; ") + property.name + " = " + Describe(property.value);
  return text;
}

// A value as a short text: 5, 1.5, 'Hi', alClient, {01A0}, [a, b], (1, 2),
// <[3](A = 1), (B = 2)>.
std::string Describe(const TFormValue& value) {
  std::string text;
  switch (value.kind) {
    case ValueKind::Integer:
      return std::to_string(value.integer);
    case ValueKind::Float: {
      std::ostringstream number;
      // 17 significant digits tell any two doubles apart, so a wrong last bit shows in the text.
      // Trailing zeros are dropped, and 1.5 still prints as 1.5.
      number.precision(17);
      number << value.Double();
      return number.str();
    }
    case ValueKind::String:
      return "'" + value.bytes + "'";
    case ValueKind::Identifier:
      // False, True and nil arrive here too, so the text alone does not tell the tag False from an
      // identifier spelled that way; ValuesKeepTheirTags checks that.
      return value.bytes;
    case ValueKind::Binary:
      // ToHex puts a space between bytes: 01 A0 FF becomes {01 A0 FF}.
      return "{" + testing_support::ToHex(value.bytes) + "}";
    case ValueKind::Set:
      for (const std::string& element : value.elements)
        text += (text.empty() ? "" : ", ") + element;
      return "[" + text + "]";
    case ValueKind::List:
      for (const TFormValue& item : value.items)
        text += (text.empty() ? "" : ", ") + Describe(item);
      return "(" + text + ")";
    case ValueKind::Collection:
      for (const TCollectionItem& item : value.collection) {
        if (!text.empty()) text += ", ";
        // The index is optional and tested for presence, not for its value, so an index of 0 would
        // still print as [0].
        if (item.index) text += "[" + std::to_string(*item.index) + "]";
        text += "(" + DescribeProperties(item.properties) + ")";
      }
      return "<" + text + ">";
    case ValueKind::Null:
      return "Null";
    case ValueKind::Currency:
      // The integer is the amount times 10000 and prints unscaled: 12.5 shows as 125000c.
      return std::to_string(value.integer) + "c";
    case ValueKind::WideString:
      // One number for each UTF-16 unit, ASCII included: 'a' gives #97, and a character above
      // U+FFFF gives two codes. An empty string gives an empty text.
      for (const char16_t unit : value.units) text += "#" + std::to_string(unit);
      return text;
  }
  return "?";
}

// Every event of a stream, a line each; values are read, or skipped and
// shown as "...".
std::vector<std::string> Events(const std::string& bytes, bool read_values = true,
                                TFormReader::Start start = TFormReader::Start::FormStream) {
  TBytesStream input(bytes);
  TFormReader reader(input, start);
  std::vector<std::string> events;
  // EndOfForm ends the loop without a line of its own. A failure leaves as an exception, and the
  // lines gathered so far are lost with it.
  for (FormEvent event = reader.Next(); event != FormEvent::EndOfForm; event = reader.Next()) {
    switch (event) {
      case FormEvent::Object: {
        const TObjectHeader& head = reader.Object();
        // The inline flag is not shown: an inline object that is not inherited prints as "object".
        std::string line = head.Inherited() ? "inherited " : "object ";
        if (!head.object_name.empty()) line += head.object_name + ": ";
        line += head.class_name;
        if (head.HasPosition()) line += " [" + std::to_string(head.position) + "]";
        events.push_back(line);
        break;
      }
      case FormEvent::Property:
        // When values are not read, Value() is not called at all, so the following Next() has to
        // pass over the value by itself.
        events.push_back(reader.PropertyName() + " = " +
                         (read_values ? Describe(reader.Value()) : "..."));
        break;
      case FormEvent::EndOfObject:
        events.emplace_back("end");
        break;
      // The loop condition stops before this case can run; it is here so that the switch names the
      // event.
      case FormEvent::EndOfForm:
        break;
    }
  }
  return events;
}

// A root object "object T" with the given property bytes: the first
// property's value tag stands at byte 9 when its name is one letter.
std::string Root(const std::string& properties, const std::string& children = "") {
  // The first 00 ends the property list and the second ends the list of children. With a property
  // S the bytes are: signature 0 to 3, 01 "T" 4 and 5, the empty name 6, 01 "S" 7 and 8, tag 9.
  return "TPF0" + Counted("T") + Counted("") + properties + Hex("00") + children + Hex("00");
}

// An object for use as a child in Root. `flags` is the prefix as hex, empty for none; F2 02 03 is
// a prefix with the position 3 as an 8-bit integer. `rest` must bring the properties and both
// closing zeros, as nothing is added here.
std::string Object(const std::string& flags, const std::string& class_name, const std::string& name,
                   const std::string& rest) {
  return Hex(flags) + Counted(class_name) + Counted(name) + rest;
}

TEST(FormReader, ObjectsAndProperties) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> events;
  };
  // Numbers are stored low byte first: 03 E8 03 is the 16-bit 1000, the position 03 07 01 is 263,
  // and the length 2C 01 00 00 is 300. That string of 300 bytes needs the long string tag 0C,
  // since the one after 06 has a single length byte.
  const Row rows[] = {
      {"integers of every width",
       Root(Counted("S") + Hex("02 FB") + Counted("I") + Hex("03 E8 03") + Counted("L") +
            Hex("04 A0 86 01 00")),
       {"object T", "S = -5", "I = 1000", "L = 100000", "end"}},
      {"children: inherited, with positions, nested",
       "TPF0" + Counted("TForm1") + Counted("Form1") + Hex("00") +
           Object("F1", "TB", "B", Hex("00 00")) + Object("F2 02 03", "TC", "C", Hex("00 00")) +
           Object(
               "F3 03 07 01", "TD", "D",
               Counted("P") + Hex("02 01 00") + Object("", "TE", "E", Hex("00 00")) + Hex("00")) +
           Hex("00"),
       {"object Form1: TForm1", "inherited B: TB", "end", "object C: TC [3]", "end",
        "inherited D: TD [263]", "P = 1", "object E: TE", "end", "end", "end"}},
      {"every kind of value",
       Root(Counted("F") + Hex("05 00 00 00 00 00 00 00 C0 FF 3F") + Counted("S") + Hex("06") +
            Counted("Hi") + Counted("L") + Hex("0C 2C 01 00 00") + std::string(300, 'x') +
            Counted("I") + Hex("07") + Counted("alClient") + Counted("B") + Hex("08") +
            Counted("C") + Hex("09") + Counted("N") + Hex("0D") + Counted("D") +
            Hex("0A 03 00 00 00 01 A0 FF") + Counted("E") + Hex("0B") + Counted("a") +
            Counted("b") + Hex("00") + Counted("Z") + Hex("0B 00") + Counted("P") +
            Hex("01 02 01 06") + Counted("a") + Hex("01 02 02 00 00") + Counted("O") +
            Hex("0E 02 05 01") + Counted("A") + Hex("02 01 00 01") + Counted("B") + Hex("06") +
            Counted("x") + Hex("00 00")),
       {"object T", "F = 1.5", "S = 'Hi'", "L = '" + std::string(300, 'x') + "'", "I = alClient",
        "B = False", "C = True", "N = nil", "D = {01 A0 FF}", "E = [a, b]", "Z = []",
        "P = (1, 'a', (2))", "O = <[5](A = 1), (B = 'x')>", "end"}},
      {"the high bit of a list, binary, set or collection tag",
       Root(Counted("P") + Hex("81 02 01 00") + Counted("D") + Hex("8A 01 00 00 00 7F") +
            Counted("E") + Hex("8B") + Counted("a") + Hex("00") + Counted("O") + Hex("8E 00")),
       {"object T", "P = (1)", "D = {7F}", "E = [a]", "O = <>", "end"}},
      {"a binary value of a negative length is empty",
       Root(Counted("D") + Hex("0A FF FF FF FF")),
       {"object T", "D = {}", "end"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Events(row.bytes), row.events);
    // Skipped, the values leave the same objects and names.
    std::vector<std::string> skipped = row.events;
    // Cuts at the first " = ", which follows the property's name, so a collection such as O =
    // <[5](A = 1)> becomes O = ... as a whole. The object and end lines have no " = " and stay as
    // they are.
    for (std::string& line : skipped)
      if (const auto equals = line.find(" = "); equals != std::string::npos)
        line = line.substr(0, equals) + " = ...";
    EXPECT_EQ(Events(row.bytes, false), skipped);
  }
}

// False, True and nil are identifiers with tags of their own; the tag tells
// them from identifiers of the same spelling, and integers of each width apart.
TEST(FormReader, ValuesKeepTheirTags) {
  // B holds the identifier False under tag 7, where A has the tag 8 for it. C stores 5 in 16 bits
  // though 8 would do, so its tag must come back as 3 and not as that of the smallest fit.
  TBytesStream input(Root(Counted("A") + Hex("08") + Counted("B") + Hex("07") + Counted("False") +
                          Counted("C") + Hex("03 05 00")));
  TFormReader reader(input, TFormReader::Start::FormStream);
  ASSERT_EQ(reader.Next(), FormEvent::Object);
  // The root counts as level 1 from its Object event on, and the depth is back at 0 once its
  // EndOfObject has been returned.
  EXPECT_EQ(reader.Depth(), 1);
  const ValueKind kinds[] = {ValueKind::Identifier, ValueKind::Identifier, ValueKind::Integer};
  const std::uint8_t tags[] = {8, 7, 3};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(reader.Next(), FormEvent::Property);
    const TFormValue value = reader.Value();
    EXPECT_EQ(value.kind, kinds[i]);
    EXPECT_EQ(value.tag, tags[i]);
  }
  EXPECT_EQ(reader.Next(), FormEvent::EndOfObject);
  EXPECT_EQ(reader.Depth(), 0);
  EXPECT_EQ(reader.Next(), FormEvent::EndOfForm);
  // Asking again after the end is allowed and gives EndOfForm once more.
  EXPECT_EQ(reader.Next(), FormEvent::EndOfForm);
}

// From a form resource file or a bare stream; at the end the input stands
// just after the stream, whatever follows it.
TEST(FormReader, StartsAndEnds) {
  const std::string stream = Root(Counted("S") + Hex("02 01"));
  // The header is 11 bytes, the last four of them the stream's size. Just the low byte of the size
  // is filled in, which holds for streams under 256 bytes; this one has 13.
  const std::string resource = Hex("FF 0A 00") + "T" + Hex("00 30 10") +
                               std::string(1, static_cast<char>(stream.size())) + Hex("00 00 00") +
                               stream;
  for (const bool with_header : {false, true}) {
    SCOPED_TRACE(with_header);
    const std::string bytes = (with_header ? resource : stream) + "more";
    TBytesStream input(bytes);
    TFormReader reader(
        input, with_header ? TFormReader::Start::ResourceFile : TFormReader::Start::FormStream);
    int events = 0;
    while (reader.Next() != FormEvent::EndOfForm) ++events;
    EXPECT_EQ(events, 3);  // the object, its property, its end
    // The four bytes of "more" must remain unread: the position is 13 for the bare stream and 24
    // behind the header.
    EXPECT_EQ(input.Position(), static_cast<std::int64_t>(bytes.size() - 4));
  }
}

// The float's 80 bits rounded to the nearest double, ties to even.
TEST(FormReader, FloatsAsDoubles) {
  struct Row {
    const char* name;
    std::string bytes;  // significand, then sign and exponent
    double value;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  // The significand comes low byte first, and a double keeps 53 of its 64 bits, dropping the low
  // 11. In the first tie the dropped part is 400 hex, half of the last kept unit 800, and the kept
  // bits are even, so the result stays 1.0. In the second the low bits are C00: the last kept bit
  // is odd, so it goes up to 1000 hex, which is 1 + 2^-51.
  const Row rows[] = {
      {"1.5", Hex("00 00 00 00 00 00 00 C0 FF 3F"), 1.5},
      {"minus zero", Hex("00 00 00 00 00 00 00 00 00 80"), -0.0},
      {"a third", Hex("AB AA AA AA AA AA AA AA FD 3F"), 1.0 / 3.0},
      {"a tie rounds to even, down", Hex("00 04 00 00 00 00 00 80 FF 3F"), 1.0},
      {"a tie rounds to even, up", Hex("00 0C 00 00 00 00 00 80 FF 3F"), 1.0 + 0x1p-51},
      {"beyond the double's range", Hex("00 00 00 00 00 00 00 80 00 44"), infinity},
      {"the largest double", Hex("00 F8 FF FF FF FF FF FF FE 43"), 0x1.fffffffffffffp1023},
      {"the smallest subnormal", Hex("00 00 00 00 00 00 00 80 CD 3B"), 0x1p-1074},
      {"half of it rounds to even: zero", Hex("00 00 00 00 00 00 00 80 CC 3B"), 0.0},
      {"a little more than half", Hex("01 00 00 00 00 00 00 80 CC 3B"), 0x1p-1074},
      {"a subnormal of 80 bits", Hex("00 00 00 00 00 00 00 40 00 00"), 0.0},
      {"minus infinity", Hex("00 00 00 00 00 00 00 80 FF FF"), -infinity},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TFormValue value;
    // The value is built by hand, without a stream, so the kind must be set for Double() to take
    // the 80 bits.
    value.kind = ValueKind::Float;
    // The copy takes its length from the row, so a row must give exactly the ten bytes of an
    // 80-bit float.
    std::copy(row.bytes.begin(), row.bytes.end(), value.extended.begin());
    EXPECT_EQ(value.Double(), row.value);
    // Minus zero compares equal to zero, so the check above would not notice a lost sign.
    EXPECT_EQ(std::signbit(value.Double()), std::signbit(row.value));
  }
  TFormValue nan;
  nan.kind = ValueKind::Float;
  const std::string nan_bytes = Hex("00 00 00 00 00 00 00 C0 FF 7F");
  std::copy(nan_bytes.begin(), nan_bytes.end(), nan.extended.begin());
  // A NaN is unequal even to itself, so it cannot be a row of the table.
  EXPECT_TRUE(std::isnan(nan.Double()));
  TFormValue integer;
  // The kind keeps its default here, and Double() then converts the integer.
  integer.integer = -7;
  EXPECT_EQ(integer.Double(), -7.0);
}

// How reading ended: "" when it did not fail, else the kind, the message and
// the place.
struct Ending {
  std::string failure;
  TFailurePlace place;
  // Comparing both members lets one EXPECT_EQ check kind, message and place together.
  bool operator==(const Ending&) const = default;
};

// GoogleTest finds this function by its name and the argument's type, and uses it to show both
// endings when a comparison fails.
void PrintTo(const Ending& ending, std::ostream* out) {
  *out << '"' << ending.failure << "\" ";
  PrintTo(ending.place, out);
}

// Runs `run` and turns a failure into an Ending. The handlers go from the specific types to the
// general one: with Exception first, an EReadError would be caught there and its kind lost.
// Anything that is not an Exception passes through and fails the test.
template <typename Run>
Ending EndingOf(Run&& run) {
  try {
    run();
  } catch (const EInvalidImage& error) {
    return {"EInvalidImage: " + error.Message(), error.Place()};
  } catch (const EReadError& error) {
    return {"EReadError: " + error.Message(), error.Place()};
  } catch (const Exception& error) {
    return {"Exception: " + error.Message(), error.Place()};
  }
  return {};
}

// The events are thrown away; what counts is how the reading ended. With `read_values` false the
// same bytes go through the skipping of values.
Ending ReadAll(const std::string& bytes, bool with_header, bool read_values) {
  return EndingOf([&] {
    Events(bytes, read_values,
           with_header ? TFormReader::Start::ResourceFile : TFormReader::Start::FormStream);
  });
}

// The counterpart of ReadAll through the conversion to text, whose output is dropped.
// `with_header` must match the bytes, as it chooses between the conversion for resource files and
// the one for bare streams.
Ending Convert(const std::string& bytes, bool with_header) {
  return EndingOf([&] {
    TBytesStream input(bytes);
    TMemoryStream output;
    if (with_header) {
      ResourceToText(input, output);
    } else {
      BinaryToText(input, output);
    }
  });
}

// Damaged streams fail as their conversions fail, where they fail, whether
// the values are read or skipped.
TEST(FormReader, FailuresAsTheConversionsHaveThem) {
  struct Row {
    const char* name;
    std::string bytes;
    bool with_header;
    Ending ending;
  };
  const auto at = [](std::int64_t offset) { return TFailurePlace::Byte(offset); };
  // Same message as `header` but another exception type, which is why an Ending carries the kind
  // in its text.
  const std::string format = "EReadError: Invalid stream format";
  const std::string header = "EInvalidImage: Invalid stream format";
  const std::string value = "EReadError: Invalid property value";
  const std::string cut = "EReadError: Stream read error";
  const std::string deep = "EReadError: Nesting too deep";
  // Padding after the wrong tag, so that the row fails for the tag itself and not because the
  // input ran out.
  const std::string zeros(10, '\0');
  std::string deep_objects = "TPF0";
  // Each round adds four bytes: 01 "T", an empty name and the end of an empty property list. No
  // child list is closed, so every object is a child of the one before it.
  for (int i = 0; i < 1001; ++i) deep_objects += Counted("T") + Counted("") + Hex("00");
  // The depth rows pin the limit at 1000 levels. The root and 999 lists fill it, so the 1000th
  // list tag fails, at 9 + 999 = 1008. Of the nested objects the 1001st fails, where it starts: 4
  // + 1000 * 4 = 4004. The string past the end fails at 17, the size of the whole stream, and not
  // at its length field.
  const Row rows[] = {
      // Where a form starts.
      {"no signature", "TPF1" + Counted("T"), false, {format, at(0)}},
      {"no resource header", Hex("FE 0A 00 00"), true, {header, at(0)}},
      {"no form resource", Hex("FF 0B 00 00"), true, {header, at(1)}},
      // Values: at the tag that is none here, or where the input ran out.
      {"cut inside a value", Root(Counted("S") + Hex("02")).substr(0, 10), false, {cut, at(10)}},
      {"a tag no version has", Root(Counted("S") + Hex("16")), false, {value, at(9)}},
      {"a null value with the high bit", Root(Counted("S") + Hex("80")), false, {value, at(9)}},
      {"an Int8 tag with the high bit", Root(Counted("S") + Hex("82 05")), false, {value, at(9)}},
      {"a string tag with the high bit", Root(Counted("S") + Hex("86 00")), false, {value, at(9)}},
      {"item not a list", Root(Counted("O") + Hex("0E 05") + zeros), false, {value, at(10)}},
      {"string past the end", Root(Counted("S") + Hex("0C FF FF FF 7F 61")), false, {cut, at(17)}},
      // Levels: objects, lists, collections and items together.
      {"lists too deep", Root(Counted("S") + std::string(1000, '\x01')), false, {deep, at(1008)}},
      {"objects too deep", deep_objects, false, {deep, at(4004)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReadAll(row.bytes, row.with_header, true), row.ending);
    // Skipping has to find the same damage at the same byte as reading does, so it cannot just
    // jump over a value unchecked.
    EXPECT_EQ(ReadAll(row.bytes, row.with_header, false), row.ending);
    EXPECT_EQ(Convert(row.bytes, row.with_header), row.ending);
  }
}

// Every real form, and every damaged one, reads as it converts: whole, or up
// to the same failure. (The text form refuses a few names that a stream can
// hold; the reader has no such limit.)
TEST(FormReader, TheCorpusReadsAsItConverts) {
  SKIP_WITHOUT_CORPUS();
  for (const char* folder : {"binary", "damaged"}) {
    for (const auto& path : testing_support::CorpusFiles(folder)) {
      SCOPED_TRACE(path.filename().string());
      // Read as every test of the corpus reads it: the program's own open of a
      // file shares it with nobody on Windows, and the other tests read the
      // same files at the same time.
      const std::string bytes = testing_support::ReadFile(path.string());
      const Ending converted = Convert(bytes, true);
      if (converted.failure == "EReadError: Invalid name") continue;
      EXPECT_EQ(ReadAll(bytes, true, true), converted);
      EXPECT_EQ(ReadAll(bytes, true, false), converted);
    }
  }
}

}  // namespace
}  // namespace formfile
