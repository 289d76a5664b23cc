#include "skelda/place_texts.h"

#include <cstddef>
#include <limits>
#include <string>

namespace skelda {
namespace {

constexpr std::size_t kPointers = std::size_t{std::numeric_limits<paf::NamePointer>::max()} + 1;

}  // namespace

PlaceTexts::PlaceTexts(platform::RecordFile& names) : names_(names), known_(kPointers) {
  names_.ReadIntoMemory();
  // Pointer 0 names no text, and reads nothing.
  known_[0] = {PlaceColumnOf(""), true};
}

const PlaceColumn& PlaceTexts::ReadColumn(paf::NamePointer pointer) {
  names_.ReadVisiblePlaceText(pointer, read_);
  known_[pointer] = {PlaceColumnOf(read_), true};
  return known_[pointer].column;
}

}  // namespace skelda
