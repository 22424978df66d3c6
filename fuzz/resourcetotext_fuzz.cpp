// Any bytes as a form resource file: the conversion either succeeds or fails
// with a documented kind, and a text it writes (with and without exact
// numbers) converts back in each encoding to a form resource file whose
// stream is the input's, in the tags that the text form and that encoding
// write, or fails (on the tokenizer's side) exactly where that encoding
// cannot hold the stream (see canonical_stream.h). The form reader reads the
// same bytes to the end, or fails as the conversion fails, where it fails.
#include <cstdint>

#include "binarysegments.h"
#include "canonical_stream.h"
#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "formfile/formreader.h"
#include "formfile/texttobinary.h"
#include "harness.h"
#include "resourceheader.h"

namespace {

// The form stream of a form resource file: what follows its header.
std::string FormStream(const std::string& resource) {
  formfile::TMemoryStream whole;
  whole.WriteBuffer(resource.data(), resource.size());
  whole.SetPosition(0);
  formfile::SkipResourceHeader(whole);
  return resource.substr(static_cast<std::size_t>(whole.Position()));
}

// How reading `input` ended: an empty message when it did not fail.
struct Ending {
  std::string message;
  formfile::TFailurePlace place;
  bool operator==(const Ending&) const = default;
};

template <typename Read>
Ending EndingOf(const std::string& input, Read&& read) {
  formfile::TMemoryStream stream;
  stream.WriteBuffer(input.data(), input.size());
  stream.SetPosition(0);
  try {
    read(stream);
  } catch (const formfile::EStreamError& error) {
    return {error.Message(), error.Place()};
  } catch (const formfile::EOutOfMemory& error) {
    return {error.Message(), error.Place()};
  }
  return {};
}

// Only the text form's own refusals (names it cannot carry, a root class
// name the resource header cannot hold) are the conversion's alone.
void CheckTheReaderAgrees(const std::string& input) {
  const Ending converted = EndingOf(input, [](formfile::TStream& in) {
    formfile::TMemoryStream text;
    formfile::ResourceToText(in, text);
  });
  if (converted.message == formfile::messages::kInvalidName ||
      converted.message == formfile::messages::kClassNameTooLong)
    return;
  const Ending read = EndingOf(input, [](formfile::TStream& in) {
    formfile::TFormReader reader(in);
    while (reader.Next() != formfile::FormEvent::EndOfForm) {
    }
  });
  fuzzing::Check(read == converted, "the form reader fails as the conversion fails");
}

// Two threads in small segments leave what one thread leaves, from the form
// stream on.
void CheckTwoThreadsAgree(const std::string& input) {
  formfile::TMemoryStream whole;
  whole.WriteBuffer(input.data(), input.size());
  whole.SetPosition(0);
  try {
    formfile::SkipResourceHeader(whole);
  } catch (const formfile::Exception&) {
    return;
  }
  const std::int64_t from = whole.Position();
  const fuzzing::Whole one = fuzzing::RunWhole(input, from, [](auto& in, auto& out) {
    formfile::BinaryToText(in, out, {.second_thread = false});
  });
  const fuzzing::Whole two = fuzzing::RunWhole(input, from, [&input](auto& in, auto& out) {
    formfile::BinaryToTextInSegments(in, out, {}, fuzzing::SmallSegmentsFor(input), true);
  });
  fuzzing::Check(one == two, "two threads in segments render as one");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckTheReaderAgrees(input);
  CheckTwoThreadsAgree(input);
  const auto text = fuzzing::Convert(formfile::ResourceToText, input);
  const auto exact_text =
      fuzzing::Convert(formfile::ResourceToText, input, {.exact_numbers = true});
  fuzzing::Check(text.has_value() == exact_text.has_value(),
                 "exact numbers change no outcome of a conversion to text");
  if (!text) return 0;
  fuzzing::Check(text->size() >= 5 && text->compare(text->size() - 5, 5, "end\r\n") == 0,
                 "a finished text ends with the root's end");
  for (const bool exact : {false, true}) {
    for (const formfile::Encoding encoding : fuzzing::kEncodings) {
      const formfile::TConvertOptions options{.encoding = encoding, .exact_numbers = exact};
      const auto expected = testing_support::CanonicalIn(FormStream(input), options);
      const fuzzing::Outcome back =
          fuzzing::Run(formfile::TextToResource, exact ? *exact_text : *text, options);
      // A form converts to a text that comes back, unless the encoding has
      // no room for a character of it.
      fuzzing::Check(back.output.has_value() == expected.has_value(),
                     "the text converts back where the encoding holds it");
      if (!expected) {
        fuzzing::Check(std::string(back.failure) == "parser",
                       "a character the encoding cannot hold fails in the tokenizer's way");
        continue;
      }
      fuzzing::Check(FormStream(*back.output) == *expected,
                     "the text converts back to the same form");
    }
  }
  return 0;
}
