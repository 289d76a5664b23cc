/*
 * Turns a directory tree into a map that can be compared entry by entry, and makes the text of
 * commit markers. MarkerRecordOf gives the size and checksum a caller can put into the body lines,
 * and MarkerWithCheck closes such lines with a CRC over title and body.
 */
#include "testsupport/crafted_files.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "paf/commit.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/testing.h"

namespace testsupport {

std::map<std::string, std::string> EntriesBelow(const std::string& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  if (!fs::exists(fs::symlink_status(dir))) return entries;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    // Asks about the entry itself, so a link to a folder or FIFO counts as a link; the iterator by
    // default does not descend through links either.
    const fs::file_status status = it->symlink_status();
    std::string& entry = entries[fs::relative(it->path(), dir).string()];
    if (fs::is_symlink(status)) {
      entry = "link to " + fs::read_symlink(it->path()).string();
    } else if (fs::is_regular_file(status)) {
      entry = platform::ReadHostFile(it->path().string());
    } else {
      entry = fs::is_directory(status) ? "folder" : "special";
    }
  }
  return entries;
}

std::string MarkerWithCheck(const std::string& body) {
  // CRC-32 of every byte before the check, as the marker's format has it.
  const std::string text = "TORVEL COMMIT\n" + body;
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : text) {
    crc ^= byte;
    // 0u - (crc & 1u) is all ones when the low bit is 1 and zero otherwise, so the polynomial is
    // mixed in just when a 1 is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  char check[32];
  std::snprintf(check, sizeof check, "CRC %08x\n", static_cast<unsigned>(~crc));
  return text + check;
}

std::string MarkerRecordOf(const std::string& path) {
  try {
    std::unique_ptr<platform::RecordFile> file =
        platform::HostFileSystem().Open(path, 1, platform::OpenMode::kRead);
    char text[64];
    std::snprintf(text, sizeof text, "%llu %016llx",
                  static_cast<unsigned long long>(file->SizeInBytes()),
                  static_cast<unsigned long long>(paf::ContentChecksum(*file)));
    return text;
  } catch (const platform::Failure&) {
    // A failure becomes text of the same shape, so callers need not catch anything.
    return "1 0000000000000000";
  }
}

}  // namespace testsupport
