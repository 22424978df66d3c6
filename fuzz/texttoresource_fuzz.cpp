// Any bytes as a text form: the conversion either succeeds or fails with a
// documented kind. What it writes converts to text, and that text is a fixed
// point: text -> binary -> text gives it back unchanged (but for whole floats
// beyond the 32-bit range, which come back as integer text that does not
// convert).
#include <cstdint>

#include "formfile/binarytotext.h"
#include "formfile/texttobinary.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto resource = fuzzing::Convert(formfile::TextToResource, input);
  if (!resource) {
    return 0;
  }
  const auto text = fuzzing::Convert(formfile::ResourceToText, *resource);
  fuzzing::Check(text.has_value(), "our own form resource file converts to text");
  const fuzzing::Outcome binary = fuzzing::Run(formfile::TextToBinary, *text);
  if (!binary.output) {
    // A float with a whole value is written without a point, so one beyond
    // the 32-bit range comes back as an integer that does not convert.
    fuzzing::Check(std::string_view(binary.failure) == "convert",
                   "the text we write converts back");
    return 0;
  }
  const auto again = fuzzing::Convert(formfile::BinaryToText, *binary.output);
  fuzzing::Check(again.has_value() && *again == *text, "the text we write is a fixed point");
  return 0;
}
