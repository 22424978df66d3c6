// A long text form cut into segments that two threads can convert at once.
// Each segment ends at a line start where, most likely, one object of a
// parent ends and the next begins: a line of "object", "inherited" or
// "inline" after an "end" line of the same indentation; the segment's first
// object is that keyword's, its open objects what the indentation says (two
// blanks a level). Nothing is taken on trust: whoever uses a segment
// converted on its own checks that the text really stands there so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formfile/stream.h"
#include "segments.h"

namespace formfile {

// Reads the text from its input's position in segments of about
// `segment_bytes` each (a segment with no place to end within 16 KB or a
// quarter more is cut at a line start anyway), and serves the bytes in order as a
// stream, for the tokenizer of the calling thread. The segments are also
// handed out whole, for another thread. Only the segments from the one
// before the read position on are kept.
class TTextSegments : public TStream, public TSegmentSource {
 public:
  TTextSegments(TStream& input, std::size_t segment_bytes);

  std::shared_ptr<const TSegment> At(std::size_t index) override;
  std::size_t FirstKept() const override { return first_index_; }
  // Moves the input back to this stream's position, where its reader stands,
  // as if it had read no further.
  void Release();

  // Reads in order; seeks anywhere up to the end of the segments cut (a
  // position before those kept has nothing left to read). No writing.
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

 private:
  // Cuts the next segment; false at the end of the text.
  bool CutNext();
  // Where the segment in `data` (of `size` bytes so far) may end: the first
  // fitting line start from `from` on, or 0 when the bytes so far show none.
  // `from` moves on over the lines looked at.
  std::size_t FindCut(const char* data, std::size_t size, std::size_t& from, std::int64_t start);
  // Drops the segments that lie well behind the read position, keeping
  // their room for later ones.
  void DropPassed();

  TStream& input_;
  std::size_t segment_bytes_;
  std::size_t capacity_;  // of each segment's room
  std::deque<std::shared_ptr<TSegment>> kept_;
  std::size_t first_index_ = 0;                 // the number of kept_.front()
  std::vector<std::unique_ptr<char[]>> spare_;  // rooms of dropped segments
  // Read from the input behind the last cut, not yet in a segment.
  std::unique_ptr<char[]> ahead_;
  std::size_t ahead_size_ = 0;
  std::int64_t read_end_ = 0;  // bytes taken from the input so far
  std::int64_t position_ = 0;  // the read position in the text
  bool input_ended_ = false;
  // The first line of the segment to be cut next.
  std::int64_t next_first_object_ = -1;
  int next_open_ = 0;
};

// Text to binary as TextToBinary does it for a long text, with segments of
// `segment_bytes` (defined with the conversion), for a text of any length;
// returns how many segments converted by the second thread were taken.
// With `wait_always`, see TSegmentRelay.
struct TConvertOptions;
std::size_t TextToBinaryInSegments(TStream& input, TStream& output, const TConvertOptions& options,
                                   std::size_t segment_bytes, bool wait_always = false);

}  // namespace formfile
