// The command line over code bases: folders walked with -r, files taken by
// content in one direction, in place, checked, and the summary; in trees of
// a temporary folder, with the things a shared tree may hold.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "links.h"
#include "program_test.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

const std::string kBadText = "object Form1: TForm1\r\n  Left = )\r\nend\r\n";

// A path as the program prints the ones it finds in a folder: with the
// system's separator.
std::string Found(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

// Every regular file below `folder` with its bytes, by its path from there.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    contents[fs::relative(entry.path(), folder).generic_string()] =
        ts::ReadFile(ts::ProgramPath(entry.path()));
  }
  return contents;
}

class CodeBaseTest : public ts::ProgramTest {
 protected:
  // src/ with nested folders, forms of both kinds, files that are no forms,
  // and a form outside it.
  void MakeTree() {
    for (const char* folder : {"src/a/b", "src/c"}) fs::create_directories(ts::FsPath(At(folder)));
    ts::WriteFile(At("src/a/One.dfm"), ts::kResource);
    ts::WriteFile(At("src/a/b/Two.DFM"), ts::kResource);
    ts::WriteFile(At("src/c/Text.dfm"), ts::kText);
    ts::WriteFile(At("src/c/Bad.dfm"), kBadText);
    ts::WriteFile(At("src/notes.txt"), "not a form");
    ts::WriteFile(At("src/Main.pas"), "unit Main;");
    ts::WriteFile(At("outside.dfm"), ts::kResource);
#ifndef _WIN32
    // A link loop, a link out of the tree to a form, and a pipe that nobody
    // writes to.
    ts::MakeSymbolicLink("..", At("src/a/loop"));
    ts::MakeSymbolicLink("../../outside.dfm", At("src/c/out.dfm"));
    ASSERT_EQ(::mkfifo(At("src/c/pipe.dfm").c_str(), 0644), 0);
#endif
  }

  // The lines of the entries of the tree that are never converted.
  static std::string Untouchables() {
#ifdef _WIN32
    return {};
#else
    return "src/c/out.dfm: overgeslagen (koppeling, niet gevolgd).\n"
           "src/c/pipe.dfm: overgeslagen (geen gewoon bestand).\n";
#endif
  }
  static int Untouchable() {
#ifdef _WIN32
    return 0;
#else
    return 2;
#endif
  }
  static std::string Summary(const char* first, int done, int skipped, int failed) {
    return "vormflip: " + std::to_string(done) + " " + first + ", " + std::to_string(skipped) +
           " skipped, " + std::to_string(failed) + " failed\n";
  }
};

// Each mode over the same tree: its lines in the order of the names, what
// it skips, its summary, its status and what it leaves on disk.
TEST_F(CodeBaseTest, EachModeOverATree) {
  MakeTree();
  const std::map<std::string, std::string> before = Contents(folder_.Path());
  const std::string bad_place =
      "vormflip: " + Found("src/c/Bad.dfm") + ": line 2: Invalid property value on line 2\n";
  struct Row {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
    std::map<std::string, std::string> added;    // new files, by path
    std::map<std::string, std::string> changed;  // files replaced, by path
  };
  const Row rows[] = {
      {{"--check", "-r", "--progress", "src"},
       Found("src/a/One.dfm: controle niet geslaagd (binair formulier, hoort tekst te zijn).\n"
             "src/a/b/Two.DFM: controle niet geslaagd (binair formulier, hoort tekst te zijn).\n"
             "src/c/Bad.dfm: controle niet geslaagd (Invalid property value on line 2).\n"
             "src/c/Text.dfm: controle geslaagd.\n" +
             Untouchables()),
       bad_place + Summary("passed", 1, Untouchable(), 3),
       1,
       {},
       {}},
      {{"--to-dfm", "--check", "-r", "--progress", "src"},
       Found("src/a/One.dfm: controle geslaagd.\n"
             "src/a/b/Two.DFM: controle geslaagd.\n"
             "src/c/Bad.dfm: controle niet geslaagd (tekstformulier, hoort binair te zijn).\n"
             "src/c/Text.dfm: controle niet geslaagd (tekstformulier, hoort binair te zijn).\n" +
             Untouchables()),
       Summary("passed", 2, Untouchable(), 2),
       1,
       {},
       {}},
      {{"--to-text", "-r", "src"},
       Found("src/a/One.dfm: conversie geslaagd.\n"
             "src/a/b/Two.DFM: conversie geslaagd.\n"
             "src/c/Bad.dfm: overgeslagen (al tekst).\n"
             "src/c/Text.dfm: overgeslagen (al tekst).\n" +
             Untouchables()),
       "",
       0,
       {{"src/a/One.dfm.txt", ts::kText}, {"src/a/b/Two.DFM.txt", ts::kText}},
       {}},
      {{"--to-text", "--in-place", "-r", "--progress", "src"},
       Found("src/a/One.dfm: conversie geslaagd.\n"
             "src/a/b/Two.DFM: conversie geslaagd.\n"
             "src/c/Bad.dfm: overgeslagen (al tekst).\n"
             "src/c/Text.dfm: overgeslagen (al tekst).\n" +
             Untouchables()),
       Summary("converted", 2, 2 + Untouchable(), 0),
       0,
       {},
       {{"src/a/One.dfm", ts::kText}, {"src/a/b/Two.DFM", ts::kText}}},
      {{"--to-dfm", "--in-place", "-r", "--quiet", "src"},
       Found("src/c/Bad.dfm: conversie niet geslaagd (Invalid property value on line 2).\n"),
       bad_place,
       1,
       {},
       {{"src/c/Text.dfm", ts::kResource}}},
      {{"--batch", "-r", Found("src/c"), Found("src/a")},
       Found("src/c/Bad.dfm: conversie niet geslaagd (Streaming fout: Invalid stream format).\n"
             "src/c/Text.dfm: conversie niet geslaagd (Streaming fout: Invalid stream format).\n" +
             Untouchables() +
             "src/a/One.dfm: conversie geslaagd.\n"
             "src/a/b/Two.DFM: conversie geslaagd.\n"),
       "vormflip: " + Found("src/c/Bad.dfm") + ": at byte 0: Invalid stream format\n" +
           "vormflip: " + Found("src/c/Text.dfm") + ": at byte 0: Invalid stream format\n",
       1,
       {{"src/a/One.dfm.txt", ts::kText}, {"src/a/b/Two.DFM.txt", ts::kText}},
       {}},
      {{"--to-text", "--in-place", "src"},
       "src: conversie niet geslaagd (Bestand niet gevonden).\n",
       "vormflip: src: a folder; -r converts the forms in it\n",
       1,
       {},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    // Each from the tree as it was.
    for (const auto& [path, bytes] : before) ts::WriteFile(At(path), bytes);
    for (const auto& [path, bytes] : Contents(folder_.Path()))
      if (before.count(path) == 0) fs::remove(ts::FsPath(At(path)));

    const ts::ProgramResult result = Run(row.args);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(result.status, row.status);
    std::map<std::string, std::string> expected = before;
    for (const auto& [path, bytes] : row.changed) expected[path] = bytes;
    for (const auto& [path, bytes] : row.added) expected[path] = bytes;
    EXPECT_TRUE(Contents(folder_.Path()) == expected);  // nothing else, outside.dfm as it was
  }
#ifndef _WIN32
  EXPECT_TRUE(fs::is_symlink(ts::FsPath(At("src/c/out.dfm"))));
  EXPECT_TRUE(fs::is_fifo(ts::FsPath(At("src/c/pipe.dfm"))));
#endif
}

// Forms of both kinds in place to text and back, one after another and
// several at once: the same bytes as before, and the same as the conversions
// to standard output give.
TEST_F(CodeBaseTest, InPlaceBothWaysAndBack) {
  fs::create_directories(ts::FsPath(At("forms/deeper")));
  const std::vector<std::string> names = {"forms/A.dfm", "forms/B.dfm", "forms/deeper/C.dfm"};
  for (const std::string& name : names) ts::WriteFile(At(name), ts::kResource);
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    ts::ProgramResult result = Run({"--to-text", "--in-place", "-r", "-j", jobs, "forms"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    for (const std::string& name : names) EXPECT_EQ(ts::ReadFile(At(name)), ts::kText) << name;
    result = Run({"--to-dfm", "--in-place", "-r", "-j", jobs, "forms"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    for (const std::string& name : names) EXPECT_EQ(ts::ReadFile(At(name)), ts::kResource) << name;
    // Nothing left beside them: no temporary file, no output under another name.
    EXPECT_EQ(ts::Listing(ts::FsPath(At("forms"))),
              (std::vector<std::string>{"A.dfm", "B.dfm", "deeper"}));
  }
}

// Forms that fail in the middle of a run in place: each file ends as it was
// or converted, never damaged, whatever order the conversions finish in.
TEST_F(CodeBaseTest, AFailureInTheMiddleDamagesNothing) {
  fs::create_directory(ts::FsPath(At("forms")));
  std::map<std::string, std::string> files;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "forms/F" + std::to_string(10 + i) + ".dfm";
    // Every third form is cut short in its middle, the others are whole.
    files[name] = i % 3 == 1 ? ts::kResource.substr(0, ts::kResource.size() / 2) : ts::kResource;
    ts::WriteFile(At(name), files[name]);
  }
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const ts::ProgramResult result = Run({"--to-text", "--in-place", "-r", "-j", jobs, "forms"});
    EXPECT_EQ(result.status, 1);
    for (const auto& [name, bytes] : files) {
      const std::string now = ts::ReadFile(At(name));
      EXPECT_EQ(now, bytes == ts::kResource ? ts::kText : bytes) << name;
      const bool failed =
          result.out.find(Found(name) + ": conversie niet geslaagd") != std::string::npos;
      EXPECT_EQ(failed, bytes != ts::kResource) << name;
    }
    EXPECT_EQ(ts::Listing(ts::FsPath(At("forms"))).size(), files.size());
    for (const auto& [name, bytes] : files) ts::WriteFile(At(name), bytes);
  }
}

// Named files are taken as they are named, whatever their names; a run over
// nothing that converts says so.
TEST_F(CodeBaseTest, NamedFilesAndEmptyFolders) {
  ts::WriteFile(At("Main.bin"), ts::kResource);
  ts::WriteFile(At("Main.txt"), ts::kText);
  fs::create_directories(ts::FsPath(At("empty/inner")));
  const ts::ProgramResult result =
      Run({"--to-text", "--progress", "-r", "Main.bin", "Main.txt", "empty", "none.dfm"});
  EXPECT_EQ(result.out,
            "Main.bin: conversie geslaagd.\n"
            "Main.txt: overgeslagen (al tekst).\n"
            "none.dfm: conversie niet geslaagd (Bestand niet gevonden).\n");
  EXPECT_EQ(result.err, "vormflip: empty: no .dfm file in it\n" + Summary("converted", 1, 1, 1));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(ts::ReadFile(At("Main.bin.txt")), ts::kText);
}

TEST_F(CodeBaseTest, OptionsThatDoNotGoTogether) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--batch", "--in-place", "a.dfm"},
        {"--batch", "--check", "a.dfm"},
        {"--to-text", "--in-place", "--check", "a.dfm"},
        {"--textconv", "-r", "a.dfm"},
        {"-r", "a.dfm"},
        {"--check"},
        {"--to-dfm", "--in-place"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ts::ProgramResult result = Run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind("vormflip: ", 0), 0u) << result.err;
  }
}

#ifndef _WIN32
// A file and a folder that the user may not read are reported, and the walk
// goes on past them.
TEST_F(CodeBaseTest, UnreadableFilesAndFolders) {
  MakeTree();
  ASSERT_EQ(::chmod(At("src/a/One.dfm").c_str(), 0), 0);
  ASSERT_EQ(::chmod(At("src/a/b").c_str(), 0), 0);
  std::vector<std::string> args = {ts::kProgram, "--check", "-r", "src/a", "src/c/Text.dfm"};
  ts::ProgramOptions options;
  options.folder = folder_.Path().string();
  ts::ProgramResult result;
  if (::geteuid() == 0) {
    // The superuser reads everything: the run is made as nobody, in a
    // folder that nobody may enter.
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "acting as another user needs setpriv";
    fs::permissions(folder_.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    for (const char* folder : {"src", "src/a", "src/c"})
      fs::permissions(ts::FsPath(At(folder)), fs::perms::others_read | fs::perms::others_exec,
                      fs::perm_options::add);
    args[0] = At("vormflip");  // where nobody can start it
    fs::copy_file(ts::FsPath(ts::kProgram), ts::FsPath(args[0]));
    args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups"});
    result = ts::RunProgram("/usr/bin/setpriv", args, options);
  } else {
    result = ts::RunProgram(ts::kProgram, {args.begin() + 1, args.end()}, options);
  }
  EXPECT_EQ(result.out,
            "src/a/One.dfm: controle niet geslaagd (Streaming fout: Cannot open file "
            "src/a/One.dfm).\n"
            "src/a/b: controle niet geslaagd (Cannot read folder).\n"
            "src/c/Text.dfm: controle geslaagd.\n");
  EXPECT_EQ(result.status, 1);
}
#endif

}  // namespace
