// The place levels of the name file's records as the report's columns show
// them. The column of every record is made once, as the name file is read
// at the start: a report asks for the same places again and again, in no
// order.
#ifndef SKELDA_PLACE_TEXTS_H_
#define SKELDA_PLACE_TEXTS_H_

#include <deque>
#include <string>
#include <vector>

#include "paf/name_file.h"
#include "paf/records.h"
#include "platform/files.h"
#include "skelda/report.h"

namespace skelda {

class PlaceTexts {
 public:
  // Reads `names`, the open NAME2.DAT, which stays unchanged while this is
  // used.
  explicit PlaceTexts(platform::RecordFile& names);

  // The column of the text that NameFile::ReadVisiblePlaceText gives for
  // `pointer`, whose failures it passes on; valid while this object lives.
  const PlaceColumn& Column(paf::NamePointer pointer) {
    return pointer < columns_.size() ? columns_[pointer] : ReadColumn(pointer);
  }

 private:
  // The column of a pointer beyond the records that the file holds whole,
  // read from the file, which fails for any but pointer 0.
  const PlaceColumn& ReadColumn(paf::NamePointer pointer);

  paf::NameFile names_;
  std::vector<PlaceColumn> columns_;      // by pointer, of the records held whole
  std::deque<PlaceColumn> read_columns_;  // ReadColumn's, should a read not fail
  std::string read_;
};

}  // namespace skelda

#endif  // SKELDA_PLACE_TEXTS_H_
