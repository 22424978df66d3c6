/*
 * Turns the argument list into a TCommandLine in two stages. A loop first reads options from left
 * to right, stopping at the first path or after "--", and everything left becomes the paths. The
 * finished set of options then settles the final mode, and combinations that don't fit it are
 * refused, so the order of the options among themselves doesn't decide what is accepted. Errors
 * don't throw: they return at once as a command in Usage mode that carries the message.
 */
#include "app/core/commandline.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vormflip {

namespace {

// One spelling of an option that selects a mode; two spellings may share a mode, as "--help" and
// "-h" do.
struct TOption {
  const char* name;
  TCommandLine::Mode mode;
};
constexpr TOption kOptions[] = {
    {"--batch", TCommandLine::Mode::Batch},     {"--to-text", TCommandLine::Mode::ToText},
    {"--to-dfm", TCommandLine::Mode::ToDfm},    {"--textconv", TCommandLine::Mode::TextConv},
    {"--help", TCommandLine::Mode::Help},       {"-h", TCommandLine::Mode::Help},
    {"--version", TCommandLine::Mode::Version},
};

// Starts from a fresh command, so nothing parsed before the error reaches the caller, only the
// mode and the message.
TCommandLine Usage(std::string problem) {
  TCommandLine command;
  command.mode = TCommandLine::Mode::Usage;
  command.problem = std::move(problem);
  return command;
}

// The encoding an --encoding names.
std::optional<formfile::Encoding> EncodingNamed(std::string_view name) {
  if (name == "classic") return formfile::Encoding::Classic;
  if (name == "wide") return formfile::Encoding::Wide;
  if (name == "utf8") return formfile::Encoding::Utf8;
  return std::nullopt;
}

// The N of "-j N": 1 to kMaxJobs in decimal digits, else 0.
int JobCount(const std::string& text) {
  // Three digits are enough for kMaxJobs and keep the sum below 1000, so it cannot overflow.
  // Leading zeros count too: "008" gives 8, but "0008" is refused.
  if (text.empty() || text.size() > 3) return 0;
  int count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    count = count * 10 + (c - '0');
  }
  return count >= 1 && count <= kMaxJobs ? count : 0;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine command;
  std::size_t i = 0;
  bool mode_given = false;
  bool jobs_given = false;
  bool conversion_option_given = false;  // --encoding, --exact-numbers
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      ++i;
      break;
    }
    if (argument.size() < 2 || argument[0] != '-') break;  // the first path ("-" included)
    // Matches by prefix, ahead of the table of modes, so "-jobs" is reported as a bad number, not
    // as an unknown option.
    if (argument.rfind("-j", 0) == 0) {
      const bool separate = argument.size() == 2;
      if (separate && i + 1 == arguments.size()) return Usage("-j needs a number");
      // The separate form steps i onto the number, and the loop's own increment then passes it;
      // "-j8" and "-j 8" both give 8.
      command.jobs = JobCount(separate ? arguments[++i] : argument.substr(2));
      if (command.jobs == 0)
        return Usage("-j takes a number from 1 to " + std::to_string(kMaxJobs));
      jobs_given = true;
      continue;
    }
    if (argument == "-r" || argument == "--recursive") {
      command.recursive = true;
      continue;
    }
    if (argument == "--in-place" || argument == "--check" || argument == "--quiet" ||
        argument == "--progress") {
      (argument == "--in-place" ? command.in_place
       : argument == "--check"  ? command.check
       : argument == "--quiet"  ? command.quiet
                                : command.progress) = true;
      continue;
    }
    if (argument == "--encoding" || argument.starts_with("--encoding=")) {
      const bool separate = argument == "--encoding";
      if (separate && i + 1 == arguments.size()) return Usage("--encoding needs an encoding");
      // sizeof counts the terminating null, hence the - 1: 11 characters are dropped, and
      // "--encoding=wide" leaves "wide".
      const std::optional<formfile::Encoding> encoding =
          EncodingNamed(separate ? std::string_view(arguments[++i])
                                 : std::string_view(argument).substr(sizeof "--encoding=" - 1));
      if (!encoding) return Usage("--encoding takes classic, wide or utf8");
      command.encoding = *encoding;
      conversion_option_given = true;
      continue;
    }
    if (argument == "--exact-numbers") {
      command.exact_numbers = true;
      conversion_option_given = true;
      continue;
    }
    const TOption* option = nullptr;
    for (const TOption& known : kOptions)
      if (argument == known.name) option = &known;
    if (option == nullptr) return Usage("unknown option " + argument);
    // A repeated mode is refused even when it is the same one, as in "-h --help".
    if (mode_given)
      return Usage("only one of --batch, --to-text, --to-dfm, --textconv, --help, --version");
    command.mode = option->mode;
    mode_given = true;
  }
  command.paths.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
  const bool walk_options = command.recursive || command.quiet || command.progress;
  const bool directed_options = command.in_place || command.check;
  // Must come before the test for Directed below: "--check a.dfm" becomes ToText here, then
  // Directed with to_text true.
  if (command.check && !mode_given) command.mode = TCommandLine::Mode::ToText;
  const bool to_text_or_dfm =
      command.mode == TCommandLine::Mode::ToText || command.mode == TCommandLine::Mode::ToDfm;
  // -j alone doesn't lead to Directed: "--to-text -j 4 a.dfm" stays ToText and is refused below,
  // while adding -r makes it valid.
  if (to_text_or_dfm && (walk_options || directed_options)) {
    // Keeps the direction before the next line overwrites the mode that held it.
    command.to_text = command.mode == TCommandLine::Mode::ToText;
    command.mode = TCommandLine::Mode::Directed;
  }
  if (command.in_place && command.check) return Usage("--in-place and --check exclude each other");
  if (directed_options && command.mode != TCommandLine::Mode::Directed)
    return Usage("--in-place and --check go with --to-text or --to-dfm");
  if ((walk_options || jobs_given) && command.mode != TCommandLine::Mode::Batch &&
      command.mode != TCommandLine::Mode::Directed)
    return Usage(walk_options ? "-r, --quiet and --progress go with --batch, --to-text or --to-dfm"
                              : "-j goes with --batch, or --to-text and --to-dfm over files");
  if (conversion_option_given && command.mode != TCommandLine::Mode::Batch &&
      command.mode != TCommandLine::Mode::ToText && command.mode != TCommandLine::Mode::ToDfm &&
      command.mode != TCommandLine::Mode::TextConv && command.mode != TCommandLine::Mode::Directed)
    return Usage(
        "--encoding and --exact-numbers go with --batch, --to-text, --to-dfm and --textconv");
  // The number of paths is checked against the final mode: "--to-text a b" fails, but "--to-text
  // --quiet a b" is Directed and passes. Desktop falls to the default and takes any number, none
  // included.
  switch (command.mode) {
    case TCommandLine::Mode::Batch:
      if (command.paths.empty()) return Usage("--batch needs at least one path");
      break;
    case TCommandLine::Mode::Directed:
      if (command.paths.empty()) return Usage("--to-text and --to-dfm need at least one path");
      break;
    case TCommandLine::Mode::ToText:
    case TCommandLine::Mode::ToDfm:
    case TCommandLine::Mode::TextConv:
      if (command.paths.size() != 1)
        return Usage("--to-text, --to-dfm and --textconv take exactly one FILE");
      break;
    case TCommandLine::Mode::Help:
    case TCommandLine::Mode::Version:
      if (!command.paths.empty()) return Usage("--help and --version take no paths");
      break;
    default:
      break;
  }
  return command;
}

}  // namespace vormflip
