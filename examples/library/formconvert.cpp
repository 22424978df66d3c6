// formconvert IN OUT: converts a form resource file into its text form, or a
// text form into a form resource file, whichever IN is.
// formconvert --list IN: lists the objects of a form resource file, one line
// each, as the text form heads them.
// An example of the form file library used from its installed CMake package.
#include <formfile/formfile.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Each object as "object Name: TClass" (or "inherited ...", with "[n]" for a
// child position), two spaces further in at each level.
int ListObjects(const char* path) {
  try {
    formfile::TFileStream input(path, formfile::TFileStream::Mode::OpenRead);
    formfile::TFormReader reader(input);
    // Properties are not asked for: Next passes over their values.
    for (auto event = reader.Next(); event != formfile::FormEvent::EndOfForm;
         event = reader.Next()) {
      if (event != formfile::FormEvent::Object) continue;
      const formfile::TObjectHeader& object = reader.Object();
      std::string line(2 * static_cast<std::size_t>(reader.Depth() - 1), ' ');
      line += object.Inherited() ? "inherited " : "object ";
      if (!object.object_name.empty()) line += object.object_name + ": ";
      line += object.class_name;
      if (object.HasPosition()) line += " [" + std::to_string(object.position) + "]";
      std::puts(line.c_str());
    }
  } catch (const formfile::Exception& error) {
    // A damaged stream says where it stopped.
    std::string where;
    if (error.Place().unit == formfile::TFailurePlace::Unit::Byte)
      where = "at byte " + std::to_string(error.Place().number) + ": ";
    std::fprintf(stderr, "formconvert: %s: %s%s\n", path, where.c_str(), error.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return ListObjects(argv[2]);
  if (argc != 3) {
    std::fputs("usage: formconvert IN OUT | formconvert --list IN\n", stderr);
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
