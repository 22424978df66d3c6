// Failure places printed readably in test messages ("byte 145", "line 3").
#pragma once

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

}  // namespace formfile
