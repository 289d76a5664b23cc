// Small helpers that the tests of several programs share.
#ifndef TESTSUPPORT_HELPERS_H_
#define TESTSUPPORT_HELPERS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"
#include "platform/screen_model.h"

namespace testsupport {

// A printer that keeps what it was sent.
class RecordingPrinter : public platform::Printer {
 public:
  void Write(std::string_view bytes) override { this->bytes.append(bytes); }
  void Flush() override { ++flushes; }

  std::string bytes;
  int flushes = 0;
};

// Keys that take TORVEL through its opening to the menu: Enter at the
// title, Ctrl-P at the warning, and `dos_path` at the path prompt.
void PushTorvelOpening(platform::ScreenModel& screen, const std::string& dos_path);

// `text` with every character 0 shown as '~', for readable failures.
std::string Shown(std::string_view text);

// `text` followed by blanks up to `width` characters; a longer text as it is.
std::string PadRight(std::string text, std::size_t width);

// The lines of file `path` of the source tree ("platform/testdata/x.txt"),
// without the empty ones and those that begin with '#'.
std::vector<std::string> ReadDataLines(const std::string& path);

}  // namespace testsupport

#endif  // TESTSUPPORT_HELPERS_H_
