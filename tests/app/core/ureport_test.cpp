// The log window's behaviour on a toolkit without a window system: the pieces
// of a line and their colours, where the line goes, and the two buttons.
#include "app/core/ureport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_toolkit.h"

namespace vormflip {
namespace {

using testing_support::ColourRun;
using testing_support::EventLog;
using testing_support::FakeButton;
using testing_support::FakeRichEdit;
using testing_support::FakeToolkit;

constexpr PieceColour kDefault = PieceColour::Default;
constexpr PieceColour kGreen = PieceColour::Green;
constexpr PieceColour kRed = PieceColour::Red;

// The members are built in the order they are declared: the application needs the toolkit, and the
// form needs the application. They are destroyed the other way round, so the toolkit outlives the
// form.
class ReportFormTest : public testing::Test {
 protected:
  FakeRichEdit& Editor() { return dynamic_cast<FakeRichEdit&>(*form_.Editor); }

  FakeToolkit toolkit_;
  TApplication application_{toolkit_, "Vormflip"};
  TReportForm form_{application_};
};

TEST_F(ReportFormTest, PiecesAndTheirColours) {
  form_.ReportResult("/f/Main.dfm", true, "");
  form_.ReportResult("/f/Main.bak", false, "Bestand is geen Delphi From");
  form_.ReportResult("/f/Text.dfm", false, "Streaming fout: Invalid stream format");
  form_.ReportResult("/f/Form.txt", true, "");
  // Neighbouring pieces of one colour form a single run. The end of a failed line and the start of
  // the next are both in the default colour, so they are expected together, across the line break.
  const std::vector<ColourRun> expected = {
      {"/f/Main.dfm: ", kDefault},
      {"conversie geslaagd.\r\n", kGreen},
      // The next line starts in the default colour again.
      {"/f/Main.bak: conversie ", kDefault},
      {"niet", kRed},
      {" geslaagd (", kDefault},
      {"Bestand is geen Delphi From", kRed},
      {").\r\n/f/Text.dfm: conversie ", kDefault},
      {"niet", kRed},
      {" geslaagd (", kDefault},
      {"Streaming fout: Invalid stream format", kRed},  // the colon too
      {").\r\n/f/Form.txt: ", kDefault},
      {"conversie geslaagd.\r\n", kGreen},
  };
  EXPECT_EQ(Editor().Runs(), expected);
}

TEST_F(ReportFormTest, TheFirstResultShowsTheWindowAndClosingOnlyHidesIt) {
  // Whatever was recorded while the form was being built is dropped, so that the comparison below
  // sees only what the two results cause: one show, not two.
  toolkit_.events.clear();
  EXPECT_FALSE(form_.Window().Visible());
  form_.ReportResult("a.dfm", true, "");
  form_.ReportResult("b.dfm", true, "");
  EXPECT_EQ(toolkit_.events, EventLog{"show ReportForm"});
  dynamic_cast<FakeButton&>(*form_.CloseBtn).on_click();
  EXPECT_FALSE(form_.Window().Visible());
  form_.ReportResult("c.dfm", true, "");
  EXPECT_TRUE(form_.Window().Visible());
  // The lines from before the window was hidden are still there, and the new one follows them.
  EXPECT_EQ(Editor().Text(),
            "a.dfm: conversie geslaagd.\r\nb.dfm: conversie geslaagd.\r\n"
            "c.dfm: conversie geslaagd.\r\n");
}

TEST_F(ReportFormTest, TheLineGoesWhereTheCaretIsAndReplacesASelection) {
  form_.ReportResult("a.dfm", true, "");
  form_.ReportResult("b.dfm", true, "");
  // The file names used here have five letters, so the successful lines are equally long: 28
  // characters with the line break. Lines therefore start at 0, 28, 56 and 84, and multiples of
  // this length find them.
  const std::size_t line = std::string("a.dfm: conversie geslaagd.\r\n").size();
  Editor().Place(line, line);  // the start of the second line
  form_.ReportResult("x.dfm", true, "");
  form_.ReportResult("y.dfm", true, "");  // goes on behind the one just inserted
  EXPECT_EQ(Editor().Text(),
            "a.dfm: conversie geslaagd.\r\nx.dfm: conversie geslaagd.\r\n"
            "y.dfm: conversie geslaagd.\r\nb.dfm: conversie geslaagd.\r\n");
  // The first offset is the larger one, 89 against 84, so the selection runs backwards. Only the
  // name is replaced; the rest of that line stays, behind the line break of the new one.
  Editor().Place(3 * line + 5, 3 * line);  // "b.dfm" selected
  form_.ReportResult("new.txt", false, "Bestand niet gevonden");
  EXPECT_EQ(
      Editor().Text().substr(3 * line),
      "new.txt: conversie niet geslaagd (Bestand niet gevonden).\r\n: conversie geslaagd.\r\n");
}

TEST_F(ReportFormTest, ClearEmptiesTheLogAndTheNextLineStartsAtTheTop) {
  form_.ReportResult("a.dfm", false, "Bestand niet gevonden");
  dynamic_cast<FakeButton&>(*form_.ClearBtn).on_click();
  EXPECT_TRUE(Editor().cleared);
  EXPECT_EQ(Editor().Text(), "");
  EXPECT_TRUE(form_.Window().Visible());
  form_.ReportResult("c.dfm", true, "");
  // The log held a red piece before it was emptied. The first run after that must be in the
  // default colour, with no old text in front.
  EXPECT_EQ(Editor().Runs().front(), (ColourRun{"c.dfm: ", kDefault}));
}

}  // namespace
}  // namespace vormflip
