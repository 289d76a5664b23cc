#include "platform/data_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

// The home directory of the user named `user`, or of the user who runs the
// program when `user` is empty; empty when there is none.
std::string HomeDirectory(const std::string& user) {
  if (user.empty()) {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
  }
  struct passwd* entry = user.empty() ? ::getpwuid(::getuid()) : ::getpwnam(user.c_str());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// "~" and "~name" at the start of `typed` made the home directory, as a
// shell does; a user that has none leaves the text as typed.
std::string ExpandHome(const std::string& typed) {
  if (typed.empty() || typed[0] != '~') return typed;
  std::size_t end = typed.find('/');
  if (end == std::string::npos) end = typed.size();
  std::string home = HomeDirectory(typed.substr(1, end - 1));
  if (home.empty()) return typed;
  return home + typed.substr(end);
}

}  // namespace

bool IsHostPath(std::string_view typed) {
  return typed.find('/') != std::string_view::npos ||
         (!typed.empty() && (typed[0] == '.' || typed[0] == '~'));
}

std::string NormaliseTypedPath(const std::string& typed, DosPathRule dos_rule) {
  if (!IsHostPath(typed)) return dos_rule(typed);
  return HostDirectory(ExpandHome(typed));
}

std::string HostDirectory(const std::string& given) {
  if (given.empty()) return "./";
  return given.back() == '/' ? given : given + '/';
}

}  // namespace platform
