/*
 * Supports tests that run whole programs against real files. The temporary directory does its
 * reads and writes through the two host file functions at the end, and RunCommand uses such a
 * directory of its own to pass input to a child process and to collect its output, so both streams
 * are read back only after the child has ended.
 */
#include "platform/testing.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace platform {

ScopedTempDir::ScopedTempDir() {
  const char* base = getenv("TMPDIR");
  // An unset and an empty TMPDIR both fall back to /tmp. mkdtemp needs the six X at the end and
  // replaces them in place, so `pattern` then holds the real name.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/paftest.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

// With path_ "/tmp/paftest.Ab12Cd/" the result is "C:\tmp\paftest.Ab12Cd\".
std::string ScopedTempDir::DosPath() const {
  std::string dos = "C:";
  for (char c : path_) dos.push_back(c == '/' ? '\\' : c);
  return dos;
}

void ScopedTempDir::WriteFile(const std::string& name, const std::string& bytes) const {
  WriteHostFile(path_ + name, bytes);
}

std::string ScopedTempDir::ReadFile(const std::string& name) const {
  return ReadHostFile(path_ + name);
}

bool ScopedTempDir::Exists(const std::string& name) const {
  struct stat st;
  return ::stat((path_ + name).c_str(), &st) == 0;
}

CommandResult RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, const std::string& dir,
                         const std::string& home) {
  // Files instead of pipes let the child write any amount without the parent having to drain it
  // meanwhile.
  ScopedTempDir streams;
  streams.WriteFile("input", input);
  // The pointers borrow from `program` and `arguments`, which outlive the call to execv; the null
  // pointer ends the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string in = streams.path() + "input";
  const std::string out = streams.path() + "output";
  const std::string err = streams.path() + "errors";
  CommandResult result;
  pid_t pid = ::fork();
  if (pid < 0) return result;
  if (pid == 0) {
    int fd_in = ::open(in.c_str(), O_RDONLY);
    int fd_out = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int fd_err = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd_in < 0 || fd_out < 0 || fd_err < 0 || ::dup2(fd_in, 0) < 0 || ::dup2(fd_out, 1) < 0 ||
        ::dup2(fd_err, 2) < 0 || ::chdir(dir.c_str()) != 0 ||
        (!home.empty() && ::setenv("HOME", home.c_str(), 1) != 0)) {
      ::_exit(127);
    }
    // A program that hangs ends by the alarm, which exec keeps, and the test
    // fails on its status instead of waiting.
    ::alarm(120);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  // An exit with 3 gives 3, an end by a signal gives -1, and 127 can also mean that the child's
  // setup or execv failed.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output = streams.ReadFile("output");
  result.errors = streams.ReadFile("errors");
  return result;
}

void CopyDatabase(const std::string& from, const std::string& to) {
  for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}) {
    WriteHostFile(to + "/" + name, ReadHostFile(from + "/" + name));
  }
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here too, since it leaves the stream in a failed state.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace platform
