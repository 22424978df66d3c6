// A long form stream cut into segments that two threads can convert at
// once. A scan walks the stream's structure ahead of the conversion (names
// read, values passed over) and cuts where an object begins among its
// parent's children, so each segment begins with an object whose open
// objects the scan counted. The scan holds at most four segments' worth of
// the stream ahead: where no object begins within that (a large value),
// or the stream does not scan, it stops for good and the rest is cut into
// plain segments. Nothing is taken on trust: whoever uses a segment
// converted on its own checks that the stream really stands there so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "formfile/stream.h"
#include "reader.h"
#include "segments.h"

namespace formfile {

// Reads the stream from its input's position and serves its bytes in order,
// as a stream (whose positions are the input's), for the reader of the
// calling thread; the segments are handed out whole, for another thread.
// Only the segments from the one before the read position on are kept.
class TBinarySegments : public TKeptSegments {
 public:
  TBinarySegments(TStream& input, std::size_t segment_bytes);
  ~TBinarySegments() override;
  TBinarySegments(const TBinarySegments&) = delete;
  TBinarySegments& operator=(const TBinarySegments&) = delete;

  bool MayBeginObjects(std::size_t index) const override {
    return scanning_ || index < first_index_ + kept_.size();
  }

 private:
  // The room being filled, as the scan's input: reads from the scan's
  // position, taking more of the input into the room until it is full.
  class TScanInput : public TStream {
   public:
    explicit TScanInput(TBinarySegments& owner) : owner_(owner) {}
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

   private:
    TBinarySegments& owner_;
    std::int64_t position_ = 0;
  };

  bool CutNext() override;
  // Runs the scan up to the first object that begins at `from` or later
  // among its parent's children: true with where it begins and the objects
  // open there; false when the scan has stopped.
  bool ScanTo(std::int64_t from, std::int64_t& at, int& open);
  // Takes more of the input into the room, up to its capacity.
  void Fill(std::size_t up_to);
  std::size_t segment_bytes_;
  std::size_t capacity_;  // of a room
  // The room being filled: the bytes after the last cut.
  std::unique_ptr<char[]> room_;
  std::int64_t room_start_ = 0;
  std::size_t room_size_ = 0;
  // The scan: its reader and where it stands between objects.
  TScanInput scan_input_;
  std::unique_ptr<TReader> scan_;
  bool scanning_ = true;
  int scan_open_ = 0;
  bool scan_in_properties_ = false;
  // The first object of the segment to be cut next.
  std::int64_t next_first_object_ = -1;
  int next_open_ = 0;
};

// Binary to text as BinaryToText does it for a long stream, with segments
// of `segment_bytes` (defined with the conversion), for a stream of any
// length; returns how many segments rendered by the second thread were
// taken. With `wait_always`, see TSegmentRelay.
struct TConvertOptions;
std::size_t BinaryToTextInSegments(TStream& input, TStream& output, const TConvertOptions& options,
                                   std::size_t segment_bytes, bool wait_always = false);

}  // namespace formfile
