// What the system's locale says about text: the decimal separator the user
// writes numbers with and the lead bytes of a double-byte code page. Pure
// functions: a program reads them once at start-up and hands what it needs
// to the conversions (TConvertOptions); the library keeps no copy.
#pragma once

#include <bitset>
#include <string_view>

namespace formfile {

// The set of byte values that open a double-byte character; empty for every
// single-byte character set and for UTF-8.
using LeadBytes = std::bitset<256>;

// The lead-byte ranges of the double-byte ANSI code pages (Shift_JIS/932,
// GBK/936, Korean/949, Big5/950) for a character set name as the C library
// reports it; empty for any other name.
LeadBytes LeadBytesForCharset(std::string_view charset);

// The settings of a locale. The conversions never use the decimal separator:
// the text form always has "."; it is there for a program's own number text.
struct TLocaleSettings {
  char decimal_point = '.';
  LeadBytes lead_bytes;
};

// The settings of the process's current C locale (the caller has done
// setlocale(LC_ALL, "") or chosen a locale itself). A separator that is not a
// single byte gives ".".
TLocaleSettings CurrentLocaleSettings();

}  // namespace formfile
