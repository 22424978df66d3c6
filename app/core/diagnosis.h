// What the command line says about a file that failed to convert: where in
// it the conversion stopped and, when the damage is one that form files
// commonly suffer on their way (line ends converted, a byte-order mark added,
// a form written by a later version), what it is and what to do about it.
#pragma once

#include <string>
#include <string_view>

#include "formfile/errors.h"

namespace vormflip {

// One line for standard error, without its line end:
//   vormflip: PATH: at byte N: MESSAGE       for a form resource file
//   vormflip: PATH: line N: MESSAGE          for a text form
//   vormflip: PATH: MESSAGE                  where no place is known
// followed by ". " and the hint of DamageHint when there is one. `input` is
// the file as it was converted (empty when it cannot be had).
std::string FailureLine(std::string_view path, std::string_view message,
                        formfile::TFailurePlace place, std::string_view input);

// What the damage is and what to do, as one or two sentences; empty when it
// is none of the kinds this knows.
std::string DamageHint(std::string_view message, formfile::TFailurePlace place,
                       std::string_view input);

}  // namespace vormflip
