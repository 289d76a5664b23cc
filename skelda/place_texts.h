// The place levels of the name file's records as the report's columns show
// them, each made once: a report asks for the same few thousand places again
// and again. The name file is read whole into memory first.
#ifndef SKELDA_PLACE_TEXTS_H_
#define SKELDA_PLACE_TEXTS_H_

#include <string>
#include <vector>

#include "paf/name_file.h"
#include "paf/records.h"
#include "platform/files.h"
#include "skelda/report.h"

namespace skelda {

class PlaceTexts {
 public:
  // `names` is the open NAME2.DAT; it stays unchanged while this is used.
  explicit PlaceTexts(platform::RecordFile& names);

  // The column of the text that NameFile::ReadVisiblePlaceText gives for
  // `pointer`, whose failures it passes on; valid while this object lives.
  const PlaceColumn& Column(paf::NamePointer pointer) {
    const Known& known = known_[pointer];
    return known.read ? known.column : ReadColumn(pointer);
  }

 private:
  struct Known {
    PlaceColumn column;
    bool read;
  };

  const PlaceColumn& ReadColumn(paf::NamePointer pointer);

  paf::NameFile names_;
  std::vector<Known> known_;  // by pointer
  std::string read_;
};

}  // namespace skelda

#endif  // SKELDA_PLACE_TEXTS_H_
