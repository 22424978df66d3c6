// The 16-bit resource header in front of the form stream of a form resource
// file: FF, type 10 (0A 00), the root class name in capitals, 00, the memory
// flags 30 10 and the four-byte size of the form stream.
#pragma once

#include <cstddef>

#include "formfile/stream.h"

namespace formfile {

// The longest root class name the header takes (80-byte area less 10 fixed bytes).
inline constexpr std::size_t kMaxResourceNameLength = 70;

// Checks the header at the input's position and moves the input to the first
// byte after it. EInvalidImage "Invalid stream format" when it is not a
// numeric-type-10 header.
void SkipResourceHeader(TStream& input);

// Writes the header named after the root class of the complete form stream in
// `form`, then the form stream itself. A root class name longer than 70 bytes
// is refused with EInvalidImage before any byte is written; a short write
// raises EWriteError "Stream write error".
void WriteFormResource(TMemoryStream& form, TStream& output);

}  // namespace formfile
