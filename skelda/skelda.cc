#include "skelda/skelda.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "paf/commit.h"
#include "paf/letters.h"
#include "paf/own_files.h"
#include "paf/record_walk.h"
#include "paf/records.h"
#include "platform/data_path.h"
#include "platform/error.h"
#include "skelda/place_texts.h"
#include "skelda/report.h"

namespace skelda {
namespace {

using platform::WriteAt;
using platform::WriteLineAt;

constexpr std::size_t kMaxPathLength = 255;
constexpr int kKeyPollMs = 20;
constexpr uint32_t kDotEvery = 100;

// Everything a run holds, from the title screen to the exit prompt.
struct SkeldaRun {
  SkeldaRun(platform::Console& console, platform::FileSystem& files, platform::Printer& printer)
      : console(console), files(files), report(console, printer) {}

  platform::Console& console;
  platform::FileSystem& files;
  std::string data_path;
  ReportChoices choices;

  std::unique_ptr<platform::RecordFile> individuals;
  std::unique_ptr<platform::RecordFile> marriages;
  std::unique_ptr<platform::RecordFile> names;
  std::unique_ptr<platform::RecordFile> disk_file;  // skelda.dat when asked for

  std::unique_ptr<PlaceTexts> place_texts;  // of `names`, once it is open

  ReportState report;
};

// Reads keys until one, upper-cased, is `first` or `second`; others are ignored.
char ReadChoice(platform::Console& console, char first, char second) {
  for (;;) {
    int key = paf::FoldLetter(console.ReadKey());
    if (key == first || key == second) return static_cast<char>(key);
  }
}

}  // namespace

std::string NormaliseDataPath(const std::string& typed) {
  return platform::NormaliseTypedPath(typed, [](std::string dos) {
    if (dos.size() > 2 && dos.back() != '\\') dos.push_back('\\');
    return dos;
  });
}

namespace {

void ShowTitle(SkeldaRun& run) {
  platform::Console& console = run.console;
  console.ClearScreen();
  WriteLineAt(console, 32, 4, "SKELDA");
  WriteLineAt(console, 26, 5, "Version 1.2, 23 Feb 1994");
  WriteLineAt(console, 10, 8, "Produces tabular display of places of Birth, Christening,");
  WriteLineAt(console, 11, 9, "Death, and Burial in levels 3 and 4 of PAF data files.");
}

bool AskDataPath(SkeldaRun& run) {
  platform::Console& console = run.console;
  for (;;) {
    WriteLineAt(console, 12, 12, std::string(65, ' '));
    WriteAt(console, 12, 12, "Enter drive:\\path of your PAF data files : ");
    run.data_path = NormaliseDataPath(console.ReadLine(kMaxPathLength));
    std::string cause;
    try {
      run.individuals = run.files.Open(run.data_path + "indiv2.dat", paf::kIndividualRecordSize,
                                       platform::OpenMode::kRead);
      return true;
    } catch (const platform::Failure& failure) {
      // A file that is missing means the path is wrong; any other failure
      // is told as it is.
      const int number = failure.error().number;
      if (number != platform::kFileNotFound && number != platform::kPathNotFound) {
        cause = failure.error().detail;
      }
    }
    WriteLineAt(
        console, 10, 14,
        (cause.empty() ? "PAF data files not found in " : "PAF data files cannot be read in ") +
            run.data_path + "   <R>e-enter or <A>bort ? ");
    if (!cause.empty()) WriteLineAt(console, 10, 15, "INDIV2.DAT: " + cause);
    if (ReadChoice(console, 'R', 'A') == 'A') return false;
    WriteLineAt(console, 10, 14, std::string(47, ' ') + std::string(40, ' '));
    if (!cause.empty()) WriteLineAt(console, 10, 15, std::string(70, ' '));
  }
}

void AskOutputChoices(SkeldaRun& run) {
  platform::Console& console = run.console;
  console.ClearScreen();
  WriteAt(console, 14, 4, "Do you want a printer output ? [Y/N] ");
  run.choices.printer = ReadChoice(console, 'Y', 'N');
  if (run.choices.printer == 'Y') {
    WriteLineAt(console, 10, 6, "Display is defaulted to slow screen while printing.");
    WriteLineAt(console, 10, 7, "Do you want the <S>low screen or <F>ast screen ? ");
    run.choices.speed = ReadChoice(console, 'S', 'F');
  }
  console.ClearScreen();
  WriteAt(console, 14, 4, "Do you want to save to a disk file ? [Y/N] ");
  run.choices.disk = ReadChoice(console, 'Y', 'N');
  console.ClearScreen();
}

void OpenReportFiles(SkeldaRun& run) {
  run.marriages = run.files.Open(run.data_path + "marr2.dat", paf::kMarriageRecordSize,
                                 platform::OpenMode::kRead);
  run.names =
      run.files.Open(run.data_path + "name2.dat", paf::kNameRecordSize, platform::OpenMode::kRead);
  run.place_texts = std::make_unique<PlaceTexts>(*run.names);
  if (run.choices.disk == 'Y') {
    // Written under another name, which it gives up for skelda.dat at the end.
    run.disk_file = run.files.Create(run.data_path + paf::kReportWrittenName, kPlaceLineSize);
    // skelda.dat is closed, not flushed: its blocks need not hurry to the disk.
    run.disk_file->WillNotFlush();
  }
  StartReport(run.report, run.choices, run.disk_file.get());
}

// The events whose places the table lists, by kind of record: the event
// field and the slot of place level 1; levels 2 to 4 follow it. A marriage
// has one place, in slots 1 to 4 (slot 5 is no place).
struct ListedEvent {
  std::string_view code;
  int first_slot;
};
constexpr ListedEvent kIndividualEvents[] = {
    {"bir", paf::IndividualPlaceSlot(paf::kBirth, 1)},
    {"chr", paf::IndividualPlaceSlot(paf::kChristening, 1)},
    {"dea", paf::IndividualPlaceSlot(paf::kDeath, 1)},
    {"bur", paf::IndividualPlaceSlot(paf::kBurial, 1)},
};
constexpr ListedEvent kMarriageEvents[] = {{"mar", 1}};

// Records come from the file in blocks of this many, each in one read, into
// one buffer: memory fresh from the system costs more to fill than the
// lines its records make.
constexpr uint64_t kRecordsPerRead = 512;

// Hands the place levels of every live record of `file`, of `kind`, to the
// report, in the order of the records, with a progress dot before every
// hundredth record.
void ListRecords(SkeldaRun& run, paf::RecordKind kind, platform::RecordFile& file,
                 std::span<const ListedEvent> events) {
  const paf::RecordWalk walk(file);
  const std::size_t size = paf::RecordSize(kind);
  const uint64_t whole = walk.file_bytes() / size;
  std::vector<uint8_t> block(kRecordsPerRead * size);
  uint64_t block_first = 0;
  uint64_t block_end = 0;  // the records in `block`
  const char record_letter = kind == paf::kIndividual ? 'R' : 'M';
  for (const uint32_t number : walk) {
    if (number % kDotEvery == 0) run.console.Write(".");
    if (number >= block_end) {
      block_first = number;
      if (number < whole) {
        block_end = std::min(whole, number + kRecordsPerRead);
        file.ReadRecords(number, block_end - number, block.data());
      } else {
        // A last record that the file holds only in part: its read fails.
        file.Read(number, block.data());
      }
    }
    const uint8_t* record = block.data() + (number - block_first) * size;
    // A deleted record is no part of the family tree, and after a rebuild
    // its pointers name texts that belong to nobody.
    if (paf::IsDeletedRecord(kind, record)) continue;
    for (const ListedEvent& event : events) {
      std::array<paf::NamePointer, 4> pointers;
      for (std::size_t l = 0; l < pointers.size(); ++l) {
        const int slot = event.first_slot + static_cast<int>(l);
        pointers[l] = paf::GetSlotPointer(kind, record, slot).pointer;
      }
      // An event without a place has no line; most have none.
      if (pointers == std::array<paf::NamePointer, 4>{}) continue;
      EventPlaces levels;
      for (std::size_t l = 0; l < levels.size(); ++l) {
        levels[l] = &run.place_texts->Column(pointers[l]);
      }
      PutEvent(run.report, levels, event.code, record_letter, number);
    }
  }
}

// Hands every place level of every live individual and then of every live
// marriage to the report.
void ListPlaces(SkeldaRun& run) {
  ListRecords(run, paf::kIndividual, *run.individuals, kIndividualEvents);
  ListRecords(run, paf::kMarriage, *run.marriages, kMarriageEvents);
}

// skelda.dat takes the place of the one before it, with what was written.
void PutReportInPlace(SkeldaRun& run) {
  run.report.disk_file = nullptr;
  run.disk_file->Close();
  run.disk_file.reset();
  const std::string written = run.data_path + paf::kReportWrittenName;
  if (!run.files.Rename(written, run.data_path + paf::kReportFileName)) {
    platform::Fail(platform::kAccessDenied, platform::Operation::kRename, written, -1,
                   "it could not take the name skelda.dat");
  }
}

void CloseReportFiles(SkeldaRun& run) {
  run.individuals->Close();
  run.marriages->Close();
  run.names->Close();
  FinishReport(run.report);
  if (run.disk_file) PutReportInPlace(run);
  run.report.printer.Flush();
}

// Why an output that the user asked for may not be written (paf/own_files.h),
// in a sentence; "" when every one may.
std::string RefusedOutput(SkeldaRun& run) {
  const platform::Printer& printer = run.report.printer;
  std::string why;
  if (run.choices.disk == 'Y') {
    why = paf::WhyNotAnOutput(run.files, run.data_path,
                              platform::ResolveDosPath(run.data_path + paf::kReportFileName));
    if (!why.empty()) why = std::string(paf::kReportFileName) + " in " + run.data_path + " " + why;
  }
  if (why.empty() && run.choices.printer == 'Y' && !printer.HostPath().empty()) {
    why = paf::WhyNotAnOutput(run.files, run.data_path, printer.HostPath());
    if (!why.empty()) why = printer.HostPath() + ", the printer's file, " + why;
  }
  if (why.empty()) return "";
  return why +
         ": SKELDA writes no report in its place. Nothing was listed and your files are "
         "unchanged: move it away and start SKELDA again.";
}

void ShowExitPrompt(SkeldaRun& run) {
  platform::Console& console = run.console;
  console.ResetWindow();
  WriteAt(console, 1, 24, std::string(81, ' '));
  WriteAt(console, 1, 24, "Press any key to exit to DOS......");
  // The key is left unread, for whatever runs after SKELDA.
  while (!console.KeyPressed()) console.Wait(kKeyPollMs);
  console.ClearScreen();
}

// A shared lock on the data directory, when no TORVEL works there and the
// files are not in the middle of a rebuild; nullptr, with a message, else.
std::unique_ptr<platform::DirectoryLock> SharedLockOnFiles(SkeldaRun& run) {
  platform::Console& console = run.console;
  std::unique_ptr<platform::DirectoryLock> lock =
      run.files.LockDirectory(run.data_path + "indiv2.dat", platform::LockMode::kShared);
  if (!lock) {
    WriteLineAt(console, 10, 14, "Another program is using the PAF data files in " + run.data_path);
    return nullptr;
  }
  const paf::UnfinishedState unfinished = paf::FindUnfinishedRebuild(run.files, run.data_path);
  if (unfinished.kind == paf::UnfinishedRebuild::kForeign) {
    console.GotoXY(1, 14);
    platform::WriteWrapped(console, paf::ForeignStateWords(unfinished, run.data_path));
    return nullptr;
  }
  if (unfinished.kind == paf::UnfinishedRebuild::kCommitBegun) {
    WriteLineAt(console, 10, 14,
                unfinished.undo ? "An undo of a rebuild of these PAF data files was interrupted."
                                : "A rebuild of these PAF data files was interrupted.");
    WriteLineAt(console, 10, 15, "Starting TORVEL on the same directory completes it.");
    return nullptr;
  }
  return lock;
}

}  // namespace

int RunSkelda(platform::Console& console, platform::FileSystem& files, platform::Printer& printer) {
  SkeldaRun run(console, files, printer);
  ShowTitle(run);
  // Held to the end: TORVEL does not rebuild the files while they are read.
  std::unique_ptr<platform::DirectoryLock> lock;
  int status = 0;
  if (AskDataPath(run)) {
    lock = SharedLockOnFiles(run);
    if (lock == nullptr) status = kRefusedExitStatus;
  }
  if (lock != nullptr) {
    AskOutputChoices(run);
    const std::string refused = RefusedOutput(run);
    if (!refused.empty()) {
      console.GotoXY(1, 12);
      platform::WriteWrapped(console, refused);
      status = kRefusedExitStatus;
    } else {
      try {
        OpenReportFiles(run);
        ListPlaces(run);
        CloseReportFiles(run);
      } catch (...) {
        // What was already written of the report stays, as skelda.dat, after
        // a run-time error and when piped input ends alike.
        if (run.disk_file) {
          try {
            FinishReport(run.report);
          } catch (const platform::Failure&) {
            // The first failure is the one to report.
          }
          try {
            PutReportInPlace(run);
          } catch (const platform::Failure&) {
          }
        }
        throw;
      }
    }
  }
  ShowExitPrompt(run);
  return status;
}

}  // namespace skelda
