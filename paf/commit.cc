#include "paf/commit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/error.h"

namespace paf {
namespace {

using platform::FileSystem;

constexpr char kMarkerTitle[] = "TORVEL COMMIT\n";
constexpr char kCheckWord[] = "CRC ";
// The line of an undo, before the renames: the set whose files replace the PAF files.
constexpr char kUndoWord[] = "UNDO ";
// A marker lists three renames; anything much longer is no marker of ours.
constexpr uint64_t kLongestMarker = 4096;

// The files a replacement may take the place of.
constexpr std::array<const char*, 3> kPafFileNames = {"name2.dat", "indiv2.dat", "marr2.dat"};

struct Rename {
  std::string from;  // names after the data path
  std::string to;
};

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string CheckLine(const std::string& body) {
  char line[32];
  std::snprintf(line, sizeof line, "%s%08x\n", kCheckWord, static_cast<unsigned>(Crc32(body)));
  return line;
}

std::string MarkerBytes(const std::string& restored_set, const std::vector<Rename>& renames) {
  std::string body = kMarkerTitle;
  if (!restored_set.empty()) body += kUndoWord + restored_set + "\n";
  for (const Rename& rename : renames) body += rename.from + " " + rename.to + "\n";
  return body + CheckLine(body);
}

// The renames of a whole marker, and the set it restores ("" for a
// rebuild); false for a torn or foreign one.
bool ParseMarker(const std::string& bytes, std::vector<Rename>& renames,
                 std::string& restored_set) {
  const std::size_t check = bytes.rfind(kCheckWord);
  if (check == std::string::npos || bytes.compare(0, sizeof kMarkerTitle - 1, kMarkerTitle) != 0) {
    return false;
  }
  const std::string body = bytes.substr(0, check);
  if (bytes.substr(check) != CheckLine(body)) return false;
  std::size_t at = sizeof kMarkerTitle - 1;
  if (body.compare(at, sizeof kUndoWord - 1, kUndoWord) == 0) {
    const std::size_t end = body.find('\n', at);
    if (end == std::string::npos) return false;
    at += sizeof kUndoWord - 1;
    restored_set = body.substr(at, end - at);
    at = end + 1;
  }
  while (at < body.size()) {
    const std::size_t end = body.find('\n', at);
    const std::size_t blank = body.find(' ', at);
    if (end == std::string::npos || blank == std::string::npos || blank > end) return false;
    renames.push_back({body.substr(at, blank - at), body.substr(blank + 1, end - blank - 1)});
    at = end + 1;
  }
  return true;
}

// The renames of the marker in `data_path`, which is there, and the set it
// restores; false when it is torn.
bool ReadMarker(FileSystem& files, const std::string& data_path, std::vector<Rename>& renames,
                std::string& restored_set) {
  const std::string name = data_path + kCommitMarkerName;
  std::string bytes;
  if (!platform::ReadSmallFile(files, name, bytes, kLongestMarker)) return false;
  return ParseMarker(bytes, renames, restored_set);
}

[[noreturn]] void FailRename(const std::string& data_path, const Rename& rename,
                             const std::string& detail) {
  platform::Fail(platform::kAccessDenied, platform::Operation::kRename, data_path + rename.from, -1,
                 "it could not take the name " + rename.to + "; " + detail);
}

void EraseOrFail(FileSystem& files, const std::string& name) {
  if (!files.Erase(name)) {
    platform::Fail(platform::kAccessDenied, platform::Operation::kErase, name, -1,
                   "a file left by an interrupted rebuild could not be removed");
  }
}

}  // namespace

std::string NewFileName(const std::string& final_name) {
  const std::size_t dot = final_name.rfind('.');
  return (dot == std::string::npos ? final_name : final_name.substr(0, dot)) + ".tmp";
}

std::string NameAmong(const std::vector<std::string>& entries, const std::string& name) {
  if (std::binary_search(entries.begin(), entries.end(), name)) return name;
  for (const std::string& entry : entries) {
    if (platform::SameFileName(entry, name)) return entry;
  }
  return name;
}

NewFiles::NewFiles(FileSystem& files, std::string data_path)
    : files_(files), data_path_(std::move(data_path)) {}

NewFiles::~NewFiles() {
  if (committed_) return;
  for (NewFile& new_file : new_files_) {
    new_file.file.reset();
    files_.Erase(data_path_ + NewFileName(new_file.final_name));
  }
}

platform::RecordFile& NewFiles::Create(const std::string& final_name, std::size_t record_size) {
  const std::string name = data_path_ + NewFileName(final_name);
  new_files_.push_back({final_name, files_.Create(name, record_size)});
  files_.CopyOwnerAndMode(data_path_ + final_name, name);
  return *new_files_.back().file;
}

bool NewFiles::Commit() {
  // The old files are renamed over under the names the directory has for
  // them, read once for all of them.
  const std::vector<std::string> entries = files_.ListDirectory(data_path_);
  std::vector<Rename> renames;
  for (NewFile& new_file : new_files_) {
    new_file.file->Flush();
    new_file.file->Close();
    renames.push_back({NewFileName(new_file.final_name), new_file.final_name});
  }
  const std::string marker = data_path_ + kCommitMarkerName;
  // The new files' entries reach the disk before the marker that names
  // them: a recovery takes a listed new file that is missing for one
  // renamed already.
  if (!renames.empty()) files_.SyncDirectory(data_path_ + renames.front().from);
  try {
    platform::WriteSmallFile(files_, marker, MarkerBytes(restored_set_, renames));
    files_.SyncDirectory(marker);
  } catch (const platform::Failure&) {
    // Whatever of the marker reached the disk lists new files that go too.
    files_.Erase(marker);
    throw;
  }
  committed_ = true;

  for (std::size_t i = 0; i < renames.size(); ++i) {
    const Rename& rename = renames[i];
    if (files_.Rename(data_path_ + rename.from, data_path_ + NameAmong(entries, rename.to))) {
      continue;
    }
    if (i > 0) {
      FailRename(data_path_, rename,
                 "the new files are committed, and starting TORVEL again on this directory "
                 "puts the rest of them in place");
    }
    // Nothing has been replaced: the replacement is called off.
    EraseOrFail(files_, marker);
    files_.SyncDirectory(marker);
    committed_ = false;
    return false;
  }
  files_.SyncDirectory(marker);
  EraseOrFail(files_, marker);
  files_.SyncDirectory(marker);
  return true;
}

UnfinishedRebuild FindUnfinishedRebuild(FileSystem& files, const std::string& data_path) {
  if (files.Exists(data_path + kCommitMarkerName)) {
    std::vector<Rename> renames;
    std::string restored_set;
    return ReadMarker(files, data_path, renames, restored_set) ? UnfinishedRebuild::kCommitBegun
                                                               : UnfinishedRebuild::kLeftovers;
  }
  for (const char* name : kPafFileNames) {
    if (files.Exists(data_path + NewFileName(name))) return UnfinishedRebuild::kLeftovers;
  }
  return UnfinishedRebuild::kNone;
}

Recovery RecoverUnfinishedRebuild(FileSystem& files, const std::string& data_path,
                                  std::string* restored_set) {
  const std::string marker = data_path + kCommitMarkerName;
  // Looked for once: nothing else makes or removes a marker meanwhile.
  const bool marker_found = files.Exists(marker);
  std::vector<Rename> renames;
  std::string set;
  Recovery recovery = Recovery::kNothing;
  if (marker_found && ReadMarker(files, data_path, renames, set)) {
    // A new file that is missing has taken its place already.
    for (const Rename& rename : renames) {
      if (!files.Exists(data_path + rename.from)) continue;
      if (!files.Rename(data_path + rename.from, data_path + rename.to)) {
        FailRename(data_path, rename, "the interrupted rebuild could not be completed");
      }
    }
    files.SyncDirectory(marker);
    recovery = set.empty() ? Recovery::kCompleted : Recovery::kUndoCompleted;
    if (restored_set != nullptr) *restored_set = set;
  }
  // The new files left now belong to no committed replacement.
  bool removed = false;
  for (const char* name : kPafFileNames) {
    const std::string new_file = data_path + NewFileName(name);
    if (!files.Exists(new_file)) continue;
    EraseOrFail(files, new_file);
    removed = true;
  }
  if (removed) files.SyncDirectory(marker);
  if (marker_found) {
    EraseOrFail(files, marker);
    files.SyncDirectory(marker);
    removed = true;
  }
  if (recovery == Recovery::kNothing && removed) recovery = Recovery::kLeftoversRemoved;
  return recovery;
}

}  // namespace paf
