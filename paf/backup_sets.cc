#include "paf/backup_sets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "paf/commit.h"
#include "platform/error.h"

namespace paf {
namespace {

using platform::EntryKind;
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

bool Digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

// "20261224-043012": the date and time that begin every set's name.
bool StartsWithDateTime(std::string_view name) {
  return name.size() >= 15 && Digits(name.substr(0, 8)) && name[8] == '-' &&
         Digits(name.substr(9, 6));
}

// The number of a numbered set's name, "20261224-033012Z-4"; 0 for an older name.
uint64_t SetNumber(std::string_view name) {
  if (!StartsWithDateTime(name) || name.size() < 18 || name.substr(15, 2) != "Z-" ||
      !Digits(name.substr(17)) || name.size() > 17 + 18 || name[17] == '0') {
    return 0;
  }
  uint64_t number = 0;
  for (char c : name.substr(17)) number = number * 10 + static_cast<uint64_t>(c - '0');
  return number;
}

// The folder of sets as one listing shows it.
struct SetsInFolder {
  bool folder_foreign = false;
  std::vector<std::string> named;  // its entries that have a set's name, and are no foreign set
  std::vector<std::string> whole;  // those of them that are whole, the oldest first
};

SetsInFolder ListSets(FileSystem& files, const std::string& data_path) {
  SetsInFolder sets;
  const EntryKind folder = files.Inspect(BackupFolder(data_path)).kind;
  if (folder != EntryKind::kDirectory) {
    sets.folder_foreign = folder != EntryKind::kNone;
    return sets;
  }
  for (const std::string& entry : files.ListDirectory(BackupFolder(data_path))) {
    if (!IsBackupSetName(entry)) continue;
    const SetState state = FindBackupSet(files, data_path, entry);
    if (state == SetState::kForeign || state == SetState::kMissing) continue;
    sets.named.push_back(entry);
    if (state == SetState::kWhole) sets.whole.push_back(entry);
  }
  std::sort(sets.whole.begin(), sets.whole.end(), OlderSet);
  return sets;
}

}  // namespace

bool IsBackupSetName(std::string_view name) {
  if (!StartsWithDateTime(name)) return false;
  if (name.size() == 15 || SetNumber(name) != 0) return true;
  return name[15] == '-' && Digits(name.substr(16));
}

std::string NextBackupSetName(const std::vector<std::string>& taken,
                              const std::string& utc_date_time) {
  uint64_t highest = 0;
  for (const std::string& entry : taken) highest = std::max(highest, SetNumber(entry));
  std::string name;
  for (char c : utc_date_time) {
    if (std::isdigit(static_cast<unsigned char>(c))) name += c;
    if (c == ' ') name += '-';
  }
  // A time that the clock could not give still makes a name of the form.
  if (!StartsWithDateTime(name) || name.size() != 15) name = "00000000-000000";
  return name + "Z-" + std::to_string(highest + 1);
}

bool OlderSet(const std::string& a, const std::string& b) {
  const uint64_t number_a = SetNumber(a);
  const uint64_t number_b = SetNumber(b);
  if (number_a != number_b) return number_a < number_b;
  if (number_a != 0) return a < b;
  // Older names of one second would sort "-10" before "-2" in byte order:
  // they go by the number.
  if (a.compare(0, 15, b, 0, 15) != 0) return a < b;
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

std::string BackupSetPath(const std::string& data_path, const std::string& set) {
  return SetFolder(data_path, set) + SeparatorOf(data_path);
}

SetState FindBackupSet(FileSystem& files, const std::string& data_path, const std::string& set,
                       std::string* why) {
  auto foreign = [why](const std::string& what, EntryKind kind) {
    if (why != nullptr) *why = what + " is " + platform::EntryKindWords(kind);
    return SetState::kForeign;
  };
  const EntryKind folder = files.Inspect(BackupFolder(data_path)).kind;
  if (folder == EntryKind::kNone) return SetState::kMissing;
  if (folder != EntryKind::kDirectory) return foreign(kBackupFolderName, folder);
  const EntryKind kind = files.Inspect(SetFolder(data_path, set)).kind;
  if (kind == EntryKind::kNone) return SetState::kMissing;
  if (kind != EntryKind::kDirectory) return foreign("it", kind);
  const std::string set_path = BackupSetPath(data_path, set);
  bool all_kept = true;
  for (const char* name : {kPafFiles[0], kPafFiles[1], kPafFiles[2], kBackupTextName,
                           kBackupTextWritten, kBackupListName}) {
    const EntryKind file = files.Inspect(set_path + name).kind;
    if (file != EntryKind::kFile && file != EntryKind::kNone) return foreign(name, file);
    if (file == EntryKind::kNone && IsKeptPafFile(name)) all_kept = false;
  }
  if (files.Inspect(set_path + kBackupTextName).kind == EntryKind::kFile) return SetState::kWhole;
  return all_kept ? SetState::kFilesOnly : SetState::kUnfinished;
}

std::string KeepBackupSet(FileSystem& files, const std::string& data_path,
                          const std::string& utc_date_time) {
  const std::string folder = BackupFolder(data_path);
  // A link or a file in the place of a folder is never written through.
  auto fail_unless_folder = [&files](const std::string& name) {
    const EntryKind kind = files.Inspect(name).kind;
    if (kind == EntryKind::kDirectory) return;
    platform::Fail(
        platform::kAccessDenied, platform::Operation::kCreate, name, -1,
        std::string("it is ") + platform::EntryKindWords(kind) + ", not a folder that TORVEL made");
  };
  const bool made_folder = files.Inspect(folder).kind == EntryKind::kNone;
  if (made_folder) files.MakeDirectory(folder);
  std::string set;
  try {
    fail_unless_folder(folder);
    set = NextBackupSetName(files.ListDirectory(folder), utc_date_time);
    const std::string set_folder = SetFolder(data_path, set);
    if (files.Inspect(set_folder).kind != EntryKind::kNone) {
      platform::Fail(platform::kAccessDenied, platform::Operation::kCreate, set_folder, -1,
                     "it is there already");
    }
    files.MakeDirectory(set_folder);
    fail_unless_folder(set_folder);
    const std::string set_path = BackupSetPath(data_path, set);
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
    // On the disk before the marker names the set.
    files.SyncDirectory(set_path + kBackupTextName);
    files.SyncDirectory(set_folder);
    files.SyncDirectory(folder);
  } catch (const platform::Failure&) {
    // What was made goes: the set, and the folder of sets when it was made
    // for it (it goes only when empty).
    if (!set.empty()) RemoveBackupSet(files, data_path, set);
    if (made_folder) files.RemoveDirectory(folder);
    throw;
  }
  return set;
}

void CompleteBackupSet(FileSystem& files, const std::string& data_path, const std::string& set,
                       std::string_view text) {
  const std::string set_path = BackupSetPath(data_path, set);
  // Written under another name, it takes its own whole.
  platform::WriteSmallFile(files, set_path + kBackupTextWritten, text);
  if (!files.Rename(set_path + kBackupTextWritten, set_path + kBackupTextName)) {
    platform::Fail(platform::kAccessDenied, platform::Operation::kRename,
                   set_path + kBackupTextWritten, -1, "it could not take the name rebuild.txt");
  }
  files.SyncDirectory(set_path + kBackupTextName);
}

std::vector<std::string> BackupSetNames(FileSystem& files, const std::string& data_path) {
  return ListSets(files, data_path).whole;
}

std::vector<std::string> ForeignBackupEntries(FileSystem& files, const std::string& data_path) {
  std::vector<std::string> lines;
  const std::string folder = BackupFolder(data_path);
  const EntryKind kind = files.Inspect(folder).kind;
  if (kind == EntryKind::kNone) return lines;
  if (kind != EntryKind::kDirectory) {
    lines.push_back(folder + " is " + platform::EntryKindWords(kind) +
                    ", not a folder that TORVEL made; it is left alone.");
    return lines;
  }
  for (const std::string& entry : files.ListDirectory(folder)) {
    std::string why;
    if (!IsBackupSetName(entry) ||
        FindBackupSet(files, data_path, entry, &why) != SetState::kForeign) {
      continue;
    }
    lines.push_back(entry + " is not a backup set that TORVEL made (" + why +
                    "); it is left alone.");
  }
  return lines;
}

std::string ReadBackupText(FileSystem& files, const std::string& data_path,
                           const std::string& set) {
  std::string text;
  platform::ReadSmallFile(files, BackupSetPath(data_path, set) + kBackupTextName, text);
  return text;
}

bool RemoveBackupSet(FileSystem& files, const std::string& data_path, const std::string& set) {
  const SetState state = FindBackupSet(files, data_path, set);
  if (state == SetState::kMissing) return true;
  if (state == SetState::kForeign) return false;
  const std::string set_path = BackupSetPath(data_path, set);
  if (state == SetState::kWhole) {
    if (!files.Erase(set_path + kBackupTextName)) return false;
    files.SyncDirectory(set_path + kBackupTextName);
  }
  // Only the files that TORVEL kept there go; a file that somebody else put
  // into the folder keeps it, and the folder with it.
  for (const std::string& entry : files.ListDirectory(SetFolder(data_path, set))) {
    if ((IsKeptPafFile(entry) || entry == kBackupTextWritten || entry == kBackupListName) &&
        files.Inspect(set_path + entry).kind == EntryKind::kFile) {
      files.Erase(set_path + entry);
    }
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

bool RestoreBackupSet(FileSystem& files, const std::string& data_path, const std::string& set,
                      bool* set_left) {
  const std::string set_path = BackupSetPath(data_path, set);
  NewFiles new_files(files, data_path, Replacement::kUndo);
  new_files.MarkAsUndoOf(set);
  std::vector<uint8_t> stretch;
  for (const char* name : kPafFiles) {
    std::unique_ptr<RecordFile> source = files.Open(set_path + name, 1, OpenMode::kRead);
    CopyBytes(*source, new_files.Create(name, 1), stretch);
    source->Close();
  }
  const bool restored = new_files.Commit();
  if (set_left != nullptr) *set_left = new_files.set_left();
  return restored;
}

}  // namespace paf
