#include "workblocks.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "formfile/binarytotext.h"
#include "formfile/texttobinary.h"
#include "test_streams.h"

namespace formfile {
namespace {

using testing_support::CountingStream;

// Runs `body` on a thread of its own, whose keep starts empty.
template <typename Body>
void OnFreshThread(const Body& body) {
  std::thread(body).join();
}

TEST(WorkBlocksTest, ABlockLetGoIsTakenAgainOnTheSameThread) {
  OnFreshThread([] {
    std::uint8_t* first = nullptr;
    {
      const TWorkBlock block = TakeWorkBlock(4096);
      first = block.get();
      EXPECT_EQ(KeptByThisThread().blocks, 0u);
    }
    EXPECT_EQ(KeptByThisThread().blocks, 1u);
    EXPECT_EQ(KeptByThisThread().bytes, 4096u);
    // Another size is no use for it: the kept block stays kept.
    const TWorkBlock other = TakeWorkBlock(8192);
    EXPECT_NE(other.get(), first);
    EXPECT_EQ(KeptByThisThread().blocks, 1u);
    const TWorkBlock again = TakeWorkBlock(4096);
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(KeptByThisThread().blocks, 0u);
  });
}

TEST(WorkBlocksTest, ThreadsNeverShareTheirBlocks) {
  std::mutex mutex;
  std::condition_variable changed;
  int step = 0;
  std::uint8_t* kept_there = nullptr;
  TWorkBlock from_there;
  std::thread other([&] {
    {
      const TWorkBlock block = TakeWorkBlock(4096);
      kept_there = block.get();
    }
    from_there = TakeWorkBlock(2048);  // handed over, let go elsewhere
    std::unique_lock lock(mutex);
    step = 1;
    changed.notify_all();
    changed.wait(lock, [&] { return step == 2; });
    // Still its own: the block let go by the main thread did not come here.
    EXPECT_EQ(KeptByThisThread().blocks, 1u);
    EXPECT_EQ(KeptByThisThread().bytes, 4096u);
  });
  OnFreshThread([&] {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return step == 1; });
    }
    // The other thread keeps a block of this size, alive: this thread gets
    // a block of its own.
    const TWorkBlock mine = TakeWorkBlock(4096);
    EXPECT_NE(mine.get(), kept_there);
    // A block let go here goes to this thread's keep.
    from_there.reset();
    EXPECT_EQ(KeptByThisThread().blocks, 1u);
    EXPECT_EQ(KeptByThisThread().bytes, 2048u);
    const std::lock_guard lock(mutex);
    step = 2;
    changed.notify_all();
  });
  other.join();
}

TEST(WorkBlocksTest, WhatAThreadKeepsIsBounded) {
  // A block larger than the largest kept size goes back at once.
  OnFreshThread([] {
    { const TWorkBlock huge = TakeWorkBlock(kLargestKeptBlock + 1); }
    EXPECT_EQ(KeptByThisThread().blocks, 0u);
    { const TWorkBlock largest = TakeWorkBlock(kLargestKeptBlock); }
    EXPECT_EQ(KeptByThisThread().bytes, kLargestKeptBlock);
  });
  // Many small blocks: no more than the count.
  OnFreshThread([] {
    {
      std::vector<TWorkBlock> blocks;
      for (std::size_t i = 0; i < kKeptBlocks + 3; ++i) blocks.push_back(TakeWorkBlock(64));
    }
    EXPECT_EQ(KeptByThisThread().blocks, kKeptBlocks);
  });
  // Many large blocks: no more than the bytes.
  OnFreshThread([] {
    {
      std::vector<TWorkBlock> blocks;
      for (std::size_t i = 0; i < kKeptBlocks; ++i)
        blocks.push_back(TakeWorkBlock(kLargestKeptBlock));
    }
    EXPECT_EQ(KeptByThisThread().bytes, kKeptBytes / kLargestKeptBlock * kLargestKeptBlock);
  });
}

// A conversion takes its buffers from the thread's keep and leaves them there
// for the next one, which then needs no new ones; a buffer that held an
// earlier text changes nothing of the next conversion's result.
TEST(WorkBlocksTest, ConversionsOfOneThreadReuseTheirBuffers) {
  const std::string long_text = "object Form1: TForm1\r\n  Caption = '" + std::string(3000, 'x') +
                                "'\r\n  Items.Strings = (\r\n    'one'\r\n    'two')\r\nend\r\n";
  const std::string short_text = "object A\r\n  B = 1\r\nend\r\n";
  auto to_binary = [](const std::string& text) {
    CountingStream input(text);
    CountingStream output;
    TextToBinary(input, output);
    return output.Bytes();
  };
  auto to_text = [](const std::string& binary) {
    CountingStream input(binary);
    CountingStream output;
    BinaryToText(input, output);
    return output.Bytes();
  };
  // What each gives on a thread that converted nothing before.
  std::string long_binary, long_rendered, short_binary, short_rendered;
  OnFreshThread([&] { long_binary = to_binary(long_text); });
  OnFreshThread([&] { long_rendered = to_text(long_binary); });
  OnFreshThread([&] { short_binary = to_binary(short_text); });
  OnFreshThread([&] { short_rendered = to_text(short_binary); });
  EXPECT_EQ(short_rendered, short_text);
  OnFreshThread([&] {
    EXPECT_EQ(to_binary(long_text), long_binary);
    EXPECT_EQ(to_text(long_binary), long_rendered);
    const KeptWorkBlocks after_first = KeptByThisThread();
    EXPECT_GT(after_first.blocks, 0u);
    EXPECT_EQ(to_binary(short_text), short_binary);
    EXPECT_EQ(to_text(short_binary), short_rendered);
    EXPECT_EQ(to_binary(long_text), long_binary);
    EXPECT_EQ(to_text(long_binary), long_rendered);
    const KeptWorkBlocks after_more = KeptByThisThread();
    EXPECT_EQ(after_more.blocks, after_first.blocks);
    EXPECT_EQ(after_more.bytes, after_first.bytes);
  });
}

}  // namespace
}  // namespace formfile
