# Writes the C++ source that holds the program's form resources:
#   cmake -DOUTPUT=forms.cpp "-DFORMS=name1=file1.dfm;name2=file2.dfm" -P embed.cmake
# FormResource(name) then gives the bytes of file.dfm.
set(entries "")
foreach(form IN LISTS FORMS)
  string(REPLACE "=" ";" pair "${form}")
  list(GET pair 0 name)
  list(GET pair 1 file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # Lines of 32 bytes, each byte as \xNN, so that no line of the source grows long.
  set(lines "")
  foreach(offset RANGE 0 ${digits} 64)
    string(SUBSTRING "${hex}" ${offset} 64 chunk)
    if(chunk STREQUAL "")
      break()
    endif()
    string(REGEX REPLACE "(..)" "\\\\x\\1" chunk "${chunk}")
    string(APPEND lines "\n    \"${chunk}\"")
  endforeach()
  string(APPEND entries "    {\"${name}\", std::string_view(${lines},\n                                 ${size})},\n")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from app/forms/*.txt at build time; do not edit.
#include <string_view>

#include \"app/core/storedform.h\"

namespace vormflip {

namespace {

struct TFormResource {
  std::string_view name;
  std::string_view bytes;
};

const TFormResource kFormResources[] = {
${entries}};

}  // namespace

std::string_view FormResource(std::string_view name) {
  for (const TFormResource& resource : kFormResources) {
    if (resource.name == name) return resource.bytes;
  }
  throw EFormError(\"No form resource \" + std::string(name));
}

}  // namespace vormflip
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
