// Helpers for tests: a temporary directory with whole-file reads and writes.
#ifndef PLATFORM_TESTING_H_
#define PLATFORM_TESTING_H_

#include <string>
#include <vector>

namespace platform {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // The host path, ending in '/'.
  const std::string& path() const { return path_; }
  // The directory as a DOS data path for the programs: "C:\tmp\...\".
  std::string DosPath() const;

  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// What a program run by RunCommand left.
struct CommandResult {
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string output;
  std::string errors;
};

// Runs `program` with `arguments` in directory `dir`, with `input` on its
// standard input and HOME set to `home` when that is not empty. A program
// that runs longer than two minutes is ended by SIGALRM (status -1).
CommandResult RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, const std::string& dir,
                         const std::string& home = "");

// Copies INDIV2.DAT, MARR2.DAT and NAME2.DAT from host directory `from` to `to`.
void CopyDatabase(const std::string& from, const std::string& to);

// Reads a whole host file; empty when it cannot be read.
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);

}  // namespace platform

#endif  // PLATFORM_TESTING_H_
