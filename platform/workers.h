// Pieces of work run side by side, on the threads of the machine or one
// after the other.
//
// The tasks given together to one Run must not change anything that another
// of them reads or changes, and at most one of them may call a FileSystem or
// a RecordFile: then the order of the file calls is that of the program, on
// any Workers, and a test that fails the Nth call fails the same one every
// time. The programs run on MachineWorkers(); the tests, unless they compare
// the two, on SequentialWorkers().
#ifndef PLATFORM_WORKERS_H_
#define PLATFORM_WORKERS_H_

#include <cstddef>
#include <functional>

namespace platform {

class Workers {
 public:
  virtual ~Workers() = default;

  // The most tasks that run at once: 1 when they run one after the other.
  virtual int width() const = 0;
  // Runs task(0) to task(count - 1), each once, and returns when all have
  // ended. Task 0 runs on the calling thread (the one to give the console). When tasks throw, the
  // exception of the lowest index is rethrown, after all have ended. A Run from inside a task runs
  // its tasks one after the other on that thread.
  virtual void Run(int count, const std::function<void(int)>& task) = 0;
};

// Runs the tasks one after the other, in the order of their indexes, on the
// calling thread.
Workers& SequentialWorkers();

// Runs the tasks on the calling thread and up to 7 more, as the machine has
// processors; the threads start at the first call (a program makes it early,
// so that they are ready when the work comes) and stay until the program ends.
Workers& MachineWorkers();

// Whether the program has called MachineWorkers(). Work that pays for the
// threads only when they are there already (a large read) runs on them
// only then, and one piece after the other elsewhere.
bool MachineWorkersStarted();

// Cuts [0, total) into `parts` stretches of about the same size (fewer when
// total is smaller) and runs part(index, begin, end) on each, side by side.
void RunInParts(Workers& workers, std::size_t total, int parts,
                const std::function<void(int index, std::size_t begin, std::size_t end)>& part);

}  // namespace platform

#endif  // PLATFORM_WORKERS_H_
