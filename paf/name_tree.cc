/*
 * Builds a binary search tree of place texts in either of two ways that number and link the
 * records alike. StoreName walks the records in the file from record 1, or asks a NameIndex in
 * memory for the text; whether index_ is null decides which. StartNameTree must come first, and
 * its result starts the caller's next_free, which each new text raises by one. With the index, the
 * file gets nothing until WriteNameTree, which needs the links from LinkNameTree; the walk has
 * only its header left to write by then.
 */
#include "paf/name_tree.h"

#include <cstring>
#include <memory>

#include "paf/coding.h"
#include "paf/letters.h"
#include "paf/name_index.h"
#include "platform/error.h"

namespace paf {
namespace {

// Both links stay 0, which StoreByWalk reads as "no child", and so do the text bytes past the
// 16th.
NameRecord LeafRecord(const PlaceText& text) {
  NameRecord record{};
  for (std::size_t i = 0; i < kStoredTextSize && i < text.size(); ++i) {
    record[kTextOffset + i] = static_cast<uint8_t>(text[i]);
  }
  return record;
}

}  // namespace

// Cuts the text just as LeafRecord does, so a key equals the text area of the record stored for
// it.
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

NameTreeBuilder::NameTreeBuilder(platform::RecordFile& file, Search search,
                                 platform::Workers& workers)
    : file_(file),
      workers_(workers),
      index_(search == Search::kIndex ? std::make_unique<NameIndex>() : nullptr) {}

NameTreeBuilder::~NameTreeBuilder() = default;

uint32_t NameTreeBuilder::StartNameTree(bool usa_record) {
  if (index_) {
    index_->Start(workers_);
    index_->Add(StoredKey("NAME"));
    if (usa_record) index_->Add(StoredKey("USA"));
    return static_cast<uint32_t>(index_->size());
  }
  NameRecord header;
  header.fill(' ');
  header[kHeaderCountOffset] = 2;
  header[kHeaderZeroOffset] = '0';
  file_.Write(0, header.data());

  NameRecord root = LeafRecord("NAME");
  // USA sorts after NAME, so it goes to the right; the link names record 2 just before that record
  // is written.
  if (usa_record) EncodeFixed16(root.data() + kRightLinkOffset, kUsaRecord);
  file_.Write(1, root.data());
  if (!usa_record) return 2;
  file_.Write(kUsaRecord, LeafRecord("USA").data());
  return 3;
}

NamePointer NameTreeBuilder::StoreName(const PlaceText& text, uint32_t& next_free) {
  return index_ ? StoreByIndex(text, next_free) : StoreByWalk(text, next_free);
}

void NameTreeBuilder::CheckRoomFor(uint32_t next_free) {
  // Tests the number about to be used: 65535 passes, 65536 fails. Both callers ask before they
  // change anything.
  if (next_free > kMaxNameRecord) {
    platform::Fail(platform::kNameFileFull, platform::Operation::kCheck, file_.name(), next_free,
                   "the new name file would need a record number above 65535");
  }
}

NamePointer NameTreeBuilder::AddChild(uint32_t parent, NameRecord& parent_record, bool left,
                                      const PlaceText& text, uint32_t& next_free) {
  CheckRoomFor(next_free);
  // The cast loses nothing, because CheckRoomFor has limited next_free to 16 bits.
  EncodeFixed16(parent_record.data() + (left ? kLeftLinkOffset : kRightLinkOffset),
                static_cast<uint16_t>(next_free));
  file_.Write(parent, parent_record.data());
  file_.Write(next_free, LeafRecord(text).data());
  return static_cast<NamePointer>(next_free++);
}

NamePointer NameTreeBuilder::StoreByWalk(const PlaceText& text, uint32_t& next_free) {
  const NameKey key = StoredKey(text);
  uint32_t current = 1;
  for (;;) {
    NameRecord record;
    file_.Read(current, record.data());
    int order = CompareNames(key, RecordKey(record));
    if (order == 0) return static_cast<NamePointer>(current);
    uint16_t link = DecodeFixed16(record.data() + (order < 0 ? kLeftLinkOffset : kRightLinkOffset));
    if (link == 0) return AddChild(current, record, order < 0, text, next_free);
    current = link;
  }
}

NamePointer NameTreeBuilder::StoreByIndex(const PlaceText& text, uint32_t& next_free) {
  const NameKey key = StoredKey(text);
  // The search comes before the room check, so a text already held is found even when no number is
  // left.
  if (uint32_t stored = index_->Find(key); stored != 0) return static_cast<NamePointer>(stored);
  CheckRoomFor(next_free);
  // Add numbers by the index's own count, so next_free agrees with it only if the caller passes on
  // the value StartNameTree gave.
  ++next_free;
  return static_cast<NamePointer>(index_->Add(key));
}

PlaceText NameTreeBuilder::StoredText(NamePointer pointer) {
  if (!index_) return NameFile(file_).ReadPlaceText(pointer);
  if (pointer == 0) return PlaceText();
  return PlaceTextOf(index_->record(pointer));
}

void NameTreeBuilder::LinkNameTree() {
  if (index_) index_->LinkRecords();
}

void NameTreeBuilder::WriteNameTree(uint32_t record_count) {
  if (!index_) {
    file_.Write(0, NameFileHeader(record_count).data());
    return;
  }
  index_->record(0) = NameFileHeader(record_count);
  file_.WriteRecords(0, index_->size(), index_->bytes());
}

void NameTreeBuilder::FinishNameTree(uint32_t record_count) {
  LinkNameTree();
  WriteNameTree(record_count);
}

}  // namespace paf
