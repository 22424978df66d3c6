// Any bytes as a text form, in each encoding: the conversion either succeeds
// or fails with a documented kind, and two threads in small segments leave
// what one thread leaves. What it writes converts to text, and that text is
// a fixed point: text -> binary -> text gives it back unchanged.
#include <cstdint>

#include "formfile/binarytotext.h"
#include "formfile/texttobinary.h"
#include "harness.h"
#include "textsegments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (const formfile::Encoding encoding : fuzzing::kEncodings) {
    const formfile::TConvertOptions options{.encoding = encoding};
    const fuzzing::Whole one = fuzzing::RunWhole(input, 0, [&](auto& in, auto& out) {
      formfile::TConvertOptions alone = options;
      alone.second_thread = false;
      formfile::TextToBinary(in, out, alone);
    });
    const fuzzing::Whole two = fuzzing::RunWhole(input, 0, [&](auto& in, auto& out) {
      formfile::TextToBinaryInSegments(in, out, options, fuzzing::SmallSegmentsFor(input), true);
    });
    fuzzing::Check(one == two, "two threads in segments convert as one");
    const auto resource = fuzzing::Convert(formfile::TextToResource, input, options);
    if (!resource) continue;
    const auto text = fuzzing::Convert(formfile::ResourceToText, *resource);
    fuzzing::Check(text.has_value(), "our own form resource file converts to text");
    const auto binary = fuzzing::Convert(formfile::TextToBinary, *text, options);
    fuzzing::Check(binary.has_value(), "the text we write converts back");
    const auto again = fuzzing::Convert(formfile::BinaryToText, *binary);
    fuzzing::Check(again.has_value() && *again == *text, "the text we write is a fixed point");
  }
  return 0;
}
