// What the first bytes of a file say it is: a form resource file, one that
// only starts like one (damaged, or cut short), or anything else (a text
// form, or no form at all).
#pragma once

#include "formfile/stream.h"

namespace vormflip {

enum class TStart { FormResource, LikeFormResource, Other };

// Reads the first bytes of `input` and moves back over them, so that the
// input stands where it stood (an input that cannot move back keeps them for
// looking back: pipeinput.h).
TStart StartOf(formfile::TStream& input);

}  // namespace vormflip
