/*
 * Builds positioned and right-aligned output from the Console's own calls, keeping no state.
 */
#include "platform/console.h"

namespace platform {

void WriteAt(Console& console, int column, int row, std::string_view text) {
  console.GotoXY(column, row);
  console.Write(text);
}

void WriteLineAt(Console& console, int column, int row, std::string_view text) {
  WriteAt(console, column, row, text);
  console.EndLine();
}

void WriteRightAligned(Console& console, std::string_view text, int width) {
  // The signed comparison lets a zero or negative width write the text unpadded; "ab" in width 5
  // gets three blanks.
  if (static_cast<int>(text.size()) < width) {
    console.Write(std::string(width - text.size(), ' '));
  }
  console.Write(text);
}

}  // namespace platform
