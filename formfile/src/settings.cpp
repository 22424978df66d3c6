#include "formfile/settings.h"

#ifndef _WIN32
#include <langinfo.h>
#endif

#include <atomic>
#include <cctype>
#include <clocale>
#include <cstring>
#include <string>

namespace formfile {

namespace {

// The separator a thread begins with, and the calling thread's own.
std::atomic<char> startup_decimal_point{'.'};
thread_local char decimal_point = startup_decimal_point.load(std::memory_order_relaxed);

LeadBytes& MutableLeadBytes() {
  static LeadBytes table;
  return table;
}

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

char DecimalPoint() { return decimal_point; }
void SetDecimalPoint(char separator) { decimal_point = separator; }

const LeadBytes& LeadByteTable() { return MutableLeadBytes(); }
void SetLeadByteTable(const LeadBytes& table) { MutableLeadBytes() = table; }

LeadBytes LeadBytesForCharset(std::string_view charset) {
  std::string name;
  for (char c : charset) {
    if (c == '-' || c == '_') continue;
    name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  if (name == "SJIS" || name == "SHIFTJIS" || name == "CP932" || name == "WINDOWS31J" ||
      name == "MSKANJI")
    return Range(Range({}, 0x81, 0x9F), 0xE0, 0xFC);
  if (name == "GBK" || name == "CP936" || name == "GB2312" || name == "EUCCN" ||
      name == "GB18030" || name == "EUCKR" || name == "CP949" || name == "UHC" || name == "BIG5" ||
      name == "CP950" || name == "BIG5HKSCS")
    return Range({}, 0x81, 0xFE);
  return {};
}

void InitSettingsFromLocale() {
  const std::lconv* conventions = std::localeconv();
  const char* separator = conventions != nullptr ? conventions->decimal_point : nullptr;
  const char point = separator != nullptr && std::strlen(separator) == 1 ? separator[0] : '.';
  InitSettings(point, LeadBytesForCharset(CurrentCharset()));
}

void InitSettings(char separator, const LeadBytes& lead_bytes) {
  startup_decimal_point.store(separator, std::memory_order_relaxed);
  SetDecimalPoint(separator);
  SetLeadByteTable(lead_bytes);
}

DecimalPointGuard::DecimalPointGuard() : saved_(DecimalPoint()) { SetDecimalPoint('.'); }
DecimalPointGuard::~DecimalPointGuard() { SetDecimalPoint(saved_); }

}  // namespace formfile
