#include "app/core/cli.h"

#include <memory>
#include <string_view>

#include "app/core/batch.h"
#include "app/core/diagnosis.h"
#include "app/core/directed.h"
#include "app/core/dispatch.h"
#include "app/core/filelist.h"
#include "app/core/formshape.h"
#include "app/core/outcome.h"
#include "app/core/pipeinput.h"
#include "app/core/progress.h"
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
    "       vormflip --to-text|--to-dfm [-r] [--in-place|--check] [OPTION...] [--] PATH...\n"
    "                                          converts by content in one direction, a line per "
    "file\n"
    "       vormflip --help | --version\n"
    "\n"
    "PATH ending in .dfm (any letter case) becomes PATH.txt; PATH ending in .txt becomes "
    "PATH.dfm.\n"
    "--batch -j N converts N files at once (1 when not given); the lines keep the PATHs' order.\n"
    "--encoding classic|wide|utf8 (with --batch, --to-dfm, and over files): the tags text forms\n"
    "  become; classic, the default, for every reader; wide and utf8 as later versions write\n"
    "  (Unicode strings, Null, Single, Currency, Date and Int64 values, positions as written),\n"
    "  utf8 with every string outside ASCII as UTF-8.\n"
    "--exact-numbers (with --batch, --to-text, --to-dfm, --textconv, and over files): floats\n"
    "  without loss: to text with the digits that give back their value (up to 21, not 15;\n"
    "  whole ones as 100.0), to a form rounded once to the nearest value.\n"
    "These options go before the paths.\n"
    "FILE may be - for standard input. --to-text writes a FILE that is text through unchanged,\n"
    "and --to-dfm one that is a form resource file, so that both can serve as a git filter.\n"
    "--textconv ends a form that stops converting with a line that says why, and exits 0.\n"
    "\n"
    "-r, --recursive  walk the folders among the PATHs for their .dfm files (by name order;\n"
    "                 links are not followed, pipes and devices skipped); --batch takes it too\n"
    "--in-place       put each result under the file's own name once it is complete\n"
    "--check          convert nothing; report forms in the other shape and those that do not\n"
    "                 convert (--check alone is --to-text --check)\n"
    "--quiet          print only failures      --progress  progress and summary off a terminal\n"
    "With --to-text a form resource file is converted and a text form skipped; --to-dfm the\n"
    "other way round. Without --in-place the result goes to FILE.txt or FILE.dfm. -j N as above.\n"
    "Exit status: 0 when everything converted (or passed), 1 when something failed (or a check\n"
    "found something), 2 for a usage error.\n";

// Standard output that did not take all that was written to it: a failure
// like any other, which the status shows.
int OutputFailed() {
  WriteError("vormflip: standard output: " + std::string(formfile::messages::kStreamWriteError) +
             "\n");
  return kExitFailure;
}

// --batch and the directed work over files and folders: a line per file on
// standard output (with --quiet only for failures), where a conversion
// stopped on standard error, and with progress and a summary where they are
// wanted.
int RunFiles(const TCommandLine& command, const TSystemSettings& settings) {
  const TFileList list = ListFiles(command.paths, command.recursive, settings.path_lead_bytes);
  for (const std::string& folder : list.empty_folders)
    WriteError(EscapeControlBytes("vormflip: " + folder + ": no .dfm file in it") + "\n");
  std::vector<std::string> paths;
  paths.reserve(list.items.size());
  for (const TFileItem& item : list.items) paths.push_back(item.path);

  const bool directed = command.mode == TCommandLine::Mode::Directed;
  TDirectedJob job;
  job.direction = command.to_text ? TDirection::ToText : TDirection::ToDfm;
  job.action = command.check      ? TAction::Check
               : command.in_place ? TAction::InPlace
                                  : TAction::Beside;
  const TBatchWork work = {[&](std::size_t index) {
                             const TFileItem& item = list.items[index];
                             if (item.outcome) return *item.outcome;
                             if (!directed)
                               return ConvertPath(item.path, settings, TCaught::Everything,
                                                  item.walked
                                                      ? formfile::TFileStream::Mode::OpenReadRegular
                                                      : formfile::TFileStream::Mode::OpenRead);
                             if (!IsExistingFile(item.path))
                               return TOutcome::Refused(TOutcomeKind::NotFound);
                             TDirectedJob this_job = job;
                             this_job.walked = item.walked;
                             return ConvertDirected(item.path, this_job, settings.options);
                           },
                           [&](std::size_t index) {
                             const TFileItem& item = list.items[index];
                             if (item.outcome) return std::string();
                             return directed ? DirectedOutputPath(item.path, job)
                                             : OutputPathOf(item.path, settings.path_lead_bytes);
                           }};

  const bool colours = OutputTakesColours();
  const bool told = !command.quiet && (command.progress || ErrorIsTerminal());
  const TLineWords words = command.check ? TLineWords::Check : TLineWords::Conversion;
  TProgress progress(paths.size(), told);
  TTally tally;
  bool output_taken = true;
  // A bad text form does not stop the run: its line carries the message.
  RunBatchWork(paths, command.jobs, work, [&](std::size_t index, const TOutcome& outcome) {
    const std::string& path = paths[index];
    tally.Count(outcome);
    const bool failed = !outcome.Succeeded() && outcome.kind != TOutcomeKind::Skipped;
    if (!command.quiet || failed) {
      progress.Clear();
      output_taken =
          WriteOutput(CommandLineResultLine(path, outcome, colours, words)) && output_taken;
      // A conversion that stopped somewhere in the file also says where, on
      // standard error, so that the lines above stay as the log shows them;
      // with what the conversion raised, without the log's words. So does a
      // folder named without -r.
      if (outcome.place.Known() ||
          (outcome.kind == TOutcomeKind::NotFound && !outcome.message.empty()))
        WriteError(FailureLine(path, outcome));
    }
    progress.Update(index + 1, tally);
  });
  progress.Clear();
  if (told) WriteError(SummaryLine(tally, command.check));
  if (!output_taken) return OutputFailed();
  return tally.failed == 0 ? kExitSuccess : kExitFailure;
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
    case TCommandLine::Mode::Directed:
      return RunFiles(command, settings);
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
