// formconvert IN OUT: converts a form resource file into its text form, or a
// text form into a form resource file, whichever IN is. An example of the
// form file library used from its installed CMake package.
#include <formfile/formfile.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: formconvert IN OUT\n", stderr);
    return 2;
  }
  try {
    formfile::TFileStream input(argv[1], formfile::TFileStream::Mode::OpenRead);
    // A form resource file starts with the bytes FF 0A 00.
    unsigned char start[3] = {};
    const bool resource = input.Read(start, sizeof start) == sizeof start && start[0] == 0xFF &&
                          start[1] == 0x0A && start[2] == 0x00;
    input.SetPosition(0);
    // OUT takes the result only when the conversion succeeds; a failure
    // leaves a file of that name as it was.
    formfile::TReplacingFileStream output(argv[2]);
    if (resource) {
      formfile::ResourceToText(input, output);
    } else {
      formfile::TextToResource(input, output);
    }
    output.Commit();
  } catch (const formfile::EStreamError& error) {
    // Files that cannot be opened or created, and damaged form resource files.
    std::fprintf(stderr, "formconvert: %s\n", error.what());
    return 1;
  } catch (const formfile::Exception& error) {
    // Syntax errors and numbers out of range in a text form.
    std::fprintf(stderr, "formconvert: %s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
