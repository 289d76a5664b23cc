// The console of this process: the terminal, or standard input and output
// when standard input is not a terminal.
#ifndef PLATFORM_TERMINAL_CONSOLE_H_
#define PLATFORM_TERMINAL_CONSOLE_H_

#include <memory>
#include <string>

#include "platform/console.h"

namespace platform {

class ProcessConsole : public Console {
 public:
  // Puts the terminal back as it was before the console took it (idempotent).
  virtual void Restore() = 0;
};

// The console for this process. Only one exists at a time. `program_name`
// heads the message on standard error when the terminal is too small.
std::unique_ptr<ProcessConsole> NewProcessConsole(const char* program_name = nullptr);

// For tests of the terminal: the settings (modes and control characters) of
// terminal `fd` as bytes, empty when `fd` is no terminal.
std::string TerminalSettings(int fd);
// For tests of the terminal: opens a new pseudo-terminal of the given size.
bool OpenPseudoTerminal(int columns, int rows, int& controller, int& terminal);

}  // namespace platform

#endif  // PLATFORM_TERMINAL_CONSOLE_H_
