// SKELDA's main line: title, data path, output questions, the walks of
// INDIV2.DAT and MARR2.DAT that hand every place level to the report, and
// the exit prompt.
#ifndef SKELDA_SKELDA_H_
#define SKELDA_SKELDA_H_

#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/printer.h"

namespace skelda {

// The typed path with '\' appended when it is longer than 2 characters and
// does not end in one; "C:" and "" stay as typed so file names follow
// directly. A host path gets a '/' instead (platform/data_path.h).
std::string NormaliseDataPath(const std::string& typed);

// The exit status of a run that refused the data directory and listed
// nothing: another program works there, or it holds what TORVEL must see to
// first, or an output file is refused.
constexpr int kRefusedExitStatus = 3;

// Runs SKELDA once, from the title screen to the cleared screen at the end;
// returns the exit status, 0 or kRefusedExitStatus. Failures other than a
// missing INDIV2.DAT propagate as platform::Failure.
int RunSkelda(platform::Console& console, platform::FileSystem& files, platform::Printer& printer);

}  // namespace skelda

#endif  // SKELDA_SKELDA_H_
