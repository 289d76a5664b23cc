// The console of this process: the terminal, or standard input and output
// when standard input is not a terminal.
#ifndef PLATFORM_TERMINAL_CONSOLE_H_
#define PLATFORM_TERMINAL_CONSOLE_H_

#include <memory>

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

}  // namespace platform

#endif  // PLATFORM_TERMINAL_CONSOLE_H_
