// The per-file steps of a conversion, shared by the window and the command
// line: the existence test, the choice by extension, the output name, the
// files kept from others while they are converted, and the reason text.
#pragma once

#include <string>
#include <string_view>

#include "app/platform/system.h"
#include "formfile/errors.h"
#include "formfile/options.h"
#include "formfile/settings.h"

namespace vormflip {

// The outcome of one file: success, or the reason it failed, and where in
// the input a conversion that failed stopped (for the command line, which
// says so; the log shows the reason alone).
struct TOutcome {
  bool success = false;
  std::string reason;  // empty after a success
  formfile::TFailurePlace place;

  static TOutcome Succeeded() { return {true, {}, {}}; }
  static TOutcome Failed(std::string reason, formfile::TFailurePlace place = {}) {
    return {false, std::move(reason), place};
  }
  bool operator==(const TOutcome&) const = default;
};

// The fixed reasons.
inline constexpr std::string_view kFileNotFound = "Bestand niet gevonden";
inline constexpr std::string_view kNotAForm = "Bestand is geen Delphi From";
inline constexpr std::string_view kStreamingError = "Streaming fout: ";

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
// Errors outside the stream family leave at once, without an outcome.
TOutcome ConvertPath(const std::string& path, const TSystemSettings& settings);

// Form resource file -> path + ".txt"; text form -> path + ".dfm". Both files
// are kept from others while they are converted, and the output replaces an
// earlier file of its name only once the conversion has succeeded; an error
// of the stream family becomes the reason "Streaming fout: " and its message.
TOutcome ConvertToText(const std::string& path, const formfile::TConvertOptions& options);
TOutcome ConvertToDfm(const std::string& path, const formfile::TConvertOptions& options);

}  // namespace vormflip
