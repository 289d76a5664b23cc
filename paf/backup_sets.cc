#include "paf/backup_sets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "paf/commit.h"
#include "paf/name_file.h"
#include "platform/error.h"
#include "platform/text_file.h"

namespace paf {
namespace {

using platform::FileSystem;
using platform::OpenMode;
using platform::RecordFile;

// The PAF files a set keeps, named after the data path.
constexpr std::array<const char*, 3> kPafFiles = {"indiv2.dat", "marr2.dat", "name2.dat"};

// rebuild.txt while it is written.
constexpr char kBackupTextWritten[] = "rebuild.tmp";

// Bytes copied at a time: a copy needs no room for a whole file.
constexpr uint64_t kCopyStretch = 256 << 10;

// A host path holds '/', a DOS path never does (platform/data_path.h).
char SeparatorOf(const std::string& data_path) {
  return data_path.find('/') != std::string::npos ? '/' : '\\';
}

std::string BackupFolder(const std::string& data_path) { return data_path + kBackupFolderName; }

// The set folder as a name of its own, without the separator at its end.
std::string SetFolder(const std::string& data_path, const std::string& set) {
  return BackupFolder(data_path) + SeparatorOf(data_path) + set;
}

// The name the PAF file has in the directory, "INDIV2.DAT" for "indiv2.dat".
std::string NameAsFound(const std::string& data_path, const char* name) {
  const std::string host = platform::ResolveDosPath(data_path + name);
  const std::size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// Copies every byte of `from` into `to`, both in single-byte records, a
// stretch at a time through `stretch`.
void CopyBytes(RecordFile& from, RecordFile& to, std::vector<uint8_t>& stretch) {
  const uint64_t size = from.SizeInBytes();
  stretch.resize(static_cast<std::size_t>(std::min(kCopyStretch, size)));
  for (uint64_t at = 0; at < size; at += stretch.size()) {
    const uint64_t count = std::min<uint64_t>(stretch.size(), size - at);
    from.ReadRecords(at, count, stretch.data());
    to.WriteRecords(at, count, stretch.data());
  }
}

// Whether `entry` of a set folder is one of the PAF files a set keeps, in
// whatever case the data directory had it.
bool IsKeptPafFile(const std::string& entry) {
  return std::any_of(kPafFiles.begin(), kPafFiles.end(),
                     [&entry](const char* name) { return platform::SameFileName(entry, name); });
}

// Whether set `a` was made before set `b`. Names of one second would sort
// "-10" before "-2" in byte order: they go by the number.
bool OlderSet(const std::string& a, const std::string& b) {
  if (a.compare(0, 15, b, 0, 15) != 0) return a < b;
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The folder of sets as one listing shows it.
struct SetsInFolder {
  std::vector<std::string> named;  // its entries that have a set's name
  std::vector<std::string> whole;  // those of them that are whole, the oldest first
};

SetsInFolder ListSets(FileSystem& files, const std::string& data_path) {
  SetsInFolder sets;
  for (const std::string& entry : files.ListDirectory(BackupFolder(data_path))) {
    if (!IsBackupSetName(entry)) continue;
    sets.named.push_back(entry);
    if (files.Exists(BackupSetPath(data_path, entry) + kBackupTextName)) {
      sets.whole.push_back(entry);
    }
  }
  std::sort(sets.whole.begin(), sets.whole.end(), OlderSet);
  return sets;
}

}  // namespace

bool IsBackupSetName(std::string_view name) {
  auto digits = [&name](std::size_t from, std::size_t count) {
    if (name.size() < from + count) return false;
    for (std::size_t i = from; i < from + count; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
  };
  if (!digits(0, 8) || name.size() < 15 || name[8] != '-' || !digits(9, 6)) return false;
  if (name.size() == 15) return true;
  return name[15] == '-' && name.size() > 16 && digits(16, name.size() - 16);
}

std::string BackupSetNameOf(const std::string& date_time) {
  std::string name;
  for (char c : date_time) {
    if (std::isdigit(static_cast<unsigned char>(c))) name += c;
    if (c == ' ') name += '-';
  }
  return name;
}

std::string BackupSetPath(const std::string& data_path, const std::string& set) {
  return SetFolder(data_path, set) + SeparatorOf(data_path);
}

std::string KeepBackupSet(FileSystem& files, const std::string& data_path,
                          const std::string& date_time, std::string_view text) {
  files.MakeDirectory(BackupFolder(data_path));
  const std::vector<std::string> taken = files.ListDirectory(BackupFolder(data_path));
  const std::string base = BackupSetNameOf(date_time);
  std::string set = base;
  for (int n = 2; std::find(taken.begin(), taken.end(), set) != taken.end(); ++n) {
    set = base + "-" + std::to_string(n);
  }
  const std::string set_path = BackupSetPath(data_path, set);
  try {
    files.MakeDirectory(SetFolder(data_path, set));
    std::vector<uint8_t> stretch;
    for (const char* name : kPafFiles) {
      // Found once: the link is made from that name, and the set keeps it.
      const std::string found = NameAsFound(data_path, name);
      const std::string to = set_path + found;
      if (files.Link(data_path + found, to)) continue;
      std::unique_ptr<RecordFile> source = files.Open(data_path + name, 1, OpenMode::kRead);
      std::unique_ptr<RecordFile> copy = files.Create(to, 1);
      CopyBytes(*source, *copy, stretch);
      copy->Flush();
      copy->Close();
      source->Close();
    }
    // The files' entries reach the disk before rebuild.txt, which makes the
    // set whole; it is written under another name and takes its own whole.
    files.SyncDirectory(set_path + kBackupTextName);
    platform::WriteSmallFile(files, set_path + kBackupTextWritten, text);
    if (!files.Rename(set_path + kBackupTextWritten, set_path + kBackupTextName)) {
      platform::Fail(platform::kAccessDenied, platform::Operation::kRename,
                     set_path + kBackupTextWritten, -1, "it could not take the name rebuild.txt");
    }
    files.SyncDirectory(set_path + kBackupTextName);
    files.SyncDirectory(SetFolder(data_path, set));
    files.SyncDirectory(BackupFolder(data_path));
  } catch (const platform::Failure&) {
    RemoveBackupSet(files, data_path, set);
    throw;
  }
  return set;
}

std::vector<std::string> BackupSetNames(FileSystem& files, const std::string& data_path) {
  return ListSets(files, data_path).whole;
}

std::string ReadBackupText(FileSystem& files, const std::string& data_path,
                           const std::string& set) {
  std::string text;
  platform::ReadSmallFile(files, BackupSetPath(data_path, set) + kBackupTextName, text);
  return text;
}

bool RemoveBackupSet(FileSystem& files, const std::string& data_path, const std::string& set) {
  const std::string set_path = BackupSetPath(data_path, set);
  // rebuild.txt first, and on the disk before the files go: a set that is
  // only partly removed is no set.
  if (files.Erase(set_path + kBackupTextName)) files.SyncDirectory(set_path + kBackupTextName);
  // Only the files that TORVEL kept there go; a file that somebody else put
  // into the folder keeps it, and the folder with it.
  for (const std::string& entry : files.ListDirectory(SetFolder(data_path, set))) {
    if (IsKeptPafFile(entry) || entry == kBackupTextWritten) files.Erase(set_path + entry);
  }
  const bool removed = files.RemoveDirectory(SetFolder(data_path, set));
  // The folder of sets goes with the last of them; with others it stays.
  files.RemoveDirectory(BackupFolder(data_path));
  return removed;
}

void PruneBackupSets(FileSystem& files, const std::string& data_path,
                     const std::string& just_kept) {
  const SetsInFolder sets = ListSets(files, data_path);
  std::vector<std::string> others = sets.whole;
  others.erase(std::remove(others.begin(), others.end(), just_kept), others.end());
  // The set just kept and the most recent of the others stay.
  if (others.size() < kBackupSetsKept) return;
  // Only what is older than the sets kept goes: a set that could not be
  // seen whole just now is never taken for a torn one.
  const std::string& oldest_kept = others[others.size() - (kBackupSetsKept - 1)];
  for (const std::string& entry : sets.named) {
    if (OlderSet(entry, oldest_kept) && entry != just_kept) {
      RemoveBackupSet(files, data_path, entry);
    }
  }
}

void RemoveUnfinishedSets(FileSystem& files, const std::string& data_path) {
  // One listing: a folder that cannot be read is taken for one without sets,
  // never for one whose sets are all unfinished.
  const SetsInFolder sets = ListSets(files, data_path);
  for (const std::string& entry : sets.named) {
    if (std::find(sets.whole.begin(), sets.whole.end(), entry) == sets.whole.end()) {
      RemoveBackupSet(files, data_path, entry);
    }
  }
}

void RemoveSetOfUndoneRebuild(FileSystem& files, const std::string& data_path) {
  const std::vector<std::string> sets = BackupSetNames(files, data_path);
  if (sets.empty()) return;
  const std::string live = platform::ResolveDosPath(data_path + "indiv2.dat");
  const std::string kept =
      platform::ResolveDosPath(BackupSetPath(data_path, sets.back()) + "indiv2.dat");
  if (platform::SameHostFile(live, kept)) RemoveBackupSet(files, data_path, sets.back());
}

bool RestoreBackupSet(FileSystem& files, const std::string& data_path, const std::string& set) {
  const std::string set_path = BackupSetPath(data_path, set);
  NewFiles new_files(files, data_path);
  new_files.MarkAsUndoOf(set);
  std::vector<uint8_t> stretch;
  for (const char* name : kPafFiles) {
    std::unique_ptr<RecordFile> source = files.Open(set_path + name, 1, OpenMode::kRead);
    CopyBytes(*source, new_files.Create(name, 1), stretch);
    source->Close();
  }
  return new_files.Commit();
}

}  // namespace paf
