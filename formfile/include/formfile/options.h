// What a conversion is told besides its two streams. A plain aggregate: a
// default-made value converts as a single-byte system does, and fields are
// added with defaults that keep every earlier result.
#pragma once

#include <cstdint>

#include "formfile/settings.h"

namespace formfile {

// How text to binary writes what the text holds. Binary to text reads the
// values of every encoding, whatever this says.
enum class Encoding : std::uint8_t {
  // The form stream every reader of the format takes: numbers with a
  // suffix and integers beyond 32 bits as Extended values, `Null` as an
  // identifier, positions of 0 and below dropped; a string with a "#" code
  // above 255 cannot be held and fails.
  Classic,
  // As the first later versions write: Null, Single, Currency, Date and
  // Int64 values with their own tags, a string with a code above 255 as a
  // WString, positions kept as written.
  Wide,
  // As Wide, and every string with a character above 127 as a UTF8String.
  Utf8,
};

struct TConvertOptions {
  // The lead bytes of the code page the form's strings are in, so that the
  // text form never splits a string's line inside a double-byte character.
  // Empty: every byte is a character of its own.
  LeadBytes lead_bytes{};
  // Text to binary: the tags the values are written with.
  Encoding encoding = Encoding::Classic;
  // Numbers without loss, both ways. Binary to text: every Extended value
  // with the fewest digits that read back to the same 80-bit value (up to
  // 21) instead of 15 at most, and a whole one with ".0" ("100.0"), so that
  // it reads back as a float; values that need 15 digits or fewer and are
  // not whole look the same either way. Text to binary: every decimal
  // number that becomes an Extended rounded once to the nearest value (ties
  // to even) instead of by the classic reading, which misses some values.
  bool exact_numbers = false;
  // Both ways: a long input (4 MB or more, from a file) is converted by the
  // calling thread and one more at once, each taking stretches of objects;
  // the output and any failure are the same as with this thread alone,
  // which false asks for.
  bool second_thread = true;
};

}  // namespace formfile
