/*
 * Small text and input helpers: keys queued for a program's opening, strings made readable or
 * padded, and data files read line by line.
 */
#include "testsupport/helpers.h"

#include <cstdlib>
#include <sstream>

#include "platform/testing.h"

namespace testsupport {

void PushTorvelOpening(platform::ScreenModel& screen, const std::string& dos_path) {
  screen.PushLine("");
  screen.PushKey(16);  // Ctrl-P
  screen.PushLine(dos_path);
}

std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (c == '\0') c = '~';
  }
  return shown;
}

std::string PadRight(std::string text, std::size_t width) {
  // The test matters because resize would cut a longer text.
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::vector<std::string> ReadDataLines(const std::string& path) {
  // The tests run with PAF_SOURCE_DIR set to the top of the source tree.
  const char* top = std::getenv("PAF_SOURCE_DIR");
  // Without the variable, `path` is taken from the current directory.
  std::istringstream text(platform::ReadHostFile(std::string(top ? top : ".") + "/" + path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

}  // namespace testsupport
