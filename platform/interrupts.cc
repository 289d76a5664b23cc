#include "platform/interrupts.h"

#include <signal.h>

namespace platform {
namespace {

int holds = 0;

sigset_t HeldSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

InterruptHold::InterruptHold() {
  if (holds++ == 0) {
    sigset_t set = HeldSignals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
  }
}

InterruptHold::~InterruptHold() {
  if (--holds == 0) {
    sigset_t set = HeldSignals();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
  }
}

bool InterruptPending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGINT) || sigismember(&pending, SIGTERM) ||
         sigismember(&pending, SIGHUP);
}

}  // namespace platform
