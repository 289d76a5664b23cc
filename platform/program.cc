/*
 * Runs the body on a new console and turns the exception that ends it into a message on standard
 * error and an exit status. Each handler restores the terminal before it prints.
 */
#include "platform/program.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "platform/error.h"
#include "platform/terminal_console.h"

namespace platform {

int RunProgram(const char* program_name, const std::function<void(Console&)>& body) {
  // The console's signal handlers stay in place from here until Restore.
  std::unique_ptr<ProcessConsole> console = NewProcessConsole(program_name);
  try {
    body(*console);
  } catch (const Failure& failure) {
    console->Restore();
    // The report goes out as it is, without the program name that stands before the other
    // messages.
    std::fprintf(stderr, "%s\n", failure.what());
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
