#include "skelda/place_texts.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace skelda {

PlaceTexts::PlaceTexts(platform::RecordFile& names)
    : names_(names), known_(std::size_t{std::numeric_limits<paf::NamePointer>::max()} + 1) {}

std::string_view PlaceTexts::ReadText(paf::NamePointer pointer) {
  names_.ReadVisiblePlaceText(pointer, read_);
  // A visible text is at most 16 characters: the 17th byte of the area is its end.
  const std::size_t size = std::min(read_.size(), paf::kStoredTextSize);
  const std::size_t start = texts_.size();
  texts_.append(read_, 0, size);
  known_[pointer] = static_cast<uint32_t>(start << kSizeBits | (size + 1));
  return std::string_view(texts_.data() + start, size);
}

}  // namespace skelda
