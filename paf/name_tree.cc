#include "paf/name_tree.h"

#include <cstring>

#include "paf/coding.h"
#include "platform/error.h"

namespace paf {
namespace {

uint8_t FoldLetter(uint8_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

NameRecord LeafRecord(const PlaceText& text) {
  NameRecord record{};
  for (std::size_t i = 0; i < kStoredTextSize && i < text.size(); ++i) {
    record[kTextOffset + i] = static_cast<uint8_t>(text[i]);
  }
  return record;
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

uint32_t NameTreeBuilder::StartNameTree(bool usa_record) {
  NameRecord header;
  header.fill(' ');
  header[kHeaderCountOffset] = 2;
  header[kHeaderZeroOffset] = '0';
  file_.Write(0, header.data());

  NameRecord root = LeafRecord("NAME");
  if (usa_record) EncodeFixed16(root.data() + kRightLinkOffset, kUsaRecord);
  file_.Write(1, root.data());
  if (!usa_record) return 2;
  file_.Write(kUsaRecord, LeafRecord("USA").data());
  return 3;
}

NamePointer NameTreeBuilder::StoreName(const PlaceText& text, uint32_t& next_free) {
  const NameKey key = StoredKey(text);
  uint32_t current = 1;
  for (;;) {
    NameRecord record;
    file_.Read(current, record.data());
    int order = CompareNames(key, RecordKey(record));
    if (order == 0) return static_cast<NamePointer>(current);
    std::size_t link_offset = order < 0 ? kLeftLinkOffset : kRightLinkOffset;
    uint16_t link = DecodeFixed16(record.data() + link_offset);
    if (link != 0) {
      current = link;
      continue;
    }
    if (next_free > kMaxNameRecord) {
      platform::Fail(platform::kNameFileFull, platform::Operation::kCheck, file_.name(),
                     next_free, "the new name file would need a record number above 65535");
    }
    EncodeFixed16(record.data() + link_offset, static_cast<uint16_t>(next_free));
    file_.Write(current, record.data());
    file_.Write(next_free, LeafRecord(text).data());
    return static_cast<NamePointer>(next_free++);
  }
}

void NameTreeBuilder::FinishNameTree(uint32_t record_count) {
  file_.Write(0, NameFileHeader(record_count).data());
}

}  // namespace paf
