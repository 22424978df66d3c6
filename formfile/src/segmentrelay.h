// A second thread that converts segments of a long input ahead of the
// thread that converts the input from end to end, and hands each segment's
// result back where that thread arrives at the segment's start.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "formfile/stream.h"
#include "segments.h"

namespace formfile {

// What a segment converted on its own came to, besides its bytes.
struct TSegmentDone {
  bool ok = false;         // converted, and ended between two objects
  int open = 0;            // objects open at its end
  std::int32_t lines = 0;  // the line feeds it holds
};

// The second thread takes the segments in order, each as soon as it is cut,
// and keeps a few converted ahead. Where the converting thread arrives at a
// segment that the second one has not begun, it converts on through it
// itself; where it arrives at one that the second one is converting, it
// converts a later one that waits, in the meantime, as the second would. So
// the two share the work however fast each one is.
class TSegmentRelay {
 public:
  // Converts one segment on its own into the output (at its start); never
  // throws: a segment that does not convert is not ok.
  using Converter = std::function<TSegmentDone(const TSegment&, TMemoryStream&)>;

  // With `wait_always`, the converting thread waits for every segment the
  // second one has not begun instead of converting it itself (for tests,
  // which must see segments taken whatever the timing).
  TSegmentRelay(TSegmentSource& segments, Converter convert, bool wait_always = false);
  // Waits for the segment being converted and ends the thread.
  ~TSegmentRelay();
  TSegmentRelay(const TSegmentRelay&) = delete;
  TSegmentRelay& operator=(const TSegmentRelay&) = delete;

  // Where the next segment's first object begins in the input; past its
  // end when there is none.
  std::int64_t NextStart() const { return next_start_; }

  // What to put in place of a segment: its form stream (valid until the next
  // Take), the objects open and the line feeds passed after it, and where
  // the text goes on.
  struct TTaken {
    std::string_view bytes;
    int open = 0;
    std::int32_t lines = 0;
    std::int64_t end = 0;
  };
  // At or past NextStart, with the current token at `offset` and `open`
  // objects open, between two objects: the segment, when it was converted
  // and began right there among as many open objects; nothing otherwise,
  // and then the text is converted on from where it stands.
  std::optional<TTaken> Take(std::int64_t offset, int open);
  // How many segments were taken.
  std::size_t Taken() const { return taken_; }

 private:
  enum class JobState : std::uint8_t { Waiting, Running, Done };
  struct Job {
    std::shared_ptr<const TSegment> segment;
    std::size_t index = 0;
    JobState state = JobState::Waiting;
    TSegmentDone done;
    std::unique_ptr<TMemoryStream> output;
  };

  // Keeps kAhead segments cut and handed to the second thread, cutting no
  // more than kCutAhead of those that end after `offset`, where the
  // converting thread stands.
  void FillAhead(std::int64_t offset);
  // The first job not begun; with the mutex held.
  Job* FirstWaiting();
  // Converts the job's segment on either thread, with the mutex that `lock`
  // holds let go meanwhile, and marks the job done.
  void RunJob(Job& job, std::unique_lock<std::mutex>& lock);
  // The second thread.
  void Run();
  // Waits for the job that the second thread is on, and ends it.
  void End();

  TSegmentSource& segments_;
  Converter convert_;
  bool wait_always_;
  std::int64_t next_start_;
  std::size_t next_index_ = 1;  // of the next segment to hand over
  bool segments_ended_ = false;
  std::int64_t cut_end_ = 0;  // where the last segment looked at ends
  std::size_t taken_ = 0;
  std::unique_ptr<Job> last_taken_;  // its bytes are in use
  std::vector<std::unique_ptr<TMemoryStream>> spare_outputs_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Job>> jobs_;  // in the text's order
  bool ending_ = false;
  std::thread thread_;  // last: started when the rest is ready
};

}  // namespace formfile
