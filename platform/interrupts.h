// Holding off the signals that end a program (SIGINT, SIGTERM, SIGHUP).
//
// Code that must not be cut short, such as replacing one file by another,
// runs under an InterruptHold; a signal that comes meanwhile waits and takes
// effect (the terminal is restored and the program ends by that signal) when
// the last hold goes.
#ifndef PLATFORM_INTERRUPTS_H_
#define PLATFORM_INTERRUPTS_H_

namespace platform {

class InterruptHold {
 public:
  // Blocks the signals; holds nest.
  InterruptHold();
  // Unblocks them when this is the last hold; a waiting signal then acts.
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;
};

// Whether one of the signals has come and waits for the hold to end, so that
// code under a hold can clean up first (remove a temporary file, say).
bool InterruptPending();

}  // namespace platform

#endif  // PLATFORM_INTERRUPTS_H_
