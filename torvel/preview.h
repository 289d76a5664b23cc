// The preview of a rebuild: the walk of a real rebuild, with its new name
// tree in memory, tells what it would change, and the changes are listed in
// a text file instead of being made.
#ifndef TORVEL_PREVIEW_H_
#define TORVEL_PREVIEW_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "paf/records.h"
#include "platform/files.h"
#include "torvel/choices.h"

namespace torvel {

// What the record walk tells of every live record it rewrites.
class RecordObserver {
 public:
  virtual ~RecordObserver() = default;
  // Told before the walk of the new name tree, which holds every text that
  // a record rewritten names.
  virtual void NameTreeStarted(paf::NameTreeBuilder& /*tree*/) {}
  // `before` is the record as read, `after` as it is to be written back
  // (every slot renumbered into the new name file, level four set or
  // cleared for "USA"); `marks` are the USA marks that were applied.
  virtual void RecordRewritten(paf::RecordKind kind, const uint8_t* before, const uint8_t* after,
                               const UsaMarks& marks) = 0;
};

// One kind of change: every slot of these places whose text goes from
// `old_text` to `new_text` (texts proper, in the bytes of the name file).
struct PlaceChange {
  // Level four set to "USA" or cleared by the USA option, rather than a text
  // edited (or met in another case form in the new tree).
  bool usa = false;
  std::string places;  // such as "birth/death level 2", "marriage level 4", "name"
  std::string old_text;
  std::string new_text;

  bool operator<(const PlaceChange& other) const;
};

// The places a slot holds, as the list of changes names them: birth and
// death together (they share their level questions), christening, burial,
// marriage, each with the level; "name" for a slot that holds no place.
std::string SlotPlaces(paf::RecordKind kind, int slot);

// The changes of a preview, each with the number of slots it changes.
class ChangeList {
 public:
  void Add(const PlaceChange& change, uint64_t slots = 1) { counts_[change] += slots; }

  struct Line {
    PlaceChange change;
    uint64_t slots;
  };
  // The text changes and then the USA changes, each by count, the largest
  // first, and then by places, old and new text.
  std::vector<Line> Lines() const;
  // The lines as UTF-8 text, tab-separated, after a header line.
  std::string Text() const;

 private:
  std::map<PlaceChange, uint64_t> counts_;
};

// The header line of the list of changes, without its line end.
extern const char kChangeListHeader[];

// Notes the change of every slot of every record it is told of: the old
// texts come from NAME2.DAT, the new ones from the new name tree.
class ChangeRecorder : public RecordObserver {
 public:
  ChangeRecorder(platform::RecordFile& old_names, const EditChoices& choices)
      : old_names_(old_names), choices_(choices) {}

  void NameTreeStarted(paf::NameTreeBuilder& tree) override { new_tree_ = &tree; }
  void RecordRewritten(paf::RecordKind kind, const uint8_t* before, const uint8_t* after,
                       const UsaMarks& marks) override;

  const ChangeList& changes() const { return changes_; }

 private:
  const std::string& OldText(paf::NamePointer pointer);

  paf::NameFile old_names_;
  paf::NameTreeBuilder* new_tree_ = nullptr;
  const EditChoices& choices_;
  ChangeList changes_;
  // Texts proper of NAME2.DAT by record, read once each.
  std::vector<std::string> old_texts_;
  std::vector<bool> old_text_read_;
};

// The text proper of a PlaceText: what stands before its first character 0.
std::string TextProper(const paf::PlaceText& text);

}  // namespace torvel

#endif  // TORVEL_PREVIEW_H_
