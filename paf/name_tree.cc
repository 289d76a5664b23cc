#include "paf/name_tree.h"

#include <algorithm>
#include <cstring>

#include "paf/coding.h"
#include "paf/letters.h"
#include "platform/error.h"

namespace paf {
namespace {

// Room for every record a name file can hold, with the hash table at most
// half full.
constexpr std::size_t kRecords = std::size_t{kMaxNameRecord} + 1;
constexpr int kPlaceBits = 17;
constexpr std::size_t kPlaces = std::size_t{1} << kPlaceBits;
static_assert(kPlaces == 2 * kRecords);

uint64_t HashOf(const FoldedText& text) {
  const uint64_t hash =
      (text.high * 0x9E3779B97F4A7C15ull) ^ ((text.low + text.last) * 0xC2B2AE3D27D4EB4Full);
  return hash ^ (hash >> 31);
}

// A text's search starts at the place named by the top bits of its hash:
// the low bits of a product follow the low bits of the text alone, which
// short texts leave as zeros.
std::size_t FirstPlaceOf(uint64_t hash) { return hash >> (64 - kPlaceBits); }

// A place holds a record number in its low 16 bits, and above them 16 more
// bits of its text's hash, never all 0, as the text's tag.
constexpr uint32_t kNumberBits = 0xFFFF;
uint32_t TagOf(uint64_t hash) { return (static_cast<uint32_t>(hash >> 16) | 1) << 16; }

}  // namespace

NameKey StoredKey(const PlaceText& text) {
  NameKey key{};
  std::memcpy(key.data(), text.data(), std::min(text.size(), kStoredTextSize));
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

std::size_t NameTreeBuilder::PlaceOf(const FoldedText& text, uint64_t hash) const {
  const uint32_t tag = TagOf(hash);
  for (std::size_t at = FirstPlaceOf(hash);; at = (at + 1) % kPlaces) {
    const uint32_t place = places_[at];
    if (place == 0) return at;
    // Most places of other texts are passed over by their tags alone.
    if ((place & ~kNumberBits) == tag && TextOf(place & kNumberBits) == text) return at;
  }
}

NamePointer NameTreeBuilder::StoreName(const PlaceText& text) {
  const NameKey key = StoredKey(text);
  const FoldedText folded = FoldedTextOf(key.data());
  const uint64_t hash = HashOf(folded);
  const std::size_t place = PlaceOf(folded, hash);
  if (places_[place] != 0) return static_cast<NamePointer>(places_[place] & kNumberBits);
  if (next_free() > kMaxNameRecord) {
    platform::Fail(platform::kNameFileFull, platform::Operation::kCheck, file_.name(), next_free(),
                   "the new name file would need a record number above 65535");
  }
  NameRecord& record = records_.emplace_back();
  std::memcpy(record.data() + kTextOffset, key.data(), kStoredTextSize);
  const auto number = static_cast<uint32_t>(records_.size() - 1);
  places_[place] = TagOf(hash) | number;
  return static_cast<NamePointer>(number);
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
  // The texts folded, each with its record's number below its last byte,
  // which is below 256: as the texts differ, the numbers never decide.
  std::vector<FoldedText> in_order(records_.size() - 1);
  for (uint32_t number = 1; number < records_.size(); ++number) {
    FoldedText& text = in_order[number - 1];
    text = TextOf(number);
    text.last = text.last << 16 | number;
  }
  std::sort(in_order.begin(), in_order.end());
  // The stack holds the records before the current text whose numbers rise,
  // each the right child of the one below it, until a later text takes that
  // place.
  std::vector<uint32_t> rising;
  rising.reserve(in_order.size());
  for (const FoldedText& text : in_order) {
    const uint32_t number = text.last & kNumberBits;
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
