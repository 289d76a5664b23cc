// The console of this process: the terminal, or standard input when it is
// not a terminal, and standard output as a terminal or as a transcript of
// plain lines when it is not one.
#ifndef PLATFORM_TERMINAL_CONSOLE_H_
#define PLATFORM_TERMINAL_CONSOLE_H_

#include <exception>
#include <memory>

#include "platform/console.h"

namespace platform {

class ProcessConsole : public Console {
 public:
  // Puts the terminal back as it was before the console took it (idempotent).
  virtual void Restore() = 0;
};

// Thrown by a read when the user pressed Q at the message that the terminal
// is too small.
class QuitWhileTooSmall : public std::exception {
 public:
  const char* what() const noexcept override { return "the terminal is smaller than 80x25; quit"; }
};

// The console for this process. Only one exists at a time. `program_name`
// heads the message that the terminal is too small.
std::unique_ptr<ProcessConsole> NewProcessConsole(const char* program_name = nullptr);

}  // namespace platform

#endif  // PLATFORM_TERMINAL_CONSOLE_H_
