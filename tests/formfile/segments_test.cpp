// Long inputs converted by two threads, in segments, against the same
// inputs converted by one: the same output, the same failure at the same
// place, the input left in the same place; and segments really taken from
// the second thread. Both ways: text to binary and binary to text.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "binarysegments.h"
#include "corpus.h"
#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "formfile/options.h"
#include "formfile/texttobinary.h"
#include "resourceheader.h"
#include "temp_folder.h"
#include "textsegments.h"

namespace formfile {
namespace {

using namespace std::string_literals;

// What a conversion gave: its bytes, its failure ("" for none) and where
// it left the input.
struct Outcome {
  std::string bytes;
  std::string failure;
  std::int64_t input_position = 0;
  std::size_t taken = 0;

  bool operator==(const Outcome& other) const {
    return bytes == other.bytes && failure == other.failure &&
           input_position == other.input_position;
  }
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << outcome.bytes.size() << " bytes, failure \"" << outcome.failure << "\", input at "
       << outcome.input_position;
}

// With segments of `segment_bytes` (0: one thread); `wait_always` makes
// the calling thread wait for the second one on every segment, so that
// segments are taken whatever the timing. Without it the two share the work
// as they happen to run.
// Which way, and how: with segments of `segment_bytes` (0: one thread);
// `wait_always` makes the calling thread wait for the second one on every
// segment, so that segments are taken whatever the timing. Without it the
// two share the work as they happen to run.
enum class Way : std::uint8_t { ToBinary, ToText };

Outcome ConvertWay(Way way, const std::string& input_bytes, const TConvertOptions& options,
                   std::size_t segment_bytes, bool wait_always = true, std::size_t skip = 0) {
  TMemoryStream input;
  input.WriteBuffer(input_bytes.data(), input_bytes.size());
  input.SetPosition(static_cast<std::int64_t>(skip));
  TMemoryStream output;
  Outcome outcome;
  TConvertOptions alone = options;
  alone.second_thread = false;
  try {
    if (way == Way::ToBinary) {
      if (segment_bytes == 0) {
        TextToBinary(input, output, alone);
      } else {
        outcome.taken = TextToBinaryInSegments(input, output, options, segment_bytes, wait_always);
      }
    } else {
      if (segment_bytes == 0) {
        BinaryToText(input, output, alone);
      } else {
        outcome.taken = BinaryToTextInSegments(input, output, options, segment_bytes, wait_always);
      }
    }
  } catch (const Exception& error) {
    outcome.failure = error.what();
    if (error.Place().Known()) outcome.failure += " @" + std::to_string(error.Place().number);
  }
  outcome.bytes.assign(output.Memory(), static_cast<std::size_t>(output.Size()));
  outcome.input_position = input.Position();
  return outcome;
}

Outcome Convert(const std::string& text, const TConvertOptions& options, std::size_t segment_bytes,
                bool wait_always = true) {
  return ConvertWay(Way::ToBinary, text, options, segment_bytes, wait_always);
}

// The form stream of a text, converted by one thread.
std::string StreamOf(const std::string& text, const TConvertOptions& options = {}) {
  const Outcome outcome = Convert(text, options, 0);
  EXPECT_EQ(outcome.failure, "");
  return outcome.bytes;
}

// A form of `count` panels, each with children of several kinds (every
// kind of value, collections, string lists, hex data, an inherited and an
// inline child, nested panels; with `later`, later versions' values too),
// lines ended by `eol`.
std::string Form(int count, const std::string& eol = "\r\n", bool later = false) {
  std::string text = "object Form1: TForm1" + eol + "  Left = 1" + eol;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += "  object Panel" + n + ": TPanel" + eol;
    text += "    Left = " + n + eol + "    Caption = 'It''s #" + n + "'#13#10'x'" + eol;
    text += "    object Edit" + n + ": TEdit" + eol;
    text += "      Width = -" + n + "0000" + eol + "      Scale = 1.5E-" + std::to_string(i % 30) +
            eol + "      Font.Style = [fsBold, fsItalic]" + eol + "      OnClick = EditClick" +
            eol + "      Lines.Strings = (" + eol + "        'end'" + eol + "        object" + eol +
            "        'a' +" + eol + "        'b')" + eol + "    end" + eol;
    text += "    inherited Label" + n + ": TLabel [" + std::to_string(i % 3) + "]" + eol +
            "      Columns = <" + eol + "        item" + eol + "          Width = 5" + eol +
            "        end" + eol + "        item" + eol + "        end>" + eol + "    end" + eol;
    if (later)
      text += "    object Later" + n + ": TLater" + eol + "      Ratio = 1.5s" + eol +
              "      When = 37622.5d" + eol + "      Cost = 12.5c" + eol +
              "      Big = 12345678901234" + eol + "      Name = 'caf\xC3\xA9 " + n + "'" + eol +
              "      Wide = 'x'#1234" + eol + "      Nothing = Null" + eol + "    end" + eol;
    text += "    inline Frame" + n + ": TFrame" + eol + "      Data = {" + eol +
            "        0A0B0C0D0E0F}" + eol + "      object Inner" + n + ": TPanel" + eol +
            "        object Deep" + n + ": TButton" + eol + "          Tag = " + n + eol +
            "        end" + eol + "      end" + eol + "    end" + eol;
    text += "  end" + eol;
  }
  return text + "end" + eol;
}

// The text with `from` replaced by `to` at its first place after `after`.
std::string Replaced(std::string text, const std::string& from, const std::string& to,
                     std::size_t after) {
  const std::size_t at = text.find(from, after);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(SegmentsTest, TextTwoThreadsGiveTheBytesOfOne) {
  const TConvertOptions classic;
  TConvertOptions later;
  later.encoding = Encoding::Utf8;
  const std::vector<std::pair<std::string, TConvertOptions>> texts = {
      {Form(200), classic},
      {Form(200, "\n"), classic},
      // Upper-case keywords, later versions' values, a text marked UTF-8.
      {Form(150, "\r\n", true), later},
      {"\xEF\xBB\xBF" + Replaced(Form(150), "'It''s #7'", "'\xC3\xA9t\xC3\xA9 #7'", 0), later},
      {Replaced(Replaced(Form(100), "  end\r\n  object Panel5", "  END\r\n  OBJECT Panel5", 0),
                "  object Panel9", "  Object Panel9", 0),
       classic},
      // Trailing text after the root's end stays unread.
      {Form(120) + "object Next: TForm\r\nend\r\n", classic},
  };
  for (const auto& [text, options] : texts) {
    const Outcome alone = Convert(text, options, 0);
    ASSERT_EQ(alone.failure, "");
    for (const std::size_t segment : {std::size_t{300}, std::size_t{1000}, std::size_t{5000}}) {
      const Outcome both = Convert(text, options, segment);
      EXPECT_EQ(both, alone) << "segments of " << segment;
      EXPECT_GT(both.taken, 0u) << "segments of " << segment;
      EXPECT_EQ(Convert(text, options, segment, false), alone) << "segments of " << segment;
    }
  }
}

// A fault at any place, also inside the segments that the second thread
// converts, fails as it does with one thread: the same message, line and
// bytes written before it.
TEST(SegmentsTest, TextFailuresAreThoseOfOneThread) {
  const std::string form = Form(60);
  const std::size_t middle = form.size() / 2;
  const std::vector<std::string> texts = {
      Replaced(form, "Tag = 7", "Tag = 7x7", 0),
      Replaced(form, "Width = 5", "Width = 5 6", middle),
      Replaced(form, "Scale = 1.5E-", "Scale = 1.5E+99999", middle),
      Replaced(form, "0A0B0C", "0A0G0C", middle),
      Replaced(form, "'b')", "'b'", middle),
      Replaced(form, "  end\r\n  object Panel40", "  end\r\n  objekt Panel40", 0),
      Replaced(form, "Left = 33", "Left = 3\0003"s, 0),
      Replaced(form, "  end\r\n  object Panel41", "  end\r\n\0  object Panel41"s, 0),
      Replaced(form, "Left = 34", "Left = " + std::string(5000, '4'), 0),
      // A bad digit at the end of a hex block longer than the segments kept
      // behind the tokenizer, which moves the input back to its "{".
      Replaced(
          form, "0A0B0C0D0E0F}",
          [] {
            std::string hex;
            for (int line = 0; line < 400; ++line) hex += "\r\n        " + std::string(64, 'B');
            return hex + "0G}";
          }(),
          form.size() / 3),
      // The root ends early, the rest is left unread; or it never ends.
      Replaced(form, "  object Panel30:", "end\r\n  object Panel30:", 0),
      form.substr(0, form.find("  object Panel50")),
      // Deeper than objects may nest.
      Replaced(
          form, "      object Inner20: TPanel\r\n",
          [] {
            std::string deep;
            for (int i = 0; i < 1001; ++i) deep += "      object X: T\r\n";
            return deep;
          }(),
          0),
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Outcome alone = Convert(texts[i], {}, 0);
    for (const std::size_t segment : {std::size_t{300}, std::size_t{2000}}) {
      EXPECT_EQ(Convert(texts[i], {}, segment), alone)
          << "text " << i << ", segments of " << segment;
      EXPECT_EQ(Convert(texts[i], {}, segment, false), alone)
          << "text " << i << ", segments of " << segment;
    }
  }
}

// Lines that look like the place between two objects but are not (inside
// a list; objects whose indentation says another depth than they have) are
// never taken as one, and the places after them still are.
TEST(SegmentsTest, TextLookalikePlacesAreNotTaken) {
  std::string text = "object Form1: TForm1\r\n";
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    text += "  Items" + n + " = (\r\n  end\r\n  object X\r\n  end)\r\n";
  }
  for (int i = 0; i < 300; ++i)
    text += "  object First" + std::to_string(i) + ": TPanel\r\n  end\r\n";
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    text += "  object Panel" + n + ": TPanel\r\n    end\r\n    object Inner" + n +
            ": TPanel\r\n    end\r\n";
  }
  text += "end\r\n";
  const Outcome alone = Convert(text, {}, 0);
  ASSERT_EQ(alone.failure, "");
  const Outcome both = Convert(text, {}, 200);
  EXPECT_EQ(both, alone);
  EXPECT_GT(both.taken, 0u);
}

// Every real text form, and every real binary form's text, cut into small
// segments.
TEST(SegmentsTest, TextRealFormsGiveTheBytesOfOne) {
  SKIP_WITHOUT_CORPUS();
  TConvertOptions later;
  later.encoding = Encoding::Utf8;
  std::vector<std::string> texts;
  for (const auto& path : testing_support::CorpusFiles("text"))
    texts.push_back(testing_support::ReadFile(path.string()));
  for (const auto& path : testing_support::CorpusFiles("binary")) {
    TMemoryStream binary;
    const std::string bytes = testing_support::ReadFile(path.string());
    binary.WriteBuffer(bytes.data(), bytes.size());
    binary.SetPosition(0);
    TMemoryStream text;
    ResourceToText(binary, text);
    texts.emplace_back(text.Memory(), static_cast<std::size_t>(text.Size()));
  }
  std::size_t taken = 0;
  for (const std::string& text : texts) {
    const Outcome alone = Convert(text, later, 0);
    const Outcome both = Convert(text, later, 512);
    EXPECT_EQ(both, alone) << text.substr(0, 60);
    taken += both.taken;
  }
  EXPECT_GT(taken, texts.size());
}

TEST(SegmentsTest, BinaryTwoThreadsGiveTheTextOfOne) {
  TConvertOptions later;
  later.encoding = Encoding::Utf8;
  TConvertOptions exact;
  exact.exact_numbers = true;
  const std::vector<std::pair<std::string, TConvertOptions>> streams = {
      {StreamOf(Form(200)), {}},
      {StreamOf(Form(150, "\r\n", true), later), {}},
      {StreamOf(Form(150, "\r\n", true), later), exact},
      // Bytes after the root's end stay unread.
      {StreamOf(Form(120)) + "TPF0 more", {}},
  };
  for (const auto& [stream, options] : streams) {
    const Outcome alone = ConvertWay(Way::ToText, stream, options, 0);
    ASSERT_EQ(alone.failure, "");
    for (const std::size_t segment : {std::size_t{300}, std::size_t{1000}, std::size_t{5000}}) {
      const Outcome both = ConvertWay(Way::ToText, stream, options, segment);
      EXPECT_EQ(both, alone) << "segments of " << segment;
      EXPECT_GT(both.taken, 0u) << "segments of " << segment;
      EXPECT_EQ(ConvertWay(Way::ToText, stream, options, segment, false), alone)
          << "segments of " << segment;
    }
  }
}

// Damage at any place, also inside the segments that the second thread
// renders, fails as it does with one thread: the same message, byte and
// text written before it.
TEST(SegmentsTest, BinaryFailuresAreThoseOfOneThread) {
  const std::string stream = StreamOf(Form(60));
  const std::size_t middle = stream.size() / 2;
  const auto damaged = [&](std::size_t at, const std::string& bytes) {
    std::string copy = stream;
    copy.replace(at, bytes.size(), bytes);
    return copy;
  };
  // Where a panel's name stands in the middle: a byte there no name holds.
  const std::size_t name = stream.find("Panel40");
  ASSERT_NE(name, std::string::npos);
  std::string deep = stream.substr(0, stream.find("\x06TPanel\x07Panel20"));
  for (int i = 0; i < 1001; ++i) deep += "\x01T\x01X\x00"s;
  const std::vector<std::string> streams = {
      stream.substr(0, middle),             // cut short
      damaged(middle, "\x1F\x1F\x1F\x1F"),  // tags no value has
      damaged(name, "Pa\x01el"),            // a name that does not read back
      damaged(stream.find("\x04"
                          "Data\x0A") +
                  6,
              "\xFF\xFF\xFF\x7F"),          // a huge value
      deep,                                 // deeper than objects may nest
      stream.substr(0, stream.size() - 1),  // the root's end marker missing
  };
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const Outcome alone = ConvertWay(Way::ToText, streams[i], {}, 0);
    EXPECT_NE(alone.failure, "") << "stream " << i;
    for (const std::size_t segment : {std::size_t{300}, std::size_t{2000}}) {
      EXPECT_EQ(ConvertWay(Way::ToText, streams[i], {}, segment), alone)
          << "stream " << i << ", segments of " << segment;
      EXPECT_EQ(ConvertWay(Way::ToText, streams[i], {}, segment, false), alone)
          << "stream " << i << ", segments of " << segment;
    }
  }
}

// A value longer than the scan looks ahead (four segments) ends the
// segments there; the objects before it were still taken, and the text is
// that of one thread.
TEST(SegmentsTest, BinaryALargeValueEndsTheSegments) {
  std::string picture = "  object Picture: TImage\r\n    Data = {";
  for (int line = 0; line < 300; ++line) picture += "\r\n      " + std::string(64, 'A');
  picture += "}\r\n  end\r\n";
  std::string text = Form(100);
  text.insert(text.rfind("end"), picture);
  const std::string stream = StreamOf(text);
  const Outcome alone = ConvertWay(Way::ToText, stream, {}, 0);
  ASSERT_EQ(alone.failure, "");
  const Outcome both = ConvertWay(Way::ToText, stream, {}, 1000);
  EXPECT_EQ(both, alone);
  EXPECT_GT(both.taken, 0u);
}

// Every real binary form, cut into small segments.
TEST(SegmentsTest, BinaryRealFormsGiveTheTextOfOne) {
  SKIP_WITHOUT_CORPUS();
  std::size_t taken = 0;
  const auto files = testing_support::CorpusFiles("binary");
  for (const auto& path : files) {
    const std::string bytes = testing_support::ReadFile(path.string());
    // Past the resource header, to the form stream.
    TMemoryStream resource;
    resource.WriteBuffer(bytes.data(), bytes.size());
    resource.SetPosition(0);
    SkipResourceHeader(resource);
    const auto header = static_cast<std::size_t>(resource.Position());
    const Outcome alone = ConvertWay(Way::ToText, bytes, {}, 0, true, header);
    const Outcome both = ConvertWay(Way::ToText, bytes, {}, 512, true, header);
    EXPECT_EQ(both, alone) << path;
    taken += both.taken;
  }
  EXPECT_GT(taken, files.size());
}

}  // namespace
}  // namespace formfile
