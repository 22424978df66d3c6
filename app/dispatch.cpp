/*
 * Converts a form file between its binary and text forms and reports the outcome. ConvertFile
 * picks the direction by extension, and ConvertWith opens both streams and runs the conversion.
 * ErrorText carries the failure reason to the report callback, so it is cleared before each file.
 */
#include "app/dispatch.h"

#include <sys/stat.h>

#include <memory>

#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "formfile/settings.h"
#include "formfile/stream.h"
#include "formfile/texttobinary.h"

namespace vormflip {

using formfile::TFileStream;

std::string_view ExtensionOf(std::string_view path) {
  const formfile::LeadBytes& lead_bytes = formfile::LeadByteTable();
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '.' || c == '\\' || c == ':' || c == '/') last = i;
    // In some double-byte code pages a trail byte can equal a backslash (0x5C), so it must not be
    // tested as a separator.
    if (lead_bytes.test(static_cast<unsigned char>(c))) ++i;  // step over the trail byte
  }
  // "a.b.txt" gives ".txt", but "dir.x/file" gives nothing because the slash comes last.
  if (last == std::string_view::npos || path[last] != '.') return {};
  return path.substr(last);
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool IsExistingFile(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a dangling link counts as not existing.
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void TConversionDispatch::ConvertFile(const std::string& path) {
  ErrorText.clear();
  bool success = false;
  if (!IsExistingFile(path)) {
    ErrorText = kFileNotFound;
  } else {
    const std::string_view extension = ExtensionOf(path);
    if (SameText(extension, ".DFM")) {
      success = ConvertToText(path);
    } else if (SameText(extension, ".TXT")) {
      success = ConvertToDfm(path);
    } else {
      ErrorText = kNotAForm;
    }
  }
  // Runs after failures too, and before the report; either callback may be empty.
  if (bring_to_front_) bring_to_front_();
  if (report_) report_(path, success, ErrorText);
}

bool TConversionDispatch::ConvertToText(const std::string& path) {
  return ConvertWith(path, ".txt", true);
}

bool TConversionDispatch::ConvertToDfm(const std::string& path) {
  return ConvertWith(path, ".dfm", false);
}

bool TConversionDispatch::ConvertWith(const std::string& path, const char* suffix, bool to_text) {
  // Both are released on every path, the input first, also while an error
  // outside the stream family passes on.
  std::unique_ptr<TFileStream> input;
  std::unique_ptr<TFileStream> output;
  try {
    input = std::make_unique<TFileStream>(path, TFileStream::Mode::OpenRead);
    // The suffix follows the whole name: "a.dfm" becomes "a.dfm.txt". Opening the input first
    // means that a failure there creates no output.
    output = std::make_unique<TFileStream>(path + suffix, TFileStream::Mode::Create);
    if (to_text) {
      formfile::ResourceToText(*input, *output);
    } else {
      formfile::TextToResource(*input, *output);
    }
  } catch (const formfile::EStreamError& error) {
    ErrorText = std::string(kStreamingError) + error.Message();
    // Locals are destroyed in reverse order of declaration, which would release the output first
    // without this reset.
    input.reset();
    return false;
  } catch (...) {
    input.reset();
    throw;
  }
  input.reset();
  return true;
}

}  // namespace vormflip
