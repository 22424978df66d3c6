// A text converted by two threads, in segments, against the same text
// converted by one: the same bytes, the same failure on the same line, the
// input left in the same place; and segments really taken from the second.
#include "textsegments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "corpus.h"
#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "formfile/options.h"
#include "formfile/texttobinary.h"
#include "temp_folder.h"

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
Outcome Convert(const std::string& text, const TConvertOptions& options,
                std::size_t segment_bytes, bool wait_always = true) {
  TMemoryStream input;
  input.WriteBuffer(text.data(), text.size());
  input.SetPosition(0);
  TMemoryStream output;
  Outcome outcome;
  try {
    if (segment_bytes == 0) {
      TConvertOptions alone = options;
      alone.second_thread = false;
      TextToBinary(input, output, alone);
    } else {
      outcome.taken =
          TextToBinaryInSegments(input, output, options, segment_bytes, wait_always);
    }
  } catch (const Exception& error) {
    outcome.failure = error.what();
    if (error.Place().Known()) outcome.failure += " @" + std::to_string(error.Place().number);
  }
  outcome.bytes.assign(output.Memory(), static_cast<std::size_t>(output.Size()));
  outcome.input_position = input.Position();
  return outcome;
}

// A form of `count` panels, each with children of several kinds (every
// kind of value, collections, string lists, hex data, an inherited and an
// inline child, nested panels), lines ended by `eol`.
std::string Form(int count, const std::string& eol = "\r\n") {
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

TEST(TextSegmentsTest, TwoThreadsGiveTheBytesOfOne) {
  const TConvertOptions classic;
  TConvertOptions later;
  later.encoding = Encoding::Utf8;
  const std::vector<std::pair<std::string, TConvertOptions>> texts = {
      {Form(200), classic},
      {Form(200, "\n"), classic},
      // Upper-case keywords, later versions' values, a text marked UTF-8.
      {Form(150) + "", later},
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
TEST(TextSegmentsTest, FailuresAreThoseOfOneThread) {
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
      // The root ends early, the rest is left unread; or it never ends.
      Replaced(form, "  object Panel30:", "end\r\n  object Panel30:", 0),
      form.substr(0, form.find("  object Panel50")),
      // Deeper than objects may nest.
      Replaced(form, "      object Inner20: TPanel\r\n",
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
      EXPECT_EQ(Convert(texts[i], {}, segment), alone) << "text " << i << ", segments of " << segment;
      EXPECT_EQ(Convert(texts[i], {}, segment, false), alone)
          << "text " << i << ", segments of " << segment;
    }
  }
}

// Lines that look like the place between two objects but are not (inside
// a list; objects whose indentation says another depth than they have) are
// never taken as one, and the places after them still are.
TEST(TextSegmentsTest, LookalikePlacesAreNotTaken) {
  std::string text = "object Form1: TForm1\r\n";
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    text += "  Items" + n + " = (\r\n  end\r\n  object X\r\n  end)\r\n";
  }
  for (int i = 0; i < 300; ++i) text += "  object First" + std::to_string(i) + ": TPanel\r\n  end\r\n";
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
TEST(TextSegmentsTest, RealFormsGiveTheBytesOfOne) {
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

}  // namespace
}  // namespace formfile
