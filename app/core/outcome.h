// The outcome of converting one file, as the dispatch hands it to the window
// and to the command line: its kind, and for a failure the bare message,
// where in the input the conversion stopped and what the damage looks like.
// How an outcome reads (the log's reason, the command line's lines) is made
// from it in resultline.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "formfile/errors.h"

namespace vormflip {

enum class TOutcomeKind : std::uint8_t {
  Converted,    // the output took its name
  NotFound,     // no file of that name, or a folder
  NotAForm,     // an extension of neither kind
  StreamError,  // a failure of the stream family: opening, creating, reading, writing
  OtherError,   // any other failure (a bad text form), where the caller has it caught
  // Of the command line's conversions in one direction, not of the window:
  Skipped,     // left alone, as the message says (already in the wanted shape)
  WrongShape,  // a check found a form in the shape it should not have, as the message says
};

struct TOutcome {
  TOutcomeKind kind = TOutcomeKind::Converted;
  std::string message;            // the failure's own message; what a note says
  formfile::TFailurePlace place;  // where in the input the conversion stopped, when known
  std::string hint;               // what the damage is and what to do (diagnosis.h), or empty

  bool Succeeded() const { return kind == TOutcomeKind::Converted; }
  bool operator==(const TOutcome&) const = default;

  static TOutcome Converted() { return {}; }
  static TOutcome Refused(TOutcomeKind kind) { return {kind, {}, {}, {}}; }
  // Skipped or WrongShape, with the words that say why.
  static TOutcome Noted(TOutcomeKind kind, std::string why) {
    return {kind, std::move(why), {}, {}};
  }
  // A failure raised by the conversion or its files, of the kind its class
  // makes it.
  static TOutcome Failed(const formfile::Exception& error, std::string hint = {}) {
    const bool stream_family = dynamic_cast<const formfile::EStreamError*>(&error) != nullptr;
    return {stream_family ? TOutcomeKind::StreamError : TOutcomeKind::OtherError, error.Message(),
            error.Place(), std::move(hint)};
  }
  // A failure outside the library (memory, the system), by its message.
  static TOutcome Failed(std::string message) {
    return {TOutcomeKind::OtherError, std::move(message), {}, {}};
  }
};

}  // namespace vormflip
