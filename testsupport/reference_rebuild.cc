/*
 * Rebuilds a database in the plainest way, to give a result that another rebuild can be compared
 * with. ReferenceRebuild loads the files onto a simulated disk and sends individuals and then
 * marriages through WalkLiterally, which looks up old texts by their old pointers and stores the
 * edited ones through a single ReferenceNameTree. Old names are read from name2.dat and new ones
 * go to name2.tmp, so the two numberings stay apart. Finish must come after both walks, since it
 * writes the final record count.
 */
#include "testsupport/reference_rebuild.h"

#include <vector>

#include "paf/check.h"
#include "paf/coding.h"
#include "paf/name_tree.h"
#include "paf/record_walk.h"
#include "paf/records.h"
#include "platform/crash_files.h"
#include "platform/error.h"
#include "torvel/dispatch.h"

namespace testsupport {
namespace {

// Copies at most kStoredTextSize characters; the rest of the text area and both links stay 0,
// which makes the record a leaf.
paf::NameRecord LeafRecord(const paf::PlaceText& text) {
  paf::NameRecord record{};
  for (std::size_t i = 0; i < paf::kStoredTextSize && i < text.size(); ++i) {
    record[paf::kTextOffset + i] = static_cast<uint8_t>(text[i]);
  }
  return record;
}

// Walks the records of `file` in order, from record 1, and rewrites each
// live one in place; `shown` follows the progress line.
void WalkLiterally(paf::RecordKind kind, platform::RecordFile& file, paf::NameFile& old_names,
                   ReferenceNameTree& tree, const torvel::EditChoices& choices, uint32_t& shown) {
  const int slots = paf::SlotCount(kind);
  std::vector<uint8_t> record(paf::RecordSize(kind));
  for (const uint32_t number : paf::RecordWalk(file)) {
    // Set before the read, so the number also covers deleted records and one at which a failure
    // stops the walk.
    shown = number;
    file.Read(number, record.data());
    if (paf::IsDeletedRecord(kind, record.data())) continue;
    torvel::UsaMarks marks;
    // The ascending order is needed: at slot 3, slots 1 and 2 already hold numbers of the new name
    // file, while slot 4 still holds one that old_names can look up.
    for (int slot = 1; slot <= slots; ++slot) {
      const paf::SlotPointer own = paf::GetSlotPointer(kind, record.data(), slot);
      if (own.pointer == 0) continue;
      const paf::PlaceText old_text = old_names.ReadPlaceText(own.pointer);
      // The slot above still holds its old pointer.
      paf::PlaceText above;
      if (torvel::JudgedByLevelAbove(kind, slot, choices)) {
        above = old_names.ReadPlaceText(paf::GetSlotPointer(kind, record.data(), slot + 1).pointer);
      }
      const torvel::SlotEdit edit = torvel::DecideSlotEdit(kind, slot, choices, old_text, above);
      if (edit.marks_event) {
        // Events count from 1 and the bits of `marks` from 0.
        marks.set(static_cast<std::size_t>(torvel::PlaceOfSlot(kind, slot).event - 1));
      }
      paf::SetSlotPointer(record.data(), tree.StoreName(edit.text), own.offsets);
    }
    // Runs after the loop because any slot may add a mark.
    torvel::ApplyUsaMarks(kind, record.data(), choices, marks);
    file.Write(number, record.data());
  }
}

}  // namespace

ReferenceNameTree::ReferenceNameTree(platform::RecordFile& file, bool usa_record) : file_(file) {
  paf::NameRecord header;
  header.fill(' ');
  header[paf::kHeaderCountOffset] = 2;
  header[paf::kHeaderZeroOffset] = '0';
  file_.Write(0, header.data());
  paf::NameRecord root = LeafRecord("NAME");
  // The root's right link is set by hand to the record written below, so StoreName can reach "USA"
  // by its usual walk.
  if (usa_record) paf::EncodeFixed16(root.data() + paf::kRightLinkOffset, paf::kUsaRecord);
  file_.Write(1, root.data());
  next_free_ = 2;
  if (usa_record) file_.Write(next_free_++, LeafRecord("USA").data());
}

// Goes left for a smaller key and right for a larger one until it meets an equal key, whose record
// is reused, or a link of 0, where the new leaf belongs. In a tree with just the root, a text
// sorting after "NAME" becomes record 2, the root's right link becomes 2 and next_free_ becomes 3.
paf::NamePointer ReferenceNameTree::StoreName(const paf::PlaceText& text) {
  const paf::NameKey key = paf::StoredKey(text);
  uint32_t current = 1;
  for (;;) {
    paf::NameRecord record;
    file_.Read(current, record.data());
    const int order = paf::CompareNames(key, paf::RecordKey(record));
    if (order == 0) return static_cast<paf::NamePointer>(current);
    const std::size_t link_offset = order < 0 ? paf::kLeftLinkOffset : paf::kRightLinkOffset;
    const uint16_t link = paf::DecodeFixed16(record.data() + link_offset);
    if (link != 0) {
      current = link;
      continue;
    }
    // Checked before either write, so running out of numbers leaves the file as it was.
    if (next_free_ > paf::kMaxNameRecord) {
      platform::Fail(platform::kNameFileFull, platform::Operation::kCheck, file_.name(), next_free_,
                     "the new name file would need a record number above 65535");
    }
    paf::EncodeFixed16(record.data() + link_offset, static_cast<uint16_t>(next_free_));
    file_.Write(current, record.data());
    file_.Write(next_free_, LeafRecord(text).data());
    return static_cast<paf::NamePointer>(next_free_++);
  }
}

// Records 0 to next_free_ - 1 exist, so next_free_ is also the count, header included.
void ReferenceNameTree::Finish() { file_.Write(0, paf::NameFileHeader(next_free_).data()); }

ReferenceRebuilt ReferenceRebuild(const Database& db, const torvel::EditChoices& choices) {
  platform::CrashFileSystem disk(db.Files());
  auto names = disk.Open("C:\\PAF\\name2.dat", paf::kNameRecordSize, platform::OpenMode::kRead);
  auto individuals =
      disk.Open("C:\\PAF\\indiv2.dat", paf::kIndividualRecordSize, platform::OpenMode::kReadWrite);
  auto marriages =
      disk.Open("C:\\PAF\\marr2.dat", paf::kMarriageRecordSize, platform::OpenMode::kReadWrite);
  auto new_names = disk.Create("C:\\PAF\\name2.tmp", paf::kNameRecordSize);
  paf::NameFile old_names(*names);
  ReferenceRebuilt rebuilt;
  try {
    // A record file that cannot be read whole stops the run before any walk.
    paf::FailWhereRebuildStops(*individuals, paf::kIndividual);
    paf::FailWhereRebuildStops(*marriages, paf::kMarriage);
    // One tree serves both walks, so a text used by individuals and marriages gets one record.
    ReferenceNameTree tree(*new_names, choices.PutsUsaIntoLevelFour());
    WalkLiterally(paf::kIndividual, *individuals, old_names, tree, choices, rebuilt.rin);
    // With fewer than 2 records there is nothing after record 0; the walk is skipped and mrin
    // stays 0.
    if (marriages->SizeInRecords() >= 2) {
      WalkLiterally(paf::kMarriage, *marriages, old_names, tree, choices, rebuilt.mrin);
    }
    tree.Finish();
  } catch (const platform::Failure&) {
    // `files` is still empty here, but rin and mrin keep the numbers reached.
    rebuilt.failed = true;
    return rebuilt;
  }
  const platform::DiskFiles files = disk.Disk();
  rebuilt.files = {files.at("INDIV2.DAT"), files.at("MARR2.DAT"), files.at("name2.tmp")};
  return rebuilt;
}

}  // namespace testsupport
