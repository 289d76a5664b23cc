// SKELDA on the machine's threads against SKELDA one step after the other:
// every byte of the screen, skelda.dat and the printer, and the failure, on
// generated databases, on sound runs and with a file or the printer failing
// at a sample of their calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "paf/records.h"
#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/files.h"
#include "platform/screen_model.h"
#include "platform/testing.h"
#include "platform/workers.h"
#include "skelda/skelda.h"
#include "testsupport/database.h"

namespace skelda {
namespace {

using paf::IndividualPlaceSlot;

// A printer that hands its bytes to the device in blocks of `block` bytes, as
// LPT1 does, and can fail at its nth call of the device.
class BlockPrinter : public platform::Printer {
 public:
  explicit BlockPrinter(std::size_t block, int fail_at = 0) : block_(block), fail_at_(fail_at) {}

  void Write(std::string_view bytes) override {
    if (bytes.empty()) return;
    if (!opened_) {
      CallDevice();
      opened_ = true;
    }
    kept_.append(bytes);
    if (kept_.size() >= block_) HandOn(kept_.size() - kept_.size() % block_);
  }
  void Flush() override {
    if (!kept_.empty()) HandOn(kept_.size());
  }

  int calls() const { return calls_; }
  // What the device got, and what is kept for it.
  std::string All() const { return printed_ + "|" + kept_; }

 private:
  void CallDevice() {
    if (++calls_ == fail_at_) {
      throw platform::Failure(
          {platform::kDiskFull, platform::Operation::kWrite, "lpt1.prn", -1, "no room", ""});
    }
  }
  void HandOn(std::size_t count) {
    CallDevice();
    printed_.append(kept_, 0, count);
    kept_.erase(0, count);
  }

  std::size_t block_;
  int fail_at_;
  bool opened_ = false;
  int calls_ = 0;
  std::string printed_;
  std::string kept_;
};

// What a run leaves: the screen at its end (or at its failure), the waits,
// skelda.dat, the printer's bytes and the failure.
struct Outcome {
  std::string screen;
  std::vector<int> waits;
  std::string disk_file;
  std::string printed;
  std::string failure;
  bool operator==(const Outcome&) const = default;
};

// A database of `individuals` individuals and `marriages` marriages, their
// slots drawn from places of every kind: texts of 16 characters, a text of
// blanks, bytes that are no letters, and many empty levels and events;
// some records deleted. With `spoil`, a live individual deep in the file
// points beyond the name file.
testsupport::Database RandomDatabase(uint32_t seed, int individuals, int marriages, bool spoil) {
  std::mt19937 random(seed);
  std::vector<std::string> areas;
  for (int i = 0; i < 300; ++i) {
    std::string text(random() % 17, 'a');
    for (char& c : text) {
      c = static_cast<char>(random() % 8 == 0 ? random() % 256 : 'a' + random() % 26);
    }
    areas.push_back(i == 7 ? std::string(16, ' ') : text);
  }
  testsupport::Database db = testsupport::PooledDatabase(
      areas, testsupport::Padding::kZeros, seed,
      {.individuals = individuals, .marriages = marriages, .zeros = 900, .deleted_one_in = 16});
  if (spoil) {
    const std::size_t rin = static_cast<std::size_t>(individuals) * 2 / 3;
    uint8_t* record =
        reinterpret_cast<uint8_t*>(db.individuals.data()) + rin * paf::kIndividualRecordSize;
    record[paf::kIndividualDeletedOffset] = ' ';
    const paf::SlotPointer slot =
        paf::GetSlotPointer(paf::kIndividual, record, IndividualPlaceSlot(paf::kDeath, 2));
    paf::SetSlotPointer(record, 9000, slot.offsets);
  }
  return db;
}

class MachineWorkersTest : public ::testing::Test {
 protected:
  // Runs SKELDA on the database in dir_ with the answers `keys` (printer,
  // speed, disk file), the printer failing at its `printer_fail`th device
  // call and the files at their `file_fail`th call.
  Outcome Run(platform::Workers& workers, const std::string& keys, uint64_t file_fail = 0,
              int printer_fail = 0) {
    std::remove((dir_.path() + "skelda.dat").c_str());
    platform::ScreenModel screen;
    screen.PushLine(dir_.DosPath());
    screen.PushKeys(keys + std::string(2000, ' '));
    platform::FaultFileSystem files(platform::HostFileSystem());
    files.FailCall(file_fail);
    BlockPrinter printer(kPrinterBlock, printer_fail);
    Outcome outcome;
    try {
      RunSkelda(screen, files, printer, workers);
    } catch (const std::exception& failure) {
      // A run-time error, or the end of the keys where a failed open asks again.
      outcome.failure = failure.what();
    }
    outcome.screen = screen.Text();
    outcome.waits = screen.waits();
    outcome.disk_file = dir_.Exists("skelda.dat") ? dir_.ReadFile("skelda.dat") : "(none)";
    outcome.printed = printer.All();
    file_calls_ = files.calls();
    printer_calls_ = printer.calls();
    return outcome;
  }

  void ExpectSame(const std::string& keys, uint64_t file_fail = 0, int printer_fail = 0) {
    const Outcome one_by_one = Run(platform::SequentialWorkers(), keys, file_fail, printer_fail);
    const Outcome side_by_side = Run(platform::MachineWorkers(), keys, file_fail, printer_fail);
    EXPECT_EQ(one_by_one.failure, side_by_side.failure);
    EXPECT_EQ(one_by_one.screen, side_by_side.screen);
    EXPECT_EQ(one_by_one.waits, side_by_side.waits);
    EXPECT_EQ(one_by_one.disk_file.size(), side_by_side.disk_file.size());
    EXPECT_TRUE(one_by_one.disk_file == side_by_side.disk_file);
    EXPECT_EQ(one_by_one.printed.size(), side_by_side.printed.size());
    EXPECT_TRUE(one_by_one.printed == side_by_side.printed);
  }

  // Small printer blocks, for many calls of the device in a short table.
  static constexpr std::size_t kPrinterBlock = 16384;

  platform::ScopedTempDir dir_;
  uint64_t file_calls_ = 0;
  int printer_calls_ = 0;
};

TEST_F(MachineWorkersTest, SoundRunsLeaveTheSameBytes) {
  struct Case {
    uint32_t seed;
    int individuals, marriages;
    const char* keys;
  } cases[] = {
      {1, 9000, 3000, "YFY"},  // many stretches of records to the screen and both files
      {2, 5000, 0, "YFN"},     // the printer alone
      {3, 3, 2, "YFY"},        // a table shorter than any block
      {4, 0, 5, "YFY"},        // marriages only
      {5, 700, 300, "NY"},     // one step after the other on any workers
      {6, 300, 100, "YSN"},    // the slow screen, too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    RandomDatabase(c.seed, c.individuals, c.marriages, false).WriteTo(dir_);
    ExpectSame(c.keys);
  }
}

TEST_F(MachineWorkersTest, FailuresFindTheSameScreenAndFiles) {
  // A record deep in the table points beyond the name file; another
  // database ends in a torn individual.
  RandomDatabase(11, 6000, 1000, true).WriteTo(dir_);
  ExpectSame("YFY");
  testsupport::Database torn = RandomDatabase(12, 6000, 0, false);
  torn.individuals += testsupport::TornTail(30);
  torn.WriteTo(dir_);
  ExpectSame("YFY");
}

TEST_F(MachineWorkersTest, AFileOrThePrinterFailingAtAnyCallFailsTheSameWay) {
  RandomDatabase(21, 6000, 2000, false).WriteTo(dir_);
  Run(platform::SequentialWorkers(), "YFY");
  const uint64_t file_calls = file_calls_;
  const int printer_calls = printer_calls_;
  ASSERT_GT(printer_calls, 20);
  // Every call of the files: the reads, each block of skelda.dat, the closes.
  for (uint64_t call = 1; call <= file_calls; ++call) {
    SCOPED_TRACE("file call " + std::to_string(call));
    ExpectSame("YFY", call, 0);
  }
  for (int call = 1; call <= printer_calls; call += 4) {
    SCOPED_TRACE("printer call " + std::to_string(call));
    ExpectSame("YFY", 0, call);
  }
}

}  // namespace
}  // namespace skelda
