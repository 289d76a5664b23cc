#include "platform/testing.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace platform {

ScopedTempDir::ScopedTempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/paftest.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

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

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace platform
