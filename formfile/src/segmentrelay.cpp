#include "segmentrelay.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace formfile {

namespace {

// Segments handed over ahead of the converting thread, and segments cut
// ahead of it at most (some begin with no object: a large value).
constexpr std::size_t kAhead = 4;
constexpr std::size_t kCutAhead = 8;

constexpr std::int64_t kNoStart = std::numeric_limits<std::int64_t>::max();

}  // namespace

TSegmentRelay::TSegmentRelay(TSegmentSource& segments, Converter convert, bool wait_always)
    : segments_(segments),
      convert_(std::move(convert)),
      wait_always_(wait_always),
      next_start_(kNoStart) {
  thread_ = std::thread([this] { Run(); });
  try {
    FillAhead(-1);
  } catch (...) {
    // Reading the text failed: no destructor will end the thread.
    End();
    throw;
  }
}

TSegmentRelay::~TSegmentRelay() { End(); }

void TSegmentRelay::End() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void TSegmentRelay::FillAhead(std::int64_t offset) {
  std::size_t had = 0;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    had = jobs_.size();
  }
  // Cut (and read) with the other thread free to go on; only this thread
  // takes jobs away, so at most kAhead are there after.
  std::vector<std::unique_ptr<Job>> added;
  std::size_t cut_ahead = 0;
  while (had + added.size() < kAhead && !segments_ended_ && cut_ahead < kCutAhead) {
    if (!segments_.MayBeginObjects(next_index_)) {
      segments_ended_ = true;
      break;
    }
    // Segments that this thread has read past are gone.
    next_index_ = std::max(next_index_, segments_.FirstKept());
    std::shared_ptr<const TSegment> segment = segments_.At(next_index_);
    if (!segment) {
      segments_ended_ = true;
      break;
    }
    ++next_index_;
    cut_end_ = segment->End();
    if (cut_end_ > offset) ++cut_ahead;
    // Only a segment that begins with an object ahead of the converting
    // thread can be put in place.
    if (segment->first_object < 0 || segment->first_object <= offset) continue;
    auto job = std::make_unique<Job>();
    job->segment = std::move(segment);
    if (spare_outputs_.empty()) {
      job->output = std::make_unique<TMemoryStream>();
    } else {
      job->output = std::move(spare_outputs_.back());
      spare_outputs_.pop_back();
    }
    added.push_back(std::move(job));
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (auto& job : added) jobs_.push_back(std::move(job));
    // With none handed over, the converting thread comes back for more
    // where the segments cut so far end.
    if (!jobs_.empty()) {
      next_start_ = jobs_.front()->segment->first_object;
    } else {
      next_start_ = segments_ended_ ? kNoStart : cut_end_;
    }
  }
  if (!added.empty()) changed_.notify_all();
}

std::optional<TSegmentRelay::TTaken> TSegmentRelay::Take(std::int64_t offset, int open) {
  // The bytes handed out last are no longer in use.
  if (last_taken_) {
    spare_outputs_.push_back(std::move(last_taken_->output));
    last_taken_.reset();
  }
  std::unique_ptr<Job> job;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (jobs_.empty()) {
      lock.unlock();
      FillAhead(offset);
      return std::nullopt;
    }
    for (;;) {
      const Job& front = *jobs_.front();
      // Not begun: the caller converts on through it.
      if (front.state == JobState::Done || (front.state == JobState::Waiting && !wait_always_))
        break;
      // While the other thread converts it, this one converts a later
      // segment that is still waiting (when waiting always, this one too).
      Job* const waiting = FirstWaiting();
      if (waiting == nullptr) {
        changed_.wait(lock);
        continue;
      }
      RunJob(*waiting, lock);
    }
    job = std::move(jobs_.front());
    jobs_.pop_front();
  }
  std::optional<TTaken> taken;
  const TSegment& segment = *job->segment;
  if (job->state == JobState::Done && job->done.ok && offset == segment.first_object &&
      open == segment.open) {
    ++taken_;
    taken = TTaken{
        std::string_view(job->output->Memory(), static_cast<std::size_t>(job->output->Position())),
        job->done.open, job->done.lines, segment.End()};
    last_taken_ = std::move(job);
  } else {
    spare_outputs_.push_back(std::move(job->output));
  }
  FillAhead(offset);
  return taken;
}

TSegmentRelay::Job* TSegmentRelay::FirstWaiting() {
  for (const auto& job : jobs_)
    if (job->state == JobState::Waiting) return job.get();
  return nullptr;
}

void TSegmentRelay::RunJob(Job& job, std::unique_lock<std::mutex>& lock) {
  job.state = JobState::Running;
  lock.unlock();
  job.output->SetPosition(0);
  const TSegmentDone done = convert_(*job.segment, *job.output);
  lock.lock();
  job.done = done;
  job.state = JobState::Done;
  changed_.notify_all();
}

void TSegmentRelay::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Job* job = nullptr;
    changed_.wait(lock, [&] {
      job = FirstWaiting();
      return ending_ || job != nullptr;
    });
    if (ending_) return;
    RunJob(*job, lock);
  }
}

}  // namespace formfile
