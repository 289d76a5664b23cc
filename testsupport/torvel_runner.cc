/*
 * Plays one scripted TORVEL session and gathers what it left into a TorvelOutcome. The public
 * overloads end in Run: the one taking a Database writes it to a temporary directory and goes on
 * through the directory overload, while the one taking a FileSystem passes no host directory, so
 * no files are collected. Run queues all input before the program starts, and paths are made
 * neutral only as results are copied out, so tests compare the same text wherever the directory
 * lies.
 */
#include "testsupport/torvel_runner.h"

#include <filesystem>

#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/screen_model.h"
#include "testsupport/helpers.h"
#include "torvel/apply.h"
#include "torvel/driver.h"

namespace testsupport {
namespace {

// `text` with every `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // An empty `from` would match at every position and the loop would never end; `host_dir` is
  // empty for runs on a given FileSystem.
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// `host_dir` is the data directory's host path, "" when it has none.
TorvelOutcome Run(platform::FileSystem& base, const std::string& dos_path,
                  const std::string& host_dir, const TorvelRunOptions& options) {
  auto plain = [&](std::string text) {
    return Replaced(Replaced(std::move(text), dos_path, "DIR\\"), host_dir, "DIR/");
  };
  platform::ScreenModel screen;
  for (int i = 0; i < options.openings; ++i) PushTorvelOpening(screen, dos_path);
  screen.PushKeys(options.menu_keys);
  screen.PushLine("");
  // The wrapper is in place even when no call is to fail, because its log supplies `file_calls`.
  platform::FaultFileSystem files(base);
  files.FailCall(options.failing_call);
  torvel::TorvelRun run;
  run.keep_backup = options.keep_backup;
  run.preview_file = options.preview_file;
  run.started = options.started;
  run.started_utc = options.started;
  TorvelOutcome outcome;
  // Declared outside the block below because `run` keeps a pointer to it until RunTorvel returns.
  torvel::AppliedList list;
  if (options.apply_list) {
    torvel::JudgedChangeList judged = torvel::JudgeChangeList(*options.apply_list);
    for (const std::string& refusal : judged.refusals) outcome.error += refusal + "\n";
    if (!outcome.error.empty()) return outcome;
    list = {"changes.tsv", *options.apply_list, std::move(judged.rules)};
    run.applied_list = &list;
  }
  try {
    torvel::RunTorvel(run, screen, files);
  } catch (const platform::Failure& failure) {
    outcome.error = plain(failure.what());
  } catch (const platform::InputEnded&) {
    outcome.input_ended = true;
  }
  // Reached after a caught failure too, so a broken run still reports its screens, file calls and
  // files.
  outcome.exit_status = run.exit_status;
  outcome.screen = plain(screen.Text());
  for (const std::string& at_read : screen.screens_at_reads()) {
    outcome.screens.push_back(plain(at_read));
  }
  for (const std::string& call : files.log()) outcome.file_calls.push_back(plain(call));
  outcome.failed_call = plain(files.FailedCall());
  if (!options.preview_file.empty()) outcome.changes = platform::ReadHostFile(options.preview_file);
  if (!host_dir.empty()) {
    outcome.files = ReadDirectoryTree(host_dir);
    // The text of a backup set names the directory.
    for (auto& [name, bytes] : outcome.files) {
      // Other files keep their exact bytes, so record data can be compared as written.
      if (name.ends_with("rebuild.txt")) bytes = plain(bytes);
    }
  }
  return outcome;
}

}  // namespace

Database TorvelOutcome::database() const {
  auto file = [this](const char* name) {
    const auto found = files.find(name);
    return found == files.end() ? std::string() : found->second;
  };
  return {file("INDIV2.DAT"), file("MARR2.DAT"), file("NAME2.DAT")};
}

std::string TorvelOutcome::Row(int row) const {
  std::size_t start = 0;
  // Each pass moves `start` just past the next newline: in "a\nb", row 2 starts at 2 and row 3
  // finds no newline, which gives "".
  for (int r = 1; r < row && start != std::string::npos; ++r) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return "";
  // On the last row find gives npos, and substr cuts the huge length to the end of the text.
  return screen.substr(start, screen.find('\n', start) - start);
}

TorvelOutcome RunTorvel(const Database& db, const TorvelRunOptions& options) {
  const platform::ScopedTempDir dir;
  db.WriteTo(dir);
  return RunTorvel(dir, options);
}

TorvelOutcome RunTorvel(const platform::ScopedTempDir& dir, const TorvelRunOptions& options) {
  return Run(platform::HostFileSystem(), dir.DosPath(), dir.path(), options);
}

TorvelOutcome RunTorvel(platform::FileSystem& files, const std::string& dos_path,
                        const TorvelRunOptions& options) {
  return Run(files, dos_path, "", options);
}

DirectoryFiles ReadDirectoryTree(const std::string& dir) {
  DirectoryFiles files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = std::filesystem::relative(entry.path(), dir).string();
    if (entry.is_directory()) {
      files[name + "/"] = "";
    } else {
      files[name] = platform::ReadHostFile(entry.path().string());
    }
  }
  return files;
}

}  // namespace testsupport
