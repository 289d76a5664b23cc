// The command line of a program, read against a table of its options.
//
// Each program lists its options in a table of CommandOption; ParseCommandLine
// checks the arguments against it and OptionsHelp writes the table's lines
// for the usage. A new option is one more row and the program's answer to it.
#ifndef PLATFORM_COMMAND_LINE_H_
#define PLATFORM_COMMAND_LINE_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class OptionArgument {
  kNone,      // --list
  kRequired,  // --preview FILE or --preview=FILE
  kOptional,  // --undo, --undo DIR or --undo=DIR; a next word that begins with '-' is not taken
  // --suggest FILE or --suggest FILE DIR: a second value, taken as kOptional takes one.
  kRequiredThenOptional,
};

struct CommandOption {
  std::string_view name;        // the long name without its "--": "help"
  char short_name;              // 'h' for "-h", or 0 for none
  OptionArgument argument;      // whether a value follows
  std::string_view value_name;  // how the usage shows the value: "FILE"
  std::string_view help;        // the option's line in the usage
  // How the usage shows the second value of kRequiredThenOptional: "DIR".
  std::string_view second_value_name = "";
};

// One option as the command line gave it.
struct GivenOption {
  std::string_view name;             // the long name of its row
  std::optional<std::string> value;  // its value, when it has one
  // The second value of kRequiredThenOptional, when it was given.
  std::optional<std::string> second_value;
};

struct CommandLine {
  std::vector<GivenOption> given;  // in the order typed
  std::string error;               // empty, or why the arguments are refused

  // The option `name` when it was given (the last time), else nullptr.
  const GivenOption* Find(std::string_view name) const;
};

// Reads `arguments` (without the program's name) against `options`. Every
// argument must be an option of the table ("--" ends nothing: the programs
// take no other words), and none may come twice; the first that is not, or
// comes again, sets `error`.
CommandLine ParseCommandLine(std::span<const char* const> arguments,
                             std::span<const CommandOption> options);

// The table's lines for the usage, one an option: "  -h, --help     show ...".
std::string OptionsHelp(std::span<const CommandOption> options);

// "`program`: `error` (`program` --help lists the options)" and a line end.
std::string RefusalLine(std::string_view program, const std::string& error);

// Writes the RefusalLine to standard error and gives the exit status for a
// refused command line, 2.
int RefuseCommandLine(std::string_view program, const std::string& error);

// Two options that mean nothing together, by their long names.
struct OptionConflict {
  std::string_view first;
  std::string_view second;
};

// "--undo and --list conflict" for the first of
// `conflicts` whose two options `line` gives, else "".
std::string ConflictIn(const CommandLine& line, std::span<const OptionConflict> conflicts);

// What a program tells of itself on its command line. Its option table
// holds "help" and "version".
struct CommandUsage {
  std::string_view program;  // "torvel"
  std::string_view version;  // the line that --version prints
  std::string_view summary;  // the usage up to the options
  std::string_view details;  // the usage after them
  std::span<const CommandOption> options;
  std::span<const OptionConflict> conflicts = {};  // refused like a wrong option
};

// The usage when `line` asks for --help, the version line for --version,
// else nothing.
std::optional<std::string> HelpOrVersion(const CommandLine& line, const CommandUsage& usage);

// Reads the command line of `argv` into `line` and answers what every
// program answers alike: a refused command line, conflicts included
// (status 2), --help and
// --version (status 0). Returns that status, or nothing when the program
// is to run with the options of `line`.
std::optional<int> ReadCommandLine(int argc, const char* const* argv, const CommandUsage& usage,
                                   CommandLine& line);

}  // namespace platform

#endif  // PLATFORM_COMMAND_LINE_H_
