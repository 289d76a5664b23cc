// The time, for work that need not be done more often than a person can see
// it; tests give a clock of their own.
#ifndef PLATFORM_CLOCK_H_
#define PLATFORM_CLOCK_H_

#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since a moment of the clock's choosing; never goes back.
  virtual int64_t NowMicroseconds() = 0;
};

// The host's steady clock.
Clock& SteadyClock();

// A clock for tests: it stands still until told to move on.
class FakeClock : public Clock {
 public:
  int64_t NowMicroseconds() override { return now_; }
  void Advance(int64_t microseconds) { now_ += microseconds; }

 private:
  int64_t now_ = 0;
};

}  // namespace platform

#endif  // PLATFORM_CLOCK_H_
