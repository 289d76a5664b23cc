#include "paf/name_tree.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "paf/coding.h"
#include "paf/letters.h"
#include "platform/error.h"

namespace paf {
namespace {

// Room for every record a name file can hold, with the hash table at most
// half full.
constexpr std::size_t kRecords = std::size_t{kMaxNameRecord} + 1;
constexpr std::size_t kPlaces = 2 * kRecords;

uint64_t HashOf(const FoldedText& text) {
  const uint64_t hash =
      (text.high * 0x9E3779B97F4A7C15ull) ^ ((text.low + text.last) * 0xC2B2AE3D27D4EB4Full);
  return hash ^ (hash >> 31);
}

}  // namespace

NameKey StoredKey(const PlaceText& text) {
  NameKey key{};
  for (std::size_t i = 0; i < kStoredTextSize && i < text.size(); ++i) {
    key[i] = static_cast<uint8_t>(text[i]);
  }
  return key;
}

NameKey RecordKey(const NameRecord& record) {
  NameKey key;
  std::memcpy(key.data(), record.data() + kTextOffset, kTextAreaSize);
  return key;
}

int CompareNames(const NameKey& a, const NameKey& b) {
  for (std::size_t i = 0; i < kTextAreaSize; ++i) {
    uint8_t x = FoldLetter(a[i]);
    uint8_t y = FoldLetter(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

NameTreeBuilder::NameTreeBuilder(platform::RecordFile& file, bool usa_record)
    : file_(file), places_(kPlaces, 0) {
  records_.reserve(kRecords);
  records_.emplace_back();  // the header, written at the end
  StoreName("NAME");
  if (usa_record) StoreName("USA");
}

std::size_t NameTreeBuilder::PlaceOf(const FoldedText& text) const {
  for (std::size_t at = HashOf(text) % kPlaces;; at = (at + 1) % kPlaces) {
    if (places_[at] == 0 || TextOf(places_[at]) == text) return at;
  }
}

void NameTreeBuilder::Add(const NameKey& key, std::size_t place) {
  NameRecord& record = records_.emplace_back();
  std::memcpy(record.data() + kTextOffset, key.data(), kStoredTextSize);
  places_[place] = static_cast<uint16_t>(records_.size() - 1);
}

NamePointer NameTreeBuilder::StoreName(const PlaceText& text) {
  const NameKey key = StoredKey(text);
  const std::size_t place = PlaceOf(FoldedTextOf(key.data()));
  if (places_[place] != 0) return places_[place];
  if (next_free() > kMaxNameRecord) {
    platform::Fail(platform::kNameFileFull, platform::Operation::kCheck, file_.name(), next_free(),
                   "the new name file would need a record number above 65535");
  }
  Add(key, place);
  return static_cast<NamePointer>(next_free() - 1);
}

PlaceText NameTreeBuilder::StoredText(NamePointer pointer) const {
  if (pointer == 0) return PlaceText();
  return PlaceTextOf(records_[pointer]);
}

// A walk from the root hangs each new text below the records stored before
// it. Over the texts in order, the parent of a record is therefore whichever
// of its neighbours among the earlier texts was stored later: it is the
// right child of the nearest smaller number before it, or the left child of
// the nearest smaller number after it, the larger of the two.
void NameTreeBuilder::LinkRecords() {
  const std::size_t count = records_.size() - 1;
  std::vector<FoldedText> texts(count + 1);
  for (std::size_t number = 1; number <= count; ++number) {
    texts[number] = TextOf(static_cast<uint32_t>(number));
  }
  std::vector<uint32_t> in_order(count);
  std::iota(in_order.begin(), in_order.end(), 1u);
  std::sort(in_order.begin(), in_order.end(),
            [&texts](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
  // The stack holds the records before the current text whose numbers rise,
  // each the right child of the one below it, until a later text takes that
  // place.
  std::vector<uint32_t> rising;
  rising.reserve(count);
  for (const uint32_t number : in_order) {
    uint32_t below = 0;
    while (!rising.empty() && rising.back() > number) {
      below = rising.back();
      rising.pop_back();
    }
    EncodeFixed16(records_[number].data() + kLeftLinkOffset, static_cast<uint16_t>(below));
    if (!rising.empty()) {
      EncodeFixed16(records_[rising.back()].data() + kRightLinkOffset,
                    static_cast<uint16_t>(number));
    }
    rising.push_back(number);
  }
}

void NameTreeBuilder::WriteNameTree() {
  LinkRecords();
  records_[0] = NameFileHeader(next_free());
  static_assert(sizeof(NameRecord) == kNameRecordSize, "records lie one after the other");
  file_.WriteRecords(0, records_.size(), records_[0].data());
}

}  // namespace paf
