// Placeholder console: raw bytes out, bytes and lines from standard input.
#include "platform/terminal_console.h"

#include <cstdio>
#include <string>

#include "platform/error.h"
#include "platform/screen_model.h"

namespace platform {
namespace {

class StdioConsole : public ProcessConsole {
 public:
  void ClearScreen() override { std::fputs("\x1b[2J\x1b[H", stdout); }
  void GotoXY(int column, int row) override { std::printf("\x1b[%d;%dH", row, column); }
  void Write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void EndLine() override { std::fputs("\r\n", stdout); }
  int ReadKey() override {
    std::fflush(stdout);
    int c = std::getchar();
    if (c == EOF) throw InputEnded();
    return c;
  }
  bool KeyPressed() override { return true; }
  std::string ReadLine(std::size_t max_length) override {
    std::fflush(stdout);
    std::string line;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') {
      if (c != '\r' && line.size() < max_length) line.push_back(static_cast<char>(c));
    }
    if (c == EOF && line.empty()) throw InputEnded();
    EndLine();
    return line;
  }
  void SetWindow(int, int, int, int) override {}
  void Wait(int) override { std::fflush(stdout); }
  void Restore() override { std::fflush(stdout); }
};

}  // namespace

std::unique_ptr<ProcessConsole> NewProcessConsole() { return std::make_unique<StdioConsole>(); }

}  // namespace platform
