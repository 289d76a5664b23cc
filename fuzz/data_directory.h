// The one data directory of a fuzzer process, emptied before every input.
#ifndef FUZZ_DATA_DIRECTORY_H_
#define FUZZ_DATA_DIRECTORY_H_

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/database_input.h"
#include "platform/testing.h"
#include "testsupport/database.h"

namespace fuzzing {

using testsupport::DirectoryFiles;

// Stops the fuzzer with a message; libFuzzer keeps the input that did it.
[[noreturn]] inline void Violation(const std::string& what) {
  std::fprintf(stderr, "property violated: %s\n", what.c_str());
  std::abort();
}

inline const platform::ScopedTempDir& DataDirectory() {
  static const platform::ScopedTempDir dir;
  return dir;
}

inline DirectoryFiles ReadDirectory() { return testsupport::ReadDirectory(DataDirectory().path()); }

// Empties the directory and writes the files of `input` under the names
// PAF gives them.
inline DirectoryFiles WriteDatabase(const DatabaseInput& input) {
  const platform::ScopedTempDir& dir = DataDirectory();
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::filesystem::remove_all(entry.path());
  }
  const testsupport::Database database{input.individuals, input.marriages, input.names};
  DirectoryFiles files = database.Files();
  if (!input.has_individuals) files.erase("INDIV2.DAT");
  if (!input.has_marriages) files.erase("MARR2.DAT");
  if (!input.has_names) files.erase("NAME2.DAT");
  if (input.stale_new_name_file) files["name2.tmp"] = input.names + "stale";
  testsupport::WriteFiles(dir.path(), files);
  return files;
}

}  // namespace fuzzing

#endif  // FUZZ_DATA_DIRECTORY_H_
