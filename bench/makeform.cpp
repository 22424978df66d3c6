// Writes generated form resource files for the conversion benchmarks.
//   makeform picture  SIZE_MB FILE   one Picture.Data value of SIZE_MB; its bytes
//                                    also go to FILE.payload, for comparison
//   makeform pictures SIZE_MB FILE   pictures of 1 MB each, SIZE_MB in all; their
//                                    bytes also go to FILE.payload
//   makeform controls SIZE_MB FILE   small controls in nested panels: integers,
//                                    strings with control bytes, sets, string
//                                    lists, floats, events, collections
//   makeform wide     SIZE_MB FILE   the small controls as later versions write
//   makeform utf8     SIZE_MB FILE   them: frames (inline panels), captions in
//                                    Cyrillic as WString (wide) or UTF8String
//                                    (utf8) values, dates and singles
//   makeform numbers  SIZE_MB FILE   small controls of other mixes: integers of
//   makeform strings  SIZE_MB FILE   every width, floats and sets (numbers);
//   makeform objects  SIZE_MB FILE   strings with apostrophes and control bytes,
//                                    string lists and events (strings); many
//                                    small objects in deep panels, with
//                                    collections (objects)
//   makeform forms    COUNT   DIR    COUNT small forms DIR/form00001.dfm ...
//   makeform sized    SIZES   DIR    a form DIR/form00001.dfm ... of each size
//                                    (bytes) in the file SIZES, one a line:
//                                    dialogs of everyday controls, and from
//                                    12 KB on a picture of half the size, as
//                                    the large forms of real projects have
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formfile/errors.h"
#include "formfile/stream.h"
#include "numbertext.h"
#include "resourceheader.h"
#include "valuetag.h"
#include "writer.h"

namespace {

using formfile::TFileStream;
using formfile::TStream;
using formfile::TWriter;
using formfile::ValueTag;

constexpr std::size_t kMegabyte = 1024 * 1024;

// How the values of a control are written: as Delphi 3 writes them, or as
// later versions do, with their strings outside ASCII as WString or as
// UTF8String values.
enum class Values { Classic, Wide, Utf8 };

// "Надпись " (a caption in Cyrillic) before `ascii`, as UTF-16 units and as
// UTF-8.
std::u16string CyrillicUnits(const std::string& ascii) {
  std::u16string units = u"\u041D\u0430\u0434\u043F\u0438\u0441\u044C ";
  units.append(ascii.begin(), ascii.end());
  return units;
}
std::string CyrillicUtf8(const std::string& ascii) {
  return "\xD0\x9D\xD0\xB0\xD0\xB4\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C " + ascii;
}

// Bytes that look like a bitmap: a header, then rows of slowly changing
// colours with some noise, so that every byte value occurs. Made a block at a
// time, so that a picture of any size costs one block of memory.
void Picture(TStream& payload, TStream& payload_copy, std::size_t size, std::uint32_t seed) {
  std::string block;
  for (std::size_t done = 0; done < size; done += block.size()) {
    block.assign(std::min(size - done, kMegabyte), '\0');
    for (std::size_t k = 0; k < block.size(); ++k) {
      const std::size_t i = done + k;
      seed = seed * 1664525u + 1013904223u;
      block[k] = static_cast<char>((i / 3 % 256) ^ (seed >> 29));
    }
    if (done == 0) std::memcpy(block.data(), "TBitmapBM", std::min<std::size_t>(size, 9));
    payload.WriteBuffer(block.data(), block.size());
    payload_copy.WriteBuffer(block.data(), block.size());
  }
}

void Pictures(TWriter& writer, std::size_t total, std::size_t per_picture, TStream& payload_copy) {
  const std::size_t count = std::max<std::size_t>(1, total / per_picture);
  for (std::size_t i = 0; i < count; ++i) {
    writer.EmitName("TImage");
    writer.EmitName("Image" + std::to_string(i + 1));
    writer.EmitName("Left");
    writer.EmitInteger(static_cast<std::int32_t>(8 * (i % 100)));
    writer.EmitName("Top");
    writer.EmitInteger(static_cast<std::int32_t>(8 * (i / 100)));
    writer.EmitName("Picture.Data");
    writer.EmitBinary([&](TStream& payload) {
      Picture(payload, payload_copy, per_picture, static_cast<std::uint32_t>(i));
    });
    writer.EmitEndMarker();
    writer.EmitEndMarker();
  }
}

// The properties of one small control; `n` varies the values.
void ControlProperties(TWriter& writer, std::uint32_t n, Values values = Values::Classic) {
  const auto value = static_cast<std::int32_t>(n);
  writer.EmitName("Left");
  writer.EmitInteger(value % 640);
  writer.EmitName("Top");
  writer.EmitInteger(value % 480 * 24);
  writer.EmitName("Width");
  writer.EmitInteger(100000 + value);
  writer.EmitName("Tag");
  writer.EmitInteger(-value % 3000);
  writer.EmitName("Caption");
  std::string caption = "Caption of control " + std::to_string(n) + " isn't short";
  if (n % 3 == 0) caption += "\r\nsecond line\tafter a tab";
  switch (values) {
    case Values::Classic:
      writer.EmitString(caption);
      break;
    case Values::Wide:
      writer.EmitWideString(CyrillicUnits(caption));
      break;
    case Values::Utf8:
      writer.EmitUtf8String(CyrillicUtf8(caption));
      break;
  }
  if (values != Values::Classic) {
    // A date and time (days since 1899-12-30) and a ratio, as later versions
    // store them.
    writer.EmitName("Stamp");
    writer.EmitDouble(ValueTag::Date, 40210 + n % 5000 + static_cast<double>(n % 96) / 96);
    writer.EmitName("Ratio");
    writer.EmitSingle(static_cast<float>(n % 200) / 8 + 0.1f);
  }
  if (n % 4 == 0) {
    writer.EmitName("Hint");
    std::string hint;
    while (hint.size() < 300) hint += "A long hint that goes over several lines of text. ";
    writer.EmitString(hint);
  }
  writer.EmitName("Font.Style");
  writer.EmitTag(ValueTag::Set);
  writer.EmitName("fsBold");
  if (n % 2 == 0) writer.EmitName("fsItalic");
  writer.EmitName("");
  writer.EmitName("Font.Height");
  writer.EmitInteger(-11);
  writer.EmitName("Visible");
  writer.EmitIdentifier(n % 2 != 0 ? "True" : "False");
  writer.EmitName("Align");
  writer.EmitIdentifier("alClient");
  writer.EmitName("OnClick");
  writer.EmitIdentifier("Control" + std::to_string(n % 50) + "Click");
  writer.EmitName("Scale");
  // Never a whole value: that would be written as digits alone and read back
  // as an integer.
  writer.EmitFloat(
      formfile::ParseFloat(std::to_string(n % 1000) + "." + std::to_string(n % 97 + 1)));
  if (n % 5 == 0) {
    writer.EmitName("Items.Strings");
    writer.EmitListStart();
    for (int k = 0; k < 4; ++k) writer.EmitString("Item " + std::to_string(k));
    writer.EmitEndMarker();
  }
  if (n % 11 == 0) {
    writer.EmitName("Columns");
    writer.EmitTag(ValueTag::Collection);
    for (int k = 0; k < 3; ++k) {
      writer.EmitInteger(k);
      writer.EmitListStart();
      writer.EmitName("Width");
      writer.EmitInteger(50 + k);
      writer.EmitName("Title.Caption");
      writer.EmitString("Column");
      writer.EmitEndMarker();
    }
    writer.EmitEndMarker();
  }
}

// The properties of a control of numbers: integers of every width, both
// signs, floats and sets.
void NumberProperties(TWriter& writer, std::uint32_t n) {
  const auto value = static_cast<std::int32_t>(n);
  const char* const names[] = {"Left", "Top", "Width", "Height", "TabOrder", "HelpContext"};
  const std::int32_t values[] = {value % 100,         -(value % 120),
                                 200 + value % 30000, -(value % 20000) - 200,
                                 value * 7919,        -value * 104729};
  for (int k = 0; k < 6; ++k) {
    writer.EmitName(names[k]);
    writer.EmitInteger(values[k]);
  }
  writer.EmitName("Font.Height");
  writer.EmitInteger(-11 - value % 5);
  writer.EmitName("Color");
  writer.EmitInteger(value * 65599 & 0xFFFFFF);
  writer.EmitName("Anchors");
  writer.EmitTag(ValueTag::Set);
  writer.EmitName("akLeft");
  writer.EmitName("akTop");
  if (n % 2 == 0) writer.EmitName("akRight");
  writer.EmitName("");
  writer.EmitName("Font.Style");
  writer.EmitTag(ValueTag::Set);
  if (n % 3 == 0) writer.EmitName("fsBold");
  writer.EmitName("");
  writer.EmitName("Increment");
  writer.EmitFloat(formfile::ParseFloat("0." + std::to_string(n % 89 + 1)));
  writer.EmitName("MaxValue");
  // Never a whole value (see ControlProperties).
  writer.EmitFloat(formfile::ParseFloat(std::to_string(n) + ".0625E-" + std::to_string(n % 30)));
  writer.EmitName("Scale");
  writer.EmitFloat(formfile::ParseFloat("-" + std::to_string(n % 1000) + ".125"));
}

// The properties of a control of strings: apostrophes, control bytes, bytes
// above 127, a string list, identifiers and events.
void StringProperties(TWriter& writer, std::uint32_t n) {
  const std::string number = std::to_string(n);
  writer.EmitName("Caption");
  writer.EmitString("Don't press '" + number + "' twice");
  writer.EmitName("Hint");
  writer.EmitString("Line one\r\n\tline two of " + number + "\x01 caf\xE9's end");
  writer.EmitName("Text");
  writer.EmitString(n % 4 == 0 ? std::string() : "Value " + number);
  writer.EmitName("PasswordChar");
  writer.EmitString(n % 2 == 0 ? "*" : "#");
  writer.EmitName("DataField");
  writer.EmitString("FIELD_" + number);
  writer.EmitName("Lines.Strings");
  writer.EmitListStart();
  for (int k = 0; k < 6; ++k) {
    writer.EmitString(k == 2   ? std::string()
                      : k == 3 ? "It's line " + std::to_string(k) + "\t(tabbed)"
                               : "Line " + std::to_string(k) + " of the memo " + number);
  }
  writer.EmitEndMarker();
  writer.EmitName("Cursor");
  writer.EmitIdentifier("crHandPoint");
  writer.EmitName("OnChange");
  writer.EmitIdentifier("Edit" + std::to_string(n % 40) + "Change");
  writer.EmitName("OnKeyPress");
  writer.EmitIdentifier("EditKeyPress");
}

// A tree of small objects with few properties each, and collections:
// panels `depth` deep, each holding four buttons and a grid with columns.
void ObjectTree(TWriter& writer, std::uint32_t& counter, int depth) {
  writer.EmitName("TPanel");
  writer.EmitName("Panel" + std::to_string(++counter));
  writer.EmitName("Align");
  writer.EmitIdentifier("alTop");
  writer.EmitName("BevelOuter");
  writer.EmitIdentifier("bvNone");
  writer.EmitEndMarker();
  for (int i = 0; i < 4; ++i) {
    ++counter;
    writer.EmitName("TButton");
    writer.EmitName("Button" + std::to_string(counter));
    writer.EmitName("Left");
    writer.EmitInteger(8 + 80 * i);
    writer.EmitName("Top");
    writer.EmitInteger(4);
    writer.EmitName("OnClick");
    writer.EmitIdentifier("ButtonClick");
    writer.EmitEndMarker();
    writer.EmitEndMarker();
  }
  writer.EmitName("TDBGrid");
  writer.EmitName("Grid" + std::to_string(++counter));
  writer.EmitName("Columns");
  writer.EmitTag(ValueTag::Collection);
  for (int k = 0; k < 4; ++k) {
    writer.EmitListStart();
    writer.EmitName("FieldName");
    writer.EmitString("COLUMN_" + std::to_string(k));
    writer.EmitName("Width");
    writer.EmitInteger(64 + 8 * k);
    writer.EmitName("Visible");
    writer.EmitIdentifier(k == 3 ? "False" : "True");
    writer.EmitEndMarker();
  }
  writer.EmitEndMarker();
  writer.EmitEndMarker();
  writer.EmitEndMarker();
  if (depth > 0) ObjectTree(writer, counter, depth - 1);
  writer.EmitEndMarker();
}

// A control of one of the other mixes, inside a panel of eight.
template <typename Properties>
void MixPanel(TWriter& writer, std::uint32_t& counter, const Properties& properties) {
  writer.EmitName("TPanel");
  writer.EmitName("Panel" + std::to_string(++counter));
  writer.EmitEndMarker();
  for (int i = 0; i < 8; ++i) {
    ++counter;
    writer.EmitName("TEdit");
    writer.EmitName("Edit" + std::to_string(counter));
    properties(writer, counter);
    writer.EmitEndMarker();
    writer.EmitEndMarker();
  }
  writer.EmitEndMarker();
}

// A control without children: its class, its name and its properties.
void Control(TWriter& writer, const char* class_name, const std::string& name, std::uint32_t n,
             Values values = Values::Classic) {
  writer.EmitName(class_name);
  writer.EmitName(name);
  ControlProperties(writer, n, values);
  writer.EmitEndMarker();
  writer.EmitEndMarker();
}

// A panel holding eight controls and, down to `depth`, two panels of its own;
// of later versions, a frame (an inline object).
void Panel(TWriter& writer, std::uint32_t& counter, int depth, Values values) {
  if (values != Values::Classic) writer.EmitObjectPrefix(formfile::InlineFlag, 0);
  writer.EmitName("TPanel");
  writer.EmitName("Panel" + std::to_string(++counter));
  ControlProperties(writer, counter, values);
  writer.EmitEndMarker();
  for (int i = 0; i < 8; ++i) {
    ++counter;
    Control(writer, counter % 3 == 0 ? "TEdit" : "TLabel", "Control" + std::to_string(counter),
            counter, values);
  }
  if (depth > 0) {
    Panel(writer, counter, depth - 1, values);
    Panel(writer, counter, depth - 1, values);
  }
  writer.EmitEndMarker();
}

void Controls(TWriter& writer, std::size_t total, TFileStream& file, Values values) {
  std::uint32_t counter = 0;
  while (file.Position() < static_cast<std::int64_t>(total)) Panel(writer, counter, 2, values);
}

// Panels of one of the other mixes until the file holds `total` bytes.
void Mix(TWriter& writer, std::size_t total, TFileStream& file, const std::string& kind) {
  std::uint32_t counter = 0;
  while (file.Position() < static_cast<std::int64_t>(total)) {
    if (kind == "numbers") {
      MixPanel(writer, counter, NumberProperties);
    } else if (kind == "strings") {
      MixPanel(writer, counter, StringProperties);
    } else {
      ObjectTree(writer, counter, 5);
    }
  }
}

// Takes bytes and keeps none.
class TDiscard : public TStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override { return count; }
  std::int64_t Seek(std::int64_t, formfile::SeekOrigin) override { return -1; }
};

// Writes a form resource file whose root is "BigForm: TBigForm" with a caption,
// and whose children `children` writes.
template <typename Children>
void WriteForm(const std::string& path, const Children& children) {
  TFileStream file(path, TFileStream::Mode::Create);
  formfile::TFormResourceStream resource(file);
  {
    TWriter writer(resource);
    writer.EmitSignature();
    writer.EmitName("TBigForm");
    writer.EmitName("BigForm");
    writer.EmitName("Caption");
    writer.EmitString("Generated form");
    writer.EmitEndMarker();
    children(writer, file);
    writer.EmitEndMarker();
    writer.Release();
  }
  resource.Finish();
}

// A small form as people make them: a dialog with a few labelled edits, a
// list, a check box and two buttons.
void SmallForm(const std::string& path, std::uint32_t n) {
  TFileStream file(path, TFileStream::Mode::Create);
  formfile::TFormResourceStream resource(file);
  {
    TWriter writer(resource);
    writer.EmitSignature();
    writer.EmitName("TDialog" + std::to_string(n));
    writer.EmitName("Dialog" + std::to_string(n));
    writer.EmitName("Caption");
    writer.EmitString("Dialog number " + std::to_string(n));
    writer.EmitName("ClientHeight");
    writer.EmitInteger(300 + static_cast<std::int32_t>(n % 100));
    writer.EmitName("OnCreate");
    writer.EmitIdentifier("FormCreate");
    writer.EmitEndMarker();
    std::uint32_t counter = n * 16;
    for (int i = 0; i < 6; ++i) {
      ++counter;
      Control(writer, i % 2 == 0 ? "TLabel" : "TEdit", "Control" + std::to_string(i + 1), counter);
    }
    writer.EmitEndMarker();
    writer.Release();
  }
  resource.Finish();
}

// A form of about `size` bytes: a dialog whose everyday controls fill it and,
// from 12 KB on, whose first control is a picture of half its size.
void SizedForm(const std::string& path, std::uint32_t n, std::size_t size) {
  TFileStream file(path, TFileStream::Mode::Create);
  formfile::TFormResourceStream resource(file);
  {
    // A small buffer, so that the file's position shows nearly all that
    // was written.
    TWriter writer(resource, 64);
    writer.EmitSignature();
    writer.EmitName("TDialog" + std::to_string(n));
    writer.EmitName("Dialog" + std::to_string(n));
    writer.EmitName("Caption");
    writer.EmitString("Dialog number " + std::to_string(n));
    writer.EmitEndMarker();
    if (size >= 12 * 1024) {
      TDiscard copy;
      writer.EmitName("TImage");
      writer.EmitName("Logo");
      writer.EmitName("Picture.Data");
      writer.EmitBinary([&](TStream& payload) { Picture(payload, copy, size / 2, n); });
      writer.EmitEndMarker();
      writer.EmitEndMarker();
    }
    std::uint32_t counter = n * 16;
    // A control is 200 to 700 bytes: the form ends within about half of
    // one of its size.
    while (file.Position() + 200 < static_cast<std::int64_t>(size)) {
      ++counter;
      Control(writer, counter % 2 == 0 ? "TLabel" : "TEdit", "Control" + std::to_string(counter),
              counter);
    }
    writer.EmitEndMarker();
    writer.Release();
  }
  resource.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: makeform picture|pictures|controls|wide|utf8 SIZE_MB FILE\n"
                 "       makeform numbers|strings|objects SIZE_MB FILE\n"
                 "       makeform forms COUNT DIR\n"
                 "       makeform sized SIZES DIR\n");
    return 2;
  }
  const std::string kind = argv[1];
  const std::size_t amount = std::strtoul(argv[2], nullptr, 10);
  const std::string path = argv[3];
  try {
    if (kind == "picture" || kind == "pictures") {
      TFileStream payload(path + ".payload", TFileStream::Mode::Create);
      const std::size_t per_picture = kind == "picture" ? amount * kMegabyte : kMegabyte;
      WriteForm(path, [&](TWriter& writer, TFileStream&) {
        Pictures(writer, amount * kMegabyte, per_picture, payload);
      });
      payload.Flush();
    } else if (kind == "controls" || kind == "wide" || kind == "utf8") {
      const Values values = kind == "wide"   ? Values::Wide
                            : kind == "utf8" ? Values::Utf8
                                             : Values::Classic;
      WriteForm(path, [&](TWriter& writer, TFileStream& file) {
        Controls(writer, amount * kMegabyte, file, values);
      });
    } else if (kind == "numbers" || kind == "strings" || kind == "objects") {
      WriteForm(path, [&](TWriter& writer, TFileStream& file) {
        Mix(writer, amount * kMegabyte, file, kind);
      });
    } else if (kind == "sized") {
      std::FILE* sizes = std::fopen(argv[2], "r");
      if (sizes == nullptr) throw formfile::EFOpenError(std::string("Cannot open ") + argv[2]);
      unsigned long size = 0;
      for (std::uint32_t n = 1; std::fscanf(sizes, "%lu", &size) == 1; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/form%05u.dfm", n);
        SizedForm(path + name, n, size);
      }
      std::fclose(sizes);
    } else if (kind == "forms") {
      for (std::uint32_t n = 1; n <= amount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/form%05u.dfm", n);
        SmallForm(path + name, n);
      }
    } else {
      std::fprintf(stderr, "makeform: unknown kind %s\n", kind.c_str());
      return 2;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "makeform: %s\n", error.what());
    return 1;
  }
  return 0;
}
