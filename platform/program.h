// The one place where a program's failures are reported.
#ifndef PLATFORM_PROGRAM_H_
#define PLATFORM_PROGRAM_H_

#include <functional>

#include "platform/console.h"
#include "platform/error.h"

namespace platform {

// Runs `body` on the console of this process (the terminal, or piped standard
// input) and returns the exit status: 0 when it runs through; after a Failure
// the report and its advice are shown on a clean screen (ShowFailure), the
// terminal is restored and the report goes to standard error too unless that
// is the terminal that showed it (status 2); when standard input ends while
// a key or line is awaited, a message goes to standard error (status 1), as
// it does when the user quits at the message that the terminal is too
// small; any other exception is reported on standard error with its message
// (status 2). The terminal is restored on every way out, signals included.
int RunProgram(const char* program_name, const std::function<void(Console&)>& body);

// Shows the run-time error report of `error` and its advice on a clean
// screen, from row 3 on, each wrapped at words.
void ShowFailure(Console& console, const RunError& error);

}  // namespace platform

#endif  // PLATFORM_PROGRAM_H_
