// Any bytes as a form resource file: the conversion either succeeds or fails
// with a documented kind, and a text it writes completely reads back.
#include <cstdint>

#include "formfile/binarytotext.h"
#include "formfile/texttobinary.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto text = fuzzing::Convert(formfile::ResourceToText, input);
  if (!text) return 0;
  fuzzing::Check(text->size() >= 5 && text->compare(text->size() - 5, 5, "end\r\n") == 0,
                 "a finished text ends with the root's end");
  // Reading it back may fail (names of any bytes are rendered as they are),
  // but only with a documented kind.
  fuzzing::Convert(formfile::TextToBinary, *text);
  return 0;
}
