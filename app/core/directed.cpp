#include "app/core/directed.h"

#include <optional>

#include "app/core/diagnosis.h"
#include "app/core/discardingstream.h"
#include "app/core/formshape.h"
#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "formfile/stream.h"
#include "formfile/texttobinary.h"

namespace vormflip {

namespace {

using formfile::TFileStream;
using formfile::TReplacingFileStream;

constexpr const char* kAlreadyText = "al tekst";
constexpr const char* kAlreadyBinary = "al binair";
constexpr const char* kShouldBeText = "binair formulier, hoort tekst te zijn";
constexpr const char* kShouldBeBinary = "tekstformulier, hoort binair te zijn";

}  // namespace

std::string DirectedOutputPath(const std::string& path, const TDirectedJob& job) {
  if (job.action != TAction::Beside) return path;
  return path + (job.direction == TDirection::ToText ? ".txt" : ".dfm");
}

TOutcome ConvertDirected(const std::string& path, const TDirectedJob& job,
                         const formfile::TConvertOptions& options) {
  const bool to_text = job.direction == TDirection::ToText;
  std::optional<TReplacingFileStream> output;  // released after the input
  std::optional<TFileStream> input;
  try {
    input.emplace(path,
                  job.walked ? TFileStream::Mode::OpenReadRegular : TFileStream::Mode::OpenRead);
  } catch (const formfile::EStreamError& error) {
    return TOutcome::Failed(error);
  }
  try {
    // A form resource file goes to text; anything else is taken for a text
    // form, and one that is none fails to convert. A file that only starts
    // like a form resource file is converted as one (and fails) to text, and
    // as a text form (and fails) to binary, where a check reads it as what
    // it starts like.
    const TStart start = StartOf(*input);
    const bool done_already = to_text ? start == TStart::Other : start == TStart::FormResource;
    const bool checked_as_is =
        job.action == TAction::Check && !to_text && start == TStart::LikeFormResource;
    if (done_already || checked_as_is) {
      // Skipped; or for a check, converted the other way for nothing, to
      // see that it would.
      if (job.action != TAction::Check)
        return TOutcome::Noted(TOutcomeKind::Skipped, to_text ? kAlreadyText : kAlreadyBinary);
      TDiscardingStream nowhere;
      if (start == TStart::Other) {
        formfile::TextToResource(*input, nowhere, options);
      } else {
        formfile::ResourceToText(*input, nowhere, options);
      }
      return TOutcome::Converted();
    }
    if (job.action == TAction::Check)
      return TOutcome::Noted(TOutcomeKind::WrongShape, to_text ? kShouldBeText : kShouldBeBinary);
    if (job.action == TAction::InPlace) {
      output.emplace(path, input->Handle(), TReplacingFileStream::Replaces::Source);
    } else {
      output.emplace(DirectedOutputPath(path, job), input->Handle());
    }
    if (to_text) {
      formfile::ResourceToText(*input, *output, options);
    } else {
      formfile::TextToResource(*input, *output, options);
    }
    output->Flush();
    // Windows cannot put a file in the place of one that is still open
    // without sharing; elsewhere the output's copy of the handle keeps it
    // locked until it is replaced.
    input.reset();
    output->Commit();
  } catch (const formfile::Exception& error) {
    // While the input is still open: the hint looks back into it.
    if (input && error.Place().Known())
      return TOutcome::Failed(error, DamageHint(error.Message(), error.Place(), *input));
    return TOutcome::Failed(error);
  } catch (const std::exception& error) {
    return TOutcome::Failed(error.what());
  }
  return TOutcome::Converted();
}

}  // namespace vormflip
