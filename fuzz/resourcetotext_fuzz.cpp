// Any bytes as a form resource file: the conversion either succeeds or fails
// with a documented kind, and a text it writes converts back to a form
// resource file whose stream is the input's, in the encodings that the text
// form writes (see canonical_stream.h).
#include <cstdint>

#include "canonical_stream.h"
#include "formfile/binarytotext.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto text = fuzzing::Convert(formfile::ResourceToText, input);
  if (!text) return 0;
  fuzzing::Check(text->size() >= 5 && text->compare(text->size() - 5, 5, "end\r\n") == 0,
                 "a finished text ends with the root's end");
  // No form converts to a text that does not come back.
  const auto back = fuzzing::Convert(formfile::TextToResource, *text);
  fuzzing::Check(back.has_value(), "the text converts back");
  fuzzing::Check(FormStream(*back) == testing_support::Canonical(FormStream(input)),
                 "the text converts back to the same form");
  return 0;
}
