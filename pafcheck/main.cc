// pafcheck [--quiet] [DIR]: are the PAF files of DIR sound?
#include <cstdio>
#include <string>
#include <vector>

#include "pafcheck/pafcheck.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  std::string out;
  std::string err;
  const int status = pafcheck::RunPafcheck(std::vector<std::string>(argv + 1, argv + argc),
                                           platform::HostFileSystem(), out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return status;
}
