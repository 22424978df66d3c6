// Segments of a long input that two threads convert at once: what a segment
// is, where segments come from, and how long an input must be for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "formfile/stream.h"

namespace formfile {

// An input this long or longer (from its position on) is converted by two
// threads, in segments of about kSegmentBytes. Real forms stay below it
// (the largest have a picture of some hundred kilobytes), where a second
// thread would gain a few milliseconds and cost its start and its memory
// for every file of a batch.
inline constexpr std::int64_t kTwoThreadsFrom = 4 * 1024 * 1024;
inline constexpr std::size_t kSegmentBytes = 256 * 1024;

// Whether the input has `bytes` or more from its position on; false for an
// input of unknown length (a pipe).
bool HasAtLeast(TStream& input, std::int64_t bytes);

// A stretch of the input, held whole.
struct TSegment {
  std::int64_t start = 0;  // where its first byte lies in the input
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  // Where the object that most likely begins it begins, and how many
  // objects are open there; -1 and 0 when it does not begin with one (the
  // first, or one cut where no object begins).
  std::int64_t first_object = -1;
  int open = 0;

  std::string_view Bytes() const { return {data.get(), size}; }
  std::int64_t End() const { return start + static_cast<std::int64_t>(size); }
};

// Cuts an input into segments, in order, as they are asked for.
class TSegmentSource {
 public:
  virtual ~TSegmentSource() = default;
  // The segment numbered `index` (from 0), cut now if need be; null past the
  // end of the input, or when it lies behind what is kept.
  virtual std::shared_ptr<const TSegment> At(std::size_t index) = 0;
  // The number of the first segment kept.
  virtual std::size_t FirstKept() const = 0;
  // Whether the segment numbered `index`, or one after it, may begin with
  // an object: false once the source has stopped looking for objects and
  // the segments cut before that lie behind `index`.
  virtual bool MayBeginObjects(std::size_t /*index*/) const { return true; }
};

// Segments cut from an input, in order, kept from the one before the read
// position on, and served as a stream whose positions are the input's
// (counted from `origin`, where the input stood); a derived class says how
// the next segment is cut.
class TKeptSegments : public TStream, public TSegmentSource {
 public:
  std::shared_ptr<const TSegment> At(std::size_t index) override;
  std::size_t FirstKept() const override { return first_index_; }
  // Moves the input back to this stream's position, where its reader stands,
  // as if it had read no further.
  void Release();

  // Reads in order; seeks anywhere up to the end of the segments cut (a
  // position before those kept has nothing left to read: only a reader that
  // is done moves back so far). No writing.
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

 protected:
  TKeptSegments(TStream& input, std::int64_t origin) : input_(input), origin_(origin) {}
  // Cuts the next segment and keeps it; false at the end of the input.
  virtual bool CutNext() = 0;
  // A room of `capacity` bytes: one of a dropped segment, or a new one.
  std::unique_ptr<char[]> TakeRoom(std::size_t capacity);
  // Where the next segment begins.
  std::int64_t NextSegmentStart() const { return kept_.empty() ? position_ : kept_.back()->End(); }

  TStream& input_;
  std::deque<std::shared_ptr<TSegment>> kept_;
  std::size_t first_index_ = 0;  // the number of kept_.front()
  std::int64_t read_end_ = 0;    // bytes taken from the input so far
  bool input_ended_ = false;

 private:
  // Drops the segments that lie well behind the read position, keeping
  // their rooms for later ones.
  void DropPassed();

  std::int64_t origin_;
  std::int64_t position_ = 0;                   // the read position, from the origin
  std::vector<std::unique_ptr<char[]>> spare_;  // rooms of dropped segments
};

// The bytes of one segment as a stream to read, without a copy.
class TSegmentInput : public TStream {
 public:
  explicit TSegmentInput(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

}  // namespace formfile
