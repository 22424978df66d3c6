#include "app/core/commandline.h"

#include <utility>

namespace vormflip {

namespace {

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

TCommandLine Usage(std::string problem) {
  TCommandLine command;
  command.mode = TCommandLine::Mode::Usage;
  command.problem = std::move(problem);
  return command;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine command;
  std::size_t i = 0;
  bool mode_given = false;
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      ++i;
      break;
    }
    if (argument.size() < 2 || argument[0] != '-') break;  // the first path ("-" included)
    const TOption* option = nullptr;
    for (const TOption& known : kOptions)
      if (argument == known.name) option = &known;
    if (option == nullptr) return Usage("unknown option " + argument);
    if (mode_given)
      return Usage("only one of --batch, --to-text, --to-dfm, --textconv, --help, --version");
    command.mode = option->mode;
    mode_given = true;
  }
  command.paths.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
  switch (command.mode) {
    case TCommandLine::Mode::Batch:
      if (command.paths.empty()) return Usage("--batch needs at least one path");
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
