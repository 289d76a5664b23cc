// The files that are the programs' own in a data directory, and the rule
// for what the programs write besides: a report, a list of changes, the
// printer's file.
//
// An output is written new and renamed into place (or, for the printer's
// file, appended to), so it never writes into another file. It is refused
// all the same when it is a link, or anything but a regular file, or when
// by its name, or as another name of the same file (a hard link), it is a
// PAF file, a new file of a replacement, the commit marker, a file that
// SKELDA writes on its way, or anything in the folder of backup sets:
// writing there would stand in for one of those files.
#ifndef PAF_OWN_FILES_H_
#define PAF_OWN_FILES_H_

#include <string>

#include "platform/files.h"

namespace paf {

// SKELDA's report while it is written; it takes the name skelda.dat.
constexpr char kReportFileName[] = "skelda.dat";
constexpr char kReportWrittenName[] = "skelda.tmp";

// Why `target`, a host path, may not be an output of a program working
// on the data directory `data_path`, in words that follow its name ("is a symbolic
// link, not a file", "is indiv2.dat of the data directory C:\PAF\", ...);
// "" when it may.
std::string WhyNotAnOutput(platform::FileSystem& files, const std::string& data_path,
                           const std::string& target);

}  // namespace paf

#endif  // PAF_OWN_FILES_H_
