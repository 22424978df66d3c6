/*
 * Parses the program's arguments into a mode and its paths, then runs that mode on the standard
 * streams. RunCommandLine calls ParseCommandLine first, and its checks on the number of paths are
 * what the later steps rely on. A batch reports each path through a dispatch callback on standard
 * output, while a single conversion streams its result there and keeps messages on standard error.
 * Exceptions derived from std::exception that a conversion throws are caught here and become an
 * exit status.
 */
#include "app/cli.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "app/dispatch.h"
#include "app/resultline.h"
#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "formfile/stream.h"
#include "formfile/texttobinary.h"

namespace vormflip {

namespace {

constexpr std::string_view kUsage =
    "Usage: vormflip [PATH...]                 the desktop utility; converts PATHs, then takes "
    "drops\n"
    "       vormflip --batch [--] PATH...      converts each PATH next to itself, a line per PATH\n"
    "       vormflip --to-text FILE            the text form of a form resource file, on stdout\n"
    "       vormflip --to-dfm FILE             the form resource file of a text form, on stdout\n"
    "       vormflip --help | --version\n"
    "\n"
    "PATH ending in .dfm (any letter case) becomes PATH.txt; PATH ending in .txt becomes "
    "PATH.dfm.\n"
    "FILE may be - for standard input. With --to-text, a FILE that is no form resource file is\n"
    "written through unchanged, so that git can use it as a diff text conversion.\n"
    "Exit status: 0 when everything converted, 1 when something failed, 2 for a usage error.\n";

// Writes by length, so the text needs no terminating null.
void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// An empty NO_COLOR counts as not set; any other value, even "0", turns colours off.
bool ColoursWanted() {
  const char* no_color = std::getenv("NO_COLOR");
  return ::isatty(STDOUT_FILENO) == 1 && (no_color == nullptr || *no_color == '\0');
}

// One result line on standard output, coloured as in the log window when
// standard output is a terminal.
void PrintResultLine(const std::string& path, bool success, const std::string& reason,
                     bool colours) {
  // Each coloured piece is closed with its own reset, so no colour runs into the next piece or the
  // line break. Pieces that are neither green nor red are written bare.
  for (const LinePiece& piece : ResultLinePieces(path, success, reason)) {
    const char* start = piece.colour == PieceColour::Green ? "\x1b[32m"
                        : piece.colour == PieceColour::Red ? "\x1b[31m"
                                                           : nullptr;
    if (colours && start != nullptr) Write(stdout, start);
    Write(stdout, piece.text);
    if (colours && start != nullptr) Write(stdout, "\x1b[0m");
  }
  Write(stdout, "\n");
  // Output to a pipe or a file is normally held in a buffer; flushing here lets a reader see each
  // line before the next path is converted.
  std::fflush(stdout);
}

int RunBatch(const std::vector<std::string>& paths) {
  const bool colours = ColoursWanted();
  bool all_succeeded = true;
  // Failures come by two ways: the dispatch reports them to this callback, or ConvertFile throws
  // and the loop below prints the line. Both clear all_succeeded, and nothing sets it again, so
  // one failed path decides the status while the rest still run.
  TConversionDispatch dispatch(
      [&](const std::string& path, bool success, const std::string& reason) {
        PrintResultLine(path, success, reason, colours);
        all_succeeded = all_succeeded && success;
      });
  for (const std::string& path : paths) {
    try {
      dispatch.ConvertFile(path);
    } catch (const std::exception& error) {
      // A bad text form does not stop a batch here: its line carries the message.
      PrintResultLine(path, false, error.what(), colours);
      all_succeeded = false;
    }
  }
  return all_succeeded ? kExitSuccess : kExitFailure;
}

// The input of --to-text and --to-dfm: a file kept from others while it is
// read, or standard input taken whole into memory (a pipe cannot move back).
std::unique_ptr<formfile::TStream> OpenInput(const std::string& file) {
  if (file != "-") {
    return std::make_unique<formfile::TFileStream>(file, formfile::TFileStream::Mode::OpenRead);
  }
  auto memory = std::make_unique<formfile::TMemoryStream>();
  formfile::THandleStream standard_input(STDIN_FILENO);
  char block[65536];
  // A read of zero bytes ends the input; shorter reads than the block are appended as they come.
  while (const std::size_t got = standard_input.Read(block, sizeof block))
    memory->WriteBuffer(block, got);
  // Writing leaves the position at the end, where a conversion would find nothing to read.
  memory->SetPosition(0);
  return memory;
}

// Looks at the first three bytes and moves back by as many as were read, so the caller still reads
// from the start. An input of two bytes moves back by two and gives false. The count is made
// signed before it is negated, since negating a std::size_t would wrap round.
bool IsFormResource(formfile::TStream& input) {
  unsigned char start[3] = {};
  const std::size_t got = input.Read(start, sizeof start);
  input.Seek(-static_cast<std::int64_t>(got), formfile::SeekOrigin::Current);
  return got == 3 && start[0] == 0xFF && start[1] == 0x0A && start[2] == 0x00;
}

int RunConversion(const std::string& file, bool to_text) {
  try {
    std::unique_ptr<formfile::TStream> input = OpenInput(file);
    formfile::THandleStream output(STDOUT_FILENO);
    // Only the direction to text looks at the input's first bytes; the other hands the input to
    // the parser whatever it holds.
    if (!to_text) {
      formfile::TextToResource(*input, output);
    } else if (IsFormResource(*input)) {
      formfile::ResourceToText(*input, output);
    } else {
      // Not a form resource file (a text form kept as .dfm, say): as it is.
      char block[65536];
      while (const std::size_t got = input->Read(block, sizeof block))
        output.WriteBuffer(block, got);
    }
  } catch (const std::exception& error) {
    // Standard output carries the converted data, so the message must not go there.
    Write(stderr, "vormflip: " + file + ": " + error.what() + "\n");
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine command;
  std::size_t i = 0;
  bool mode_given = false;
  // Gives back a copy of the command turned into a usage error, for the parser to return at once.
  auto usage = [&](std::string problem) {
    command.mode = CommandLine::Mode::Usage;
    command.problem = std::move(problem);
    return command;
  };
  // The index outlives the loop because it marks where the paths begin. For "--batch -- -x.dfm" it
  // passes the mode at 0, steps over "--" at 1 and stops at 2, so "-x.dfm" is a path and not an
  // unknown option.
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      ++i;
      break;
    }
    // Options are recognised only before the first path: "a.dfm --batch" stays in Desktop mode
    // with two paths.
    if (argument.size() < 2 || argument[0] != '-') break;  // the first path ("-" included)
    CommandLine::Mode mode;
    if (argument == "--batch") {
      mode = CommandLine::Mode::Batch;
    } else if (argument == "--to-text") {
      mode = CommandLine::Mode::ToText;
    } else if (argument == "--to-dfm") {
      mode = CommandLine::Mode::ToDfm;
    } else if (argument == "--help" || argument == "-h") {
      mode = CommandLine::Mode::Help;
    } else if (argument == "--version") {
      mode = CommandLine::Mode::Version;
    } else {
      return usage("unknown option " + argument);
    }
    // Giving the same mode twice is refused too.
    if (mode_given) return usage("only one of --batch, --to-text, --to-dfm, --help, --version");
    command.mode = mode;
    mode_given = true;
  }
  command.paths.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
  // These checks let RunCommandLine take the front path without testing for an empty list. Desktop
  // accepts any number of paths, none included.
  switch (command.mode) {
    case CommandLine::Mode::Batch:
      if (command.paths.empty()) return usage("--batch needs at least one path");
      break;
    case CommandLine::Mode::ToText:
    case CommandLine::Mode::ToDfm:
      if (command.paths.size() != 1) return usage("--to-text and --to-dfm take exactly one FILE");
      break;
    case CommandLine::Mode::Help:
    case CommandLine::Mode::Version:
      if (!command.paths.empty()) return usage("--help and --version take no paths");
      break;
    default:
      break;
  }
  return command;
}

std::optional<int> RunCommandLine(const std::vector<std::string>& arguments) {
  const CommandLine command = ParseCommandLine(arguments);
  switch (command.mode) {
    case CommandLine::Mode::Desktop:
      return std::nullopt;
    case CommandLine::Mode::Batch:
      return RunBatch(command.paths);
    case CommandLine::Mode::ToText:
      return RunConversion(command.paths.front(), true);
    case CommandLine::Mode::ToDfm:
      return RunConversion(command.paths.front(), false);
    case CommandLine::Mode::Help:
      Write(stdout, kUsage);
      return kExitSuccess;
    case CommandLine::Mode::Version:
      Write(stdout, "vormflip " VORMFLIP_VERSION "\n");
      return kExitSuccess;
    // Leaves the switch for the shared ending, which prints the problem before the usage text.
    case CommandLine::Mode::Usage:
      break;
  }
  Write(stderr, "vormflip: " + command.problem + "\n");
  Write(stderr, kUsage);
  return kExitUsage;
}

}  // namespace vormflip
