#include "app/core/dispatch.h"

#include <optional>

#include "app/core/diagnosis.h"
#include "app/platform/system.h"
#include "formfile/asciitext.h"
#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "formfile/stream.h"
#include "formfile/texttobinary.h"

namespace vormflip {

namespace {

using formfile::TFileStream;
using formfile::TReplacingFileStream;

using TConversion = void (*)(formfile::TStream& input, formfile::TStream& output,
                             const formfile::TConvertOptions& options);

bool Catches(TCaught caught, const formfile::Exception& error) {
  return caught == TCaught::Everything ||
         dynamic_cast<const formfile::EStreamError*>(&error) != nullptr;
}

// The output takes the place of an earlier file of its name only when the
// conversion succeeds: a failed one leaves that file as it was and adds none.
TOutcome ConvertWith(const std::string& path, const char* suffix, TConversion convert,
                     const formfile::TConvertOptions& options, TCaught caught,
                     TFileStream::Mode input_mode) {
  try {
    // Declared so that they are released input first, on every path, also
    // while an error outside the stream family passes on.
    std::optional<TReplacingFileStream> output;
    TFileStream input(path, input_mode);
    try {
      // Made from the input: never the input itself through a link, and
      // open to nobody the input keeps out.
      output.emplace(path + suffix, input.Handle());
      convert(input, *output, options);
      output->Commit();
    } catch (const formfile::Exception& error) {
      if (!Catches(caught, error)) throw;
      // While the input is still open: the hint looks back into it.
      return TOutcome::Failed(error, error.Place().Known()
                                         ? DamageHint(error.Message(), error.Place(), input)
                                         : std::string());
    }
  } catch (const formfile::EStreamError& error) {
    return TOutcome::Failed(error);  // the input could not be opened
  }
  return TOutcome::Converted();
}

}  // namespace

std::string_view ExtensionOf(std::string_view path, const formfile::LeadBytes& lead_bytes) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '.' || c == '\\' || c == ':' || c == '/') last = i;
    if (lead_bytes.test(static_cast<unsigned char>(c))) ++i;  // step over the trail byte
  }
  if (last == std::string_view::npos || path[last] != '.') return {};
  return path.substr(last);
}

std::string OutputPathOf(const std::string& path, const formfile::LeadBytes& lead_bytes) {
  const std::string_view extension = ExtensionOf(path, lead_bytes);
  if (formfile::SameText(extension, ".DFM")) return path + ".txt";
  if (formfile::SameText(extension, ".TXT")) return path + ".dfm";
  return {};
}

TOutcome ConvertPath(const std::string& path, const TSystemSettings& settings, TCaught caught,
                     TFileStream::Mode input) {
  if (!IsExistingFile(path)) return TOutcome::Refused(TOutcomeKind::NotFound);
  const std::string_view extension = ExtensionOf(path, settings.path_lead_bytes);
  if (formfile::SameText(extension, ".DFM"))
    return ConvertToText(path, settings.options, caught, input);
  if (formfile::SameText(extension, ".TXT"))
    return ConvertToDfm(path, settings.options, caught, input);
  return TOutcome::Refused(TOutcomeKind::NotAForm);
}

TOutcome ConvertToText(const std::string& path, const formfile::TConvertOptions& options,
                       TCaught caught, TFileStream::Mode input) {
  return ConvertWith(path, ".txt", formfile::ResourceToText, options, caught, input);
}

TOutcome ConvertToDfm(const std::string& path, const formfile::TConvertOptions& options,
                      TCaught caught, TFileStream::Mode input) {
  return ConvertWith(path, ".dfm", formfile::TextToResource, options, caught, input);
}

}  // namespace vormflip
