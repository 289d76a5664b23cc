// Texts for the tests of the edits, in the padded form of the name file.
#ifndef TORVEL_EDITS_TEST_TEXTS_H_
#define TORVEL_EDITS_TEST_TEXTS_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "paf/name_file.h"

namespace edits {

// `text` followed by character 0 up to 17 positions; a longer text as it is.
inline paf::PlaceText Padded(std::string_view text) {
  paf::PlaceText padded(text);
  if (padded.size() < paf::kTextAreaSize) padded.resize(paf::kTextAreaSize, '\0');
  return padded;
}

// The text with each character 0 shown as '~', for readable failures.
inline std::string Shown(const paf::PlaceText& text) {
  std::string shown = text;
  for (char& c : shown) {
    if (c == '\0') c = '~';
  }
  return shown;
}

// The bytes of a NAME2.DAT whose records 1, 2, ... hold `texts`, each padded
// with blanks to 16 characters and closed by character 0, as PAF writes
// them; a text of 17 characters fills the whole text area.
inline std::string NameFileBytes(std::initializer_list<std::string_view> texts) {
  std::string bytes(paf::kNameRecordSize, ' ');  // the header is never read
  for (std::string_view text : texts) {
    std::string area(text);
    if (area.size() < paf::kStoredTextSize) area.resize(paf::kStoredTextSize, ' ');
    if (area.size() < paf::kTextAreaSize) area.push_back('\0');
    bytes += std::string(2, '\0') + area.substr(0, paf::kTextAreaSize) + std::string(2, '\0');
  }
  return bytes;
}

}  // namespace edits

#endif  // TORVEL_EDITS_TEST_TEXTS_H_
