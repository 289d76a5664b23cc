// pafcheck [--quiet] [DIR]: are the PAF files of DIR sound?
#include <cstdio>
#include <string>
#include <vector>

#include "pafcheck/pafcheck.h"
#include "platform/error.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  std::string out;
  std::string err;
  int status = pafcheck::kNotChecked;
  try {
    status = pafcheck::RunPafcheck(std::vector<std::string>(argv + 1, argv + argc),
                                   platform::HostFileSystem(), out, err);
  } catch (const platform::Failure& failure) {
    // Whatever could not be read leaves the files unchecked.
    err += std::string("pafcheck: could not check the files: ") + failure.what() + "\n";
  }
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return status;
}
