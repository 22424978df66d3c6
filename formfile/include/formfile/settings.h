// Process-wide settings taken from the locale at start-up: the decimal
// separator of float text and the lead bytes of the double-byte code page.
#pragma once

#include <bitset>
#include <string_view>

namespace formfile {

// The set of byte values that open a double-byte character; empty for every
// single-byte character set and for UTF-8.
using LeadBytes = std::bitset<256>;

// The decimal separator is kept per thread, so that conversions may run on
// several threads at once, each setting it for its own run: every thread
// starts with the one the process was given at start-up
// (InitSettingsFromLocale, or "."), and SetDecimalPoint changes it for the
// calling thread alone.
char DecimalPoint();
void SetDecimalPoint(char separator);

const LeadBytes& LeadByteTable();
void SetLeadByteTable(const LeadBytes& table);

// The lead-byte ranges of the double-byte ANSI code pages (Shift_JIS/932,
// GBK/936, Korean/949, Big5/950) for a character set name as the C library
// reports it; empty for any other name.
LeadBytes LeadBytesForCharset(std::string_view charset);

// Sets the process's settings as the system gives them: the calling thread's
// separator, the one every thread started afterwards begins with, and the
// lead bytes. Called at start-up, before any other thread reads the settings.
void InitSettings(char separator, const LeadBytes& lead_bytes);

// Sets DecimalPoint and LeadByteTable from the process's current C locale
// (the caller has done setlocale(LC_ALL, "") or chosen a locale itself): the
// calling thread's separator, and the one every thread started afterwards
// begins with. A separator that is not a single byte gives ".". Called at
// start-up, before any other thread reads the settings.
void InitSettingsFromLocale();

// Saves DecimalPoint, sets "." and puts the saved value back when it goes out
// of scope, on every path.
class DecimalPointGuard {
 public:
  DecimalPointGuard();
  ~DecimalPointGuard();
  DecimalPointGuard(const DecimalPointGuard&) = delete;
  DecimalPointGuard& operator=(const DecimalPointGuard&) = delete;

 private:
  char saved_;
};

}  // namespace formfile
