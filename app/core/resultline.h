// How the outcome of a file reads: the reason the log window shows, the
// pieces of its result line and their colours ("PATH: conversie geslaagd."
// or "PATH: conversie niet geslaagd (REASON)."), and the lines the command
// line prints for it, all made from the outcome here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/core/outcome.h"

namespace vormflip {

// The fixed reasons.
inline constexpr std::string_view kFileNotFound = "Bestand niet gevonden";
inline constexpr std::string_view kNotAForm = "Bestand is geen Delphi From";
inline constexpr std::string_view kStreamingError = "Streaming fout: ";

// The reason of a failed file as the log shows it: the fixed texts, or
// "Streaming fout: " and the message for the stream family, or the message
// alone for any other failure; empty after a success.
std::string ReasonText(const TOutcome& outcome);

enum class PieceColour { Default, Green, Red };

struct TLinePiece {
  std::string text;
  PieceColour colour;
};

// The pieces in order, without the line break (which takes the colour of the
// last piece: green after a success, the default after a failure).
std::vector<TLinePiece> ResultLinePieces(const std::string& path, bool success,
                                         const std::string& reason);

// The command line's words for the same outcome. Every byte below 32 and
// 127 (DEL) of a path or message is written as \xHH (two upper-case hex
// digits), so that a name can neither start a line of its own nor send a
// terminal sequence; all other bytes go out as they are.
std::string EscapeControlBytes(std::string_view text);

// The words of a result line: "conversie" for a conversion, "controle" for
// a check.
enum class TLineWords { Conversion, Check };

// The result line on standard output, with its line end; with `colours`,
// green and red as in the log window (ANSI sequences). A skipped file reads
// "PATH: overgeslagen (WHY).", without colours.
std::string CommandLineResultLine(const std::string& path, const TOutcome& outcome, bool colours,
                                  TLineWords words = TLineWords::Conversion);

// What standard error says about a failed file, with its line end:
//   vormflip: PATH: at byte N: MESSAGE       for a form resource file
//   vormflip: PATH: line N: MESSAGE          for a text form
//   vormflip: PATH: MESSAGE                  where no place is known
// followed by ". " and the hint, and a full stop, when there is one.
std::string FailureLine(std::string_view path, const TOutcome& outcome);

// The line that ends the text of a form that stopped converting, as
// --textconv writes it into the text, without its line end:
// "vormflip: the conversion stopped here: at byte N: MESSAGE".
std::string StoppedHereLine(const TOutcome& outcome);

}  // namespace vormflip
