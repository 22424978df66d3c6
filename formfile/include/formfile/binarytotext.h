// The binary form stream as indented text: one forward pass from the reader's
// buffer to the writer's, CR LF line ends, two spaces per level.
#pragma once

#include "formfile/options.h"
#include "formfile/stream.h"

namespace formfile {

// Converts a form resource file (resource header, then the form stream) at
// the input's position into its text form at the output's position. On
// failure the output keeps everything rendered before it. Floats are written
// with ".", whatever the locale; a string's lines are split between the
// characters of the options' lead bytes.
void ResourceToText(TStream& input, TStream& output, const TConvertOptions& options = {});

// The same for a bare form stream that starts with "TPF0".
void BinaryToText(TStream& input, TStream& output, const TConvertOptions& options = {});

}  // namespace formfile
