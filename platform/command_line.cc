/*
 * Turns argv into a list of options checked against a program's table, and answers the cases that
 * end the program before its own work. ReadCommandLine drives the rest: it parses, looks for
 * conflicts, then refuses on standard error or prints help or version on standard output. Failure
 * travels as text in CommandLine::error, where an empty string means success. The names in `given`
 * are views of the table's characters, so those must outlive the CommandLine.
 */
#include "platform/command_line.h"

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

const CommandOption* FindLong(std::span<const CommandOption> options, std::string_view name) {
  for (const CommandOption& option : options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const CommandOption* FindShort(std::span<const CommandOption> options, char name) {
  for (const CommandOption& option : options) {
    // A row without a short name holds 0 and must match no letter.
    if (option.short_name != 0 && option.short_name == name) return &option;
  }
  return nullptr;
}

// "-h, --help" or "    --preview FILE", as the usage shows an option.
std::string OptionSynopsis(const CommandOption& option) {
  // Four blanks take the place of "-h, ", so that the long names line up.
  std::string text = option.short_name != 0 ? std::string("-") + option.short_name + ", " : "    ";
  // Appended piece by piece: g++ 12 at -O2 warns falsely on "--" + std::string.
  text += "--";
  text += option.name;
  if (option.argument == OptionArgument::kRequired ||
      option.argument == OptionArgument::kRequiredThenOptional) {
    text += ' ';
    text += option.value_name;
  }
  if (option.argument == OptionArgument::kRequiredThenOptional) {
    text += " [";
    text += option.second_value_name;
    text += ']';
  }
  if (option.argument == OptionArgument::kOptional) {
    text += " [";
    text += option.value_name;
    text += ']';
  }
  return text;
}

}  // namespace

const GivenOption* CommandLine::Find(std::string_view name) const {
  // Searches from the back so that the last one wins. The result points into `given`; growing the
  // vector can leave it dangling.
  for (auto it = given.rbegin(); it != given.rend(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}

CommandLine ParseCommandLine(std::span<const char* const> arguments,
                             std::span<const CommandOption> options) {
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view word = arguments[i];
    // Accepted as the last word only: after it even "-h" is refused.
    if (word == "--") {
      if (i + 1 < arguments.size()) {
        line.error = "unexpected argument '" + std::string(arguments[i + 1]) + "'";
      }
      break;
    }
    const CommandOption* option = nullptr;
    std::optional<std::string> value;
    if (word.starts_with("--")) {
      const std::size_t equals = word.find('=');
      // "--undo=dir" has its '=' at 6, so the 4 characters after the dashes are the name; without
      // '=' npos takes the rest.
      option =
          FindLong(options, word.substr(2, equals == std::string_view::npos ? equals : equals - 2));
      if (option != nullptr && equals != std::string_view::npos) {
        // "--undo=" gives a value that is empty but present, so the next word is not taken for it.
        value = std::string(word.substr(equals + 1));
      }
    } else if (word.size() == 2 && word[0] == '-') {
      // Exactly two characters: "-hu" is no bundle of letters but ends as an unknown option, as
      // does a lone "-".
      option = FindShort(options, word[1]);
    } else if (word.empty() || word[0] != '-') {
      line.error = "unexpected argument '" + std::string(word) + "'";
      break;
    }
    if (option == nullptr) {
      line.error = "unknown option '" + std::string(word) + "'";
      break;
    }
    const std::string shown = "--" + std::string(option->name);
    if (option->argument == OptionArgument::kNone && value) {
      line.error = "option '" + shown + "' takes no value";
      break;
    }
    // Reads `i` by reference, so once a first value is taken it looks at the word behind that one.
    // An empty word counts as a value, since its first character is the terminator, not '-'.
    auto next_is_value = [&] { return i + 1 < arguments.size() && arguments[i + 1][0] != '-'; };
    const bool required = option->argument == OptionArgument::kRequired ||
                          option->argument == OptionArgument::kRequiredThenOptional;
    if (!value && required) {
      if (i + 1 == arguments.size()) {
        line.error = "option '" + shown + "' needs " + std::string(option->value_name);
        break;
      }
      value = arguments[++i];
    } else if (!value && option->argument == OptionArgument::kOptional && next_is_value()) {
      value = arguments[++i];
    }
    std::optional<std::string> second_value;
    if (option->argument == OptionArgument::kRequiredThenOptional && next_is_value()) {
      second_value = arguments[++i];
    }
    // Compares table names, so "-h --help" counts as a repeat. It must run before the push_back,
    // or an option would find itself.
    if (line.Find(option->name) != nullptr) {
      line.error = "option '" + shown + "' given twice";
      break;
    }
    line.given.push_back(GivenOption{option->name, std::move(value), std::move(second_value)});
  }
  return line;
}

std::string ConflictIn(const CommandLine& line, std::span<const OptionConflict> conflicts) {
  // The order of the conflict table, not of typing, decides which conflict is named and which
  // option comes first.
  for (const OptionConflict& conflict : conflicts) {
    if (line.Find(conflict.first) != nullptr && line.Find(conflict.second) != nullptr) {
      // Short: the line with the program's name and the help stays in 80 columns.
      return "--" + std::string(conflict.first) + " and --" + std::string(conflict.second) +
             " conflict";
    }
  }
  return "";
}

std::string OptionsHelp(std::span<const CommandOption> options) {
  std::size_t width = 0;
  for (const CommandOption& option : options) {
    width = std::max(width, OptionSynopsis(option).size());
  }
  std::string help;
  for (const CommandOption& option : options) {
    std::string synopsis = OptionSynopsis(option);
    // Where the longest synopsis is 24, "-h, --help" with its 10 gets 16 blanks. `width` is the
    // maximum over the same rows, so the subtraction cannot wrap below zero.
    help += "  " + synopsis + std::string(width - synopsis.size() + 2, ' ') +
            std::string(option.help) + "\n";
  }
  return help;
}

std::string RefusalLine(std::string_view program, const std::string& error) {
  const std::string name(program);
  return name + ": " + error + " (" + name + " --help lists the options)\n";
}

int RefuseCommandLine(std::string_view program, const std::string& error) {
  const std::string line = RefusalLine(program, error);
  std::fwrite(line.data(), 1, line.size(), stderr);
  return 2;
}

std::optional<std::string> HelpOrVersion(const CommandLine& line, const CommandUsage& usage) {
  if (line.Find("help") != nullptr) {
    return std::string(usage.summary) + OptionsHelp(usage.options) + std::string(usage.details);
  }
  if (line.Find("version") != nullptr) return std::string(usage.version);
  return std::nullopt;
}

std::optional<int> ReadCommandLine(int argc, const char* const* argv, const CommandUsage& usage,
                                   CommandLine& line) {
  // A program started with no argv[0] at all has no arguments either.
  line = ParseCommandLine(
      argc > 1 ? std::span(argv + 1, argv + argc) : std::span<const char* const>(), usage.options);
  // A parse error is kept; conflicts are sought only when there is none.
  if (line.error.empty()) line.error = ConflictIn(line, usage.conflicts);
  // Refusal comes before help, so "--help" beside an unknown option still gives status 2.
  if (!line.error.empty()) return RefuseCommandLine(usage.program, line.error);
  const std::optional<std::string> text = HelpOrVersion(line, usage);
  if (!text) return std::nullopt;
  std::fwrite(text->data(), 1, text->size(), stdout);
  return 0;
}

}  // namespace platform
