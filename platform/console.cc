/*
 * Helpers that place, align and wrap text through Console's virtual methods, whatever implements
 * them. WrapAtWords only splits text and touches no console; WriteWrapped prints the lines it
 * returns. Widths count bytes, as Console shows one glyph for each.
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
  if (static_cast<int>(text.size()) < width) {
    console.Write(std::string(width - text.size(), ' '));
  }
  console.Write(text);
}

std::vector<std::string> WrapAtWords(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    std::string_view paragraph = text.substr(0, end);
    // Runs at least once, so that an empty paragraph still yields an empty line.
    do {
      std::size_t cut = paragraph.size();
      std::size_t next = cut;
      if (paragraph.size() > width) {
        // The last blank that leaves the line no longer than `width`.
        const std::size_t blank = paragraph.rfind(' ', width);
        // With width 10, "one two three" breaks at its blank at 7. A break at a blank at 0 would
        // give an empty line, so `width` is used then; it must be at least 1 for the loop to
        // advance.
        cut = next = blank == std::string_view::npos || blank == 0 ? width : blank;
      }
      std::string_view line = paragraph.substr(0, cut);
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
      lines.emplace_back(line);
      paragraph.remove_prefix(next);
      while (!paragraph.empty() && paragraph.front() == ' ') paragraph.remove_prefix(1);
    } while (!paragraph.empty());
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

void WriteWrapped(Console& console, std::string_view text) {
  // One column short of the screen, so that a full line stays clear of the right edge.
  for (const std::string& line : WrapAtWords(text, kScreenColumns - 1)) {
    console.Write(line);
    console.EndLine();
  }
}

}  // namespace platform
