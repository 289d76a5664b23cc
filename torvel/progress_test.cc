/*
 * Drives the line with a clock advanced by hand and reads a modelled screen, so each test pins
 * down which calls write.
 */
#include "torvel/progress.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/screen_model.h"

namespace torvel {
namespace {

// The number at column 47 of `row`.
std::string Shown(const platform::ScreenModel& screen, int row = 5) {
  const std::string text = screen.TrimmedRow(row);
  // Column 47 is index 46; a row of 46 characters or fewer holds no number.
  return text.size() > 46 ? text.substr(46) : "";
}

TEST(ProgressLineTest, ShowsTheFirstNumberAtOnceAndTheLastAtTheEnd) {
  platform::ScreenModel screen;
  platform::FakeClock clock;
  ProgressLine line(screen, clock, 5);
  line.Show(1);
  EXPECT_EQ("1", Shown(screen));
  // The clock stands still: nothing more until the end.
  for (uint32_t number = 2; number <= 1000; ++number) line.Show(number);
  EXPECT_EQ("1", Shown(screen));
  line.Finish();
  EXPECT_EQ("1000", Shown(screen));
  EXPECT_EQ(5 + 1, screen.grid().cursor_row());  // behind its line end
}

TEST(ProgressLineTest, ShowsANumberAThirtiethOfASecondAfterTheLast) {
  platform::ScreenModel screen;
  platform::FakeClock clock;
  ProgressLine line(screen, clock, 9);
  line.Show(1);
  clock.Advance(1'000'000 / 30);
  // The clock is looked at every 64 records.
  for (uint32_t number = 2; number <= 64; ++number) line.Show(number);
  EXPECT_EQ("1", Shown(screen, 9));
  // Show(1) wrote without counting, so 2 to 64 are 63 counted calls and 65 is the 64th, which
  // reads the clock.
  line.Show(65);
  EXPECT_EQ("65", Shown(screen, 9));
  clock.Advance(1'000'000 / 30 - 1);
  // The count restarted at 65, so the clock is read at 129, 193 and 257, each time one microsecond
  // short.
  for (uint32_t number = 66; number <= 300; ++number) line.Show(number);
  EXPECT_EQ("65", Shown(screen, 9));
  line.Finish();
  EXPECT_EQ("300", Shown(screen, 9));
}

TEST(ProgressLineTest, AWalkOfNoRecordShowsNothing) {
  platform::ScreenModel screen;
  platform::FakeClock clock;
  ProgressLine line(screen, clock, 5);
  // Both numbers are still 0, so Finish finds nothing to write.
  line.Finish();
  EXPECT_EQ("", screen.TrimmedRow(5));
  EXPECT_EQ(1, screen.grid().cursor_row());
}

}  // namespace
}  // namespace torvel
