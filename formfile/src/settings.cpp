/*
 * Reads the C locale in force for the decimal separator and for the lead bytes of its double-byte
 * character set. The locale's charset name is normalised, then matched against known names to
 * choose the byte ranges. Nothing here sets the locale, so it is "C" until the program calls
 * setlocale.
 */
#include "formfile/settings.h"

#ifndef _WIN32
#include <langinfo.h>
#endif

#include <cctype>
#include <clocale>
#include <cstring>
#include <string>

namespace formfile {

namespace {

LeadBytes Range(LeadBytes table, unsigned first, unsigned last) {
  for (unsigned b = first; b <= last; ++b) table.set(b);
  return table;
}

// The character set of the current C locale. The Windows C library has no
// nl_langinfo; its locale names end in the code page (".932"), which is
// given as CP932.
std::string CurrentCharset() {
#ifdef _WIN32
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  const char* dot = name != nullptr ? std::strrchr(name, '.') : nullptr;
  return dot != nullptr ? std::string("CP") + (dot + 1) : std::string();
#else
  const char* charset = nl_langinfo(CODESET);
  return charset != nullptr ? charset : "";
#endif
}

}  // namespace

LeadBytes LeadBytesForCharset(std::string_view charset) {
  std::string name;
  for (char c : charset) {
    // Spellings fall together: "Shift_JIS" and "shift-jis" both become "SHIFTJIS".
    if (c == '-' || c == '_') continue;
    name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  // 0xA0 to 0xDF stay out of the table: half-width katakana there are single bytes.
  if (name == "SJIS" || name == "SHIFTJIS" || name == "CP932" || name == "WINDOWS31J" ||
      name == "MSKANJI")
    return Range(Range({}, 0x81, 0x9F), 0xE0, 0xFC);
  if (name == "GBK" || name == "CP936" || name == "GB2312" || name == "EUCCN" ||
      name == "GB18030" || name == "EUCKR" || name == "CP949" || name == "UHC" || name == "BIG5" ||
      name == "CP950" || name == "BIG5HKSCS")
    return Range({}, 0x81, 0xFE);
  // Unlisted names, "UTF-8" among them, get no lead bytes.
  return {};
}

TLocaleSettings CurrentLocaleSettings() {
  const std::lconv* conventions = std::localeconv();
  const char* separator = conventions != nullptr ? conventions->decimal_point : nullptr;
  TLocaleSettings settings;
  // An empty or multibyte separator cannot fit one char, so the default stays.
  if (separator != nullptr && std::strlen(separator) == 1) settings.decimal_point = separator[0];
  settings.lead_bytes = LeadBytesForCharset(CurrentCharset());
  return settings;
}

}  // namespace formfile
