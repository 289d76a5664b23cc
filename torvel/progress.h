// The number on a progress line of the rebuild ("Individual record  RIN # "
// and the number of the record in hand), brought up to date no more often
// than a person can see it change.
#ifndef TORVEL_PROGRESS_H_
#define TORVEL_PROGRESS_H_

#include <cstdint>

#include "platform/clock.h"
#include "platform/console.h"

namespace torvel {

class ProgressLine {
 public:
  // The number goes to column 47 of `row`, with a line end after it.
  ProgressLine(platform::Console& console, platform::Clock& clock, int row)
      : console_(console), clock_(clock), row_(row) {}

  // Record `number` is in hand: the first number goes out at once, later
  // ones when a thirtieth of a second has passed since the last one went.
  void Show(uint32_t number);
  // The last number given goes out, unless it is out already: the line
  // then stands as if every number had gone out.
  void Finish();

 private:
  static constexpr int64_t kMicrosecondsBetween = 1'000'000 / 30;
  // The clock is asked once in this many records.
  static constexpr uint32_t kRecordsBetweenLooks = 64;

  void Write();

  platform::Console& console_;
  platform::Clock& clock_;
  const int row_;
  uint32_t number_ = 0;  // the number given last
  uint32_t shown_ = 0;   // the number out on the line; 0 for none
  int64_t shown_at_ = 0;
  uint32_t since_look_ = 0;
};

}  // namespace torvel

#endif  // TORVEL_PROGRESS_H_
