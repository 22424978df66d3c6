// The text form to the binary form stream, and to a whole form resource file.
#pragma once

#include "formfile/options.h"
#include "formfile/stream.h"

namespace formfile {

// Reads one text form from the input's position and writes its binary form
// stream, from "TPF0" to the root's last end marker, at the output's position.
// Syntax errors raise EParserError ("... on line N"), numbers that do not
// convert EConvertError. The writer is released on every path, so after a
// failure the output holds the bytes written before it. The input is left at
// the first byte of the last token scanned. Floats are read with ".",
// whatever the locale.
void TextToBinary(TStream& input, TStream& output, const TConvertOptions& options = {});

// Converts the text form into a form resource file: the resource header
// named after the root class, then the binary form stream. On any failure
// the output is left as it was. An output that can be written over at its
// end (TStream::CanRewrite: memory, a regular file) receives the stream as it
// is made, behind a header of zeros that is filled in at the end, and is cut
// back on failure; any other (a pipe) receives nothing until the whole text
// has been read and the stream is complete in memory.
void TextToResource(TStream& input, TStream& output, const TConvertOptions& options = {});

}  // namespace formfile
