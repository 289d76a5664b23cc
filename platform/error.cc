/*
 * Turns the facts of a failure into a numbered run-time error and the text that reports it.
 * PosixError picks the number from an errno value, while Fail takes the number as given and throws
 * at once. Both fill a RunError, which becomes throwable once a Failure wraps it; the Failure
 * builds its report on construction by way of RunErrorReport and RunErrorCause.
 */
#include "platform/error.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {
namespace {

const char* OperationWords(Operation op) {
  switch (op) {
    case Operation::kOpen:
      return "opening";
    case Operation::kCreate:
      return "creating";
    case Operation::kSize:
      return "taking the size of";
    case Operation::kRead:
      return "reading";
    case Operation::kWrite:
      return "writing";
    case Operation::kFlush:
      return "flushing to disk";
    case Operation::kClose:
      return "closing";
    case Operation::kErase:
      return "erasing";
    case Operation::kRename:
      return "renaming";
    case Operation::kConsoleRead:
      return "reading the keyboard";
    case Operation::kConsoleWrite:
      return "writing to the screen";
    case Operation::kCheck:
      return "checking";
  }
  return "using";
}

}  // namespace

// `report_` is built from `error_`, not from the moved-from parameter, so `error_` must stay
// declared before `report_` in the class.
Failure::Failure(RunError error) : error_(std::move(error)), report_(RunErrorReport(error_)) {}

Failure Failure::WithAdvice(std::string advice) const {
  RunError error = error_;
  error.advice = std::move(advice);
  return Failure(std::move(error));
}

std::string RunErrorReport(const RunError& error) {
  return "Runtime error " + std::to_string(error.number) + ": " + RunErrorCause(error);
}

// Record -1 leaves out the record words and changes the joining word: "reading record 0 of X"
// against "reading X". Record 0 is a real record.
std::string RunErrorCause(const RunError& error) {
  std::string report = OperationWords(error.operation);
  if (error.record >= 0) report += " record " + std::to_string(error.record);
  if (!error.file.empty()) report += (error.record >= 0 ? " of " : " ") + error.file;
  if (!error.host_path.empty() && error.host_path != error.file) {
    report += " (host path " + error.host_path + ")";
  }
  if (!error.detail.empty()) report += ": " + error.detail;
  return report;
}

RunError PosixError(Operation op, const std::string& file, int64_t record, int error_number,
                    const std::string& host_path) {
  RunError error;
  error.operation = op;
  error.file = file;
  error.host_path = host_path;
  error.record = record;
  error.detail = std::strerror(error_number);
  switch (error_number) {
    case ENOENT:
      error.number = kFileNotFound;
      break;
    case ENOTDIR:
      error.number = kPathNotFound;
      break;
    case EMFILE:
    case ENFILE:
      error.number = kTooManyOpenFiles;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      error.number = kAccessDenied;
      break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      error.number = kDiskFull;
      break;
    case EBADF:
      error.number = kFileNotOpen;
      break;
    default:
      // Errno values not listed above are sorted by operation: EIO gives 100 for a read or a size,
      // but 101 for an open or a close.
      error.number =
          (op == Operation::kRead || op == Operation::kSize) ? kDiskReadError : kDiskWriteError;
      break;
  }
  return error;
}

void Fail(int number, Operation op, const std::string& file, int64_t record,
          const std::string& detail, const std::string& host_path) {
  // The values follow the field order of RunError; `advice`, the last field, keeps its empty
  // default.
  throw Failure(RunError{number, op, file, record, detail, host_path});
}

}  // namespace platform
