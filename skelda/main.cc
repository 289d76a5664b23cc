// SKELDA: the table of the places of birth, christening, death, burial and
// marriage in a PAF database, on the screen and, on request, the printer and
// skelda.dat.
#include <memory>
#include <optional>

#include "platform/command_line.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/program.h"
#include "skelda/skelda.h"

namespace {

// The options; a new one is a row here and its answer in main.
const platform::CommandOption kOptions[] = {
    {"help", 'h', platform::OptionArgument::kNone, "", "show this help and exit"},
    {"version", 0, platform::OptionArgument::kNone, "", "show the version and exit"},
};

constexpr char kVersion[] = "skelda 1.2 (23 Feb 1994)\n";

constexpr char kUsageTop[] =
    "Usage: skelda [OPTION]...\n"
    "Lists the four place levels of every birth, christening, death, burial and\n"
    "marriage in the PAF files INDIV2.DAT, MARR2.DAT and NAME2.DAT as a table:\n"
    "on the screen, and on request on the printer (appended to lpt1.prn in the\n"
    "current directory) and in skelda.dat in the data directory, both CP437\n"
    "text (iconv -f CP437 shows them in UTF-8). It only reads the PAF files.\n"
    "\n"
    "SKELDA is interactive: it takes an 80x25 terminal and asks for everything,\n"
    "the directory of the PAF files first (a path such as ~/paf or ., or a DOS\n"
    "path: C: is the current directory). Where it says \"Press <PAUSE> to stop\n"
    "scrolling\", Ctrl-S holds the screen and Ctrl-Q lets it go on. When standard\n"
    "input is not a terminal it reads its keys and lines from it, for example:\n"
    "  printf 'C:\\nNY                    ' | skelda\n"
    "\n"
    "Options:\n";

constexpr char kUsageEnd[] =
    "\n"
    "Exit status: 0 when it runs through (aborting included), 1 when piped input\n"
    "ends while it waits for a key or a line, 2 after a run-time error or on a\n"
    "bad argument, 3 when it refused the directory or an output file and listed\n"
    "nothing.\n"
    "\n"
    "More in skelda(1) and in README.md, installed as share/doc/pafutils/README.md.\n";

const platform::CommandUsage kUsage = {"skelda", kVersion, kUsageTop, kUsageEnd, kOptions};

}  // namespace

int main(int argc, char** argv) {
  platform::CommandLine line;
  if (std::optional<int> status = platform::ReadCommandLine(argc, argv, kUsage, line)) {
    return *status;
  }
  int refused = 0;
  const int status = platform::RunProgram("skelda", [&refused](platform::Console& console) {
    // LPT1 is taken at the start, whatever the user answers later.
    std::unique_ptr<platform::Printer> printer = platform::NewFilePrinter();
    try {
      refused = skelda::RunSkelda(console, platform::HostFileSystem(), *printer);
    } catch (const platform::Failure& failure) {
      // SKELDA only reads the PAF files: whatever failed, they stand.
      throw failure.WithAdvice(
          failure.error().number == platform::kDiskReadError
              ? "Your PAF files are unchanged: SKELDA only reads them. pafcheck tells what is "
                "wrong with them."
              : "Your PAF files are unchanged: SKELDA only reads them.");
    }
  });
  return status != 0 ? status : refused;
}
