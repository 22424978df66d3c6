// The per-file steps of a conversion, shared by the window and the command
// line: the existence test, the choice by extension, the output name, the
// files kept from others while they are converted, and the reason text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace vormflip {

// The extension of a path: from its last "." to the end, when that "." comes
// after the last separator ("\", ":" and, here, "/"); else empty. A trail
// byte of a double-byte character is never taken for one of them.
std::string_view ExtensionOf(std::string_view path);

// Compares folding the ASCII letters a to z only.
bool SameText(std::string_view a, std::string_view b);

// Whether the path names an existing file that is not a directory.
bool IsExistingFile(const std::string& path);

class TConversionDispatch {
 public:
  // Called after each finished file: the path, the success flag, the reason.
  using ReportFunction =
      std::function<void(const std::string& path, bool success, const std::string& reason)>;

  explicit TConversionDispatch(ReportFunction report, std::function<void()> bring_to_front = {})
      : report_(std::move(report)), bring_to_front_(std::move(bring_to_front)) {}

  // Converts one path by its extension and reports the outcome. Errors
  // outside the stream family leave at once, without a report.
  void ConvertFile(const std::string& path);

  // Form resource file -> path + ".txt"; text form -> path + ".dfm". True on
  // success; a stream-family error sets ErrorText and gives false.
  bool ConvertToText(const std::string& path);
  bool ConvertToDfm(const std::string& path);

  // The failure reason of the file being converted; empty after a success.
  std::string ErrorText;

 private:
  bool ConvertWith(const std::string& path, const char* suffix, bool to_text);

  ReportFunction report_;
  std::function<void()> bring_to_front_;
};

// The fixed texts of the outcome.
inline constexpr std::string_view kFileNotFound = "Bestand niet gevonden";
inline constexpr std::string_view kNotAForm = "Bestand is geen Delphi From";
inline constexpr std::string_view kStreamingError = "Streaming fout: ";

}  // namespace vormflip
