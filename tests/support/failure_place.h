// Failure places printed readably in test messages ("byte 145", "line 3"),
// and the place of the failure a piece of code raises.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "formfile/errors.h"

namespace formfile {

inline void PrintTo(const TFailurePlace& place, std::ostream* out) {
  switch (place.unit) {
    case TFailurePlace::Unit::None:
      *out << "no place";
      break;
    case TFailurePlace::Unit::Byte:
      *out << "byte " << place.number;
      break;
    case TFailurePlace::Unit::Line:
      *out << "line " << place.number;
      break;
  }
}

// The place of the failure of class `Error` that `run` raises; a failed
// test and no place when it raises none.
template <class Error, class Run>
TFailurePlace PlaceOfFailure(Run run) {
  try {
    run();
  } catch (const Error& error) {
    return error.Place();
  }
  ADD_FAILURE() << "no failure";
  return {};
}

}  // namespace formfile
