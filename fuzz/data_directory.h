// The one data directory of a fuzzer process, emptied before every input.
#ifndef FUZZ_DATA_DIRECTORY_H_
#define FUZZ_DATA_DIRECTORY_H_

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "fuzz/database_input.h"
#include "platform/testing.h"

namespace fuzzing {

// Stops the fuzzer with a message; libFuzzer keeps the input that did it.
[[noreturn]] inline void Violation(const std::string& what) {
  std::fprintf(stderr, "property violated: %s\n", what.c_str());
  std::abort();
}

inline const platform::ScopedTempDir& DataDirectory() {
  static const platform::ScopedTempDir dir;
  return dir;
}

// Every file of the directory by name, with its bytes.
using DirectoryFiles = std::map<std::string, std::string>;

inline DirectoryFiles ReadDirectory() {
  DirectoryFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(DataDirectory().path())) {
    const std::string name = entry.path().filename().string();
    files[name] = DataDirectory().ReadFile(name);
  }
  return files;
}

// Empties the directory and writes the files of `input` under the names
// PAF gives them.
inline DirectoryFiles WriteDatabase(const DatabaseInput& input) {
  const platform::ScopedTempDir& dir = DataDirectory();
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::filesystem::remove_all(entry.path());
  }
  if (input.has_individuals) dir.WriteFile("INDIV2.DAT", input.individuals);
  if (input.has_marriages) dir.WriteFile("MARR2.DAT", input.marriages);
  if (input.has_names) dir.WriteFile("NAME2.DAT", input.names);
  if (input.stale_new_name_file) dir.WriteFile("name2.tmp", input.names + "stale");
  return ReadDirectory();
}

}  // namespace fuzzing

#endif  // FUZZ_DATA_DIRECTORY_H_
