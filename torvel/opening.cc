#include "torvel/opening.h"

#include <memory>

#include "paf/check.h"
#include "paf/letters.h"
#include "paf/name_file.h"
#include "paf/records.h"
#include "platform/data_path.h"
#include "platform/error.h"
#include "platform/interrupts.h"

namespace torvel {
namespace {

// A DOS path: a drive letter gets its colon, and a longer text a backslash
// at its end and as its third character.
std::string NormaliseDosPath(std::string typed) {
  if (typed.size() == 1) typed += ":";
  if (typed.size() > 2 && typed.back() != '\\') typed += "\\";
  // Runs after the final backslash is added: "C:PAF" is "C:PAF\" by now and becomes "C:\PAF\". A
  // bare "C:" has only two characters and passes through unchanged, so it still means the drive's
  // current directory.
  if (typed.size() > 2 && typed[2] != '\\') typed = typed.substr(0, 2) + '\\' + typed.substr(2);
  return typed;
}

// Whether INDIV2.DAT under `data_path` opens for reading and writing; when
// it is there but does not open, `*cannot_open` (when given and still
// empty) says why.
bool IndividualsOpen(platform::FileSystem& files, const std::string& data_path,
                     std::string* cannot_open) {
  std::unique_ptr<platform::RecordFile> file;
  try {
    file = files.Open(data_path + "indiv2.dat", paf::kIndividualRecordSize,
                      platform::OpenMode::kReadWrite);
  } catch (const platform::Failure& failure) {
    const int number = failure.error().number;
    if (cannot_open != nullptr && cannot_open->empty() && number != platform::kFileNotFound &&
        number != platform::kPathNotFound) {
      *cannot_open = failure.error().detail;
    }
    return false;
  }
  file->Close();
  return true;
}

// What to do after `failure` of a check before the menu.
std::string NextStep(const platform::Failure& failure, bool creating, bool preview) {
  const int number = failure.error().number;
  std::string step = "Your files are unchanged. ";
  if (creating) {
    step += number == platform::kDiskFull
                ? "Make room on the disk"
                : "TORVEL writes its new files beside the old ones: make the directory writable "
                  "for you (chmod u+w), or copy the three files into one that is,";
  } else if (number == platform::kFileNotFound || number == platform::kPathNotFound) {
    step +=
        "TORVEL needs INDIV2.DAT, MARR2.DAT and NAME2.DAT together in one directory: "
        "copy the missing file there";
  } else if (number == platform::kAccessDenied) {
    step += preview ? "Make the file readable for you (chmod u+r)"
                    : "Make the file readable and writable for you (chmod u+rw)";
  } else if (number == platform::kDiskReadError) {
    step += "pafcheck tells what is wrong with the files; restore a backup of them,";
  } else {
    step += "Mend the cause";
  }
  return step + " and start TORVEL again.";
}

}  // namespace

std::string FindDataFiles(platform::FileSystem& files, const std::string& data_path,
                          const std::string& typed, std::string* cannot_open) {
  if (IndividualsOpen(files, data_path, cannot_open)) return data_path;
  // "lower" reads as "lo\wer\" by the DOS rule; the directory "lower" is meant.
  const std::string host = HostReadingOf(typed);
  if (!host.empty() && IndividualsOpen(files, host, cannot_open)) return host;
  return "";
}

void CheckDataDirectory(platform::FileSystem& files, const std::string& data_path, bool preview) {
  const platform::OpenMode mode =
      preview ? platform::OpenMode::kRead : platform::OpenMode::kReadWrite;
  bool creating = false;
  try {
    // The files as the rebuild opens them: NAME2.DAT only for reading.
    files.Open(data_path + "name2.dat", paf::kNameRecordSize, platform::OpenMode::kRead)->Close();
    for (const paf::RecordKind kind : {paf::kIndividual, paf::kMarriage}) {
      std::unique_ptr<platform::RecordFile> file =
          files.Open(data_path + (kind == paf::kIndividual ? "indiv2.dat" : "marr2.dat"),
                     paf::RecordSize(kind), mode);
      paf::FailWhereRebuildStops(*file, kind);
      file->Close();
    }
    if (preview) return;
    // The first file a rebuild creates, and a start that finds it removes.
    // An interrupt waits until it is gone again: it must not stay behind.
    creating = true;
    platform::InterruptHold hold;
    const std::string probe = data_path + "name2.tmp";
    files.Create(probe, paf::kNameRecordSize)->Close();
    if (!files.Erase(probe)) {
      platform::Fail(platform::kAccessDenied, platform::Operation::kErase, probe, -1,
                     "the file could not be removed");
    }
  } catch (const platform::Failure& failure) {
    throw failure.WithAdvice(NextStep(failure, creating, preview));
  }
}

std::string NormaliseDataPath(const std::string& typed) {
  return platform::NormaliseTypedPath(typed, NormaliseDosPath);
}

std::string HostReadingOf(const std::string& typed) {
  return platform::IsHostPath(typed) ? "" : platform::HostDirectory(typed);
}

std::string AskDataPath(platform::Console& console, std::string& data_path, char& quit_answer) {
  // The screen is not cleared first: a "Data Files not found" line stays.
  platform::WriteLineAt(console, 36, 5, "TORVEL");
  platform::WriteLineAt(console, 31, 6, "Version 2.0, 14 Feb 1994");
  platform::WriteLineAt(console, 20, 10, "Removes unused names from PAF NAME2.DAT file");
  platform::WriteLineAt(console, 28, 14, "Press <ENTER> to continue");
  console.ReadLine(255);

  console.ClearScreen();
  platform::WriteLineAt(console, 27, 5, "*****  WARNING  *****");
  console.EndLine();
  console.Write("TORVEL may give unpredictable results on data that fails the VIREZ.");
  console.EndLine();
  console.EndLine();
  console.Write("TORVEL makes pointer modifications to the INDIV2.DAT and MARR2.dat");
  console.EndLine();
  console.Write("files.  The NAME2.DAT file is completely restructured.  Be sure you ");
  console.EndLine();
  console.Write("have a good current backup of your PAF data files before proceding.");
  console.EndLine();
  platform::WriteAt(console, 14, 14, "Press <^P>rocede to continue or <Q>uit to terminate");

  do {
    int key = console.ReadKey();
    quit_answer = key >= platform::kSpecialKey ? '\0' : static_cast<char>(paf::FoldLetter(key));
  } while (quit_answer != 'Q' && quit_answer != kProceedKey);
  if (quit_answer == 'Q') return "";

  std::string typed;
  do {
    console.ClearScreen();
    platform::WriteAt(console, 10, 5, "Enter drive:\\path\\  of PAF data files ");
    typed = console.ReadLine(255);
  } while (typed.empty());
  data_path = NormaliseDataPath(typed);
  return typed;
}

}  // namespace torvel
