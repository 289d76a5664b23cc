/*
 * Queues opening keys for a screen model and shapes strings so that tests can compare and read
 * them.
 */
#include "testsupport/helpers.h"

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
  // Without the test, resize would cut longer texts.
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

}  // namespace testsupport
