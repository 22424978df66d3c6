// The per-file steps of a conversion, shared by the window and the command
// line: the existence test, the choice by extension, the output name, the
// files kept from others while they are converted, and the outcome.
#pragma once

#include <string>
#include <string_view>

#include "app/core/outcome.h"

namespace vormflip {

// Which failures a conversion turns into an outcome: those of the stream
// family alone (the window, whose other failures end in the error box), or
// every failure of the conversion (the command line, which reports each file
// and goes on).
enum class TCaught { StreamFamily, Everything };

// The extension of a path: from its last "." to the end, when that "." comes
// after the last separator ("\", ":" and "/"); else empty. A trail byte of a
// double-byte character is never taken for one of them (PathLeadBytes).
std::string_view ExtensionOf(std::string_view path);

// The output a path converts to: path + ".txt" for ".DFM", path + ".dfm"
// for ".TXT" (any letter case of a to z), empty for any other extension.
std::string OutputPathOf(const std::string& path);

// Converts one path by its extension: a form resource file (".DFM" in any
// letter case of a to z) to text, a text form (".TXT") to a form resource
// file. Errors that `caught` leaves out (outside the stream family, by
// default) leave at once, without an outcome.
TOutcome ConvertPath(const std::string& path, TCaught caught = TCaught::StreamFamily);

// Form resource file -> path + ".txt"; text form -> path + ".dfm". Both files
// are kept from others while they are converted, and the output replaces an
// earlier file of its name only once the conversion has succeeded. A failure
// that `caught` takes in becomes the outcome, with the hint of the damage
// (diagnosis.h) where the conversion stopped inside the input.
TOutcome ConvertToText(const std::string& path, TCaught caught = TCaught::StreamFamily);
TOutcome ConvertToDfm(const std::string& path, TCaught caught = TCaught::StreamFamily);

}  // namespace vormflip
