// The conversion of one file in a direction chosen beforehand, for code
// bases: the file is taken by what it holds, not by its name; one that is
// already in the wanted shape is skipped. The result goes beside the file
// (a name with ".txt" or ".dfm" appended) or takes the file's own place; or
// nothing is written and the file is only checked.
#pragma once

#include <string>

#include "app/core/outcome.h"
#include "formfile/options.h"

namespace vormflip {

enum class TDirection { ToText, ToDfm };

enum class TAction {
  Beside,   // the result under the file's name + ".txt" (to text) or + ".dfm" (to binary)
  InPlace,  // the result under the file's own name, once it is complete
  Check,    // nothing written: is the file in the wanted shape, and does it convert?
};

struct TDirectedJob {
  TDirection direction = TDirection::ToText;
  TAction action = TAction::Beside;
  // A name found by walking a folder: only a regular file under its own name
  // is opened (no link at the name, no pipe, no device).
  bool walked = false;
};

// The output name for Beside; the file's own name for the others.
std::string DirectedOutputPath(const std::string& path, const TDirectedJob& job);

// Converts or checks one file. The outcome is Converted on success (for a
// check: the file is in the wanted shape and converts to the other one);
// Skipped for a file already in the wanted shape (not for a check); WrongShape
// for a check that finds the file in the shape to be converted from; a
// failure otherwise, with the hint of the damage. A file replaced in place is
// either its old self or the complete result, never anything between.
TOutcome ConvertDirected(const std::string& path, const TDirectedJob& job,
                         const formfile::TConvertOptions& options);

}  // namespace vormflip
