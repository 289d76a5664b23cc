// SKELDA: the table of the places of birth, christening, death, burial and
// marriage in a PAF database, on the screen and, on request, the printer and
// skelda.dat.
#include <memory>

#include "platform/files.h"
#include "platform/printer.h"
#include "platform/program.h"
#include "skelda/skelda.h"

int main() {
  return platform::RunProgram("skelda", [](platform::Console& console) {
    // LPT1 is taken at the start, whatever the user answers later.
    std::unique_ptr<platform::Printer> printer = platform::NewFilePrinter();
    skelda::RunSkelda(console, platform::HostFileSystem(), *printer);
  });
}
