// Letter case as the form formats know it: only the ASCII letters a to z have
// an upper case, so that bytes of any code page compare and fold as they are.
// Names, keywords and extensions are compared this way.
#pragma once

#include <cstddef>
#include <string_view>

namespace formfile {

// `c` with a to z made A to Z; every other byte as it is ("\xE9" stays).
constexpr char FoldAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `a` and `b` are equal once both are folded by FoldAscii: ".dfm"
// and ".DFM" are, ".df\xED" and ".DF\xCD" are not.
constexpr bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

}  // namespace formfile
