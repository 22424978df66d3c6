#include "workblocks.h"

#include <array>
#include <new>

namespace formfile {

namespace {

struct KeptBlock {
  std::size_t size = 0;
  std::uint8_t* memory = nullptr;
};

// The blocks one thread keeps. Only that thread ever sees them: a block let
// go on another thread goes to that thread's own keep, never to this one.
class TKeep {
 public:
  TKeep() = default;
  TKeep(const TKeep&) = delete;
  TKeep& operator=(const TKeep&) = delete;
  ~TKeep() {
    for (std::size_t i = 0; i < count_; ++i) Free(blocks_[i].memory);
    count_ = bytes_ = 0;
  }

  std::uint8_t* Take(std::size_t size) {
    for (std::size_t i = count_; i-- > 0;) {
      if (blocks_[i].size != size) continue;
      std::uint8_t* const memory = blocks_[i].memory;
      bytes_ -= size;
      blocks_[i] = blocks_[--count_];
      return memory;
    }
    return static_cast<std::uint8_t*>(::operator new(size));
  }

  void Keep(std::uint8_t* memory, std::size_t size) noexcept {
    if (count_ == kKeptBlocks || size > kLargestKeptBlock || bytes_ + size > kKeptBytes) {
      Free(memory);
      return;
    }
    blocks_[count_++] = KeptBlock{size, memory};
    bytes_ += size;
  }

  KeptWorkBlocks Kept() const { return {count_, bytes_}; }

 private:
  static void Free(std::uint8_t* memory) noexcept { ::operator delete(memory); }

  std::array<KeptBlock, kKeptBlocks> blocks_{};
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

// Whether this thread's keep is gone already (its thread is ending, and a
// block outlived it): a flag of its own, which needs no destruction and so
// can be asked after the keep is destroyed.
thread_local bool keep_gone = false;

struct TKeepOfThread {
  TKeep keep;
  ~TKeepOfThread() { keep_gone = true; }
};

thread_local TKeepOfThread keep_of_thread;

}  // namespace

TWorkBlock TakeWorkBlock(std::size_t size) {
  if (size == 0) size = 1;
  if (keep_gone) return TWorkBlock(static_cast<std::uint8_t*>(::operator new(size)), {size});
  return TWorkBlock(keep_of_thread.keep.Take(size), TWorkBlockReturn{size});
}

void TWorkBlockReturn::operator()(std::uint8_t* block) const noexcept {
  if (block == nullptr) return;
  if (keep_gone) {
    ::operator delete(block);
    return;
  }
  keep_of_thread.keep.Keep(block, size);
}

KeptWorkBlocks KeptByThisThread() {
  if (keep_gone) return {};
  return keep_of_thread.keep.Kept();
}

}  // namespace formfile
