// The x87 unit as an oracle for extended arithmetic: on x86 `long double` is
// exactly our 80-bit format; elsewhere it is something else and the
// differential tests skip.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "extended.h"

namespace testing_support {

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
inline constexpr bool kHaveX87 = true;
#else
inline constexpr bool kHaveX87 = false;
#endif

// The sample size of the randomised tests; the sanitizer run sets
// VORMFLIP_QUICK and gets a fiftieth of it.
inline int Samples(int normal) {
  return std::getenv("VORMFLIP_QUICK") != nullptr ? normal / 50 : normal;
}

// The same ten bytes as the native type, and back (meaningful with kHaveX87).
inline long double ToNative(const formfile::Extended& x) {
  long double value = 0;
  const auto bytes = x.Bytes();
  std::memcpy(&value, bytes.data(), bytes.size());
  return value;
}

inline formfile::Extended FromNative(long double value) {
  std::uint8_t bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  return formfile::Extended::FromBytes(bytes);
}

}  // namespace testing_support
