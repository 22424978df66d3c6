// An input that cannot move back (standard input from a pipe, a named pipe)
// as a stream that the conversions and the hints can look back into a
// bounded way: it is read as it comes, and keeps only its first bytes and the
// bytes just behind its position, never the whole input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "formfile/stream.h"

namespace vormflip {

class TPipeInput : public formfile::TStream {
 public:
  // The bytes kept from the start, and behind the furthest byte read: more
  // than any reader of the conversions moves back (their buffers are 4 KB),
  // and what the hints look at.
  static constexpr std::size_t kKept = 64 * 1024;

  // Reads `source` from where it stands, which counts as position 0.
  explicit TPipeInput(std::unique_ptr<formfile::TStream> source);

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void*, std::size_t) override { return 0; }
  // To any position within the kept bytes, or ahead (reading on); -1, and
  // the position as it was, for anything else, the end included.
  std::int64_t Seek(std::int64_t offset, formfile::SeekOrigin origin) override;

 private:
  // Reads from the source into `buffer` and keeps a copy of what it gets.
  std::size_t ReadSource(char* buffer, std::size_t count);
  // Whether the byte at `position` (before `read_`) is kept.
  bool Kept(std::int64_t position) const;

  std::unique_ptr<formfile::TStream> source_;
  std::string start_;               // the first bytes, up to kKept
  std::unique_ptr<char[]> recent_;  // the last kKept bytes read, by position modulo kKept
  std::int64_t read_ = 0;           // bytes taken from the source so far
  std::int64_t position_ = 0;
};

}  // namespace vormflip
