// The per-file steps of a conversion, shared by the window and the command
// line: the existence test, the choice by extension, the output name, the
// files kept from others while they are converted, and the outcome.
#pragma once

#include <string>
#include <string_view>

#include "app/core/outcome.h"
#include "app/platform/system.h"
#include "formfile/options.h"
#include "formfile/settings.h"
#include "formfile/stream.h"

namespace vormflip {

// Which failures a conversion turns into an outcome: those of the stream
// family alone (the window, whose other failures end in the error box), or
// every failure of the conversion (the command line, which reports each file
// and goes on).
enum class TCaught { StreamFamily, Everything };

// The extension of a path: from its last "." to the end, when that "." comes
// after the last separator ("\", ":" and "/"); else empty. A trail byte of a
// double-byte character (one after a byte of `lead_bytes`, the encoding's of
// paths) is never taken for one of them.
std::string_view ExtensionOf(std::string_view path, const formfile::LeadBytes& lead_bytes);

// The output a path converts to: path + ".txt" for ".DFM", path + ".dfm"
// for ".TXT" (any letter case of a to z), empty for any other extension.
std::string OutputPathOf(const std::string& path, const formfile::LeadBytes& lead_bytes);

// Converts one path by its extension (found with the settings' lead bytes of
// paths): a form resource file (".DFM" in any letter case of a to z) to text,
// a text form (".TXT") to a form resource file, with the settings' options.
// Errors that `caught` leaves out (outside the stream family, by default)
// leave at once, without an outcome.
// `input` is how the input is opened: OpenReadRegular for a name found by
// walking a folder.
TOutcome ConvertPath(const std::string& path, const TSystemSettings& settings,
                     TCaught caught = TCaught::StreamFamily,
                     formfile::TFileStream::Mode input = formfile::TFileStream::Mode::OpenRead);

// Form resource file -> path + ".txt"; text form -> path + ".dfm". Both files
// are kept from others while they are converted, and the output replaces an
// earlier file of its name only once the conversion has succeeded. A failure
// that `caught` takes in becomes the outcome, with the hint of the damage
// (diagnosis.h) where the conversion stopped inside the input.
TOutcome ConvertToText(const std::string& path, const formfile::TConvertOptions& options,
                       TCaught caught = TCaught::StreamFamily,
                       formfile::TFileStream::Mode input = formfile::TFileStream::Mode::OpenRead);
TOutcome ConvertToDfm(const std::string& path, const formfile::TConvertOptions& options,
                      TCaught caught = TCaught::StreamFamily,
                      formfile::TFileStream::Mode input = formfile::TFileStream::Mode::OpenRead);

}  // namespace vormflip
