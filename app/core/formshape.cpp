#include "app/core/formshape.h"

namespace vormflip {

TStart StartOf(formfile::TStream& input) {
  unsigned char start[3] = {};
  const std::size_t got = input.Read(start, sizeof start);
  input.Seek(-static_cast<std::int64_t>(got), formfile::SeekOrigin::Current);
  if (got == 3 && start[0] == 0xFF && start[1] == 0x0A && start[2] == 0x00)
    return TStart::FormResource;
  // A form resource file's mark, but not its header: damaged (its line ends
  // converted, say), or cut short. No text starts so, but UTF-16 does.
  if (got >= 1 && start[0] == 0xFF && !(got >= 2 && start[1] == 0xFE))
    return TStart::LikeFormResource;
  return TStart::Other;
}

}  // namespace vormflip
