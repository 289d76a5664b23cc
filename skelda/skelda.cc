#include "skelda/skelda.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "paf/coding.h"
#include "paf/commit.h"
#include "paf/letters.h"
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
  SkeldaRun(platform::Console& console, platform::FileSystem& files, platform::Printer& printer,
            platform::Workers& workers)
      : console(console), files(files), workers(workers), report(console, printer) {}

  platform::Console& console;
  platform::FileSystem& files;
  platform::Workers& workers;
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
    try {
      run.individuals = run.files.Open(run.data_path + "indiv2.dat", paf::kIndividualRecordSize,
                                       platform::OpenMode::kRead);
      return true;
    } catch (const platform::Failure&) {
      // Any reason INDIV2.DAT does not open means the path is wrong.
    }
    WriteLineAt(console, 10, 14,
                "PAF data files not found in " + run.data_path + "   <R>e-enter or <A>bort ? ");
    if (ReadChoice(console, 'R', 'A') == 'A') return false;
    WriteLineAt(console, 10, 14, std::string(47, ' ') + std::string(40, ' '));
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
    run.disk_file = run.files.Create(run.data_path + "skelda.dat", kPlaceLineSize);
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

// The byte offset in its record of an event's place level 1.
constexpr std::size_t PlaceOffset(paf::RecordKind kind, const ListedEvent& event) {
  const auto& offsets = kind == paf::kIndividual ? paf::kIndividualSlotOffsets.data()
                                                 : paf::kMarriageSlotOffsets.data();
  return offsets[event.first_slot - 1];
}

// Whether the four place levels of `event` lie side by side, two bytes each,
// so that the walk takes them from there with one look at the record.
constexpr bool LevelsSideBySide(paf::RecordKind kind, const ListedEvent& event) {
  const auto& offsets = kind == paf::kIndividual ? paf::kIndividualSlotOffsets.data()
                                                 : paf::kMarriageSlotOffsets.data();
  for (int level = 1; level < 4; ++level) {
    if (offsets[event.first_slot - 1 + level] != PlaceOffset(kind, event) + 2 * level) return false;
  }
  return true;
}
static_assert(std::ranges::all_of(kIndividualEvents, [](const ListedEvent& event) {
  return LevelsSideBySide(paf::kIndividual, event);
}));
static_assert(LevelsSideBySide(paf::kMarriage, kMarriageEvents[0]));

// Records come from the file in blocks of this many, each in one read.
constexpr uint32_t kRecordsPerRead = 512;
// The lines of this many blocks are made while those of the blocks before
// them go out: stretches of about a megabyte of lines stay in the
// processors' caches, and shorter ones cost more in handing work over.
constexpr std::size_t kBlocksPerStretch = 4;

// One read of a record file: records `first` to `first` + `count` - 1 of
// `kind`, then the failure of the read that was to follow them, if any.
struct RecordBlock {
  paf::RecordKind kind = paf::kIndividual;
  uint32_t first = 0;
  uint32_t count = 0;
  std::vector<uint8_t> bytes;
  std::exception_ptr failure;
};

// The walks of INDIV2.DAT and then MARR2.DAT, read a block at a time.
class RecordReader {
 public:
  RecordReader(platform::RecordFile& individuals, platform::RecordFile& marriages)
      : individuals_(individuals), marriages_(marriages) {}

  // Reads the next block of the walks into `block`; false after the last.
  // A read that fails ends the walks, its failure kept in the block.
  bool ReadNext(RecordBlock& block) {
    block.count = 0;
    block.failure = nullptr;
    try {
      while (!begun_ || next_ >= end_) {
        if (begun_ && kind_ == paf::kMarriage) return false;
        if (begun_) kind_ = paf::kMarriage;
        block.kind = kind_;
        block.first = 1;
        platform::RecordFile& file = File();
        const paf::RecordWalk walk(file);
        begun_ = true;
        next_ = *walk.begin();
        end_ = *walk.end();
        // A last record that the file holds only in part is read alone, in
        // its turn, and fails there.
        whole_ = walk.file_bytes() / file.record_size();
      }
      const std::size_t size = paf::RecordSize(kind_);
      block.kind = kind_;
      block.first = next_;
      const uint32_t count =
          next_ < whole_
              ? static_cast<uint32_t>(std::min<uint64_t>(whole_ - next_, kRecordsPerRead))
              : 1;
      block.bytes.resize(count * size);
      if (next_ < whole_) {
        File().ReadRecords(next_, count, block.bytes.data());
      } else {
        File().Read(next_, block.bytes.data());
      }
      block.count = count;
      next_ += count;
    } catch (...) {
      // The walks end with the failure.
      block.failure = std::current_exception();
      begun_ = true;
      kind_ = paf::kMarriage;
      next_ = end_;
    }
    return true;
  }

 private:
  platform::RecordFile& File() { return kind_ == paf::kIndividual ? individuals_ : marriages_; }

  platform::RecordFile& individuals_;
  platform::RecordFile& marriages_;
  paf::RecordKind kind_ = paf::kIndividual;
  bool begun_ = false;  // the walk of the file of kind_
  uint32_t next_ = 0;   // the number of the next record to read
  uint32_t end_ = 0;    // the first number past the walk
  uint64_t whole_ = 0;  // the records that the file holds whole
};

// Where the walk of a stretch of blocks stands: a block, a record of it and
// an event of the record. At event 0 the record is not yet begun: its dot
// is not shown, and whether it is deleted not yet asked.
struct WalkPlace {
  std::size_t block = 0;
  uint32_t record = 0;
  std::size_t event = 0;
};

// How the making of the lines of a stretch ended.
enum class WalkEnd {
  kBlocksDone,     // the stretch's records are all walked
  kNeedsNameFile,  // at an event with a place that only a read of NAME2.DAT gives
  kFailed,         // at a failed read of the records
};

struct WalkStop {
  WalkEnd end;
  WalkPlace place;  // where the walk goes on
  std::exception_ptr failure;
};

std::span<const ListedEvent> EventsOf(paf::RecordKind kind) {
  if (kind == paf::kIndividual) return kIndividualEvents;
  return kMarriageEvents;
}

// The tasks that go side by side change only their own memory, and keep it
// this far apart: memory that two processors change in turn goes back and
// forth between them at every change.
constexpr std::size_t kApart = 128;

// The listed lines of a stretch of records, made ahead of their output,
// with the progress dots between them and how the making ended.
struct alignas(kApart) MadeStretch {
  std::vector<RecordBlock> blocks;
  std::vector<uint8_t> lines;  // kPlaceLineSize bytes each
  std::size_t count = 0;
  std::vector<std::size_t> dots;  // a '.' goes before line dots[i]
  WalkStop end{WalkEnd::kBlocksDone, {}, nullptr};
};

// Walks the records of `made.blocks` from `from` on and makes their listed
// lines, in place of those made before, with the columns that `texts` has
// made. It calls no file.
void MakeStretch(const PlaceTexts& texts, WalkPlace from, MadeStretch& made) {
  std::size_t most = 0;
  for (const RecordBlock& block : made.blocks) most += block.count * EventsOf(block.kind).size();
  if (made.lines.size() < most * kPlaceLineSize) made.lines.resize(most * kPlaceLineSize);
  made.count = 0;
  made.dots.clear();
  made.end = {WalkEnd::kBlocksDone, {}, nullptr};
  WalkPlace at = from;
  for (; at.block < made.blocks.size(); ++at.block, at.record = 0, at.event = 0) {
    const RecordBlock& block = made.blocks[at.block];
    const std::span<const ListedEvent> events = EventsOf(block.kind);
    const char record_letter = block.kind == paf::kIndividual ? 'R' : 'M';
    const std::size_t size = paf::RecordSize(block.kind);
    for (; at.record < block.count; ++at.record, at.event = 0) {
      const uint32_t number = block.first + at.record;
      const uint8_t* record = block.bytes.data() + std::size_t{at.record} * size;
      if (at.event == 0) {
        if (number % kDotEvery == 0) made.dots.push_back(made.count);
        // A deleted record is no part of the family tree, and after a
        // rebuild its pointers name texts that belong to nobody.
        if (paf::IsDeletedRecord(block.kind, record)) continue;
      }
      for (; at.event < events.size(); ++at.event) {
        const uint8_t* pointers = record + PlaceOffset(block.kind, events[at.event]);
        // An event without a place has no line; most have none.
        uint64_t any;
        std::memcpy(&any, pointers, sizeof any);
        if (any == 0) continue;
        EventPlaces levels;
        for (std::size_t l = 0; l < levels.size(); ++l) {
          levels[l] = texts.MadeColumn(paf::DecodeFixed16(pointers + 2 * l));
          if (levels[l] == nullptr) {
            made.end = {WalkEnd::kNeedsNameFile, at, nullptr};
            return;
          }
        }
        uint8_t* line = made.lines.data() + made.count * kPlaceLineSize;
        if (MakePlaceLine(levels, events[at.event].code, record_letter, number, line)) {
          ++made.count;
        }
      }
    }
    if (block.failure) {
      // The dot of the record whose read failed comes before the failure.
      if ((block.first + block.count) % kDotEvery == 0) made.dots.push_back(made.count);
      made.end = {WalkEnd::kFailed, at, block.failure};
      return;
    }
  }
  made.end.place = at;
}

// Calls line(bytes) for each of the first `lines` lines of `made`, and dot()
// for each progress dot before them, in their order; with SIZE_MAX for all
// the lines and the dots after the last. The number of lines.
template <typename Dot, typename Line>
std::size_t ForMadeLines(const MadeStretch& made, std::size_t lines, Dot&& dot, Line&& line) {
  const std::size_t count = std::min(lines, made.count);
  std::size_t next_dot = 0;
  for (std::size_t i = 0; i < count; ++i) {
    for (; next_dot < made.dots.size() && made.dots[next_dot] == i; ++next_dot) dot();
    line(made.lines.data() + i * kPlaceLineSize);
  }
  if (lines == SIZE_MAX) {
    for (; next_dot < made.dots.size(); ++next_dot) dot();
  }
  return count;
}

// Shows the first `lines` lines of `made` as ForMadeLines takes them.
std::size_t ShowMade(platform::Console& console, const MadeStretch& made, std::size_t lines) {
  return ForMadeLines(
      made, lines, [&] { console.Write("."); },
      [&](const uint8_t* line) { ShowPlaceLine(console, line); });
}

// Sends every line of `made`, and the dots between them, to every output in
// turn, as PutPlaceLine does.
void PutMade(SkeldaRun& run, const MadeStretch& made) {
  ForMadeLines(
      made, SIZE_MAX, [&] { run.console.Write("."); },
      [&](const uint8_t* line) { PutPlaceLine(run.report, line); });
}

struct alignas(kApart) Counted {
  std::size_t count = 0;
};

// Reads the blocks of the next stretch into `stretch`, up to a block whose
// read failed; false when the walks have ended.
bool ReadStretch(RecordReader& reader, std::vector<RecordBlock>& stretch) {
  stretch.resize(kBlocksPerStretch);
  std::size_t read = 0;
  while (read < kBlocksPerStretch && reader.ReadNext(stretch[read])) {
    if (stretch[read++].failure) break;
  }
  stretch.resize(read);
  return read > 0;
}

// Lists the event at `at` alone, its places read from NAME2.DAT in turn.
void ListEventReadingNames(SkeldaRun& run, const RecordBlock& block, const WalkPlace& at) {
  const ListedEvent& event = EventsOf(block.kind)[at.event];
  const uint8_t* record = block.bytes.data() + std::size_t{at.record} * paf::RecordSize(block.kind);
  EventPlaces levels;
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const int slot = event.first_slot + static_cast<int>(l);
    levels[l] = &run.place_texts->Column(paf::GetSlotPointer(block.kind, record, slot).pointer);
  }
  const char record_letter = block.kind == paf::kIndividual ? 'R' : 'M';
  PutEvent(run.report, levels, event.code, record_letter, block.first + at.record);
}

// Hands every place level of every live individual and then of every live
// marriage to the report.
//
// The lines of a stretch of records are made while those of the stretch
// before go out; the stretch after is read, in its turn, before that. With
// the printer and the fast screen nothing waits for the user, and the
// screen's share of the lines goes out beside the printer's and skelda.dat's,
// one stretch behind it. Where the files' share stops (a failed call of a
// device) or the making did (a failed read, a place that only a read of
// NAME2.DAT gives), the screen first catches up to that line, so that it
// stands where it would one line after the other.
void ListPlaces(SkeldaRun& run) {
  run.place_texts->MakeColumnsInMemory(run.workers);
  const bool side_by_side =
      run.workers.width() > 1 && run.choices.printer == 'Y' && run.choices.speed == 'F';
  RecordReader reader(*run.individuals, *run.marriages);
  MadeStretch stretches[3];
  int ready = 0;  // made, for the files' share (or for all outputs)
  int due = -1;   // sent to the files, not yet shown
  if (!ReadStretch(reader, stretches[ready].blocks)) return;
  MakeStretch(*run.place_texts, {}, stretches[ready]);
  for (;;) {
    MadeStretch& out = stretches[ready];
    int next = 0;
    while (next == ready || next == due) ++next;
    const bool ahead =
        out.end.end == WalkEnd::kBlocksDone && ReadStretch(reader, stretches[next].blocks);
    if (side_by_side) {
      Counted shown;
      Counted sent;
      std::exception_ptr files_failure;
      run.workers.Run(3, [&](int task) {
        if (task == 0) {
          if (due >= 0) shown.count = ShowMade(run.console, stretches[due], SIZE_MAX);
        } else if (task == 1) {
          try {
            for (; sent.count < out.count; ++sent.count) {
              FilePlaceLine(run.report, out.lines.data() + sent.count * kPlaceLineSize);
            }
          } catch (...) {
            files_failure = std::current_exception();
          }
        } else if (ahead) {
          MakeStretch(*run.place_texts, {}, stretches[next]);
        }
      });
      run.report.screen_line_count += static_cast<int>(shown.count);
      if (files_failure) {
        // The line that failed went to the screen before the printer.
        ShowMade(run.console, out, sent.count + 1);
        std::rethrow_exception(files_failure);
      }
      due = -1;
      if (out.end.end == WalkEnd::kBlocksDone) {
        due = ready;
      } else {
        run.report.screen_line_count += static_cast<int>(ShowMade(run.console, out, SIZE_MAX));
      }
    } else {
      if (ahead) MakeStretch(*run.place_texts, {}, stretches[next]);
      PutMade(run, out);
    }
    if (out.end.end == WalkEnd::kFailed) std::rethrow_exception(out.end.failure);
    if (out.end.end == WalkEnd::kNeedsNameFile) {
      WalkPlace place = out.end.place;
      ListEventReadingNames(run, out.blocks[place.block], place);
      if (++place.event == EventsOf(out.blocks[place.block].kind).size()) {
        ++place.record;
        place.event = 0;
      }
      MakeStretch(*run.place_texts, place, out);
      continue;
    }
    if (!ahead) break;
    ready = next;
  }
  if (due >= 0) {
    run.report.screen_line_count +=
        static_cast<int>(ShowMade(run.console, stretches[due], SIZE_MAX));
  }
}

void CloseReportFiles(SkeldaRun& run) {
  run.individuals->Close();
  run.marriages->Close();
  run.names->Close();
  FinishReport(run.report);
  if (run.disk_file) run.disk_file->Close();
  run.report.printer.Flush();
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
  if (paf::FindUnfinishedRebuild(run.files, run.data_path) ==
      paf::UnfinishedRebuild::kCommitBegun) {
    WriteLineAt(console, 10, 14, "A rebuild of these PAF data files was interrupted.");
    WriteLineAt(console, 10, 15, "Starting TORVEL on the same directory completes it.");
    return nullptr;
  }
  return lock;
}

}  // namespace

void RunSkelda(platform::Console& console, platform::FileSystem& files, platform::Printer& printer,
               platform::Workers& workers) {
  SkeldaRun run(console, files, printer, workers);
  ShowTitle(run);
  // Held to the end: TORVEL does not rebuild the files while they are read.
  std::unique_ptr<platform::DirectoryLock> lock;
  if (AskDataPath(run) && (lock = SharedLockOnFiles(run)) != nullptr) {
    AskOutputChoices(run);
    OpenReportFiles(run);
    ListPlaces(run);
    CloseReportFiles(run);
  }
  ShowExitPrompt(run);
}

}  // namespace skelda
