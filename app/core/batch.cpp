#include "app/core/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "app/platform/system.h"

namespace vormflip {

namespace {

TOutcome Convert(const TBatchWork& work, std::size_t index) {
  try {
    return work.convert(index);
  } catch (const std::exception& error) {
    return TOutcome::Failed(error.what());
  }
}

// A name of the kind `kind` for what `what` says; empty when it says nothing.
std::string Name(char kind, const std::string& what) {
  std::string name;
  if (what.empty()) return name;
  name.reserve(what.size() + 1);
  name += kind;
  name += what;
  return name;
}

// The names under which a path's conversion meets the others': its input's
// entry and its output's (however they are spelled), and the file its input
// is (whatever its name: a link, a second hard link). Where nothing is known
// of the input's entry, its spelling, letter for letter.
std::vector<std::string> FilesOf(const std::string& path, const std::string& output,
                                 std::unordered_map<std::string, std::string>& folders) {
  std::vector<std::string> names = {Name('e', EntryIdentity(path, folders)),
                                    Name('f', FileIdentity(path))};
  if (names[0].empty()) names[0] = Name('p', path);
  if (!output.empty()) names.push_back(Name('e', EntryIdentity(output, folders)));
  return names;
}

// For each path, the earlier paths it must wait for: the last one before it
// that uses any of its files (which waits for the ones before it in turn).
std::vector<std::vector<std::size_t>> Predecessors(const std::vector<std::string>& paths,
                                                   const TBatchWork& work) {
  std::vector<std::vector<std::size_t>> before(paths.size());
  std::unordered_map<std::string, std::size_t> last_user;
  std::unordered_map<std::string, std::string> folders;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    for (const std::string& name : FilesOf(paths[i], work.output_of(i), folders)) {
      if (name.empty()) continue;
      const auto [entry, added] = last_user.try_emplace(name, i);
      if (!added && entry->second != i) {
        before[i].push_back(entry->second);
        entry->second = i;
      }
    }
  }
  return before;
}

}  // namespace

void ConvertBatch(const std::vector<std::string>& paths, int jobs, const TSystemSettings& settings,
                  const std::function<void(std::size_t index, const TOutcome&)>& report) {
  const TBatchWork work = {
      [&](std::size_t index) { return ConvertPath(paths[index], settings, TCaught::Everything); },
      [&](std::size_t index) { return OutputPathOf(paths[index], settings.path_lead_bytes); }};
  RunBatchWork(paths, jobs, work, report);
}

void RunBatchWork(const std::vector<std::string>& paths, int jobs, const TBatchWork& job,
                  const std::function<void(std::size_t index, const TOutcome&)>& report) {
  const auto workers = std::min(static_cast<std::size_t>(std::max(jobs, 1)), paths.size());
  if (workers <= 1) {
    for (std::size_t i = 0; i < paths.size(); ++i) report(i, Convert(job, i));
    return;
  }
  const std::vector<std::vector<std::size_t>> before = Predecessors(paths, job);
  std::vector<TOutcome> outcomes(paths.size());
  std::vector<char> done(paths.size(), 0);
  std::mutex mutex;                  // guards outcomes, done and reported
  std::condition_variable finished;  // for paths that wait for earlier ones
  std::size_t reported = 0;          // the outcomes handed to report so far
  std::mutex reporting;              // one report at a time, in order
  std::atomic<std::size_t> next{0};
  // Every thread converts the next path not taken and then reports what has
  // become reportable, so that no thread waits for another's report. Paths
  // are taken in order, so what a path waits for was taken before it and
  // waits only for paths earlier still: the batch always goes on.
  auto work = [&] {
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      if (!before[i].empty()) {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] {
          return std::all_of(before[i].begin(), before[i].end(),
                             [&](std::size_t j) { return done[j] != 0; });
        });
      }
      TOutcome outcome = Convert(job, i);
      {
        const std::lock_guard lock(mutex);
        outcomes[i] = std::move(outcome);
        done[i] = 1;
      }
      finished.notify_all();
      // Whoever finds the reporting free hands on every outcome that is next
      // in order; one that finds it busy leaves its outcome to the holder,
      // which looks again before it lets go.
      while (reporting.try_lock()) {
        for (;;) {
          std::size_t index;
          {
            const std::lock_guard lock(mutex);
            if (reported == paths.size() || done[reported] == 0) break;
            index = reported;
          }
          report(index, outcomes[index]);
          const std::lock_guard lock(mutex);
          ++reported;
        }
        reporting.unlock();
        const std::lock_guard lock(mutex);
        if (reported == paths.size() || done[reported] == 0) break;
      }
    }
  };
  std::vector<std::jthread> helpers;
  for (std::size_t k = 1; k < workers; ++k) helpers.emplace_back(work);
  work();
}

}  // namespace vormflip
