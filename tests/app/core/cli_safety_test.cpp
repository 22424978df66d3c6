// The command-line mode where other users share the folders, and with names,
// inputs and outputs that are not what they seem: nothing planted at an
// output name is written through, outputs are open to nobody the input
// keeps out, the work stays bounded, and the exit status tells every
// failure.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "links.h"
#include "program_test.h"

namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;
using ts::kProgram;
using ts::kResource;
using ts::kText;

// A text form whose form resource file is about `bytes` long: one Binary
// value of that many bytes.
std::string LargeText(std::size_t bytes) {
  std::string text = "object Big: TBig\r\n  Data = {";
  for (std::size_t done = 0; done < bytes; done += 32)
    text.append("\r\n    ").append(64, "0123456789ABCDEF"[(done / 32) % 16]);
  return text + "}\r\nend\r\n";
}

class CommandLineSafetyTest : public ts::ProgramTest {};

// Names as people see them: a control byte of a name (a line feed that would
// forge a line of its own, an ESC that would start a terminal sequence)
// shows as \xHH on the command line, in the result line and on standard
// error alike. (Under Wine an ESC never reaches the program's command line.)
TEST_F(CommandLineSafetyTest, ControlBytesOfNamesAreEscaped) {
  const std::string forged = "forged.dfm: conversie geslaagd.\nx.dfm";
  const std::string missing = " conversie niet geslaagd (Bestand niet gevonden).\n";
  ts::ProgramResult result = Run({"--batch", forged});
  EXPECT_EQ(result.out, "forged.dfm: conversie geslaagd.\\x0Ax.dfm:" + missing);
  EXPECT_EQ(result.status, 1);
#ifndef _WIN32
  result = Run({"--batch", "\x1b[2Jclear.dfm"});
  EXPECT_EQ(result.out, "\\x1B[2Jclear.dfm:" + missing);
#endif
  // In a reason and in a failure line too.
  const ts::ProgramResult opened = Run({"--to-text", "tab\there.dfm"});
  EXPECT_EQ(opened.err, "vormflip: tab\\x09here.dfm: Cannot open file tab\\x09here.dfm\n");
  EXPECT_EQ(Run({"--frobnicate\x7f"}).err.rfind("vormflip: unknown option --frobnicate\\x7F\n", 0),
            0u);
}

// --to-text lets through only what is text: a file that starts like a form
// resource file but is damaged fails with the hint, so that a git filter
// never stores a damaged form as its text; UTF-16 text still passes.
TEST_F(CommandLineSafetyTest, OnlyTextPassesThroughToText) {
  std::string converted;
  for (const char c : kResource) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  const std::string hint =
      "vormflip: -: at byte 1: Invalid stream format. Its line ends were converted (LF to CR LF)";
  ts::ProgramOptions options;
  options.input = converted;
  const ts::ProgramResult result = Run({"--to-text", "-"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind(hint, 0), 0u) << result.err;
  // A cut header: the mark alone.
  ts::ProgramOptions cut;
  cut.input = "\xFF";
  EXPECT_EQ(Run({"--to-text", "-"}, cut).status, 1);
  // UTF-16 text, with its byte-order mark, is text.
  ts::ProgramOptions utf16;
  utf16.input = std::string("\xFF\xFEo\0b\0j\0", 8);
  const ts::ProgramResult text = Run({"--to-text", "-"}, utf16);
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, utf16.input);
}

// Two spellings of one file in a batch, converted several at once, give what
// one after another gives: each waits for the other instead of finding it
// held.
TEST_F(CommandLineSafetyTest, SeveralAtOnceKnowAFileByAnySpelling) {
  fs::create_directory(ts::FsPath(At("sub")));
  std::vector<std::string> paths = {"x.txt", "./x.txt", "sub/../x.txt", "x.txt.dfm", "./x.txt.dfm"};
  if (ts::MakeSymbolicLink("x.txt", At("link.txt"))) paths.emplace_back("link.txt");
#ifdef _WIN32
  paths.emplace_back("X.TXT");  // letter case tells no names apart there
#endif
  std::string written[2];
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ts::WriteFile(At("x.txt"), LargeText(1 << 20));  // so that the next comes while it converts
    fs::remove(ts::FsPath(At("x.txt.dfm")));
    fs::remove(ts::FsPath(At("x.txt.dfm.txt")));
    std::vector<std::string> args = {"--batch", "-j", run == 0 ? "1" : "4"};
    args.insert(args.end(), paths.begin(), paths.end());
    const ts::ProgramResult result = Run(args);
    EXPECT_EQ(result.status, 0) << result.out;
    std::string expected;
    for (const std::string& path : paths) expected += path + ": conversie geslaagd.\n";
    EXPECT_EQ(result.out, expected);
    written[run] = ts::ReadFile(At("x.txt.dfm.txt"));
  }
  EXPECT_EQ(written[1], written[0]);
  EXPECT_FALSE(written[0].empty());
}

#ifndef _WIN32
ts::ProgramResult RunShell(const std::string& script, const std::string& folder,
                           const std::string& input = {}) {
  ts::ProgramOptions options;
  options.folder = folder;
  options.input = input;
  // "$0" is the program.
  return ts::RunProgram("/bin/sh", {"-c", script, kProgram}, options);
}

// A path that the system cannot look at is no missing file: opening it says
// what is wrong. (How Windows and Wine answer for a name that long differs.)
TEST_F(CommandLineSafetyTest, APathTooLongIsNotMissing) {
  const std::string name = std::string(300, 'n') + ".dfm";
  const ts::ProgramResult result = Run({"--batch", name});
  EXPECT_EQ(result.out,
            name + ": conversie niet geslaagd (Streaming fout: Cannot open file " + name + ").\n");
}

// Standard output that cannot be written fails every mode, with a message:
// a full device, or no standard output at all. --textconv too, so that git
// never keeps an empty text for a form.
TEST_F(CommandLineSafetyTest, AFailedWriteOfStandardOutputFails) {
  ts::WriteFile(At("Main.dfm"), kResource);
  ts::WriteFile(At("Main.txt"), kText);
  ts::WriteFile(At("Text.dfm"), kText);
  struct Row {
    std::string command;
    std::string error;
  };
  const Row rows[] = {
      // A failed write is the output's: no place in the input.
      {"--to-text Main.dfm", "vormflip: Main.dfm: Stream write error\n"},
      {"--to-text Text.dfm", "vormflip: Text.dfm: Stream write error\n"},  // passed through
      {"--to-dfm Main.txt", "vormflip: Main.txt: Stream write error\n"},
      {"--textconv Main.dfm", "vormflip: Main.dfm: Stream write error\n"},
      {"--textconv Text.dfm", "vormflip: Text.dfm: Stream write error\n"},
      {"--batch Main.dfm", "vormflip: standard output: Stream write error\n"},
      {"--help", "vormflip: standard output: Stream write error\n"},
      {"--version", "vormflip: standard output: Stream write error\n"},
  };
  for (const char* into : {"> /dev/full", ">&-"}) {
    if (into[0] == '>' && into[1] == ' ' && !fs::exists("/dev/full")) continue;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.command + " " + into);
      const ts::ProgramResult result =
          RunShell("exec \"$0\" " + row.command + " " + into, folder_.Path().string());
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, row.error);
    }
  }
}

// Standard output that is the input file itself is refused before a byte is
// written, as cat refuses it: appending to it would read what was written,
// for ever, and writing over it would destroy it.
TEST_F(CommandLineSafetyTest, StandardOutputThatIsTheInputIsRefused) {
  struct Row {
    const char* file;     // the input, written before the run
    const char* command;  // after the program's name
    const char* input;    // as the message names it
  };
  const Row rows[] = {
      {"f.txt", "--textconv f.txt >> f.txt", "f.txt"},
      {"f.txt", "--to-dfm f.txt 1<>f.txt", "f.txt"},
      {"f.txt", "--to-text f.txt >> f.txt", "f.txt"},
      {"f.dfm", "--to-text f.dfm 1<>f.dfm", "f.dfm"},
      {"f.dfm", "--textconv f.dfm >> f.dfm", "f.dfm"},
      {"f.txt", "--to-dfm - < f.txt >> f.txt", "-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const std::string content = std::string(row.file).ends_with(".txt") ? kText : kResource;
    ts::WriteFile(At(row.file), content);
    // A size limit keeps a program that would read what it writes from
    // filling the disk.
    const ts::ProgramResult result =
        RunShell(std::string("trap '' XFSZ; ulimit -f 2000 && exec \"$0\" ") + row.command,
                 folder_.Path().string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "vormflip: " + std::string(row.input) + ": input file is output file\n");
    EXPECT_TRUE(ts::ReadFile(At(row.file)) == content);
  }
}

// Standard input is converted as it comes, never taken whole into memory
// first: endless zeros fail at once on the first line, within a memory
// limit far below what reading them all would take. (Under AddressSanitizer
// a limit on the address space stops the program before it starts.)
TEST_F(CommandLineSafetyTest, StandardInputIsNotHeldWhole) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a limit on the address space does not suit AddressSanitizer";
#else
  const ts::ProgramResult result =
      RunShell("ulimit -v 200000 && exec \"$0\" --to-dfm - < /dev/zero", folder_.Path().string());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "vormflip: -: line 1: Line too long on line 1\n");
#endif
}

// A file named by standard output is cut back to where it stood when a
// conversion fails, also when the disk fills (here: when the file passes the
// largest size the process may write, which fails the same way).
TEST_F(CommandLineSafetyTest, AFullDiskLeavesTheOutputFileAsItStood) {
  ts::WriteFile(At("Big.txt"), LargeText(400000));
  ASSERT_EQ(RunShell("exec \"$0\" --to-dfm Big.txt > Big.dfm", folder_.Path().string()).status, 0);
  ASSERT_GT(fs::file_size(ts::FsPath(At("Big.dfm"))), 400000u);
  // 200 blocks of 512 bytes (of 1024 in some shells): less than either output.
  const std::string limited = "trap '' XFSZ; ulimit -f 200 && ";
  for (const std::string& command :
       {std::string("--to-dfm Big.txt"), std::string("--to-text Big.dfm")}) {
    SCOPED_TRACE(command);
    for (const std::string& before : {std::string(), std::string("kept")}) {
      ts::WriteFile(At("out"), "earlier");
      const ts::ProgramResult result =
          RunShell(limited + "{ printf '" + before + "'; exec \"$0\" " + command + "; } > out",
                   folder_.Path().string());
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.err.find("Stream write error"), std::string::npos) << result.err;
      EXPECT_EQ(ts::ReadFile(At("out")), before);
    }
  }
}

// The same on a small file system that really fills, where one can be made
// (the superuser, in a mount namespace of the test's own): a file named by
// standard output keeps what it had, and a batch leaves no file behind.
TEST_F(CommandLineSafetyTest, AFullSmallFileSystemLeavesTheOutputFileAsItStood) {
  ts::WriteFile(At("Big.txt"), LargeText(400000));
  ts::WriteFile(At("Medium.txt"), LargeText(100000));
  fs::create_directory(ts::FsPath(At("small")));
  const std::vector<std::string> in_namespace = {"/usr/bin/unshare", "--mount", "--propagation",
                                                 "private",          "/bin/sh", "-c"};
  const std::string mount = "mount -t tmpfs -o size=256k vormflip small";
  std::vector<std::string> probe = in_namespace;
  probe.insert(probe.end(), {mount, "sh"});
  ts::ProgramOptions here;
  here.folder = folder_.Path().string();
  const ts::ProgramResult mounted =
      ts::RunProgram(probe[0], {probe.begin() + 1, probe.end()}, here);
  if (mounted.status != 0)
    GTEST_SKIP() << "no small file system can be mounted here: " << mounted.err;
  std::vector<std::string> run = in_namespace;
  run.insert(
      run.end(),
      {mount + " && \"$0\" --to-dfm Medium.txt > small/Medium.dfm && "
               "( printf kept; exec \"$0\" --to-dfm Big.txt ) > small/out; echo \"to-dfm $?\"; "
               "cat small/out; echo; "
               "\"$0\" --batch small/Medium.dfm; echo \"batch $?\"; ls -a small",
       kProgram});
  const ts::ProgramResult result = ts::RunProgram(run[0], {run.begin() + 1, run.end()}, here);
  EXPECT_EQ(result.out,
            "to-dfm 1\nkept\n"
            "small/Medium.dfm: conversie niet geslaagd (Streaming fout: Stream write error).\n"
            "batch 1\n.\n..\nMedium.dfm\nout\n");
  EXPECT_EQ(result.err, "vormflip: Big.txt: Stream write error\n");
}

// Another user plants something at the name of an output in a folder they
// share (as /tmp is shared): a symbolic link to a file of the victim's, or a
// named pipe to read the text of a form that only its owner may read. The
// link gives way to the new output, its target stays as it was; the pipe is
// refused; and nothing waits for a reader.
class SharedFolderTest : public CommandLineSafetyTest {
 protected:
  static constexpr uid_t kOther = 65534;  // nobody
  static constexpr uid_t kVictim = 4242;  // a user of no privilege

  void SetUp() override {
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
      GTEST_SKIP() << "acting as other users needs the superuser and setpriv";
    // The test's folder open to every user; in it a folder like /tmp, and
    // the program where every user can start it.
    fs::permissions(folder_.Path(), fs::perms::owner_all | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    ASSERT_EQ(::mkdir(At("shared").c_str(), 0), 0);
    ASSERT_EQ(::chmod(At("shared").c_str(), 01777), 0);
    program_ = At("vormflip");
    fs::copy_file(kProgram, program_);
  }

  // Runs a command as the user `uid`.
  ts::ProgramResult RunAs(uid_t uid, const std::vector<std::string>& command,
                          const std::string& folder) {
    std::vector<std::string> args = {"--reuid=" + std::to_string(uid),
                                     "--regid=" + std::to_string(uid), "--clear-groups"};
    args.insert(args.end(), command.begin(), command.end());
    ts::ProgramOptions options;
    options.folder = folder;
    return ts::RunProgram("/usr/bin/setpriv", args, options);
  }

  std::string program_;
};

TEST_F(SharedFolderTest, APlantedLinkGivesWayAndItsTargetStays) {
  const std::string shared = At("shared");
  // The victim's private notes, and the superuser's.
  for (const uid_t victim : {uid_t{0}, kVictim}) {
    SCOPED_TRACE(victim);
    const std::string notes = At("notes-" + std::to_string(victim));
    ts::WriteFile(notes, "private notes");
    ASSERT_EQ(::chown(notes.c_str(), victim, victim), 0);
    const std::string form = shared + "/r" + std::to_string(victim) + ".dfm";
    ts::WriteFile(form, kResource);
    ASSERT_EQ(::chown(form.c_str(), victim, victim), 0);
    ASSERT_EQ(RunAs(kOther, {"ln", "-s", notes, form + ".txt"}, shared).status, 0);
    const ts::ProgramResult result = victim == 0
                                         ? ts::RunProgram(program_, {"--batch", form})
                                         : RunAs(victim, {program_, "--batch", form}, shared);
    EXPECT_EQ(ts::ReadFile(notes), "private notes");
    if (victim == 0) {
      // The superuser may replace another's link in a shared folder.
      EXPECT_EQ(result.out, form + ": conversie geslaagd.\n");
      EXPECT_FALSE(fs::is_symlink(form + ".txt"));
      EXPECT_EQ(ts::ReadFile(form + ".txt"), kText);
    } else {
      // In a folder like /tmp nobody else may, so the conversion fails.
      EXPECT_EQ(result.out, form +
                                ": conversie niet geslaagd (Streaming fout: Cannot create file " +
                                form + ".txt).\n");
      EXPECT_TRUE(fs::is_symlink(form + ".txt"));
    }
  }
}

TEST_F(SharedFolderTest, APlantedPipeIsRefusedAndReceivesNothing) {
  const std::string shared = At("shared");
  const std::string form = shared + "/p.dfm";
  ts::WriteFile(form, kResource);
  ASSERT_EQ(::chmod(form.c_str(), 0600), 0);
  ASSERT_EQ(RunAs(kOther, {"mkfifo", "-m", "622", form + ".txt"}, shared).status, 0);
  // Somebody reads the pipe; without a reader the run would wait for one.
  const int reader = ::open((form + ".txt").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const ts::ProgramResult result = ts::RunProgram(program_, {"--batch", form});
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0);
  ::close(reader);
  EXPECT_EQ(result.out, form + ": conversie niet geslaagd (Streaming fout: Cannot create file " +
                            form + ".txt).\n");
  EXPECT_EQ(result.status, 1);
}

// A new output is open to nobody whom the input keeps out, under any umask;
// an earlier output that another user made open to all is narrowed alike,
// and the new file belongs to the user who converted.
TEST_F(SharedFolderTest, OutputsAreNoMoreOpenThanTheirInput) {
  struct Row {
    mode_t input;
    mode_t umask_bits;
    bool earlier;  // an earlier output, 0666, of another user
    mode_t expected;
  };
  const Row rows[] = {
      {0600, 022, false, 0600}, {0600, 077, false, 0600}, {0644, 022, false, 0644},
      {0644, 077, false, 0600}, {0640, 002, false, 0640}, {0600, 022, true, 0600},
      {0640, 077, true, 0640},
  };
  const std::string open_folder = At("open");
  ASSERT_EQ(::mkdir(open_folder.c_str(), 0), 0);
  ASSERT_EQ(::chmod(open_folder.c_str(), 0777), 0);
  const mode_t saved = ::umask(022);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.input) + " " + std::to_string(row.umask_bits));
    const std::string form = open_folder + "/Main.dfm";
    ts::WriteFile(form, kResource);
    ASSERT_EQ(::chmod(form.c_str(), row.input), 0);
    fs::remove(form + ".txt");
    if (row.earlier) {
      ASSERT_EQ(
          RunAs(kOther, {"sh", "-c", "umask 0; printf old > Main.dfm.txt"}, open_folder).status, 0);
    }
    ::umask(row.umask_bits);
    const ts::ProgramResult result = ts::RunProgram(program_, {"--batch", form});
    ::umask(022);
    EXPECT_EQ(result.status, 0) << result.out;
    struct stat info {};
    ASSERT_EQ(::stat((form + ".txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, row.expected);
    EXPECT_EQ(info.st_uid, ::geteuid());
  }
  ::umask(saved);
}
#endif

}  // namespace
