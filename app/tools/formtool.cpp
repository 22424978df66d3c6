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
    formfile::TFileStream input(argv[1], formfile::TFileStream::Mode::OpenRead);
    // Put in place only when complete, so that an interrupted build never
    // finds a half-written output that looks up to date.
    formfile::TReplacingFileStream output(argv[2]);
    formfile::TextToResource(input, output);
    output.Commit();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "formtool: %s: %s\n", argv[1], error.what());
    // An output of an earlier build would pass for this one's.
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
