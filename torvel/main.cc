// TORVEL: rebuilds the PAF name file NAME2.DAT.
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/program.h"
#include "torvel/driver.h"

int main(int argc, char** argv) {
  torvel::TorvelRun run;
  std::string argument = argc > 1 ? argv[1] : "";
  if (argc == 3 && argument == "--preview" && argv[2][0] != '\0') {
    run.preview_file = argv[2];
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: torvel [--preview FILE]\n");
    return 2;
  }
  const int status = platform::RunProgram("torvel", [&run](platform::Console& console) {
    torvel::RunTorvel(run, console, platform::HostFileSystem());
  });
  return status != 0 ? status : run.exit_status;
}
