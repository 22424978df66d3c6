#include "formfile/stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#endif

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formfile/errors.h"
#include "formfile/utf16.h"
#include "held_file.h"
#include "links.h"
#include "replacingfile.h"
#include "temp_folder.h"
#include "test_streams.h"

namespace formfile {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using testing_support::CappedMemoryStream;
using testing_support::Listing;
using testing_support::ReadFile;
using testing_support::ShortWriteStream;
using testing_support::StreamBytes;
using testing_support::TempFolder;
using testing_support::WriteFile;
#ifdef _WIN32
using formfile::WidePath;
#endif

TEST(MemoryStream, GrowsInWholeStepsAndReadsShortAtTheEnd) {
  TMemoryStream stream;
  EXPECT_EQ(stream.Capacity(), 0u);
  stream.WriteBuffer("abc", 3);
  EXPECT_EQ(stream.Capacity(), 8192u);
  std::string block(8190, 'x');
  stream.WriteBuffer(block.data(), block.size());
  EXPECT_EQ(stream.Size(), 8193);
  EXPECT_EQ(stream.Capacity(), 16384u);
  // Large streams grow by a quarter at a time, so that the copies stay in
  // proportion to the size, and never hold more than a quarter unused.
  std::string megabyte(1 << 20, 'm');
  for (int i = 0; i < 64; ++i) {
    const std::size_t before = stream.Capacity();
    stream.WriteBuffer(megabyte.data(), megabyte.size());
    EXPECT_EQ(stream.Capacity() % 8192, 0u);
    if (stream.Capacity() != before) {
      EXPECT_GE(stream.Capacity(), before + before / 4);
    }
    EXPECT_LE(stream.Capacity() - static_cast<std::size_t>(stream.Size()), stream.Capacity() / 4);
  }
  EXPECT_GT(stream.Capacity(), static_cast<std::size_t>(stream.Size()));

  stream.SetSize(8193);
  stream.SetPosition(8190);
  char tail[8] = {};
  EXPECT_EQ(stream.Read(tail, sizeof tail), 3u);  // plain read: fewer bytes, no error
  EXPECT_EQ(std::string(tail, 3), "xxx");
  EXPECT_EQ(stream.Read(tail, sizeof tail), 0u);
  stream.SetPosition(8190);
  EXPECT_THAT([&] { stream.ReadBuffer(tail, 4); },
              ThrowsMessage<EReadError>(StrEq("Stream read error")));
}

TEST(MemoryStream, WritingBeyondTheEndFillsTheGapWithZeros) {
  TMemoryStream stream;
  stream.Seek(5, SeekOrigin::Begin);
  stream.WriteBuffer("z", 1);
  EXPECT_EQ(StreamBytes(stream), std::string("\0\0\0\0\0z", 6));
  EXPECT_EQ(stream.Seek(-2, SeekOrigin::End), 4);
}

TEST(MemoryStream, GrowsOnlyAsFarAsNeededWhenMemoryIsShort) {
  CappedMemoryStream stream(9 * 8192);
  std::string block(8 * 8192, 'a');
  stream.WriteBuffer(block.data(), block.size());
  EXPECT_NO_THROW(stream.WriteBuffer("b", 1));  // a quarter ahead (10 steps) would be too much
  EXPECT_EQ(stream.Capacity(), 9u * 8192);
}

TEST(MemoryStream, FailsToGrowWithItsOwnError) {
  CappedMemoryStream stream(8192);
  std::string block(8192, 'a');
  stream.WriteBuffer(block.data(), block.size());
  EXPECT_THAT([&] { stream.WriteBuffer("b", 1); },
              ThrowsMessage<EStreamError>(StrEq("Out of memory while expanding memory stream")));
  EXPECT_EQ(stream.Size(), 8192);  // the stream keeps what it had
  EXPECT_EQ(StreamBytes(stream), block);
}

TEST(Stream, CheckedWriteFailsWhenFewerBytesAreTaken) {
  ShortWriteStream stream(2);
  EXPECT_EQ(stream.Write("abc", 3), 2u);
  EXPECT_THAT([&] { stream.WriteBuffer("abc", 3); },
              ThrowsMessage<EWriteError>(StrEq("Stream write error")));
}

class FileStreamTest : public testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(FileStreamTest, OpensReadsCreatesAndTruncates) {
  const std::string input = folder_ / "in.dfm";
  const std::string output = folder_ / "out.txt";
  WriteFile(input, "hello");
  WriteFile(output, "old contents that must go");
  {
    TFileStream in(input, TFileStream::Mode::OpenRead);
    TFileStream out(output, TFileStream::Mode::Create);
    EXPECT_EQ(in.Size(), 5);
    char bytes[5];
    in.ReadBuffer(bytes, 5);
    out.WriteBuffer(bytes, 5);
    EXPECT_EQ(out.Position(), 5);
  }
  EXPECT_EQ(ReadFile(output), "hello");
}

TEST_F(FileStreamTest, ReadingAheadKeepsPositionsAndSeeksExact) {
  // Random walks of reads and seeks, side by side with a memory stream of
  // the same bytes: across a few read-ahead blocks with many seeks, and
  // across many with few, where the blocks are read one after another and
  // the next one in the background.
  auto walk = [&](std::size_t size, std::uint32_t seek_odds, int steps) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    const std::string path = folder_ / "walk.dfm";
    WriteFile(path, bytes);
    TFileStream file(path, TFileStream::Mode::OpenRead);
    TMemoryStream memory;
    memory.WriteBuffer(bytes.data(), bytes.size());
    memory.SetPosition(0);
    std::uint32_t seed = 12345;
    auto next = [&](std::uint32_t range) {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) % range;
    };
    std::string from_file(100000, '\0'), from_memory(100000, '\0');
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE(step);
      const std::uint32_t choice = next(seek_odds);
      if (choice >= 3) {  // small and large reads
        const std::size_t count = next(4) == 0 ? next(100000) : next(300);
        const std::size_t got = file.Read(from_file.data(), count);
        ASSERT_EQ(got, memory.Read(from_memory.data(), count));
        ASSERT_EQ(from_file.compare(0, got, from_memory, 0, got), 0);
      } else if (choice == 0) {  // back or forward from here, near or far
        const auto offset = static_cast<std::int64_t>(next(2 * 70000)) - 70000;
        const std::int64_t target = memory.Position() + offset;
        if (target < 0) continue;
        ASSERT_EQ(file.Seek(offset, SeekOrigin::Current), memory.Seek(offset, SeekOrigin::Current));
      } else if (choice == 1) {
        const auto target =
            static_cast<std::int64_t>(next(static_cast<std::uint32_t>(bytes.size())));
        ASSERT_EQ(file.Seek(target, SeekOrigin::Begin), memory.Seek(target, SeekOrigin::Begin));
      } else {
        ASSERT_EQ(file.Size(), memory.Size());
        ASSERT_EQ(file.Position(), memory.Position());
      }
    }
  };
  walk(3 * TFileStream::kReadAhead + 777, 5, 3000);
  walk(40 * TFileStream::kReadAhead + 333, 60, 20000);
}

TEST_F(FileStreamTest, WritingBehindKeepsPositionsSizesAndBytes) {
  // Random walks of writes, reads, seeks and resizes on a new file, side by
  // side with a memory stream, across several blocks of both kinds: with
  // many other steps between the writes, and with long runs of writes and
  // questions of the position, where full blocks go out in the background;
  // then the file holds the memory stream's bytes.
  auto walk = [&](std::uint32_t write_odds, int steps) {
    const std::string path = folder_ / "walk.txt";
    TMemoryStream memory;
    std::uint32_t seed = 777;
    auto next = [&](std::uint32_t range) {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) % range;
    };
    std::string piece(3 * TFileStream::kWriteBehind, '\0');
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(i * 13 + i / 509);
    std::string from_file(100000, '\0'), from_memory(100000, '\0');
    {
      TFileStream file(path, TFileStream::Mode::Create);
      for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE(step);
        const std::uint32_t choice = next(write_odds);
        if (choice >= 5) {  // small writes, now and then one larger than a block
          const std::size_t count =
              next(50) == 0 ? TFileStream::kWriteBehind + next(100000) : next(5000);
          const std::size_t from = next(static_cast<std::uint32_t>(piece.size() - count));
          ASSERT_EQ(file.Write(piece.data() + from, count), count);
          memory.WriteBuffer(piece.data() + from, count);
        } else if (choice == 0) {  // reads of what was written, some of it still held back
          const std::size_t count = next(3) == 0 ? next(100000) : next(300);
          const std::size_t got = file.Read(from_file.data(), count);
          ASSERT_EQ(got, memory.Read(from_memory.data(), count));
          ASSERT_EQ(from_file.compare(0, got, from_memory, 0, got), 0);
        } else if (choice == 1) {
          const std::int64_t size = memory.Size();
          const auto target = static_cast<std::int64_t>(next(static_cast<std::uint32_t>(size + 1)));
          ASSERT_EQ(file.Seek(target, SeekOrigin::Begin), memory.Seek(target, SeekOrigin::Begin));
        } else if (choice == 2) {
          if (next(10) == 0) {  // cut short now and then
            const std::int64_t size = memory.Size() - next(20000);
            file.SetSize(size < 0 ? 0 : size);
            memory.SetSize(size < 0 ? 0 : size);
          }
        } else if (choice == 3) {
          ASSERT_EQ(file.Size(), memory.Size());
        } else {
          ASSERT_EQ(file.Position(), memory.Position());
        }
      }
      file.Flush();
    }
    EXPECT_EQ(ReadFile(path), StreamBytes(memory));
  };
  walk(8, 3000);
  walk(200, 6000);
}

TEST_F(FileStreamTest, AWriteHeldBackThatFailsShowsAtFlush) {
  // A device that is always full takes the bytes held back in no block.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TFileStream full("/dev/full", TFileStream::Mode::Create);
  EXPECT_EQ(full.Write("abc", 3), 3u);  // held back, not yet sent
  EXPECT_THAT([&] { full.Flush(); }, ThrowsMessage<EWriteError>(StrEq("Stream write error")));
  EXPECT_EQ(full.Write("abc", 3), 0u);  // and every write after it fails
}

#ifndef _WIN32
// A file that fills (here: that grows past the largest size the process may
// write, as on a full disk) can be cut back to where it was before the write
// that failed, and then says that the write failed.
TEST_F(FileStreamTest, AFailedWriteCanBeCutBackOut) {
  const std::string path = folder_ / "out.dfm";
  WriteFile(path, "kept");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  {
    TFileStream file(path, TFileStream::Mode::Create);
    file.WriteBuffer("kept", 4);
    const std::string block(150000, 'x');  // held back, then sent at the flush
    file.WriteBuffer(block.data(), block.size());
    EXPECT_THROW(file.Flush(), EWriteError);
    EXPECT_THAT([&] { file.SetSize(4); }, ThrowsMessage<EWriteError>(StrEq("Stream write error")));
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, ignored);
  EXPECT_EQ(ReadFile(path), "kept");
}
#endif

TEST_F(FileStreamTest, WhatCanBeWrittenOver) {
  const std::string path = folder_ / "out.dfm";
  TFileStream file(path, TFileStream::Mode::Create);
  EXPECT_TRUE(file.CanRewrite());
  TMemoryStream memory;
  EXPECT_TRUE(memory.CanRewrite());

#ifndef _WIN32
  // A file opened for appending writes at its end, whatever the position.
  const int appending = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(appending, 0);
  EXPECT_FALSE(THandleStream(appending).CanRewrite());
  ::close(appending);
#endif

#ifdef _WIN32
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
  const auto close = [](HANDLE end) { ::CloseHandle(end); };
#else
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int read_end = ends[0];
  const int write_end = ends[1];
  const auto close = [](int end) { ::close(end); };
#endif
  THandleStream pipe(write_end);
  EXPECT_FALSE(pipe.CanRewrite());
  EXPECT_THAT([&] { pipe.SetSize(0); }, ThrowsMessage<EWriteError>(StrEq("Stream write error")));
  close(read_end);
  close(write_end);
}

TEST_F(FileStreamTest, FailuresNameThePath) {
  const std::string missing = folder_ / "no such file.dfm";
  EXPECT_THAT([&] { TFileStream(missing, TFileStream::Mode::OpenRead); },
              ThrowsMessage<EFOpenError>(StrEq("Cannot open file " + missing)));
  EXPECT_FALSE(std::filesystem::exists(missing));

  const std::string directory = folder_ / "Forms.dfm";
  std::filesystem::create_directory(directory);
  EXPECT_THAT([&] { TFileStream(directory, TFileStream::Mode::OpenRead); },
              ThrowsMessage<EFOpenError>(StrEq("Cannot open file " + directory)));
  EXPECT_THAT([&] { TFileStream(directory, TFileStream::Mode::Create); },
              ThrowsMessage<EFCreateError>(StrEq("Cannot create file " + directory)));

  const std::string no_folder = folder_ / "missing/out.txt";
  EXPECT_THAT([&] { TFileStream(no_folder, TFileStream::Mode::Create); },
              ThrowsMessage<EFCreateError>(StrEq("Cannot create file " + no_folder)));
}

TEST_F(FileStreamTest, ReadOnlyOutputIsRefusedAndKept) {
  const std::string output = folder_ / "out.txt";
  WriteFile(output, "keep me");
  std::filesystem::permissions(
      output, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_THROW(TFileStream(output, TFileStream::Mode::Create), EFCreateError);
  EXPECT_EQ(ReadFile(output), "keep me");
}

TEST_F(FileStreamTest, AFileHeldElsewhereCannotBeOpened) {
  const std::string path = folder_ / "held.dfm";
  WriteFile(path, "data");
  {
    testing_support::HeldFile other(path);
    ASSERT_TRUE(other.Held());
    EXPECT_THROW(TFileStream(path, TFileStream::Mode::OpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(path, TFileStream::Mode::Create), EFCreateError);
  }
  EXPECT_EQ(ReadFile(path), "data");
  EXPECT_NO_THROW(TFileStream(path, TFileStream::Mode::OpenRead));
}

// Creates `link` as an output while the input is held open: refused, and the
// input keeps its bytes.
void ExpectOutputThroughLinkRefused(const std::string& input, const std::string& link) {
  {
    TFileStream in(input, TFileStream::Mode::OpenRead);
    EXPECT_THAT([&] { TFileStream(link, TFileStream::Mode::Create); },
                ThrowsMessage<EFCreateError>(StrEq("Cannot create file " + link)));
  }
  EXPECT_EQ(ReadFile(input), "the user's form");
}

TEST_F(FileStreamTest, AnOutputThatIsAHardLinkToTheOpenInputLeavesItIntact) {
  const std::string input = folder_ / "Main.dfm";
  WriteFile(input, "the user's form");
  testing_support::MakeHardLink(input, folder_ / "Main.dfm.txt");
  ExpectOutputThroughLinkRefused(input, folder_ / "Main.dfm.txt");
}

TEST_F(FileStreamTest, AnOutputThatIsASymbolicLinkToTheOpenInputLeavesItIntact) {
  const std::string input = folder_ / "Main.dfm";
  WriteFile(input, "the user's form");
  if (!testing_support::MakeSymbolicLink(input, folder_ / "Main.dfm.txt"))
    GTEST_SKIP() << "this system makes no symbolic links";
  ExpectOutputThroughLinkRefused(input, folder_ / "Main.dfm.txt");
}

// Each test runs twice: with new files made without a name (Linux, where the
// file system allows), and with a temporary name as on other systems. Windows
// has no files without a name.
class ReplacingFileStreamTest : public FileStreamTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { SetUnnamedReplacements(GetParam()); }
  void TearDown() override { SetUnnamedReplacements(true); }
};

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(, ReplacingFileStreamTest, testing::Values(false),
                         [](const testing::TestParamInfo<bool>&) { return "Named"; });
#else
INSTANTIATE_TEST_SUITE_P(, ReplacingFileStreamTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "Unnamed" : "Named";
                         });
#endif

TEST_P(ReplacingFileStreamTest, TakesThePlaceOnlyOnCommit) {
  const std::string output = folder_ / "Main.dfm.txt";
  WriteFile(output, "earlier output");
  {
    TReplacingFileStream out(output);
    out.WriteBuffer("half a", 6);
    out.Flush();  // out of the block held back, into the new file
    // Written, but not under the name: the earlier file is as it was, and
    // the new one has no name or a hidden one of its own.
    EXPECT_EQ(ReadFile(output), "earlier output");
    const std::vector<std::string> names = Listing(folder_.Path());
    if (GetParam()) {
      EXPECT_EQ(names, std::vector<std::string>{"Main.dfm.txt"});
    } else {
      ASSERT_EQ(names.size(), 2u);
      EXPECT_EQ(names[0].rfind(".Main.dfm.txt.vormflip-", 0), 0u) << names[0];
      EXPECT_EQ(ReadFile(folder_ / names[0]), "half a");
    }
  }  // not committed
  EXPECT_EQ(ReadFile(output), "earlier output");
  EXPECT_EQ(Listing(folder_.Path()), std::vector<std::string>{"Main.dfm.txt"});

  {
    TReplacingFileStream out(output);
    out.WriteBuffer("new text", 8);
    out.Commit();
  }
  EXPECT_EQ(ReadFile(output), "new text");
  EXPECT_EQ(Listing(folder_.Path()), std::vector<std::string>{"Main.dfm.txt"});

  // A new name appears only with the commit.
  const std::string fresh = folder_ / "Fresh.txt.dfm";
  {
    TReplacingFileStream out(fresh);
    out.WriteBuffer("x", 1);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    out.Commit();
    EXPECT_EQ(ReadFile(fresh), "x");
  }
  { TReplacingFileStream out(folder_ / "Never.txt.dfm"); }
  EXPECT_EQ(Listing(folder_.Path()), (std::vector<std::string>{"Fresh.txt.dfm", "Main.dfm.txt"}));
}

#ifndef _WIN32
TEST_P(ReplacingFileStreamTest, KeepsThePermissionBitsOfTheFileItReplaces) {
  namespace fs = std::filesystem;
  const auto permissions = [](const std::string& path) { return fs::status(path).permissions(); };
  const std::string output = folder_ / "out.txt";
  WriteFile(output, "old");
  const fs::perms unusual = fs::perms::owner_read | fs::perms::owner_write |
                            fs::perms::group_write | fs::perms::others_exec;
  fs::permissions(output, unusual);
  {
    TReplacingFileStream out(output);
    out.WriteBuffer("new", 3);
    out.Commit();
  }
  EXPECT_EQ(ReadFile(output), "new");
  EXPECT_EQ(permissions(output), unusual);

  // A new file gets the bits of any new file: 0666 less the umask.
  const mode_t umask_bits = ::umask(0);
  ::umask(umask_bits);
  const std::string fresh = folder_ / "fresh.txt";
  {
    TReplacingFileStream out(fresh);
    out.Commit();
  }
  EXPECT_EQ(static_cast<mode_t>(permissions(fresh)), 0666 & ~umask_bits);
}

// Made from a source, the new file is open to nobody whom the source keeps
// out: its group and other bits at most the source's, under any umask; a
// replaced file's bits are narrowed the same way.
TEST_P(ReplacingFileStreamTest, TheSourceNarrowsThePermissionBits) {
  const std::string source_path = folder_ / "Main.dfm";
  WriteFile(source_path, "the user's form");
  struct Row {
    mode_t source;
    mode_t umask_bits;
    mode_t earlier;  // of the file replaced; 0 for none
    mode_t expected;
  };
  const Row rows[] = {
      {0600, 022, 0, 0600},
      {0600, 077, 0, 0600},
      {0640, 022, 0, 0640},
      {0640, 077, 0, 0600},
      {0644, 022, 0, 0644},
      {0644, 002, 0, 0644},
      {0660, 002, 0, 0660},
      {0755, 022, 0, 0644},
      // An earlier output that another made open to all keeps its own bits
      // (no umask) only as far as the source allows them.
      {0600, 022, 0666, 0600},
      {0640, 077, 0666, 0640},
      {0664, 022, 0620, 0620},
  };
  const mode_t saved_umask = ::umask(022);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.source) + " " + std::to_string(row.umask_bits) + " " +
                 std::to_string(row.earlier));
    ASSERT_EQ(::chmod(source_path.c_str(), row.source), 0);
    const std::string output = folder_ / "Main.dfm.txt";
    std::filesystem::remove(output);
    if (row.earlier != 0) {
      WriteFile(output, "earlier");
      ASSERT_EQ(::chmod(output.c_str(), row.earlier), 0);
    }
    ::umask(row.umask_bits);
    {
      TFileStream in(source_path, TFileStream::Mode::OpenRead);
      TReplacingFileStream out(output, in.Handle());
      struct stat meanwhile {};
      // Never more open while it is written than when it is done.
      ASSERT_EQ(::fstat(out.Handle(), &meanwhile), 0);
      EXPECT_EQ(meanwhile.st_mode & ~row.expected & 0777, 0u);
      out.Commit();
    }
    ::umask(022);
    struct stat info {};
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, row.expected);
  }
  ::umask(saved_umask);
}
#else
// Windows keeps a file's kind in its attributes: the new file takes those of
// the file it replaces (here hidden), and a new name a plain file's.
TEST_P(ReplacingFileStreamTest, KeepsTheAttributesOfTheFileItReplaces) {
  const std::string output = folder_ / "out.txt";
  WriteFile(output, "old");
  const std::wstring name = WidePath(output).value();
  ASSERT_TRUE(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN));
  {
    TReplacingFileStream out(output);
    out.WriteBuffer("new", 3);
    out.Commit();
  }
  EXPECT_EQ(ReadFile(output), "new");
  EXPECT_EQ(::GetFileAttributesW(name.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  const std::string fresh = folder_ / "fresh.txt";
  {
    TReplacingFileStream out(fresh);
    out.Commit();
  }
  EXPECT_EQ(::GetFileAttributesW(WidePath(fresh).value().c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}
#endif

// A symbolic link at the name gives way to the new file, as in an editor's
// atomic save; the file it led to is never written, wherever it is, and a
// link that leads nowhere goes the same way.
TEST_P(ReplacingFileStreamTest, ALinkGivesWayToTheNewFile) {
  const std::string real = folder_ / "real.txt";
  const std::string link = folder_ / "link.txt";
  const std::string dangling = folder_ / "dangling.txt";
  WriteFile(real, "old");
  if (!testing_support::MakeSymbolicLink("real.txt", link) ||
      !testing_support::MakeSymbolicLink("nowhere.txt", dangling))
    GTEST_SKIP() << "this system makes no symbolic links";
  for (const std::string& name : {link, dangling}) {
    SCOPED_TRACE(name);
    {
      TReplacingFileStream out(name);
      out.WriteBuffer("new", 3);
      EXPECT_TRUE(std::filesystem::is_symlink(testing_support::FsPath(name)));  // until the commit
      out.Commit();
    }
    EXPECT_FALSE(std::filesystem::is_symlink(testing_support::FsPath(name)));
    EXPECT_EQ(ReadFile(name), "new");
  }
  EXPECT_EQ(ReadFile(real), "old");
  EXPECT_FALSE(std::filesystem::exists(testing_support::FsPath(folder_ / "nowhere.txt")));
}

// The names that TFileStream's Create refuses, refused alike and untouched.
TEST_P(ReplacingFileStreamTest, RefusesWhatCreateRefuses) {
  const std::string input = folder_ / "Main.dfm";
  WriteFile(input, "the user's form");
  std::vector<std::string> names = {"Hard.dfm.txt", "ReadOnly.txt", "Held.txt", "Forms.txt",
                                    "missing/out.txt"};
  // A symbolic link to the input, where the system makes them: refused as
  // the source (a link elsewhere gives way, see above).
  if (testing_support::MakeSymbolicLink("Main.dfm", folder_ / "Main.dfm.txt"))
    names.emplace_back("Main.dfm.txt");
#ifndef _WIN32
  // What no replacement can take the place of: a pipe, a socket and (where
  // the process may make one) a device, which would otherwise be written
  // straight, or make the conversion wait for a reader.
  ASSERT_EQ(::mkfifo((folder_ / "Pipe.txt").c_str(), 0666), 0);
  names.emplace_back("Pipe.txt");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = folder_ / "Socket.txt";
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  names.emplace_back("Socket.txt");
  if (::mknod((folder_ / "Null.txt").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    names.emplace_back("Null.txt");  // as /dev/null
#endif
  testing_support::MakeHardLink(input, folder_ / "Hard.dfm.txt");
  const std::string read_only = folder_ / "ReadOnly.txt";
  WriteFile(read_only, "keep me");
  std::filesystem::permissions(testing_support::FsPath(read_only),
                               std::filesystem::perms::owner_read);
  const std::string held = folder_ / "Held.txt";
  WriteFile(held, "held");
  std::filesystem::create_directory(testing_support::FsPath(folder_ / "Forms.txt"));
  const std::vector<std::string> before = Listing(folder_.Path());

  {
    const testing_support::HeldFile other(held);
    ASSERT_TRUE(other.Held());
    TFileStream in(input, TFileStream::Mode::OpenRead);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const std::string output = folder_ / name;
      EXPECT_THAT([&] { TReplacingFileStream out(output, in.Handle()); },
                  ThrowsMessage<EFCreateError>(StrEq("Cannot create file " + output)));
    }
  }
#ifndef _WIN32
  ::close(listener);
#endif
  EXPECT_EQ(ReadFile(input), "the user's form");
  EXPECT_EQ(ReadFile(read_only), "keep me");
  EXPECT_EQ(ReadFile(held), "held");
  EXPECT_EQ(Listing(folder_.Path()), before);
}

// While a replacement is being written, the file it replaces is held: a
// second writer of the same name is refused rather than racing the first.
TEST_P(ReplacingFileStreamTest, TheFileToReplaceIsHeldMeanwhile) {
  const std::string output = folder_ / "out.txt";
  WriteFile(output, "old");
  TReplacingFileStream first(output);
  EXPECT_THROW(TReplacingFileStream second(output), EFCreateError);
  EXPECT_THROW(TFileStream(output, TFileStream::Mode::OpenRead), EFOpenError);
}

// Converted in place: the new file takes the place of the open input itself
// under its own name, only on commit, keeping its permission bits; until
// then the input stays as it was and is held from others.
TEST_P(ReplacingFileStreamTest, ReplacesItsOwnSourceInPlace) {
  const std::string form = folder_ / "Main.dfm";
  WriteFile(form, "binary form");
#ifndef _WIN32
  ASSERT_EQ(::chmod(form.c_str(), 0640), 0);
#endif
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit);
    std::optional<TFileStream> in(std::in_place, form, TFileStream::Mode::OpenRead);
    TReplacingFileStream out(form, in->Handle(), TReplacingFileStream::Replaces::Source);
    out.WriteBuffer("text form", 9);
    out.Flush();
    in.reset();  // Windows replaces no file that is open without sharing
    EXPECT_EQ(ReadFile(form), "binary form");
#ifndef _WIN32
    // Still held, through the new file's copy of the input's handle.
    EXPECT_THROW(TFileStream(form, TFileStream::Mode::OpenRead), EFOpenError);
#endif
    if (commit) out.Commit();
  }
  EXPECT_EQ(ReadFile(form), "text form");
  EXPECT_EQ(Listing(folder_.Path()), std::vector<std::string>{"Main.dfm"});
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(::stat(form.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
#endif
}

// Only the source by its own name is replaced so: not another file, not a
// link to the source, not a source that may not be written, and nothing
// without a source.
TEST_P(ReplacingFileStreamTest, ReplacesNoOtherThanItsSource) {
  const std::string form = folder_ / "Main.dfm";
  const std::string other = folder_ / "Other.dfm";
  const std::string read_only = folder_ / "ReadOnly.dfm";
  for (const std::string& name : {form, other, read_only}) WriteFile(name, "form");
  std::filesystem::permissions(testing_support::FsPath(read_only),
                               std::filesystem::perms::owner_read);
  std::vector<std::pair<std::string, std::string>> cases = {
      {form, other}, {read_only, read_only}};  // {source, name}
  if (testing_support::MakeSymbolicLink("Main.dfm", folder_ / "Link.dfm"))
    cases.emplace_back(form, folder_ / "Link.dfm");
  const auto before = Listing(folder_.Path());
  for (const auto& [source, name] : cases) {
    SCOPED_TRACE(name);
    TFileStream in(source, TFileStream::Mode::OpenRead);
    EXPECT_THROW(TReplacingFileStream(name, in.Handle(), TReplacingFileStream::Replaces::Source),
                 EFCreateError);
  }
  EXPECT_THROW(TReplacingFileStream(form, kNoHandle, TReplacingFileStream::Replaces::Source),
               EFCreateError);
  EXPECT_EQ(Listing(folder_.Path()), before);
  for (const std::string& name : {form, other, read_only}) EXPECT_EQ(ReadFile(name), "form");
}

// A name found in a folder that others write to is opened only as a regular
// file under that name: a link there, a folder, and a pipe (without waiting
// for a writer) are refused.
TEST_F(FileStreamTest, OpenReadRegularTakesOnlyARegularFileByItsOwnName) {
  const std::string form = folder_ / "Main.dfm";
  WriteFile(form, "form");
  const TFileStream opened(form, TFileStream::Mode::OpenReadRegular);  // opens, no throw
  std::vector<std::string> refused = {folder_ / "Forms.dfm"};
  std::filesystem::create_directory(testing_support::FsPath(refused.back()));
  if (testing_support::MakeSymbolicLink("Main.dfm", folder_ / "Link.dfm"))
    refused.push_back(folder_ / "Link.dfm");
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((folder_ / "Pipe.dfm").c_str(), 0666), 0);
  refused.push_back(folder_ / "Pipe.dfm");
#endif
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_THAT([&] { TFileStream in(name, TFileStream::Mode::OpenReadRegular); },
                ThrowsMessage<EFOpenError>(StrEq("Cannot open file " + name)));
  }
}

#ifndef _WIN32
// A file on a disk keeps its own position (the walks above check it); a pipe
// opened by its name cannot move or be written over and says so, before and
// after reads: callers tell a pipe by that and read it as it comes.
TEST_F(FileStreamTest, APipeOpenedByNameHasNoPosition) {
  const std::string path = folder_ / "Pipe.txt";
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  const int writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // no wait for a reader
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "object A\r\n", 10), 10);
  TFileStream pipe(path, TFileStream::Mode::OpenRead);
  ::close(writer);  // the reads end at what was written
  EXPECT_FALSE(pipe.CanRewrite());
  EXPECT_LT(pipe.Position(), 0);
  char bytes[6] = {};
  ASSERT_EQ(pipe.Read(bytes, sizeof bytes), sizeof bytes);
  EXPECT_EQ(std::string(bytes, sizeof bytes), "object");
  EXPECT_LT(pipe.Position(), 0);
  EXPECT_LT(pipe.Seek(0, SeekOrigin::Begin), 0);
}
#endif

}  // namespace
}  // namespace formfile
