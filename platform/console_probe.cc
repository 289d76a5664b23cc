// A test program for the process console. Each letter of argv[1] is one
// step, reported as one line to the file argv[2] (standard error without it):
//   k  read a key          "key N"
//   l  read a line         "line [TEXT]"
//   p  whether a key waits "pressed 0|1"
//   t  write the bytes 01 1B 07 and "A" to the screen
//   h  under an InterruptHold, read a key, then report "pending 0|1"
#include <cstdio>
#include <string>

#include "platform/interrupts.h"
#include "platform/program.h"

namespace {

FILE* report = stderr;

void Report(const std::string& line) {
  std::fprintf(report, "%s\n", line.c_str());
  std::fflush(report);
}

}  // namespace

int main(int argc, char** argv) {
  std::string steps = argc > 1 ? argv[1] : "";
  if (argc > 2) report = std::fopen(argv[2], "a");
  if (report == nullptr) return 3;
  return platform::RunProgram("console_probe", [&](platform::Console& console) {
    for (char step : steps) {
      switch (step) {
        case 'k':
          Report("key " + std::to_string(console.ReadKey()));
          break;
        case 'l':
          Report("line [" + console.ReadLine(255) + "]");
          break;
        case 'p':
          Report(std::string("pressed ") + (console.KeyPressed() ? "1" : "0"));
          break;
        case 't':
          console.Write(
              "\x01\x1b\x07"
              "A");
          break;
        case 'h': {
          platform::InterruptHold hold;
          Report("key " + std::to_string(console.ReadKey()));
          Report(std::string("pending ") + (platform::InterruptPending() ? "1" : "0"));
          break;
        }
      }
    }
  });
}
