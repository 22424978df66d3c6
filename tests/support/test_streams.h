// Streams for tests: one that records every call, one like a pipe, one that
// takes fewer bytes than offered, and a memory stream whose capacity can be
// capped.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "formfile/stream.h"

namespace testing_support {

// A memory stream that remembers the size of every read and write request.
class CountingStream : public formfile::TMemoryStream {
 public:
  CountingStream() = default;
  explicit CountingStream(const std::string& bytes) {
    formfile::TMemoryStream::Write(bytes.data(), bytes.size());
    Seek(0, formfile::SeekOrigin::Begin);
  }

  std::size_t Read(void* buffer, std::size_t count) override {
    reads.push_back(count);
    return formfile::TMemoryStream::Read(buffer, count);
  }
  std::size_t Write(const void* buffer, std::size_t count) override {
    writes.push_back(count);
    return formfile::TMemoryStream::Write(buffer, count);
  }
  std::string Bytes() { return std::string(Memory(), static_cast<std::size_t>(Size())); }

  std::vector<std::size_t> reads;
  std::vector<std::size_t> writes;
};

// Like a pipe: bytes once written cannot be written over.
class PipeStream : public CountingStream {
 public:
  bool CanRewrite() override { return false; }
};

// Takes at most `limit` bytes of every write, as a full disk would.
class ShortWriteStream : public formfile::TMemoryStream {
 public:
  explicit ShortWriteStream(std::size_t limit) : limit_(limit) {}
  std::size_t Write(const void* buffer, std::size_t count) override {
    return formfile::TMemoryStream::Write(buffer, count < limit_ ? count : limit_);
  }

 private:
  std::size_t limit_;
};

// A memory stream that cannot grow beyond `limit` bytes of capacity.
class CappedMemoryStream : public formfile::TMemoryStream {
 public:
  explicit CappedMemoryStream(std::size_t limit) : limit_(limit) {}

 protected:
  void* Reallocate(void* memory, std::size_t capacity) override {
    if (capacity > limit_) return nullptr;
    return formfile::TMemoryStream::Reallocate(memory, capacity);
  }

 private:
  std::size_t limit_;
};

inline std::string StreamBytes(formfile::TMemoryStream& stream) {
  return std::string(stream.Memory(), static_cast<std::size_t>(stream.Size()));
}

}  // namespace testing_support
