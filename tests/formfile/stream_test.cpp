#include "formfile/stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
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
  // Large streams grow by a quarter at a time, never more than 8 MB ahead.
  std::string megabyte(1 << 20, 'm');
  for (int i = 0; i < 64; ++i) {
    stream.WriteBuffer(megabyte.data(), megabyte.size());
    EXPECT_EQ(stream.Capacity() % 8192, 0u);
    EXPECT_LE(stream.Capacity() - static_cast<std::size_t>(stream.Size()), 8u << 20);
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
  // A random walk of reads and seeks, side by side with a memory stream of
  // the same bytes, across several read-ahead blocks.
  std::string bytes(3 * TFileStream::kReadAhead + 777, '\0');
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
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    switch (next(5)) {
      case 0:
      case 1: {  // small and large reads
        const std::size_t count = next(4) == 0 ? next(100000) : next(300);
        const std::size_t got = file.Read(from_file.data(), count);
        ASSERT_EQ(got, memory.Read(from_memory.data(), count));
        ASSERT_EQ(from_file.compare(0, got, from_memory, 0, got), 0);
        break;
      }
      case 2: {  // back or forward from here, near or far
        const auto offset = static_cast<std::int64_t>(next(2 * 70000)) - 70000;
        const std::int64_t target = memory.Position() + offset;
        if (target < 0) break;
        ASSERT_EQ(file.Seek(offset, SeekOrigin::Current), memory.Seek(offset, SeekOrigin::Current));
        break;
      }
      case 3: {
        const auto target =
            static_cast<std::int64_t>(next(static_cast<std::uint32_t>(bytes.size())));
        ASSERT_EQ(file.Seek(target, SeekOrigin::Begin), memory.Seek(target, SeekOrigin::Begin));
        break;
      }
      default:
        ASSERT_EQ(file.Size(), memory.Size());
        ASSERT_EQ(file.Position(), memory.Position());
    }
  }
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

TEST_P(ReplacingFileStreamTest, ALinkKeepsLeadingToTheNewFile) {
  const std::string real = folder_ / "real.txt";
  const std::string link = folder_ / "link.txt";
  WriteFile(real, "old");
  if (!testing_support::MakeSymbolicLink("real.txt", link))
    GTEST_SKIP() << "this system makes no symbolic links";
  {
    TReplacingFileStream out(link);
    out.WriteBuffer("new", 3);
    out.Commit();
  }
  EXPECT_TRUE(std::filesystem::is_symlink(testing_support::FsPath(link)));
  EXPECT_EQ(ReadFile(real), "new");
}

// The names that TFileStream's Create refuses, refused alike and untouched.
TEST_P(ReplacingFileStreamTest, RefusesWhatCreateRefuses) {
  const std::string input = folder_ / "Main.dfm";
  WriteFile(input, "the user's form");
  std::vector<std::string> names = {"Hard.dfm.txt", "ReadOnly.txt", "Held.txt", "Forms.txt",
                                    "missing/out.txt"};
  // Symbolic links where the system makes them: to the input, and to nothing.
  if (testing_support::MakeSymbolicLink("Main.dfm", folder_ / "Main.dfm.txt"))
    names.push_back("Main.dfm.txt");
  if (testing_support::MakeSymbolicLink("nowhere", folder_ / "Dangling.txt"))
    names.push_back("Dangling.txt");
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
      EXPECT_THAT([&] { TReplacingFileStream out(output); },
                  ThrowsMessage<EFCreateError>(StrEq("Cannot create file " + output)));
    }
  }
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

}  // namespace
}  // namespace formfile
