// How an outcome reads: the log's reason, and the command line's result line
// and failure line, all made from the outcome's kind, message, place and
// hint.
#include "app/core/resultline.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "formfile/errors.h"

namespace vormflip {
namespace {

using formfile::TFailurePlace;

TOutcome Outcome(TOutcomeKind kind, std::string message = {}, TFailurePlace place = {},
                 std::string hint = {}) {
  return {kind, std::move(message), place, std::move(hint)};
}

TEST(ResultLine, EachKindReadsAsTheLogAndTheCommandLineSayIt) {
  struct Row {
    TOutcome outcome;
    std::string reason;        // in the log
    std::string failure_line;  // on standard error ("" for none)
  };
  const Row rows[] = {
      {TOutcome::Converted(), "", ""},
      {TOutcome::Refused(TOutcomeKind::NotFound), "Bestand niet gevonden", ""},
      {TOutcome::Refused(TOutcomeKind::NotAForm), "Bestand is geen Delphi From", ""},
      {Outcome(TOutcomeKind::StreamError, "Cannot open file F.dfm"),
       "Streaming fout: Cannot open file F.dfm", "vormflip: F.dfm: Cannot open file F.dfm\n"},
      {Outcome(TOutcomeKind::StreamError, "Stream read error", TFailurePlace::Byte(40)),
       "Streaming fout: Stream read error", "vormflip: F.dfm: at byte 40: Stream read error\n"},
      {Outcome(TOutcomeKind::StreamError, "Invalid stream format", TFailurePlace::Byte(1),
               "Its line ends were converted"),
       "Streaming fout: Invalid stream format",
       "vormflip: F.dfm: at byte 1: Invalid stream format. Its line ends were converted.\n"},
      // Outside the stream family the message stands alone, in the log too.
      {Outcome(TOutcomeKind::OtherError, "Invalid property value on line 2",
               TFailurePlace::Line(2)),
       "Invalid property value on line 2",
       "vormflip: F.dfm: line 2: Invalid property value on line 2\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    EXPECT_EQ(ReasonText(row.outcome), row.reason);
    const std::string result = CommandLineResultLine("F.dfm", row.outcome, false);
    EXPECT_EQ(result, row.outcome.Succeeded()
                          ? "F.dfm: conversie geslaagd.\n"
                          : "F.dfm: conversie niet geslaagd (" + row.reason + ").\n");
    if (!row.failure_line.empty()) {
      EXPECT_EQ(FailureLine("F.dfm", row.outcome), row.failure_line);
    }
  }
}

TEST(ResultLine, ColoursAsInTheLog) {
  EXPECT_EQ(CommandLineResultLine("F.dfm", TOutcome::Converted(), true),
            "F.dfm: \x1b[32mconversie geslaagd.\x1b[0m\n");
  EXPECT_EQ(CommandLineResultLine("F.dfm", TOutcome::Refused(TOutcomeKind::NotFound), true),
            "F.dfm: conversie \x1b[31mniet\x1b[0m geslaagd (\x1b[31mBestand niet "
            "gevonden\x1b[0m).\n");
}

TEST(ResultLine, TheLineThatEndsAStoppedText) {
  // Only a place in the bytes of a form is named there.
  EXPECT_EQ(StoppedHereLine(
                Outcome(TOutcomeKind::StreamError, "Stream read error", TFailurePlace::Byte(40))),
            "vormflip: the conversion stopped here: at byte 40: Stream read error");
  EXPECT_EQ(StoppedHereLine(Outcome(TOutcomeKind::OtherError, "Out of memory")),
            "vormflip: the conversion stopped here: Out of memory");
}

}  // namespace
}  // namespace vormflip
