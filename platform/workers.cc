#include "platform/workers.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

class SequentialWorkersImpl final : public Workers {
 public:
  int width() const override { return 1; }
  void Run(int count, const std::function<void(int)>& task) override {
    std::exception_ptr first;
    for (int i = 0; i < count; ++i) {
      try {
        task(i);
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
    if (first) std::rethrow_exception(first);
  }
};

// A pool of threads that take the indexes of one Run at a time, the calling
// thread among them.
class ThreadWorkers final : public Workers {
 public:
  explicit ThreadWorkers(int threads) : width_(std::max(1, threads)) { StartThreads(); }
  // The pool lives until the program ends; its threads are never joined, as
  // exit ends them wherever they wait.
  ~ThreadWorkers() override = default;

  int width() const override { return width_; }

  void Run(int count, const std::function<void(int)>& task) override {
    if (count <= 0) return;
    // A Run inside a task, or beside another one, goes one after the other.
    if (in_task_ || count == 1 || width_ == 1) return SequentialWorkers().Run(count, task);
    std::unique_lock<std::mutex> running(run_mutex_, std::try_to_lock);
    if (!running.owns_lock()) return SequentialWorkers().Run(count, task);
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(count));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      failures_ = &failures;
      count_ = count;
      next_.store(1);  // task 0 is the caller's
      unfinished_ = count;
      ++generation_;
      published_.store(generation_, std::memory_order_release);
    }
    // As many threads wake as there are tasks beside the caller's: waking
    // the others costs more than the tasks of a short Run.
    const int helpers = std::min(count, width_) - 1 - spinning_.load();
    for (int i = 0; i < helpers; ++i) wake_.notify_one();
    in_task_ = true;
    try {
      task(0);
    } catch (...) {
      failures[0] = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --unfinished_;
    }
    TakeTasks();
    {
      // The others' tasks mostly end a moment later: the caller looks a
      // while before it sleeps, as the threads do.
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
      while (!(unfinished_ == 0 && busy_threads_ == 0) &&
             std::chrono::steady_clock::now() < until) {
      }
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [&] { return unfinished_ == 0 && busy_threads_ == 0; });
      task_ = nullptr;
      failures_ = nullptr;
    }
    for (const std::exception_ptr& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }
  }

 private:
  // The threads take no signal: the program's signals go to the thread that
  // holds them back while the files are replaced (platform/interrupts.h).
  void StartThreads() {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    for (int i = 1; i < width_; ++i) std::thread([this] { Serve(); }).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  // Runs indexes of the current Run until none is left.
  void TakeTasks() {
    in_task_ = true;
    int finished = 0;
    for (;;) {
      const int index = next_.fetch_add(1);
      if (index >= count_) break;
      try {
        (*task_)(index);
      } catch (...) {
        (*failures_)[static_cast<std::size_t>(index)] = std::current_exception();
      }
      ++finished;
    }
    in_task_ = false;
    if (finished > 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      unfinished_ -= finished;
    }
  }

  void Serve() {
    uint64_t seen = 0;
    for (;;) {
      // A thread that has just worked looks for the next Run a while before
      // it sleeps: programs that run many short Runs get it at once, with
      // what it worked on still in its caches.
      spinning_.fetch_add(1);
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
      while (published_.load(std::memory_order_acquire) == seen &&
             std::chrono::steady_clock::now() < until) {
      }
      spinning_.fetch_sub(1);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return generation_ != seen && task_ != nullptr; });
        seen = generation_;
        ++busy_threads_;
      }
      TakeTasks();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        --busy_threads_;
      }
      done_.notify_all();
    }
  }

  const int width_;
  std::mutex run_mutex_;  // held by the thread whose Run is going on

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int)>* task_ = nullptr;
  std::vector<std::exception_ptr>* failures_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  // Changed under mutex_, and read without it by a caller that waits.
  std::atomic<int> unfinished_{0};
  std::atomic<int> busy_threads_{0};
  uint64_t generation_ = 0;
  std::atomic<uint64_t> published_{0};  // generation_, for the threads that spin
  std::atomic<int> spinning_{0};
  static constexpr int kSpinMicroseconds = 200;

  static thread_local bool in_task_;
};

thread_local bool ThreadWorkers::in_task_ = false;

std::atomic<bool> machine_workers_started{false};

}  // namespace

Workers& SequentialWorkers() {
  static SequentialWorkersImpl workers;
  return workers;
}

Workers& MachineWorkers() {
  static ThreadWorkers* workers = [] {
    const unsigned processors = std::thread::hardware_concurrency();
    return new ThreadWorkers(static_cast<int>(std::clamp(processors, 1u, 8u)));
  }();
  machine_workers_started.store(true, std::memory_order_relaxed);
  return *workers;
}

bool MachineWorkersStarted() { return machine_workers_started.load(std::memory_order_relaxed); }

void RunInParts(Workers& workers, std::size_t total, int parts,
                const std::function<void(int index, std::size_t begin, std::size_t end)>& part) {
  const std::size_t count =
      std::min<std::size_t>(total, static_cast<std::size_t>(std::max(parts, 1)));
  if (count == 0) return;
  workers.Run(static_cast<int>(count), [&](int index) {
    const std::size_t i = static_cast<std::size_t>(index);
    part(index, total * i / count, total * (i + 1) / count);
  });
}

}  // namespace platform
