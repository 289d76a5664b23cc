/*
 * Holds back console writes in two steps: a count of calls decides when to read the clock, and the
 * clock decides when to write.
 */
#include "torvel/progress.h"

#include <charconv>
#include <string_view>

namespace torvel {

void ProgressLine::Show(uint32_t number) {
  number_ = number;
  if (shown_ == 0) return Write();
  if (++since_look_ < kRecordsBetweenLooks) return;
  since_look_ = 0;
  if (clock_.NowMicroseconds() - shown_at_ >= kMicrosecondsBetween) Write();
}

void ProgressLine::Finish() {
  if (number_ != shown_) Write();
}

void ProgressLine::Write() {
  // Ten digits hold the largest uint32_t, 4294967295, so to_chars cannot run out of room.
  char digits[10];
  const auto end = std::to_chars(digits, digits + sizeof digits, number_).ptr;
  console_.GotoXY(47, row_);
  console_.Write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  console_.EndLine();
  shown_ = number_;
  shown_at_ = clock_.NowMicroseconds();
}

}  // namespace torvel
