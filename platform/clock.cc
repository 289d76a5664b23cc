/*
 * Hands out one process-wide Clock over std::chrono::steady_clock: a function-local static, built
 * on the first call and shared by later callers.
 */
#include "platform/clock.h"

#include <chrono>

namespace platform {
namespace {

class HostSteadyClock : public Clock {
 public:
  int64_t NowMicroseconds() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace

Clock& SteadyClock() {
  static HostSteadyClock clock;
  return clock;
}

}  // namespace platform
