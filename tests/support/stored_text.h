// Stored window settings written as text forms in the tests: converted by the
// library as the build converts app/forms/*.txt, then read as a tree.
#pragma once

#include <stdexcept>
#include <string>

#include "app/core/storedform.h"
#include "formfile/stream.h"
#include "formfile/texttobinary.h"
#include "test_streams.h"

namespace testing_support {

// The form resource file of a text form.
inline std::string ResourceOf(const std::string& text) {
  CountingStream input(text);
  formfile::TMemoryStream output;
  formfile::TextToResource(input, output);
  return StreamBytes(output);
}

// The tree of a text form.
inline vormflip::TStoredObject StoredOf(const std::string& text) {
  return vormflip::ReadStoredForm(ResourceOf(text));
}

// The text with its first `from` replaced by `to`, which must be there.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("not in the form: " + from);
  return text.replace(at, from.size(), to);
}

}  // namespace testing_support
