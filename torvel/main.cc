// TORVEL: rebuilds the PAF name file NAME2.DAT.
#include "platform/files.h"
#include "platform/program.h"
#include "torvel/driver.h"

int main() {
  torvel::TorvelRun run;
  const int status = platform::RunProgram("torvel", [&run](platform::Console& console) {
    torvel::RunTorvel(run, console, platform::HostFileSystem());
  });
  return status != 0 ? status : run.exit_status;
}
