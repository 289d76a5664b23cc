// TORVEL: rebuilds the PAF name file NAME2.DAT.
#include "platform/files.h"
#include "platform/program.h"
#include "torvel/driver.h"

int main() {
  return platform::RunProgram("torvel", [](platform::Console& console) {
    torvel::TorvelRun run;
    torvel::RunTorvel(run, console, platform::HostFileSystem());
  });
}
