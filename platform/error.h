// Failures that end a program with the run-time error report.
//
// Every failure of a file or of the console that the programs do not recover
// from is thrown as a Failure and caught in one place (RunProgram in
// program.h), which restores the terminal, prints the report and ends the
// program with a status that is not 0.
#ifndef PLATFORM_ERROR_H_
#define PLATFORM_ERROR_H_

#include <cstdint>
#include <exception>
#include <string>

namespace platform {

// What was being done when a failure happened.
enum class Operation {
  kOpen,
  kCreate,
  kSize,
  kRead,
  kWrite,
  kFlush,
  kClose,
  kErase,
  kRename,
  kConsoleRead,
  kConsoleWrite,
  kCheck,  // a rule of the data itself, such as a record number above 65535
};

// Run-time error numbers, as the report gives them (listed in the README).
enum ErrorNumber : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotOpen = 103,
  kDiskFull = 105,
  kConsoleFault = 160,
  kNameFileFull = 201,
  kRebuildCheckFailed = 202,  // the rebuilt files fail TORVEL's own check
};

struct RunError {
  int number = 0;
  Operation operation = Operation::kRead;
  std::string file;       // as the program names it: the data path and the file name
  int64_t record = -1;    // record number, or -1 when the failure has none
  std::string detail;     // plain words on the cause
  std::string host_path;  // the host path the file system used for `file`, when known
  // What the failure means for the user's files and what to do next, when
  // the program knows: shown with the report on the screen, not part of it.
  std::string advice{};
};

class Failure : public std::exception {
 public:
  explicit Failure(RunError error);
  const RunError& error() const { return error_; }
  // The same failure with `advice` (RunError::advice).
  Failure WithAdvice(std::string advice) const;
  const char* what() const noexcept override { return report_.c_str(); }

 private:
  RunError error_;
  std::string report_;
};

// The report: "Runtime error 100: reading record 7 of C:\PAF\name2.dat
// (host path /PAF/NAME2.DAT): ..."; the host path only when it differs.
std::string RunErrorReport(const RunError& error);

// The report after its "Runtime error N: ": what failed, where and why.
std::string RunErrorCause(const RunError& error);

// The error number and plain words for errno `error_number` during `op`.
RunError PosixError(Operation op, const std::string& file, int64_t record, int error_number,
                    const std::string& host_path = "");

[[noreturn]] void Fail(int number, Operation op, const std::string& file, int64_t record,
                       const std::string& detail, const std::string& host_path = "");

// Thrown when standard input ends while a program waits for a key or a line.
class InputEnded : public std::exception {
 public:
  const char* what() const noexcept override { return "standard input ended"; }
};

}  // namespace platform

#endif  // PLATFORM_ERROR_H_
