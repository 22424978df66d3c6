/*
 * Turns an outcome into words, for the log window as coloured pieces and for the command line as
 * finished lines. ReasonText supplies the reason that ResultLinePieces sets between brackets, and
 * CommandLineResultLine joins those same pieces, so both places share one wording. The command
 * line's texts pass through EscapeControlBytes before any line end or colour sequence of the
 * program's own is added.
 */
#include "app/core/resultline.h"

namespace vormflip {

std::string ReasonText(const TOutcome& outcome) {
  switch (outcome.kind) {
    case TOutcomeKind::Converted:
      return {};
    case TOutcomeKind::NotFound:
      return std::string(kFileNotFound);
    case TOutcomeKind::NotAForm:
      return std::string(kNotAForm);
    case TOutcomeKind::StreamError:
      return std::string(kStreamingError) + outcome.message;
    case TOutcomeKind::OtherError:
    case TOutcomeKind::Skipped:
    case TOutcomeKind::WrongShape:
      // These kinds carry their whole reason in the message, so they share the return below the
      // switch.
      break;
  }
  return outcome.message;
}

std::vector<TLinePiece> ResultLinePieces(const std::string& path, bool success,
                                         const std::string& reason) {
  if (success)
    return {{path + ": ", PieceColour::Default}, {"conversie geslaagd.", PieceColour::Green}};
  return {{path + ": ", PieceColour::Default}, {"conversie ", PieceColour::Default},
          {"niet", PieceColour::Red},          {" geslaagd (", PieceColour::Default},
          {reason, PieceColour::Red},          {").", PieceColour::Default}};
}

std::string EscapeControlBytes(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed: a byte such as 0xE9 would then be negative, compare below 0x20 and
    // be escaped by mistake.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      escaped += c;
      continue;
    }
    // The high half of the byte comes first: a line feed, 0x0A, becomes the four characters \x0A.
    // A backslash already in the text is not doubled.
    escaped += "\\x";
    escaped += kHexDigits[byte >> 4];
    escaped += kHexDigits[byte & 0x0F];
  }
  return escaped;
}

std::string CommandLineResultLine(const std::string& path, const TOutcome& outcome, bool colours,
                                  TLineWords words) {
  std::vector<TLinePiece> pieces;
  if (outcome.kind == TOutcomeKind::Skipped) {
    pieces = {{path + ": overgeslagen (" + outcome.message + ").", PieceColour::Default}};
  } else {
    pieces = ResultLinePieces(path, outcome.Succeeded(), ReasonText(outcome));
    // This relies on the second piece starting with the nine letters of "conversie" after a
    // success and a failure alike. "conversie geslaagd." becomes "controle geslaagd."; a change to
    // the wording in ResultLinePieces must keep that start.
    if (words == TLineWords::Check) pieces[1].text.replace(0, 9, "controle");  // "conversie"
  }
  std::string line;
  for (const TLinePiece& piece : pieces) {
    const char* start = piece.colour == PieceColour::Green ? "\x1b[32m"
                        : piece.colour == PieceColour::Red ? "\x1b[31m"
                                                           : nullptr;
    if (colours && start != nullptr) line += start;
    // Only the piece's text is escaped. Escaping the joined line instead would also turn the
    // colour sequences into visible \x1B.
    line += EscapeControlBytes(piece.text);
    if (colours && start != nullptr) line += "\x1b[0m";
  }
  return line + "\n";
}

namespace {

// "at byte N: " or "line N: ", or nothing where no place is known.
std::string PlaceText(formfile::TFailurePlace place) {
  switch (place.unit) {
    case formfile::TFailurePlace::Unit::Byte:
      return "at byte " + std::to_string(place.number) + ": ";
    case formfile::TFailurePlace::Unit::Line:
      return "line " + std::to_string(place.number) + ": ";
    case formfile::TFailurePlace::Unit::None:
      break;
  }
  return {};
}

}  // namespace

std::string FailureLine(std::string_view path, const TOutcome& outcome) {
  std::string line = "vormflip: ";
  line.append(path).append(": ").append(PlaceText(outcome.place)).append(outcome.message);
  // The message ends without a full stop unless a hint follows: place byte 12, message M and hint
  // H give "at byte 12: M. H."
  if (!outcome.hint.empty()) line.append(". ").append(outcome.hint).append(".");
  // The line end is added after the escaping, which would otherwise write it out as \x0A.
  return EscapeControlBytes(line) + "\n";
}

std::string StoppedHereLine(const TOutcome& outcome) {
  // Only a place in the bytes of a form: a text is not converted here.
  const formfile::TFailurePlace place = outcome.place.unit == formfile::TFailurePlace::Unit::Byte
                                            ? outcome.place
                                            : formfile::TFailurePlace{};
  return EscapeControlBytes("vormflip: the conversion stopped here: " + PlaceText(place) +
                            outcome.message);
}

}  // namespace vormflip
