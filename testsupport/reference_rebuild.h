// The rebuild done the literal way, for tests of the engine against it: each
// live record read and written back in place, each slot's text read from
// NAME2.DAT when the slot is met, its edit decided with the old text of the
// level above as read then, and the result stored by a walk from the root of
// the tree in name2.tmp that reads every record it visits from the file and
// writes each new record and its parent's link at once. It remembers
// nothing and holds nothing but the record in hand.
#ifndef TESTSUPPORT_REFERENCE_REBUILD_H_
#define TESTSUPPORT_REFERENCE_REBUILD_H_

#include <cstdint>

#include "paf/name_file.h"
#include "platform/files.h"
#include "testsupport/database.h"
#include "torvel/choices.h"

namespace testsupport {

// The new name tree as a walk from the root builds it, in `file`.
class ReferenceNameTree {
 public:
  // Writes a provisional header, the root and, with `usa_record`, record 2.
  ReferenceNameTree(platform::RecordFile& file, bool usa_record);

  // The record that holds `text`, added as the child of the record where
  // the walk falls off the tree; fails as the engine's tree fails when the
  // numbers run out.
  paf::NamePointer StoreName(const paf::PlaceText& text);
  uint32_t next_free() const { return next_free_; }
  // Writes the final header.
  void Finish();

 private:
  platform::RecordFile& file_;
  uint32_t next_free_;
};

// What the literal rebuild of a database left.
struct ReferenceRebuilt {
  Database files;       // INDIV2.DAT, MARR2.DAT and the new NAME2.DAT; empty after a failure
  bool failed = false;  // it stopped on a failure, as the program does with a report
  // The numbers the progress lines show last; 0 for none.
  uint32_t rin = 0;
  uint32_t mrin = 0;
};

ReferenceRebuilt ReferenceRebuild(const Database& db, const torvel::EditChoices& choices);

}  // namespace testsupport

#endif  // TESTSUPPORT_REFERENCE_REBUILD_H_
