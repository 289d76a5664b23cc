/*
 * Checks the parser, the conflict search and the usage listing against one small table with a row
 * for each kind of OptionArgument. Parsed flattens a parse to one string, so that a case is a list
 * of words beside the text expected of it. The tests share the table, so a changed row can alter
 * what any of them expects.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// No row is named "version", so that "--version" can stand as an unknown option below.
const CommandOption kOptions[] = {
    {"help", 'h', OptionArgument::kNone, "", "show this help and exit"},
    {"preview", 0, OptionArgument::kRequired, "FILE", "show FILE"},
    {"undo", 'u', OptionArgument::kOptional, "DIR", "undo the last rebuild in DIR"},
    {"suggest", 0, OptionArgument::kRequiredThenOptional, "FILE", "suggest for DIR", "DIR"},
};

// The options given, as "name" or "name=value", or the error.
std::string Parsed(std::vector<const char*> arguments) {
  CommandLine line = ParseCommandLine(arguments, kOptions);
  // On an error the options read before it are left out, so a case checks either the error or the
  // options.
  if (!line.error.empty()) return "error: " + line.error;
  std::string parsed;
  for (const GivenOption& option : line.given) {
    if (!parsed.empty()) parsed += " ";
    // Keeps an absent value apart from an empty one: "--undo" shows as "undo", "--undo=" as
    // "undo=".
    parsed += std::string(option.name) + (option.value ? "=" + *option.value : "");
    if (option.second_value) parsed += "," + *option.second_value;
  }
  return parsed;
}

TEST(CommandLineTest, ReadsTheArgumentsAgainstTheTable) {
  struct Case {
    std::vector<const char*> arguments;
    const char* parsed;
  } cases[] = {
      {{}, ""},
      {{"--help"}, "help"},
      {{"-h"}, "help"},
      {{"--"}, ""},
      {{"--preview", "a.dat"}, "preview=a.dat"},
      {{"--preview=a.dat"}, "preview=a.dat"},
      {{"--preview", "-x"}, "preview=-x"},  // a needed value is taken as it is
      {{"--preview="}, "preview="},
      {{"--undo"}, "undo"},
      {{"--undo", "dir"}, "undo=dir"},
      {{"-u", "dir", "-h"}, "undo=dir help"},
      {{"--undo", "-h"}, "undo help"},
      {{"--undo=", "-h"}, "undo= help"},
      {{"--version"}, "error: unknown option '--version'"},
      {{"--hel"}, "error: unknown option '--hel'"},
      {{"-x"}, "error: unknown option '-x'"},
      {{"-hu"}, "error: unknown option '-hu'"},
      {{"-"}, "error: unknown option '-'"},
      {{"C:"}, "error: unexpected argument 'C:'"},
      {{"-h", "extra"}, "error: unexpected argument 'extra'"},
      {{"--", "-h"}, "error: unexpected argument '-h'"},
      {{""}, "error: unexpected argument ''"},
      {{"--help=yes"}, "error: option '--help' takes no value"},
      {{"--preview"}, "error: option '--preview' needs FILE"},
      {{"--suggest", "a.tsv"}, "suggest=a.tsv"},
      {{"--suggest", "a.tsv", "dir"}, "suggest=a.tsv,dir"},
      {{"--suggest=a.tsv", "dir", "-h"}, "suggest=a.tsv,dir help"},
      {{"--suggest", "a.tsv", "-h"}, "suggest=a.tsv help"},
      {{"--suggest", "a.tsv", "dir", "more"}, "error: unexpected argument 'more'"},
      {{"--suggest"}, "error: option '--suggest' needs FILE"},
      {{"--preview", "a", "--preview", "b"}, "error: option '--preview' given twice"},
      {{"--undo", "-u"}, "error: option '--undo' given twice"},
      {{"-h", "--help"}, "error: option '--help' given twice"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The words joined, to tell a failing case from the others.
    for (const char* argument : c.arguments) shown += std::string(argument) + " ";
    EXPECT_EQ(c.parsed, Parsed(c.arguments)) << shown;
  }
}

TEST(CommandLineTest, OptionsThatConflictAreFound) {
  // The second case below gives all three options and so meets both conflicts; the first row is
  // the one reported, with "undo" named first although "--preview" was typed first.
  const OptionConflict conflicts[] = {{"undo", "preview"}, {"help", "undo"}};
  const struct {
    std::vector<const char*> arguments;
    const char* conflict;
  } kCases[] = {
      {{"--undo", "--preview", "a"}, "--undo and --preview conflict"},
      {{"--preview=a", "-u", "-h"}, "--undo and --preview conflict"},
      {{"-h", "-u"}, "--help and --undo conflict"},
      {{"--undo"}, ""},
      {{"--preview", "a", "-h"}, ""},
  };
  for (const auto& c : kCases) {
    // ConflictIn does not look at the parse error, so the arguments here must parse cleanly for a
    // case to mean anything.
    EXPECT_EQ(c.conflict, ConflictIn(ParseCommandLine(c.arguments, kOptions), conflicts))
        << c.arguments.size();
  }
}

TEST(CommandLineTest, TheUsageListsEveryOptionInAColumn) {
  // The longest synopsis, that of "suggest", is 24 characters; with 2 blanks before it and 2
  // after, the help texts start at column 29.
  EXPECT_EQ(
      "  -h, --help                show this help and exit\n"
      "      --preview FILE        show FILE\n"
      "  -u, --undo [DIR]          undo the last rebuild in DIR\n"
      "      --suggest FILE [DIR]  suggest for DIR\n",
      OptionsHelp(kOptions));
}

}  // namespace
}  // namespace platform
