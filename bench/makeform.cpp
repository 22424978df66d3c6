// Writes a large generated form resource file for the conversion benchmarks.
//   makeform pictures SIZE_MB FILE   mostly Binary values, picture-like; their
//                                    bytes also go to FILE.payload, for comparison
//   makeform objects  SIZE_MB FILE   many small objects with their properties
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formfile/stream.h"
#include "littleendian.h"
#include "writer.h"

namespace {

using formfile::TFileStream;
using formfile::TMemoryStream;
using formfile::TWriter;
using formfile::ValueTag;

constexpr std::size_t kMegabyte = 1024 * 1024;

// Bytes that look like a bitmap: a header, then rows of slowly changing colours
// with some noise, so that every byte value occurs.
void FillPicture(TMemoryStream& payload, std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::memcpy(bytes.data(), "TBitmap\x42\x4D", std::min<std::size_t>(size, 9));
  for (std::size_t i = 9; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>((i / 3 % 256) ^ (seed >> 29));
  }
  payload.WriteBuffer(bytes.data(), bytes.size());
}

void Pictures(TWriter& writer, std::size_t target, formfile::TStream& payload_copy) {
  const std::size_t per_picture = 1 * kMegabyte;
  const std::size_t count = target / per_picture + 1;
  for (std::size_t i = 0; i < count; ++i) {
    writer.EmitName("TImage");
    writer.EmitName("Image" + std::to_string(i + 1));
    writer.EmitName("Left");
    writer.EmitInteger(static_cast<std::int32_t>(8 * (i % 100)));
    writer.EmitName("Top");
    writer.EmitInteger(static_cast<std::int32_t>(8 * (i / 100)));
    writer.EmitName("Picture.Data");
    writer.EmitBinary([&](TMemoryStream& payload) {
      FillPicture(payload, per_picture, static_cast<std::uint32_t>(i));
      payload_copy.WriteBuffer(payload.Memory(), static_cast<std::size_t>(payload.Size()));
    });
    writer.EmitEndMarker();
    writer.EmitEndMarker();
  }
}

void Objects(TWriter& writer, std::size_t target, TFileStream& file) {
  for (std::size_t i = 0; file.Position() < static_cast<std::int64_t>(target); ++i) {
    const auto n = static_cast<std::int32_t>(i);
    writer.EmitName(i % 7 == 0 ? "TPanel" : "TLabel");
    writer.EmitName("Control" + std::to_string(i + 1));
    writer.EmitName("Left");
    writer.EmitInteger(n % 640);
    writer.EmitName("Top");
    writer.EmitInteger(n % 480 * 24);
    writer.EmitName("Width");
    writer.EmitInteger(100000 + n);
    writer.EmitName("Caption");
    writer.EmitString("Caption of control " + std::to_string(i + 1) + " isn't short");
    writer.EmitName("Font.Style");
    writer.EmitTag(ValueTag::Set);
    writer.EmitName("fsBold");
    writer.EmitName("fsItalic");
    writer.EmitName("");
    writer.EmitName("Visible");
    writer.EmitIdentifier(i % 2 ? "True" : "False");
    writer.EmitName("Align");
    writer.EmitIdentifier("alClient");
    if (i % 5 == 0) {
      writer.EmitName("Items.Strings");
      writer.EmitListStart();
      for (int k = 0; k < 4; ++k) writer.EmitString("Item " + std::to_string(k));
      writer.EmitEndMarker();
    }
    if (i % 11 == 0) {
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
    writer.EmitEndMarker();  // properties
    writer.EmitEndMarker();  // children
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: makeform pictures|objects SIZE_MB FILE\n");
    return 2;
  }
  const std::string kind = argv[1];
  const std::size_t target = std::strtoul(argv[2], nullptr, 10) * kMegabyte;
  TFileStream file(argv[3], TFileStream::Mode::Create);
  const std::string name = "TBIGFORM";
  const std::size_t header_size = name.size() + 10;
  file.SetPosition(static_cast<std::int64_t>(header_size));
  {
    TWriter writer(file, 65536);
    writer.EmitSignature();
    writer.EmitName(name);
    writer.EmitName("BigForm");
    writer.EmitName("Caption");
    writer.EmitString("Generated form");
    writer.EmitEndMarker();
    if (kind == "pictures") {
      TFileStream payload(std::string(argv[3]) + ".payload", TFileStream::Mode::Create);
      Pictures(writer, target, payload);
    } else {
      Objects(writer, target, file);
    }
    writer.EmitEndMarker();
    writer.Release();
  }
  const auto stream_size =
      static_cast<std::uint32_t>(file.Position() - static_cast<std::int64_t>(header_size));
  std::string header = "\xFF\x0A";
  header.push_back('\0');
  header += name;
  header.push_back('\0');
  header += "\x30\x10";
  std::uint8_t size_bytes[4];
  formfile::PutLittleEndian32(size_bytes, stream_size);
  header.append(reinterpret_cast<const char*>(size_bytes), sizeof size_bytes);
  file.SetPosition(0);
  file.WriteBuffer(header.data(), header.size());
  return 0;
}
