// Helpers for tests: a temporary directory with whole-file reads and writes.
#ifndef PLATFORM_TESTING_H_
#define PLATFORM_TESTING_H_

#include <string>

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

// Reads a whole host file; empty when it cannot be read.
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);

}  // namespace platform

#endif  // PLATFORM_TESTING_H_
