#include "app/core/cli.h"

#include <memory>
#include <string_view>

#include "app/core/batch.h"
#include "app/core/diagnosis.h"
#include "app/core/dispatch.h"
#include "app/core/resultline.h"
#include "app/platform/console.h"
#include "app/platform/system.h"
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
    "       vormflip --textconv FILE           --to-text for git's diff, never failing on a form\n"
    "       vormflip --help | --version\n"
    "\n"
    "PATH ending in .dfm (any letter case) becomes PATH.txt; PATH ending in .txt becomes "
    "PATH.dfm.\n"
    "--batch -j N converts N files at once (1 when not given); the lines keep the PATHs' order.\n"
    "--encoding classic|wide|utf8 (with --batch, --to-dfm): the tags text forms become; classic,\n"
    "  the default, for every reader; wide and utf8 as later versions write (Unicode strings,\n"
    "  Null, Single, Currency, Date and Int64 values, positions as written), utf8 with every\n"
    "  string outside ASCII as UTF-8.\n"
    "--exact-numbers (with --batch, --to-text, --textconv): every float with the digits that\n"
    "  give back its value exactly (up to 21), not 15.\n"
    "These options go before the paths.\n"
    "FILE may be - for standard input. --to-text writes a FILE that is no form resource file\n"
    "through unchanged, and --to-dfm one that is, so that both can serve as a git filter.\n"
    "--textconv ends a form that stops converting with a line that says why, and exits 0.\n"
    "Exit status: 0 when everything converted, 1 when something failed, 2 for a usage error.\n";

// One result line on standard output, coloured as in the log window when
// standard output takes colours.
void PrintResultLine(const std::string& path, bool success, const std::string& reason,
                     bool colours) {
  std::string line;
  for (const TLinePiece& piece : ResultLinePieces(path, success, reason)) {
    const char* start = piece.colour == PieceColour::Green ? "\x1b[32m"
                        : piece.colour == PieceColour::Red ? "\x1b[31m"
                                                           : nullptr;
    if (colours && start != nullptr) line += start;
    line += piece.text;
    if (colours && start != nullptr) line += "\x1b[0m";
  }
  WriteOutput(line + "\n");
}

// The whole file again, for what the diagnosis looks at; empty when it
// cannot be read, or is no regular file (a pipe could wait for ever).
std::string ReadAgain(const std::string& path) {
  std::string bytes;
  if (!IsRegularFile(path)) return bytes;
  try {
    formfile::TFileStream input(path, formfile::TFileStream::Mode::OpenRead);
    char block[65536];
    while (const std::size_t got = input.Read(block, sizeof block)) bytes.append(block, got);
  } catch (const formfile::Exception&) {
    bytes.clear();
  }
  return bytes;
}

void PrintFailureLine(const std::string& path, std::string_view message,
                      formfile::TFailurePlace place, std::string_view input) {
  WriteError(FailureLine(path, message, place, input) + "\n");
}

int RunBatch(const std::vector<std::string>& paths, int jobs, const TSystemSettings& settings) {
  const bool colours = OutputTakesColours();
  bool all_succeeded = true;
  // A bad text form does not stop a batch here: its line carries the message.
  ConvertBatch(paths, jobs, settings, [&](std::size_t index, const TOutcome& outcome) {
    const std::string& path = paths[index];
    PrintResultLine(path, outcome.success, outcome.reason, colours);
    // A conversion that stopped somewhere in the file also says where, on
    // standard error, so that the lines above stay as the log shows them;
    // with what the conversion raised, without the log's words.
    if (outcome.place.Known()) {
      std::string_view message = outcome.reason;
      if (message.starts_with(kStreamingError)) message.remove_prefix(kStreamingError.size());
      PrintFailureLine(path, message, outcome.place, ReadAgain(path));
    }
    all_succeeded = all_succeeded && outcome.success;
  });
  return all_succeeded ? kExitSuccess : kExitFailure;
}

// The input of --to-text and --to-dfm: a file kept from others while it is
// read, or standard input taken whole into memory (a pipe cannot move back).
std::unique_ptr<formfile::TStream> OpenInput(const std::string& file) {
  if (file != "-") {
    return std::make_unique<formfile::TFileStream>(file, formfile::TFileStream::Mode::OpenRead);
  }
  auto memory = std::make_unique<formfile::TMemoryStream>();
  formfile::THandleStream standard_input(StandardInputHandle());
  char block[65536];
  while (const std::size_t got = standard_input.Read(block, sizeof block))
    memory->WriteBuffer(block, got);
  memory->SetPosition(0);
  return memory;
}

bool IsFormResource(formfile::TStream& input) {
  unsigned char start[3] = {};
  const std::size_t got = input.Read(start, sizeof start);
  input.Seek(-static_cast<std::int64_t>(got), formfile::SeekOrigin::Current);
  return got == 3 && start[0] == 0xFF && start[1] == 0x0A && start[2] == 0x00;
}

// Copies the rest of the input to the output as it is.
void CopyThrough(formfile::TStream& input, formfile::TStream& output) {
  char block[65536];
  while (const std::size_t got = input.Read(block, sizeof block)) output.WriteBuffer(block, got);
}

// Standard output goes to the system in large blocks. With --to-dfm, a
// regular file that is not opened for appending and stands at its end (as
// after "> out.dfm") receives the form resource file as it is made, behind a
// header of zeros that is filled in last, and is cut back to where it stood
// when the conversion fails; anything else (a pipe, a terminal, ">> out.dfm")
// receives nothing before the whole text has been read and the form is
// complete in memory.
int RunConversion(const std::string& file, bool to_text, const formfile::TConvertOptions& options) {
  std::unique_ptr<formfile::TStream> input;
  try {
    input = OpenInput(file);
    formfile::TBufferedHandleStream output(StandardOutputHandle());
    // Each direction passes what is already its result through unchanged: a
    // text form kept as .dfm, or a form resource file committed before a git
    // filter was set up.
    if (IsFormResource(*input) != to_text) {
      CopyThrough(*input, output);
      output.Flush();
    } else if (to_text) {
      formfile::ResourceToText(*input, output, options);
    } else {
      formfile::TextToResource(*input, output, options);
    }
  } catch (const formfile::Exception& error) {
    // Standard input was taken into memory; a file is read again once it
    // has been released.
    std::string bytes;
    if (auto* memory = dynamic_cast<formfile::TMemoryStream*>(input.get()))
      bytes.assign(memory->Memory(), static_cast<std::size_t>(memory->Size()));
    input.reset();
    if (bytes.empty() && error.Place().Known()) bytes = ReadAgain(file);
    PrintFailureLine(file, error.Message(), error.Place(), bytes);
    return kExitFailure;
  } catch (const std::exception& error) {
    WriteError("vormflip: " + file + ": " + error.what() + "\n");
    return kExitFailure;
  }
  return kExitSuccess;
}

// Standard output that remembers whether what was written so far ends with a
// line break.
class TTextOutput : public formfile::THandleStream {
 public:
  TTextOutput() : THandleStream(StandardOutputHandle()) {}

  std::size_t Write(const void* buffer, std::size_t count) override {
    const std::size_t put = THandleStream::Write(buffer, count);
    if (put > 0) at_line_start_ = static_cast<const char*>(buffer)[put - 1] == '\n';
    return put;
  }
  bool AtLineStart() const { return at_line_start_; }

 private:
  bool at_line_start_ = true;
};

// The text git shows for one version of a file: the text form of a form
// resource file, anything else as it is. A form that stops converting keeps
// the text written up to that point and gets one more line that says why, and
// the status stays 0, so that one damaged form never hides the rest of a
// history. Only a file that cannot be read at all fails.
int RunTextConversion(const std::string& file, const formfile::TConvertOptions& options) {
  std::unique_ptr<formfile::TStream> input;
  try {
    input = OpenInput(file);
  } catch (const std::exception& error) {
    WriteError("vormflip: " + file + ": " + error.what() + "\n");
    return kExitFailure;
  }
  TTextOutput output;
  try {
    if (IsFormResource(*input)) {
      formfile::ResourceToText(*input, output, options);
    } else {
      CopyThrough(*input, output);
    }
  } catch (const std::exception& error) {
    // The line ends as the text form's lines do; it says where in the file
    // the conversion stopped, as the other modes do.
    std::string where;
    if (const auto* placed = dynamic_cast<const formfile::Exception*>(&error);
        placed != nullptr && placed->Place().unit == formfile::TFailurePlace::Unit::Byte)
      where = "at byte " + std::to_string(placed->Place().number) + ": ";
    const std::string line_break = "\r\n";
    const std::string stopped = (output.AtLineStart() ? "" : line_break) +
                                "vormflip: the conversion stopped here: " + where + error.what() +
                                line_break;
    output.Write(stopped.data(), stopped.size());
  }
  return kExitSuccess;
}

}  // namespace

int RunCommandLine(const TCommandLine& command, const TSystemSettings& system_settings) {
  // What the command line says about the conversions, with what the system
  // says.
  TSystemSettings settings = system_settings;
  settings.options.encoding = command.encoding;
  settings.options.exact_numbers = command.exact_numbers;
  switch (command.mode) {
    case TCommandLine::Mode::Desktop:
      break;  // not a command-line mode
    case TCommandLine::Mode::Batch:
      return RunBatch(command.paths, command.jobs, settings);
    case TCommandLine::Mode::ToText:
      return RunConversion(command.paths.front(), true, settings.options);
    case TCommandLine::Mode::ToDfm:
      return RunConversion(command.paths.front(), false, settings.options);
    case TCommandLine::Mode::TextConv:
      return RunTextConversion(command.paths.front(), settings.options);
    case TCommandLine::Mode::Help:
      WriteOutput(kUsage);
      return kExitSuccess;
    case TCommandLine::Mode::Version:
      WriteOutput("vormflip " VORMFLIP_VERSION "\n");
      return kExitSuccess;
    case TCommandLine::Mode::Usage:
      WriteError("vormflip: " + command.problem + "\n");
      break;
  }
  WriteError(kUsage);
  return kExitUsage;
}

}  // namespace vormflip
