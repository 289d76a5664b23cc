// pafcheck: checks the three PAF files of a data directory and says whether
// they are sound. Reads only.
#ifndef PAFCHECK_PAFCHECK_H_
#define PAFCHECK_PAFCHECK_H_

#include <string>
#include <vector>

#include "platform/files.h"

namespace pafcheck {

// Exit statuses.
constexpr int kSound = 0;
constexpr int kProblemFound = 1;
constexpr int kNotChecked = 2;  // a file missing or unreadable, or a wrong command line

// Problem lines shown before the rest are only counted.
constexpr std::size_t kShownProblems = 200;

// Runs the command with `args` (the words after the program name): the
// report goes to `out`, the usage of a wrong command line to `err`; the
// result is the exit status.
int RunPafcheck(const std::vector<std::string>& args, platform::FileSystem& files, std::string& out,
                std::string& err);

}  // namespace pafcheck

#endif  // PAFCHECK_PAFCHECK_H_
