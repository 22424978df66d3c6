#include "app/core/cli.h"

#include <memory>
#include <string_view>

#include "app/core/batch.h"
#include "app/core/diagnosis.h"
#include "app/core/outcome.h"
#include "app/core/pipeinput.h"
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
    "--exact-numbers (with --batch, --to-text, --to-dfm, --textconv): floats without loss: to\n"
    "  text with the digits that give back their value (up to 21, not 15; whole ones as 100.0),\n"
    "  to a form rounded once to the nearest value.\n"
    "These options go before the paths.\n"
    "FILE may be - for standard input. --to-text writes a FILE that is text through unchanged,\n"
    "and --to-dfm one that is a form resource file, so that both can serve as a git filter.\n"
    "--textconv ends a form that stops converting with a line that says why, and exits 0.\n"
    "Exit status: 0 when everything converted, 1 when something failed, 2 for a usage error.\n";

// Standard output that did not take all that was written to it: a failure
// like any other, which the status shows.
int OutputFailed() {
  WriteError("vormflip: standard output: " + std::string(formfile::messages::kStreamWriteError) +
             "\n");
  return kExitFailure;
}

int RunBatch(const std::vector<std::string>& paths, int jobs, const TSystemSettings& settings) {
  const bool colours = OutputTakesColours();
  bool all_succeeded = true;
  bool output_taken = true;
  // A bad text form does not stop a batch here: its line carries the message.
  ConvertBatch(paths, jobs, settings, [&](std::size_t index, const TOutcome& outcome) {
    const std::string& path = paths[index];
    output_taken = WriteOutput(CommandLineResultLine(path, outcome, colours)) && output_taken;
    // A conversion that stopped somewhere in the file also says where, on
    // standard error, so that the lines above stay as the log shows them;
    // with what the conversion raised, without the log's words.
    if (outcome.place.Known()) WriteError(FailureLine(path, outcome));
    all_succeeded = all_succeeded && outcome.Succeeded();
  });
  if (!output_taken) return OutputFailed();
  return all_succeeded ? kExitSuccess : kExitFailure;
}

// The input of --to-text, --to-dfm and --textconv: a file kept from others
// while it is read, or standard input. One that cannot move back (a pipe)
// is read as it comes, with only a bounded part kept for looking back.
struct TInput {
  std::unique_ptr<formfile::TStream> stream;
  formfile::FileHandle handle = formfile::kNoHandle;  // the file under it
};

TInput OpenInput(const std::string& file) {
  TInput input;
  if (file == "-") {
    input.handle = StandardInputHandle();
    input.stream = std::make_unique<formfile::TBufferedHandleStream>(input.handle);
  } else {
    auto opened =
        std::make_unique<formfile::TFileStream>(file, formfile::TFileStream::Mode::OpenRead);
    input.handle = opened->Handle();
    input.stream = std::move(opened);
  }
  // Standard input counts from where it stands, as a pipe does.
  if (file == "-" || input.stream->Position() < 0)
    input.stream = std::make_unique<TPipeInput>(std::move(input.stream));
  return input;
}

// What the first bytes of an input say it is.
enum class TStart { FormResource, LikeFormResource, Other };

TStart StartOf(formfile::TStream& input) {
  unsigned char start[3] = {};
  const std::size_t got = input.Read(start, sizeof start);
  input.Seek(-static_cast<std::int64_t>(got), formfile::SeekOrigin::Current);
  if (got == 3 && start[0] == 0xFF && start[1] == 0x0A && start[2] == 0x00)
    return TStart::FormResource;
  // A form resource file's mark, but not its header: damaged (its line ends
  // converted, say), or cut short. No text starts so, but UTF-16 does.
  if (got >= 1 && start[0] == 0xFF && !(got >= 2 && start[1] == 0xFE))
    return TStart::LikeFormResource;
  return TStart::Other;
}

// Copies the rest of the input to the output as it is.
void CopyThrough(formfile::TStream& input, formfile::TStream& output) {
  char block[65536];
  while (const std::size_t got = input.Read(block, sizeof block)) output.WriteBuffer(block, got);
}

// The output that is the input itself (as "f.txt >> f.txt" makes it) would
// read what it writes: refused, as cat does, before a byte is written.
bool RefuseOutputIntoInput(const std::string& file, const TInput& input) {
  if (!formfile::SameDiskFile(input.handle, StandardOutputHandle())) return false;
  WriteError(FailureLine(file, TOutcome::Failed("input file is output file")));
  return true;
}

// Says why the conversion of `file` failed, with the hint of the damage,
// which looks back into the input while it is still open.
void ReportFailure(const std::string& file, const formfile::Exception& error,
                   formfile::TStream& input) {
  std::string hint;
  if (error.Place().Known()) hint = DamageHint(error.Message(), error.Place(), input);
  WriteError(FailureLine(file, TOutcome::Failed(error, hint)));
}

// Standard output goes to the system in large blocks. A regular file that is
// not opened for appending and stands at its end (as after "> out.dfm") is
// cut back to where it stood when the conversion fails; with --to-dfm it
// receives the form resource file as it is made, behind a header of zeros
// that is filled in last. With --to-dfm anything else (a pipe, a terminal,
// ">> out.dfm") receives nothing before the whole text has been read and the
// form is complete in memory; with --to-text it keeps the text written up to
// the failure.
int RunConversion(const std::string& file, bool to_text, const formfile::TConvertOptions& options) {
  TInput input;
  try {
    input = OpenInput(file);
  } catch (const std::exception& error) {
    WriteError(FailureLine(file, TOutcome::Failed(error.what())));
    return kExitFailure;
  }
  if (RefuseOutputIntoInput(file, input)) return kExitFailure;
  formfile::TBufferedHandleStream output(StandardOutputHandle());
  const std::int64_t start =
      output.CanRewrite() && output.Position() == output.Size() ? output.Position() : -1;
  try {
    try {
      // Each direction passes what is already its result through unchanged:
      // a text form kept as .dfm, or a form resource file committed before a
      // git filter was set up. Only text passes as text: a file that starts
      // like a form resource file is converted, and fails if it is damaged,
      // so that a filter never stores a damaged form as text.
      const TStart kind = StartOf(*input.stream);
      if (to_text ? kind == TStart::Other : kind == TStart::FormResource) {
        CopyThrough(*input.stream, output);
      } else if (to_text) {
        formfile::ResourceToText(*input.stream, output, options);
      } else {
        formfile::TextToResource(*input.stream, output, options);
      }
      output.Flush();
    } catch (...) {
      if (start >= 0) {
        try {
          output.SetSize(start);
        } catch (const formfile::Exception&) {
          // The failure that ended the conversion is the one to report.
        }
      }
      throw;
    }
  } catch (const formfile::Exception& error) {
    ReportFailure(file, error, *input.stream);
    return kExitFailure;
  } catch (const std::exception& error) {
    WriteError(FailureLine(file, TOutcome::Failed(error.what())));
    return kExitFailure;
  }
  return kExitSuccess;
}

// Standard output that remembers whether what was written so far ends with a
// line break, and whether a write fell short.
class TTextOutput : public formfile::THandleStream {
 public:
  TTextOutput() : THandleStream(StandardOutputHandle()) {}

  std::size_t Write(const void* buffer, std::size_t count) override {
    const std::size_t put = THandleStream::Write(buffer, count);
    if (put > 0) at_line_start_ = static_cast<const char*>(buffer)[put - 1] == '\n';
    if (put < count) failed_ = true;
    return put;
  }
  bool AtLineStart() const { return at_line_start_; }
  bool Failed() const { return failed_; }

 private:
  bool at_line_start_ = true;
  bool failed_ = false;
};

// The text git shows for one version of a file: the text form of a form
// resource file, anything else as it is. A form that stops converting keeps
// the text written up to that point and gets one more line that says why, and
// the status stays 0, so that one damaged form never hides the rest of a
// history. A file that cannot be read at all fails, and so does a text that
// cannot be written: git would keep an empty text for the form.
int RunTextConversion(const std::string& file, const formfile::TConvertOptions& options) {
  TInput input;
  try {
    input = OpenInput(file);
  } catch (const std::exception& error) {
    WriteError(FailureLine(file, TOutcome::Failed(error.what())));
    return kExitFailure;
  }
  if (RefuseOutputIntoInput(file, input)) return kExitFailure;
  TTextOutput output;
  try {
    if (StartOf(*input.stream) == TStart::FormResource) {
      formfile::ResourceToText(*input.stream, output, options);
    } else {
      CopyThrough(*input.stream, output);
    }
  } catch (const std::exception& error) {
    const auto* placed = dynamic_cast<const formfile::Exception*>(&error);
    const TOutcome outcome =
        placed != nullptr ? TOutcome::Failed(*placed) : TOutcome::Failed(error.what());
    if (!output.Failed()) {
      // The line ends as the text form's lines do; it says where in the file
      // the conversion stopped, as the other modes do.
      const std::string line_break = "\r\n";
      const std::string stopped =
          (output.AtLineStart() ? "" : line_break) + StoppedHereLine(outcome) + line_break;
      output.Write(stopped.data(), stopped.size());
    }
    if (output.Failed()) {
      WriteError(
          FailureLine(file, TOutcome::Failed(std::string(formfile::messages::kStreamWriteError))));
      return kExitFailure;
    }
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
      return WriteOutput(kUsage) ? kExitSuccess : OutputFailed();
    case TCommandLine::Mode::Version:
      return WriteOutput("vormflip " VORMFLIP_VERSION "\n") ? kExitSuccess : OutputFailed();
    case TCommandLine::Mode::Usage:
      // The problem may quote an argument: a name with control bytes in it.
      WriteError(EscapeControlBytes("vormflip: " + command.problem) + "\n");
      break;
  }
  WriteError(kUsage);
  return kExitUsage;
}

}  // namespace vormflip
