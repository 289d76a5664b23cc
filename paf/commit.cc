#include "paf/commit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "paf/backup_sets.h"
#include "paf/coding.h"
#include "platform/error.h"

namespace paf {
namespace {

using platform::EntryKind;
using platform::FileSystem;

constexpr char kMarkerTitle[] = "TORVEL COMMIT\n";
constexpr char kCheckWord[] = "CRC ";
// The line of an undo, before the renames: the set whose files replace the PAF files.
constexpr char kUndoWord[] = "UNDO ";
// The line of a rebuild that keeps a backup set, and the set's text after the renames.
constexpr char kSetWord[] = "SET ";
constexpr char kTextWord[] = "TEXT ";
// A marker lists three renames and a few lines of text; anything much
// longer is no marker of ours.
constexpr uint64_t kLongestMarker = 4096;
// The bytes read at a time for a checksum: a multiple of 8, and few enough
// to stay in the processor's cache.
constexpr uint64_t kChecksumStretch = uint64_t{64} << 10;

// The files a replacement may take the place of.
constexpr std::array<const char*, 3> kPafFileNames = {"name2.dat", "indiv2.dat", "marr2.dat"};
constexpr std::array<Replacement, 2> kReplacements = {Replacement::kRebuild, Replacement::kUndo};

struct Rename {
  std::string from;  // names after the data path
  std::string to;
  uint64_t size = 0;  // of the new file, in bytes
  uint64_t checksum = 0;
};

// What a whole marker says.
struct Marker {
  std::string restored_set;  // UNDO: the set an undo puts back
  std::string kept_set;      // SET: the set a rebuild keeps
  std::string kept_text;     // TEXT: its rebuild.txt
  std::vector<Rename> renames;
};

uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string CheckLine(std::string_view body) {
  char line[32];
  std::snprintf(line, sizeof line, "%s%08x\n", kCheckWord, static_cast<unsigned>(Crc32(body)));
  return line;
}

std::string Hex16(uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::string MarkerBytes(const Marker& marker) {
  std::string body = kMarkerTitle;
  if (!marker.restored_set.empty()) body += kUndoWord + marker.restored_set + "\n";
  if (!marker.kept_set.empty()) body += kSetWord + marker.kept_set + "\n";
  for (const Rename& rename : marker.renames) {
    body += rename.from + " " + rename.to + " " + std::to_string(rename.size) + " " +
            Hex16(rename.checksum) + "\n";
  }
  if (!marker.kept_set.empty()) {
    body += kTextWord + std::to_string(marker.kept_text.size()) + "\n" + marker.kept_text;
  }
  return body + CheckLine(body);
}

// `text` as a reason may show it: printable ASCII, at most 40 characters.
std::string Shown(std::string_view text) {
  std::string shown;
  for (char c : text.substr(0, 40)) shown += (c >= 32 && c < 127) ? c : '?';
  return text.size() > 40 ? shown + "..." : shown;
}

bool ReadNumber(std::string_view text, int base, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return false;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  return true;
}

// The words of a line of the marker, split at single blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  for (;;) {
    const std::size_t blank = line.find(' ', at);
    words.push_back(line.substr(at, blank == std::string_view::npos ? blank : blank - at));
    if (blank == std::string_view::npos) return words;
    at = blank + 1;
  }
}

// Reads the body of a marker whose check holds into `marker`: "" when it
// is one that TORVEL writes, else what is wrong with it.
std::string ParseMarker(std::string_view body, Marker& marker) {
  std::size_t at = sizeof kMarkerTitle - 1;
  auto next_line = [&body, &at](std::string_view& line) {
    const std::size_t end = body.find('\n', at);
    if (end == std::string_view::npos) return false;
    line = body.substr(at, end - at);
    at = end + 1;
    return true;
  };
  auto starts = [](std::string_view line, const char* word) {
    return line.substr(0, std::char_traits<char>::length(word)) == word;
  };
  std::string_view line;
  const std::size_t first = at;
  if (next_line(line) && (starts(line, kUndoWord) || starts(line, kSetWord))) {
    const bool undo = starts(line, kUndoWord);
    const std::string set(line.substr(undo ? sizeof kUndoWord - 1 : sizeof kSetWord - 1));
    if (!IsBackupSetName(set)) return "it names \"" + Shown(set) + "\", which is no backup set";
    (undo ? marker.restored_set : marker.kept_set) = set;
  } else {
    at = first;
  }
  const Replacement replacement =
      marker.restored_set.empty() ? Replacement::kRebuild : Replacement::kUndo;
  while (at < body.size()) {
    if (!next_line(line)) return "it holds a line that TORVEL never writes";
    if (starts(line, kTextWord) && !marker.kept_set.empty()) {
      uint64_t size = 0;
      if (!ReadNumber(line.substr(sizeof kTextWord - 1), 10, size) || size != body.size() - at) {
        return "its text does not fill it";
      }
      marker.kept_text = std::string(body.substr(at));
      at = body.size();
      break;
    }
    const std::vector<std::string_view> words = Words(line);
    Rename rename;
    if (words.size() != 4 || !ReadNumber(words[2], 10, rename.size) || words[3].size() != 16 ||
        !ReadNumber(words[3], 16, rename.checksum)) {
      return "it holds a line that TORVEL never writes";
    }
    rename.from = words[0];
    rename.to = words[1];
    const bool own = std::any_of(kPafFileNames.begin(), kPafFileNames.end(), [&](const char* name) {
      return rename.to == name && rename.from == NewFileName(name, replacement);
    });
    if (!own) {
      return "it names " + Shown(rename.from) + " and " + Shown(rename.to) +
             ", which are not the files of a " +
             (replacement == Replacement::kUndo ? "restore" : "rebuild");
    }
    for (const Rename& earlier : marker.renames) {
      if (earlier.from == rename.from) return "it names " + rename.from + " twice";
    }
    marker.renames.push_back(rename);
  }
  if (marker.renames.empty()) return "it names no file to replace";
  if (!marker.kept_set.empty() && at != body.size()) return "its text is missing";
  return "";
}

// What a data directory holds of an unfinished replacement, as Look finds it.
struct Found {
  UnfinishedState state;
  bool marker_there = false;  // a regular file torvel.commit, whole or torn
  Marker marker;              // kCommitBegun: the whole marker
  // The new files of both kinds that are there, as names after the data path.
  std::vector<std::string> new_files;
};

void MakeForeign(Found& found, std::string entry, std::string reason) {
  found.state.kind = UnfinishedRebuild::kForeign;
  found.state.foreign_entry = std::move(entry);
  found.state.foreign_reason = std::move(reason);
}

// The checksum and size of file `name`, which is there; false, with `found`
// made foreign, when it cannot be read.
bool ChecksumOrForeign(FileSystem& files, const std::string& data_path, const std::string& name,
                       uint64_t& size, uint64_t& checksum, Found& found) {
  try {
    std::unique_ptr<platform::RecordFile> file =
        files.Open(data_path + name, 1, platform::OpenMode::kRead);
    size = file->SizeInBytes();
    checksum = ContentChecksum(*file);
    file->Close();
    return true;
  } catch (const platform::Failure& failure) {
    MakeForeign(found, name, "it cannot be read: " + failure.error().detail);
    return false;
  }
}

// The marker's part of Look, for a marker that is a regular file.
void LookAtMarker(FileSystem& files, const std::string& data_path, Found& found) {
  std::string bytes;
  try {
    if (!platform::ReadSmallFile(files, data_path + kCommitMarkerName, bytes, kLongestMarker)) {
      return MakeForeign(found, kCommitMarkerName, "it is longer than any marker TORVEL writes");
    }
  } catch (const platform::Failure& failure) {
    return MakeForeign(found, kCommitMarkerName, "it cannot be read: " + failure.error().detail);
  }
  found.marker_there = true;
  const std::size_t check = bytes.rfind(kCheckWord);
  const std::string_view whole(bytes);
  if (check == std::string::npos || whole.substr(0, sizeof kMarkerTitle - 1) != kMarkerTitle ||
      whole.substr(check) != CheckLine(whole.substr(0, check))) {
    return;  // torn before the commit point
  }
  const std::string wrong = ParseMarker(whole.substr(0, check), found.marker);
  if (!wrong.empty()) return MakeForeign(found, kCommitMarkerName, wrong);
  found.state.kind = UnfinishedRebuild::kCommitBegun;
  found.state.undo = !found.marker.restored_set.empty();
}

// Whether a rename of the marker is still to make; false too when `found`
// became foreign on it.
bool ToMake(FileSystem& files, const std::string& data_path, const Rename& rename, Found& found) {
  const platform::Entry entry = files.Inspect(data_path + rename.to);
  if (entry.kind != EntryKind::kNone && entry.kind != EntryKind::kFile) {
    MakeForeign(found, rename.to,
                std::string("it is ") + platform::EntryKindWords(entry.kind) + ", not a PAF file");
    return false;
  }
  const bool there = std::find(found.new_files.begin(), found.new_files.end(), rename.from) !=
                     found.new_files.end();
  // A new file that is gone was renamed already: the PAF file is that file.
  const std::string& file = there ? rename.from : rename.to;
  uint64_t size = 0;
  uint64_t checksum = 0;
  if (!there && entry.kind == EntryKind::kNone) {
    MakeForeign(found, rename.to, "it is missing, and so is " + rename.from);
    return false;
  }
  if (!ChecksumOrForeign(files, data_path, file, size, checksum, found)) return false;
  if (size != rename.size || checksum != rename.checksum) {
    MakeForeign(found, file,
                there ? "it is not the file that torvel.commit was written for"
                      : "it is not the file that torvel.commit put in its place");
    return false;
  }
  return there;
}

// Whether the renames of an undo's marker put back the files of its set,
// when the set still holds them; false, with `found` made foreign, when not.
bool PutsBackItsSet(FileSystem& files, const std::string& data_path, Found& found) {
  const Marker& marker = found.marker;
  if (FindBackupSet(files, data_path, marker.restored_set) != SetState::kWhole) return true;
  const std::string set_path = BackupSetPath(data_path, marker.restored_set);
  for (const Rename& rename : marker.renames) {
    uint64_t size = 0;
    uint64_t checksum = 0;
    if (!ChecksumOrForeign(files, set_path, rename.to, size, checksum, found)) return false;
    if (size != rename.size || checksum != rename.checksum) {
      MakeForeign(found, kCommitMarkerName,
                  "it does not put back the files of backup set " + marker.restored_set);
      return false;
    }
  }
  return true;
}

// Everything a replacement may have left in `data_path`, checked: the
// marker says only what TORVEL writes, and names new files that are the
// ones it was written for and a backup set that is whole; every new file
// and the marker are regular files. Changes nothing; a failure to look at
// an entry throws.
Found Look(FileSystem& files, const std::string& data_path) {
  Found found;
  platform::Entry entry = files.Inspect(data_path + kCommitMarkerName);
  if (entry.kind != EntryKind::kNone && entry.kind != EntryKind::kFile) {
    MakeForeign(found, kCommitMarkerName,
                std::string("it is ") + platform::EntryKindWords(entry.kind) + ", not a file");
    return found;
  }
  if (entry.kind == EntryKind::kFile) LookAtMarker(files, data_path, found);
  if (found.state.kind == UnfinishedRebuild::kForeign) return found;

  bool undo_files = false;
  bool rebuild_files = false;
  for (Replacement replacement : kReplacements) {
    for (const char* name : kPafFileNames) {
      const std::string new_file = NewFileName(name, replacement);
      entry = files.Inspect(data_path + new_file);
      if (entry.kind == EntryKind::kNone) continue;
      if (entry.kind != EntryKind::kFile) {
        MakeForeign(found, new_file,
                    std::string("it is ") + platform::EntryKindWords(entry.kind) +
                        ", not a file that TORVEL left");
        return found;
      }
      found.new_files.push_back(new_file);
      (replacement == Replacement::kUndo ? undo_files : rebuild_files) = true;
    }
  }

  if (found.state.kind == UnfinishedRebuild::kCommitBegun) {
    bool any_to_make = false;
    for (const Rename& rename : found.marker.renames) {
      const bool to_make = ToMake(files, data_path, rename, found);
      if (found.state.kind == UnfinishedRebuild::kForeign) return found;
      any_to_make = any_to_make || to_make;
    }
    const Marker& marker = found.marker;
    if (!marker.restored_set.empty() && !PutsBackItsSet(files, data_path, found)) return found;
    // What is still to put in place needs its set: the set an undo puts
    // back, whole; the set a rebuild keeps, with its files.
    if (any_to_make && !marker.restored_set.empty() &&
        FindBackupSet(files, data_path, marker.restored_set) != SetState::kWhole) {
      MakeForeign(found, kCommitMarkerName,
                  "it puts back backup set " + marker.restored_set +
                      ", which is not a whole set in " + kBackupFolderName);
    }
    if (any_to_make && !marker.kept_set.empty()) {
      const SetState set = FindBackupSet(files, data_path, marker.kept_set);
      if (set != SetState::kWhole && set != SetState::kFilesOnly) {
        MakeForeign(found, kCommitMarkerName,
                    "its backup set " + marker.kept_set + " is not in " + kBackupFolderName);
      }
    }
    return found;
  }
  if (found.marker_there || !found.new_files.empty()) {
    found.state.kind = UnfinishedRebuild::kLeftovers;
    found.state.undo = undo_files && !rebuild_files;
  }
  return found;
}

[[noreturn]] void FailRename(const std::string& data_path, const Rename& rename,
                             const std::string& detail) {
  platform::Fail(platform::kAccessDenied, platform::Operation::kRename, data_path + rename.from, -1,
                 "it could not take the name " + rename.to + "; " + detail);
}

// `failure` again, after the commit point, with `state` added to its words.
[[noreturn]] void FailCommitted(const platform::Failure& failure, const std::string& state) {
  platform::RunError error = failure.error();
  error.detail += "; " + state;
  throw platform::Failure(error);
}

void EraseOrFail(FileSystem& files, const std::string& name) {
  if (!files.Erase(name)) {
    platform::Fail(platform::kAccessDenied, platform::Operation::kErase, name, -1,
                   "a file left by an interrupted rebuild could not be removed");
  }
}

}  // namespace

std::string NewFileName(const std::string& final_name, Replacement replacement) {
  const std::size_t dot = final_name.rfind('.');
  return (dot == std::string::npos ? final_name : final_name.substr(0, dot)) +
         (replacement == Replacement::kUndo ? ".und" : ".tmp");
}

std::vector<std::string> ReplacementFileNames() {
  std::vector<std::string> names;
  for (Replacement replacement : kReplacements) {
    for (const char* name : kPafFileNames) names.push_back(NewFileName(name, replacement));
  }
  names.push_back(kCommitMarkerName);
  return names;
}

std::string NameAmong(const std::vector<std::string>& entries, const std::string& name) {
  if (std::binary_search(entries.begin(), entries.end(), name)) return name;
  for (const std::string& entry : entries) {
    if (platform::SameFileName(entry, name)) return entry;
  }
  return name;
}

uint64_t ContentChecksum(platform::RecordFile& file) {
  // FNV-1a over eight bytes at a time, the size folded in at the end. Each
  // stretch but the last is a whole number of words, so the words are the
  // same whatever the record size the file is read in.
  constexpr uint64_t kPrime = 0x100000001b3ull;
  uint64_t hash = 0xcbf29ce484222325ull;
  const uint64_t record_size = file.record_size();
  const uint64_t records = file.SizeInRecords();
  const uint64_t per_stretch = std::max<uint64_t>(8, kChecksumStretch / record_size / 8 * 8);
  std::vector<uint8_t> stretch(
      static_cast<std::size_t>(std::min(records, per_stretch) * record_size));
  for (uint64_t record = 0; record < records; record += per_stretch) {
    const uint64_t count = std::min(per_stretch, records - record);
    const std::size_t bytes = static_cast<std::size_t>(count * record_size);
    file.ReadRecords(record, count, stretch.data());
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) hash = (hash ^ DecodeFixed64(stretch.data() + i)) * kPrime;
    for (; i < bytes; ++i) hash = (hash ^ stretch[i]) * kPrime;
  }
  return (hash ^ (records * record_size)) * kPrime;
}

NewFiles::NewFiles(FileSystem& files, std::string data_path, Replacement replacement)
    : files_(files), data_path_(std::move(data_path)), replacement_(replacement) {}

NewFiles::~NewFiles() {
  if (committed_) return;
  for (NewFile& new_file : new_files_) {
    new_file.file.reset();
    files_.Erase(data_path_ + NewFileName(new_file.final_name, replacement_));
  }
}

platform::RecordFile& NewFiles::Create(const std::string& final_name, std::size_t record_size) {
  const std::string name = data_path_ + NewFileName(final_name, replacement_);
  new_files_.push_back({final_name, files_.Create(name, record_size)});
  files_.CopyOwnerAndMode(data_path_ + final_name, name);
  return *new_files_.back().file;
}

bool NewFiles::Commit() {
  // The old files are renamed over under the names the directory has for
  // them, read once for all of them.
  const std::vector<std::string> entries = files_.ListDirectory(data_path_);
  Marker marker;
  marker.restored_set = restored_set_;
  marker.kept_set = kept_set_;
  marker.kept_text = kept_text_;
  for (NewFile& new_file : new_files_) {
    platform::RecordFile& file = *new_file.file;
    file.Flush();
    // Read back from the disk, as the next start reads it; a new file holds
    // whole records only.
    Rename rename{NewFileName(new_file.final_name, replacement_), new_file.final_name,
                  file.SizeInBytes(), ContentChecksum(file)};
    file.Close();
    marker.renames.push_back(rename);
  }
  const std::string marker_name = data_path_ + kCommitMarkerName;
  // The new files' entries reach the disk before the marker that names
  // them.
  if (!marker.renames.empty()) files_.SyncDirectory(data_path_ + marker.renames.front().from);
  try {
    platform::WriteSmallFile(files_, marker_name, MarkerBytes(marker));
    files_.SyncDirectory(marker_name);
  } catch (const platform::Failure&) {
    // Whatever of the marker reached the disk lists new files that go too.
    files_.Erase(marker_name);
    throw;
  }
  committed_ = true;
  // The set is whole before the first file is replaced.
  try {
    if (!kept_set_.empty()) CompleteBackupSet(files_, data_path_, kept_set_, kept_text_);
  } catch (const platform::Failure& failure) {
    FailCommitted(failure,
                  "the new files are committed, and starting TORVEL again on this directory puts "
                  "them in place");
  }

  for (std::size_t i = 0; i < marker.renames.size(); ++i) {
    const Rename& rename = marker.renames[i];
    if (files_.Rename(data_path_ + rename.from, data_path_ + NameAmong(entries, rename.to))) {
      continue;
    }
    if (i > 0) {
      FailRename(data_path_, rename,
                 "the new files are committed, and starting TORVEL again on this directory "
                 "puts the rest of them in place");
    }
    // Nothing has been replaced: the replacement is called off, and the set
    // it kept is no set.
    if (!kept_set_.empty()) RemoveBackupSet(files_, data_path_, kept_set_);
    EraseOrFail(files_, marker_name);
    files_.SyncDirectory(marker_name);
    committed_ = false;
    return false;
  }
  try {
    files_.SyncDirectory(marker_name);
    // The set that an undo put back goes before the marker does.
    if (!restored_set_.empty()) set_left_ = !RemoveBackupSet(files_, data_path_, restored_set_);
    EraseOrFail(files_, marker_name);
    files_.SyncDirectory(marker_name);
  } catch (const platform::Failure& failure) {
    FailCommitted(failure, std::string("your files are ") +
                               (replacement_ == Replacement::kUndo ? "restored" : "rebuilt") +
                               ": start TORVEL again on this directory to finish, and check the "
                               "files with pafcheck");
  }
  return true;
}

UnfinishedState FindUnfinishedRebuild(FileSystem& files, const std::string& data_path) {
  return Look(files, data_path).state;
}

std::string ForeignStateWords(const UnfinishedState& state, const std::string& data_path) {
  const bool marker = state.foreign_entry == kCommitMarkerName;
  return state.foreign_entry + " in " + data_path + " is not " +
         (marker ? "a marker that TORVEL can complete" : "a file that a rebuild of TORVEL left") +
         ": " + state.foreign_reason +
         ". Nothing was changed: move it out of the directory, check the files with pafcheck, "
         "and start TORVEL again.";
}

RecoveryResult RecoverUnfinishedRebuild(FileSystem& files, const std::string& data_path) {
  const std::string marker_name = data_path + kCommitMarkerName;
  Found found = Look(files, data_path);
  RecoveryResult result;
  result.state = found.state;
  if (found.state.kind == UnfinishedRebuild::kForeign) {
    result.recovery = Recovery::kForeign;
    return result;
  }
  if (found.state.kind == UnfinishedRebuild::kCommitBegun) {
    const Marker& marker = found.marker;
    // The set a rebuild keeps is whole before a file is replaced.
    if (!marker.kept_set.empty() &&
        FindBackupSet(files, data_path, marker.kept_set) == SetState::kFilesOnly) {
      CompleteBackupSet(files, data_path, marker.kept_set, marker.kept_text);
    }
    for (const Rename& rename : marker.renames) {
      auto listed = std::find(found.new_files.begin(), found.new_files.end(), rename.from);
      // A new file that is missing has taken its place already.
      if (listed == found.new_files.end()) continue;
      if (!files.Rename(data_path + rename.from, data_path + rename.to)) {
        FailRename(data_path, rename, "the interrupted rebuild could not be completed");
      }
      found.new_files.erase(listed);
    }
    files.SyncDirectory(marker_name);
    if (!marker.restored_set.empty()) {
      result.set_left = !RemoveBackupSet(files, data_path, marker.restored_set);
    }
    result.recovery = marker.restored_set.empty() ? Recovery::kCompleted : Recovery::kUndoCompleted;
  }
  // The new files left now belong to no committed replacement.
  for (const std::string& new_file : found.new_files) EraseOrFail(files, data_path + new_file);
  if (!found.new_files.empty()) files.SyncDirectory(marker_name);
  if (found.marker_there) {
    EraseOrFail(files, marker_name);
    files.SyncDirectory(marker_name);
  }
  if (result.recovery == Recovery::kNothing && (found.marker_there || !found.new_files.empty())) {
    result.recovery = found.state.undo ? Recovery::kUndoCalledOff : Recovery::kLeftoversRemoved;
  }
  return result;
}

}  // namespace paf
