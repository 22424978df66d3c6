// What a run over many files tells on standard error: a progress line on a
// terminal while the run takes longer than about a second (files done of
// all, failures so far), cleared at the end, and a summary line.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "app/core/outcome.h"

namespace vormflip {

// The counts of a run, by outcome.
struct TTally {
  std::size_t converted = 0;  // converted, or for a check in order
  std::size_t skipped = 0;
  std::size_t failed = 0;  // failures, and forms a check found in the wrong shape

  void Count(const TOutcome& outcome);
};

// "vormflip: N converted, M skipped, K failed" (for a check "N passed"),
// with its line end.
std::string SummaryLine(const TTally& tally, bool check);

// The progress line itself, without any line end:
// "vormflip: N/TOTAL files, K failed".
std::string ProgressText(std::size_t done, std::size_t total, std::size_t failed);

// Writes the progress line to standard error, over itself, when `shown`.
// Nothing appears before a second has passed since the start, and the line is
// written at most ten times a second.
class TProgress {
 public:
  TProgress(std::size_t total, bool shown);

  // The file `done` of the total has its outcome, which `tally` counts.
  void Update(std::size_t done, const TTally& tally);
  // Takes the line away (before a result line, and at the end).
  void Clear();

 private:
  using TClock = std::chrono::steady_clock;

  std::size_t total_;
  bool shown_;
  TClock::time_point start_;
  TClock::time_point last_;
  std::size_t width_ = 0;  // the length of the line on the terminal; 0 when none is
};

}  // namespace vormflip
