// The visible texts of the name file's records, each read from the file
// once: a report asks for the same few thousand places again and again.
#ifndef SKELDA_PLACE_TEXTS_H_
#define SKELDA_PLACE_TEXTS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paf/name_file.h"
#include "paf/records.h"
#include "platform/files.h"

namespace skelda {

class PlaceTexts {
 public:
  // `names` is the open NAME2.DAT; it stays unchanged while this is used.
  explicit PlaceTexts(platform::RecordFile& names);

  // What NameFile::ReadVisiblePlaceText gives for `pointer`, failures
  // included; valid until the next call.
  std::string_view Text(paf::NamePointer pointer) {
    if (pointer == 0) return {};
    const uint32_t known = known_[pointer];
    if (known == 0) return ReadText(pointer);
    return std::string_view(texts_.data() + (known >> kSizeBits), (known & kSizeMask) - 1);
  }

 private:
  // A text read is known by its place in texts_ and its size plus 1, in the
  // bits below that.
  static constexpr int kSizeBits = 5;
  static constexpr uint32_t kSizeMask = (1u << kSizeBits) - 1;
  static_assert(paf::kStoredTextSize + 1 <= kSizeMask);

  std::string_view ReadText(paf::NamePointer pointer);

  paf::NameFile names_;
  std::vector<uint32_t> known_;  // by pointer; 0 until the text is read
  std::string texts_;            // the texts read, one after the other
  std::string read_;
};

}  // namespace skelda

#endif  // SKELDA_PLACE_TEXTS_H_
