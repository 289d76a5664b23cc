/*
 * Holds both Workers and RunInParts to their promises by having the tasks record what happened to
 * them. Tasks on MachineWorkers() may overlap, so what several of them change is atomic or split
 * by index. The pool is shared by the whole process, so later tests reuse its threads.
 */
#include "platform/workers.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "gtest/gtest.h"

namespace platform {
namespace {

TEST(WorkersTest, SequentialRunsInOrderOnTheCallingThread) {
  std::vector<int> order;
  SequentialWorkers().Run(5, [&](int i) { order.push_back(i); });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(SequentialWorkers().width(), 1);
}

TEST(WorkersTest, EveryTaskRunsOnceOnEitherWorkers) {
  for (Workers* workers : {&SequentialWorkers(), &MachineWorkers()}) {
    for (int round = 0; round < 50; ++round) {
      // Counts go from 1 to 17 and start over: a single task never reaches the pool's threads,
      // while 9 or more exceed its largest width of 8, so some thread must take several.
      const int count = 1 + round % 17;
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
      workers->Run(count, [&](int i) { runs[static_cast<std::size_t>(i)]++; });
      for (const auto& n : runs) ASSERT_EQ(n.load(), 1);
    }
  }
}

TEST(WorkersTest, TheLowestFailureIsRethrownAfterEveryTaskEnded) {
  for (Workers* workers : {&SequentialWorkers(), &MachineWorkers()}) {
    std::atomic<int> ended{0};
    try {
      workers->Run(12, [&](int i) {
        ended++;
        if (i == 3 || i == 9) throw std::runtime_error("task " + std::to_string(i));
      });
      FAIL() << "no failure";
    } catch (const std::runtime_error& failure) {
      // Failures are kept by index, so task 3 wins even when task 9 throws first.
      EXPECT_STREQ(failure.what(), "task 3");
    }
    EXPECT_EQ(ended.load(), 12);
  }
}

TEST(WorkersTest, TaskZeroRunsOnTheCallingThread) {
  const pthread_t caller = pthread_self();
  for (int round = 0; round < 20; ++round) {
    std::atomic<bool> on_caller{false};
    MachineWorkers().Run(8, [&](int i) {
      if (i == 0) on_caller = pthread_equal(pthread_self(), caller) != 0;
    });
    ASSERT_TRUE(on_caller.load());
  }
}

TEST(WorkersTest, ARunInsideATaskRunsItsTasksToo) {
  std::atomic<int> inner{0};
  MachineWorkers().Run(4, [&](int) { MachineWorkers().Run(3, [&](int) { inner++; }); });
  EXPECT_EQ(inner.load(), 12);
}

// A signal that the program holds back must not end it on another thread.
TEST(WorkersTest, TheThreadsTakeNoSignal) {
  const pthread_t caller = pthread_self();
  std::atomic<int> unblocked{0};
  MachineWorkers().Run(64, [&](int) {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    // The caller keeps its own mask, so just the pool's threads are looked at; they inherit the
    // full mask set while they were started.
    if (pthread_equal(pthread_self(), caller) == 0 && sigismember(&mask, SIGINT) == 0) unblocked++;
  });
  EXPECT_EQ(unblocked.load(), 0);
}

TEST(WorkersTest, PartsCoverTheRangeOnceInStretchesOfAboutOneSize) {
  struct Case {
    std::size_t total;
    int parts;
    std::size_t expected_parts;
  };
  for (const Case& c : {Case{0, 4, 0}, Case{3, 8, 3}, Case{100, 7, 7}, Case{65000, 8, 8}}) {
    std::vector<int> covered(c.total, 0);
    std::atomic<std::size_t> parts{0};
    RunInParts(MachineWorkers(), c.total, c.parts, [&](int, std::size_t begin, std::size_t end) {
      parts++;
      // 100 in 7 parts gives stretches of 14 or 15, within 100 / 7 + 1 = 15. A total of 0 runs no
      // part, so its division by 0 is never reached.
      EXPECT_LE(end - begin, c.total / c.expected_parts + 1);
      for (std::size_t i = begin; i < end; ++i) covered[i]++;
    });
    EXPECT_EQ(parts.load(), c.expected_parts) << c.total;
    for (int n : covered) ASSERT_EQ(n, 1);
  }
}

}  // namespace
}  // namespace platform
