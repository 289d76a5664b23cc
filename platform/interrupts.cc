/*
 * Counts nested holds so that only the outermost one blocks the ending signals and only its end
 * restores the mask.
 */
#include "platform/interrupts.h"

#include <signal.h>

namespace platform {
namespace {

// The program is single-threaded, so plain variables are enough.
int hold_depth = 0;
// Restoring this saved mask, rather than unblocking the set, keeps blocked any signal that was
// blocked before the hold.
sigset_t mask_before_hold;

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

InterruptHold::InterruptHold() {
  if (hold_depth++ == 0) {
    sigset_t set = EndingSignals();
    sigprocmask(SIG_BLOCK, &set, &mask_before_hold);
  }
}

InterruptHold::~InterruptHold() {
  if (--hold_depth == 0) sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

// A failed query counts as no signal.
bool InterruptPending() {
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) return false;
  return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
         sigismember(&pending, SIGHUP) == 1;
}

}  // namespace platform
