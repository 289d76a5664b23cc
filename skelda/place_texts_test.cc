#include "skelda/place_texts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "paf/name_file.h"
#include "platform/error.h"
#include "platform/memory_files.h"

namespace skelda {
namespace {

std::string Describe(const PlaceColumn& column) {
  return std::string(column.shown.begin(), column.shown.end()) +
         (column.has_text ? "| a text" : "| no text");
}

// The column, or the failure's report, that a read of `pointer` gives.
template <typename Read>
std::string Outcome(Read&& read, paf::NamePointer pointer) {
  try {
    return Describe(read(pointer));
  } catch (const platform::Failure& failure) {
    return std::string("failure ") + failure.what();
  }
}

TEST(PlaceTextsTest, EveryPointerInAnyOrderGivesWhatTheNameFileReads) {
  std::mt19937 random(17);
  for (int round = 0; round < 20; ++round) {
    // Text areas of every kind: short and 16-character texts ended by 0,
    // other bytes among them, no 0 at all (no visible text), a 0 first; and
    // pointers beyond the last record, which fail. Some files take more
    // than one read.
    const uint32_t records = 1 + random() % (round % 4 == 0 ? 1300 : 300);
    platform::MemoryRecordFile file("NAME2.DAT", paf::kNameRecordSize);
    for (uint32_t n = 0; n < records; ++n) {
      paf::NameRecord record{};
      const std::size_t length = random() % (paf::kTextAreaSize + 1);
      for (std::size_t i = 0; i < paf::kTextAreaSize; ++i) {
        record[paf::kTextOffset + i] =
            i < length ? static_cast<uint8_t>(random() % 4 == 0 ? random() % 256 : 'a' + i) : 0;
      }
      record[paf::kLeftLinkOffset] = static_cast<uint8_t>(random());
      record[paf::kRightLinkOffset] = static_cast<uint8_t>(random());
      file.Write(n, record.data());
    }
    paf::NameFile names(file);
    PlaceTexts texts(file);
    // Columns given earlier stay as they were.
    std::vector<std::pair<const PlaceColumn*, std::string>> given;
    for (int i = 0; i < 2000; ++i) {
      const auto pointer =
          static_cast<paf::NamePointer>(random() % 8 == 0 ? random() : random() % (records + 3));
      std::string plain =
          Outcome([&](paf::NamePointer p) { return PlaceColumnOf(names.ReadVisiblePlaceText(p)); },
                  pointer);
      EXPECT_EQ(plain,
                Outcome([&](paf::NamePointer p) -> const PlaceColumn& { return texts.Column(p); },
                        pointer))
          << "pointer " << pointer << " of " << records << " records";
      if (pointer < records) given.emplace_back(&texts.Column(pointer), plain);
    }
    for (const auto& [column, described] : given) EXPECT_EQ(described, Describe(*column));
  }
}

}  // namespace
}  // namespace skelda
