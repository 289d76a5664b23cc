#include "platform/program.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "platform/error.h"
#include "platform/terminal_console.h"
#include "platform/terminal_signals.h"

namespace platform {
namespace {

// Whether standard error is the terminal that shows the screen, large enough
// to show it: a report there would stand twice.
bool ErrorsShowOnScreen() {
  int columns = 0;
  int rows = 0;
  return ::isatty(STDOUT_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1 &&
         OutputTerminalSize(columns, rows) && columns >= kScreenColumns && rows >= kScreenRows;
}

}  // namespace

void ShowFailure(Console& console, const RunError& error) {
  console.SetWindow(1, 1, kScreenColumns, kScreenRows);
  console.ClearScreen();
  // Row 3: giving the terminal back scrolls the screen up by a row.
  console.GotoXY(1, 3);
  WriteWrapped(console, RunErrorReport(error));
  if (!error.advice.empty()) {
    console.EndLine();
    WriteWrapped(console, error.advice);
  }
}

int RunProgram(const char* program_name, const std::function<void(Console&)>& body) {
  // The console's signal handlers stay in place from here until Restore.
  std::unique_ptr<ProcessConsole> console = NewProcessConsole(program_name);
  try {
    body(*console);
  } catch (const Failure& failure) {
    try {
      ShowFailure(*console, failure.error());
    } catch (const Failure&) {
      // The screen itself failed: standard error still has the report.
    }
    console->Restore();
    if (!ErrorsShowOnScreen()) std::fprintf(stderr, "%s\n", failure.what());
    return 2;
  } catch (const QuitWhileTooSmall& quit) {
    console->Restore();
    std::fprintf(stderr, "%s: %s\n", program_name, quit.what());
    return 1;
  } catch (const InputEnded&) {
    console->Restore();
    std::fprintf(stderr, "%s: standard input ended while waiting for a key or a line\n",
                 program_name);
    return 1;
  } catch (const std::exception& error) {
    console->Restore();
    std::fprintf(stderr, "%s: %s\n", program_name, error.what());
    return 2;
  }
  console->Restore();
  return 0;
}

}  // namespace platform
