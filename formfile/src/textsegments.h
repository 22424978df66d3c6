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
class TTextSegments : public TKeptSegments {
 public:
  TTextSegments(TStream& input, std::size_t segment_bytes);

 private:
  bool CutNext() override;
  // Where the segment in `data` (of `size` bytes so far) may end: the first
  // fitting line start from `from` on, or 0 when the bytes so far show none.
  // `from` moves on over the lines looked at.
  std::size_t FindCut(const char* data, std::size_t size, std::size_t& from, std::int64_t start);

  std::size_t segment_bytes_;
  std::size_t capacity_;  // of each segment's room
  // Read from the input behind the last cut, not yet in a segment.
  std::unique_ptr<char[]> ahead_;
  std::size_t ahead_size_ = 0;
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
