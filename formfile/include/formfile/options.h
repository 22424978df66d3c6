// What a conversion is told besides its two streams. A plain aggregate: a
// default-made value converts as a single-byte system does, and fields are
// added with defaults that keep every earlier result.
#pragma once

#include "formfile/settings.h"

namespace formfile {

struct TConvertOptions {
  // The lead bytes of the code page the form's strings are in, so that the
  // text form never splits a string's line inside a double-byte character.
  // Empty: every byte is a character of its own.
  LeadBytes lead_bytes;
};

}  // namespace formfile
