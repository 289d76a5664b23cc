/*
 * Keeps one column per name pointer in known_, indexed by the pointer itself. The constructor
 * loads the names, MakeColumnsInMemory fills the entries of the records held, side by side, and
 * ReadColumn fills a single one.
 */
#include "skelda/place_texts.h"

#include <algorithm>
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

void PlaceTexts::MakeColumnsInMemory(platform::Workers& workers) {
  const std::size_t held = names_.records_held();
  platform::RunInParts(
      workers, held, workers.width(), [this](int, std::size_t begin, std::size_t end) {
        // Each stretch has its own buffer, as stretches running together would overwrite a shared
        // one such as read_.
        std::string text;
        for (std::size_t pointer = std::max<std::size_t>(begin, 1); pointer < end; ++pointer) {
          if (known_[pointer].read) continue;
          names_.ReadVisiblePlaceText(static_cast<paf::NamePointer>(pointer), text);
          known_[pointer] = {PlaceColumnOf(text), true};
        }
      });
}

// Reads the text and replaces the entry without looking at its `read` flag.
const PlaceColumn& PlaceTexts::ReadColumn(paf::NamePointer pointer) {
  names_.ReadVisiblePlaceText(pointer, read_);
  known_[pointer] = {PlaceColumnOf(read_), true};
  return known_[pointer].column;
}

}  // namespace skelda
