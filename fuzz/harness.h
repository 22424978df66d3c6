// Shared by the harnesses: run a conversion between byte strings, treating the
// documented failure kinds as normal outcomes and anything else as a fault.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "formfile/errors.h"
#include "formfile/stream.h"

namespace fuzzing {

// The output, or nothing when the conversion failed with a documented kind.
inline std::optional<std::string> Convert(void (*conversion)(formfile::TStream&, formfile::TStream&),
                                          const std::string& input) {
  formfile::TMemoryStream in, out;
  in.WriteBuffer(input.data(), input.size());
  in.SetPosition(0);
  try {
    conversion(in, out);
  } catch (const formfile::EStreamError&) {
    return std::nullopt;
  } catch (const formfile::EParserError&) {
    return std::nullopt;
  } catch (const formfile::EConvertError&) {
    return std::nullopt;
  } catch (const formfile::EOutOfMemory&) {
    return std::nullopt;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "undocumented failure: %s\n", e.what());
    std::abort();
  }
  return std::string(out.Memory(), static_cast<std::size_t>(out.Size()));
}

inline void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzzing
