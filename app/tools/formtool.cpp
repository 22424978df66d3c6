// Build tool: turns a window's stored settings, kept in the sources as a text
// form, into the form resource file that the program embeds.
//   formtool IN.txt OUT.dfm
#include <cstdio>
#include <exception>

#include "formfile/stream.h"
#include "formfile/texttobinary.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: formtool IN.txt OUT.dfm\n", stderr);
    return 2;
  }
  try {
    // Converted in memory first, so that a bad text form leaves no output
    // behind for the build to take as up to date.
    formfile::TMemoryStream resource;
    {
      formfile::TFileStream input(argv[1], formfile::TFileStream::Mode::OpenRead);
      formfile::TextToResource(input, resource);
    }
    formfile::TFileStream output(argv[2], formfile::TFileStream::Mode::Create);
    output.WriteBuffer(resource.Memory(), static_cast<std::size_t>(resource.Size()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "formtool: %s: %s\n", argv[1], error.what());
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
