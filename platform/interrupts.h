// Holding back interrupts while the PAF files are inconsistent.
#ifndef PLATFORM_INTERRUPTS_H_
#define PLATFORM_INTERRUPTS_H_

namespace platform {

// While an InterruptHold exists, SIGINT, SIGTERM and SIGHUP wait; when the
// last one goes, a signal that came meanwhile is acted on.
class InterruptHold {
 public:
  InterruptHold();
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;
};

// Whether an interrupt is waiting behind a hold.
bool InterruptPending();

}  // namespace platform

#endif  // PLATFORM_INTERRUPTS_H_
