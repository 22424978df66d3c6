// What the command line says about a file that failed to convert, beyond the
// failure's message: when the damage is one that form files commonly suffer
// on their way (line ends converted, a byte-order mark added, a form written
// by a later version), what it is and what to do about it.
#pragma once

#include <string>
#include <string_view>

#include "formfile/errors.h"
#include "formfile/stream.h"

namespace vormflip {

// What the damage is and what to do, as one or two sentences; empty when it
// is none of the kinds this knows, or no place is known. `input` is the
// input the conversion failed on, still open and standing where the
// conversion left it: the hint seeks back and reads only a bounded part of
// it (its first bytes, the bytes around the failure), never the whole file,
// and leaves its position anywhere. An input that cannot move back gives what
// the bytes it still has allow.
std::string DamageHint(std::string_view message, formfile::TFailurePlace place,
                       formfile::TStream& input);

}  // namespace vormflip
