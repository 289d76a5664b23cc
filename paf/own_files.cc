#include "paf/own_files.h"

#include <vector>

#include "paf/backup_sets.h"
#include "paf/commit.h"

namespace paf {
namespace {

using platform::Entry;
using platform::EntryKind;

// The directory part of host path `path`, "." when it has none.
std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A host path as a name for the file systems, which take a name without
// '/' for a DOS path.
std::string AsHostName(const std::string& path) {
  return path.find('/') == std::string::npos ? "./" + path : path;
}

// The directory `dir` itself, its links followed.
Entry DirectoryEntry(platform::FileSystem& files, const std::string& dir) {
  return files.Inspect(AsHostName(dir == "/" ? "/." : dir + "/."));
}

// The names of the files that are the programs' own in a data directory.
std::vector<std::string> OwnNames() {
  std::vector<std::string> names = {"indiv2.dat", "marr2.dat", "name2.dat", kReportWrittenName};
  for (const std::string& name : ReplacementFileNames()) names.push_back(name);
  return names;
}

}  // namespace

std::string WhyNotAnOutput(platform::FileSystem& files, const std::string& data_path,
                           const std::string& target) {
  const std::string host = AsHostName(target);
  const Entry entry = files.Inspect(host);
  if (entry.kind != EntryKind::kNone && entry.kind != EntryKind::kFile) {
    return std::string("is ") + platform::EntryKindWords(entry.kind) + ", not a file";
  }
  const std::string data_dir = DirectoryPart(platform::ResolveDosPath(data_path + "indiv2.dat"));
  const Entry target_dir = DirectoryEntry(files, DirectoryPart(host));
  const Entry data = DirectoryEntry(files, data_dir);
  if (target_dir.kind != EntryKind::kNone && target_dir.SameFileAs(data)) {
    for (const std::string& name : OwnNames()) {
      if (platform::SameFileName(LastPart(host), name)) {
        return "is " + name + " of the data directory " + data_path;
      }
    }
  }
  // The files of the data directory that an output must not stand in for.
  std::vector<std::pair<std::string, Entry>> own;
  for (const std::string& name : OwnNames()) {
    own.emplace_back(name, files.Inspect(data_path + name));
  }
  const std::string backups = data_dir + "/" + kBackupFolderName;
  const Entry folder = files.Inspect(AsHostName(backups));
  if (folder.kind != EntryKind::kNone) {
    if (target_dir.SameFileAs(DirectoryEntry(files, backups))) {
      return std::string("is in ") + kBackupFolderName + ", which holds the backup sets";
    }
  }
  if (folder.kind == EntryKind::kDirectory) {
    for (const std::string& set : files.ListDirectory(AsHostName(backups))) {
      const std::string set_dir = backups + "/" + set;
      if (files.Inspect(AsHostName(set_dir)).kind != EntryKind::kDirectory) continue;
      if (target_dir.SameFileAs(DirectoryEntry(files, set_dir))) {
        return "is in backup set " + set;
      }
      for (const std::string& file : files.ListDirectory(AsHostName(set_dir))) {
        own.emplace_back(std::string(kBackupFolderName) + "/" + set + "/" + file,
                         files.Inspect(AsHostName(set_dir + "/" + file)));
      }
    }
  }
  if (entry.kind == EntryKind::kFile) {
    for (const auto& [name, other] : own) {
      if (other.kind == EntryKind::kFile && entry.SameFileAs(other)) {
        return "is another name of " + name + " in " + data_path + " (a hard link)";
      }
    }
  }
  return "";
}

}  // namespace paf
