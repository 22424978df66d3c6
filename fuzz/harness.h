// Shared by the harnesses: run a conversion between byte strings, treating the
// documented failure kinds as normal outcomes and anything else as a fault.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "formfile/errors.h"
#include "formfile/options.h"
#include "formfile/stream.h"

namespace fuzzing {

// What a conversion gave: its output, or the kind of documented failure.
struct Outcome {
  std::optional<std::string> output;
  const char* failure = "";  // "stream", "parser", "convert", "memory"
};

// One of the library's conversions.
using TConversion = void (*)(formfile::TStream& input, formfile::TStream& output,
                             const formfile::TConvertOptions& options);

// The three encodings of text to binary.
inline constexpr formfile::Encoding kEncodings[] = {
    formfile::Encoding::Classic, formfile::Encoding::Wide, formfile::Encoding::Utf8};

// Runs a conversion; an undocumented failure aborts.
inline Outcome Run(TConversion conversion, const std::string& input,
                   const formfile::TConvertOptions& options = {}) {
  formfile::TMemoryStream in, out;
  in.WriteBuffer(input.data(), input.size());
  in.SetPosition(0);
  try {
    conversion(in, out, options);
  } catch (const formfile::EStreamError&) {
    return {std::nullopt, "stream"};
  } catch (const formfile::EParserError&) {
    return {std::nullopt, "parser"};
  } catch (const formfile::EConvertError&) {
    return {std::nullopt, "convert"};
  } catch (const formfile::EOutOfMemory&) {
    return {std::nullopt, "memory"};
  } catch (const std::exception& e) {
    std::fprintf(stderr, "undocumented failure: %s\n", e.what());
    std::abort();
  }
  return {std::string(out.Memory(), static_cast<std::size_t>(out.Size())), ""};
}

// The output, or nothing when the conversion failed with a documented kind.
inline std::optional<std::string> Convert(TConversion conversion, const std::string& input,
                                          const formfile::TConvertOptions& options = {}) {
  return Run(conversion, input, options).output;
}

// Everything a conversion leaves: its output, the message and place of its
// failure (none when it succeeded), and where it left its input.
struct Whole {
  std::string output;
  std::string failure;
  formfile::TFailurePlace place;
  std::int64_t input_at = 0;
  bool operator==(const Whole&) const = default;
};

// Runs a conversion of `input` from byte `from` on; an undocumented failure
// aborts.
template <typename Conversion>
Whole RunWhole(const std::string& input, std::int64_t from, Conversion&& conversion) {
  formfile::TMemoryStream in, out;
  in.WriteBuffer(input.data(), input.size());
  in.SetPosition(from);
  Whole whole;
  try {
    conversion(in, out);
  } catch (const formfile::Exception& error) {
    whole.failure = error.Message();
    whole.place = error.Place();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "undocumented failure: %s\n", e.what());
    std::abort();
  }
  whole.output.assign(out.Memory(), static_cast<std::size_t>(out.Size()));
  whole.input_at = in.Position();
  return whole;
}

// Segments small enough to put the two threads' way through its paces on
// inputs of any size, and few enough (16 or so) to keep the runs many.
inline std::size_t SmallSegmentsFor(const std::string& input) {
  return std::max<std::size_t>(64, input.size() / 16);
}

inline void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzzing
