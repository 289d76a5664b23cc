/*
 * Runs a key script twice, once in process on a screen model and once in a tmux pane, and checks
 * that both show the same screens. RunInModel pushes the script into a recording model, which
 * notes the screen before each read and the range of script keys that read took. FollowModel then
 * replays those records: it waits until the pane matches a recorded screen and only then sends
 * that read's keys, so typing never runs ahead of the program. Key indices into the one script tie
 * marks, reads and sent keys together, so the same script must be used for both runs.
 */
#include "tests/terminal/terminal_testing.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/key_decoder.h"
#include "platform/screen_model.h"
#include "skelda/skelda.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"
#include "torvel/driver.h"

namespace terminal_test {
namespace {

using platform::ScopedTempDir;

// Esc alone is told from the start of a sequence by a pause of 50 ms.
constexpr int kAfterEscapeMs = 150;

// The screen model, noting the screen at every read and how many keys of
// the script each read took.
class RecordingModel : public platform::ScreenModel {
 public:
  // The screen is noted before the base call, so it is what the user sees while the program waits.
  // If the base call throws, End is skipped and the entry keeps a key_count of 0.
  int ReadKey() override {
    Begin(false);
    int key = ScreenModel::ReadKey();
    End();
    return key;
  }
  std::string ReadLine(std::size_t max_length) override {
    Begin(false);
    std::string line = ScreenModel::ReadLine(max_length);
    End();
    return line;
  }
  // End runs before the base call, so this entry has a key_count of 0 and ReadOf can never pick it
  // for a script key.
  bool KeyPressed() override {
    Begin(true);
    End();
    return ScreenModel::KeyPressed();
  }

  // Must equal the number of pushed keys before the first read, because positions are worked out
  // as this total less the keys still queued.
  std::size_t total_keys = 0;
  std::vector<ScreenAtRead> reads;

 private:
  void Begin(bool key_press_test) {
    ScreenAtRead read;
    read.screen = ShownScreen();
    read.first_key = total_keys - keys_left();
    read.key_press_test = key_press_test;
    reads.push_back(read);
  }
  // With 20 keys in total, 15 left before a line read and 11 after it, first_key is 5 and
  // key_count is 20 - 11 - 5 = 4.
  void End() { reads.back().key_count = total_keys - keys_left() - reads.back().first_key; }

  // The cells as a UTF-8 terminal shows them.
  PaneScreen ShownScreen() const {
    PaneScreen screen;
    for (int row = 1; row <= platform::kScreenRows; ++row) {
      std::string text;
      for (int column = 1; column <= platform::kScreenColumns; ++column) {
        platform::AppendCp437Glyph(grid().Cell(column, row), true, text);
      }
      // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
      // is erased.
      text.erase(text.find_last_not_of(' ') + 1);
      screen.rows.push_back(text);
    }
    screen.cursor_column = grid().cursor_column();
    screen.cursor_row = grid().cursor_row();
    screen.cursor_visible = true;
    return screen;
  }
};

// Works in `dir` while it lives.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& dir) {
    char* here = getcwd(nullptr, 0);
    // getcwd allocates the buffer here, hence the free; when it fails, saved_ stays empty and the
    // destructor does not change directory.
    if (here != nullptr) saved_ = here;
    std::free(here);
    if (chdir(dir.c_str()) != 0) throw std::runtime_error("cannot enter " + dir);
  }
  ~WorkingDirectory() {
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) std::perror("chdir back");
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::string saved_;
};

// Enter and Backspace are tested before the control range, which would otherwise name such codes
// C-a to C-z. Key 16 gives 'a' + 15, so "C-p". An empty result tells SendScriptKeys to send the
// key as literal text.
std::string TmuxNameOf(int key) {
  switch (key) {
    case platform::kEnterKey:
      return "Enter";
    case platform::kBackspaceKey:
      return "BSpace";
    default:
      if (key >= 1 && key <= 26) return std::string("C-") + static_cast<char>('a' + key - 1);
      return "";
  }
}

// The pane may be larger than the model but not have fewer rows. With 40 pane rows against 25
// model rows, rows 26 to 40 must be empty; text to the right of the model's area also fails, as it
// lengthens the row.
bool Matches(const PaneScreen& pane, const PaneScreen& model) {
  if (pane.cursor_column != model.cursor_column || pane.cursor_row != model.cursor_row ||
      pane.cursor_visible != model.cursor_visible || pane.rows.size() < model.rows.size()) {
    return false;
  }
  for (std::size_t i = 0; i < pane.rows.size(); ++i) {
    const std::string& expected = i < model.rows.size() ? model.rows[i] : std::string();
    if (pane.rows[i] != expected) return false;
  }
  return true;
}

void SleepMs(int milliseconds) {
  // nanosleep needs a nanosecond part below one second, so the whole seconds are split off: 150 ms
  // becomes 0 s and 150,000,000 ns.
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  nanosleep(&pause, nullptr);
}

}  // namespace

const char* ProgramPath(Program program) {
  return program == Program::kTorvel ? TORVEL_PATH : SKELDA_PATH;
}

const char* ProgramName(Program program) {
  return program == Program::kTorvel ? "torvel" : "skelda";
}

Script& Script::Type(std::string_view text) {
  // Reading the bytes as unsigned keeps those above 127 from becoming negative key numbers.
  for (unsigned char c : text) Key(c == '\n' ? platform::kEnterKey : c);
  return *this;
}

Script& Script::Key(int key, std::string tmux_name) {
  keys_.push_back({key, std::move(tmux_name)});
  return *this;
}

Script& Script::Append(const std::vector<ScriptKey>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
  return *this;
}

Script& Script::Mark(const std::string& name) {
  // Reusing a name moves its mark. A mark with no key after it makes ReadOf throw.
  marks_[name] = keys_.size();
  return *this;
}

std::string Script::PipedBytes() const {
  std::string bytes;
  for (const ScriptKey& key : keys_) {
    if (key.key >= platform::kSpecialKey) continue;
    bytes.push_back(key.key == platform::kEnterKey ? '\n' : static_cast<char>(key.key));
  }
  return bytes;
}

const std::vector<ScriptKey>& SpecialKeys() {
  using namespace platform;
  // Modified keys are paired with the plain key the program should read, such as C-Up with kKeyUp.
  static const std::vector<ScriptKey> keys = {
      {kKeyUp, "Up"},        {kKeyDown, "Down"},      {kKeyRight, "Right"}, {kKeyLeft, "Left"},
      {kKeyHome, "Home"},    {kKeyEnd, "End"},        {kKeyInsert, "IC"},   {kKeyDelete, "DC"},
      {kKeyPageUp, "PPage"}, {kKeyPageDown, "NPage"}, {kKeyF1, "F1"},       {kKeyF1 + 1, "F2"},
      {kKeyF1 + 2, "F3"},    {kKeyF1 + 3, "F4"},      {kKeyF1 + 4, "F5"},   {kKeyF1 + 5, "F6"},
      {kKeyF1 + 6, "F7"},    {kKeyF1 + 7, "F8"},      {kKeyF1 + 8, "F9"},   {kKeyF1 + 9, "F10"},
      {kKeyF1 + 10, "F11"},  {kKeyF1 + 11, "F12"},    {kKeyUp, "C-Up"},     {kKeyLeft, "M-Left"},
      {kKeyF1 + 4, "S-F5"},  {kKeyF1 + 11, "C-F12"},  {kKeyOther, "BTab"},  {kKeyEscape, "Escape"},
  };
  return keys;
}

// Each read covers a half-open range: first_key 5 with key_count 4 holds keys 5 to 8, and key 9
// belongs to a later read.
std::size_t ModelRun::ReadOf(std::size_t key_index) const {
  for (std::size_t i = 0; i < reads.size(); ++i) {
    if (key_index >= reads[i].first_key && key_index < reads[i].first_key + reads[i].key_count) {
      return i;
    }
  }
  throw std::out_of_range("no read took key " + std::to_string(key_index));
}

ModelRun RunInModel(Program program, const Script& script, const std::string& dir,
                    const std::string& preview_file) {
  RecordingModel model;
  for (const ScriptKey& key : script.keys()) model.PushKey(key.key);
  model.total_keys = script.keys().size();
  ModelRun run;
  WorkingDirectory here(dir);
  try {
    if (program == Program::kTorvel) {
      torvel::TorvelRun state;
      state.preview_file = preview_file;
      torvel::RunTorvel(state, model, platform::HostFileSystem());
    } else {
      testsupport::RecordingPrinter printer;
      skelda::RunSkelda(model, platform::HostFileSystem(), printer);
    }
  } catch (const platform::Failure& failure) {
    // Failures end the run but keep the reads made so far, so callers check `failure` before they
    // rely on the screens. Other exceptions pass through, and the working directory is still
    // restored.
    run.failure = failure.what();
  } catch (const platform::InputEnded&) {
    run.failure = "the key script ran out";
  }
  run.reads = std::move(model.reads);
  return run;
}

void CopyDemo(const ScopedTempDir& dir) {
  const testsupport::Database demo = testsupport::Database::ReadFrom(DEMO_DIR);
  for (const auto& [name, bytes] : demo.Files()) {
    if (bytes.empty()) throw std::runtime_error("no demo file " + name);
  }
  demo.WriteTo(dir);
}

ModelRun RunDemoInModel(Program program, const Script& script, const ScopedTempDir& model_dir,
                        const ScopedTempDir& tmux_dir) {
  CopyDemo(model_dir);
  CopyDemo(tmux_dir);
  return RunInModel(program, script, model_dir.path());
}

void GenerateDatabase(const ScopedTempDir& dir, int individuals, int marriages) {
  std::string command = ShellQuote(PAFGEN_PATH) + " large " + ShellQuote(dir.path()) +
                        " --individuals " + std::to_string(individuals) + " --marriages " +
                        std::to_string(marriages) + " --names " + std::to_string(individuals) +
                        " --seed 5 --profile random >/dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("pafgen failed");
}

// `s=$?` must directly follow the program, since the next stty would overwrite the status.
// "status" is written last, so once it has content, "err" and "after" are complete and the `after`
// commands have run. The final sleep keeps the pane open for captures. `after` and `arguments` go
// in unquoted, as shell text.
std::string PaneCommand(Program program, const std::string& dir, const std::string& after,
                        const std::string& arguments) {
  // A trap with a command (not an ignored signal) keeps the shell alive on
  // Ctrl-C and Ctrl-\, and the program still starts with the default actions. The
  // program starts on a screen full of the shell's lines, as from a prompt.
  return "cd " + ShellQuote(dir) +
         " && trap : INT QUIT; i=0; while [ $i -lt 50 ]; do i=$((i+1)); echo \"earlier line $i" +
         std::string(110, '#') + "\"; done; stty -g >before; LC_ALL=C.UTF-8 LANG= LC_CTYPE= " +
         ShellQuote(ProgramPath(program)) + (arguments.empty() ? "" : " " + arguments) +
         " 2>err; s=$?; stty -g >after; " + after + (after.empty() ? "" : "; ") +
         "echo \"exit=$s\" >status; exec sleep 120";
}

std::unique_ptr<TmuxSession> StartInTmux(Program program, const std::string& dir, int columns,
                                         int rows, const std::string& after,
                                         const std::string& arguments) {
  auto session =
      std::make_unique<TmuxSession>(columns, rows, PaneCommand(program, dir, after, arguments));
  if (!session->started()) throw std::runtime_error("tmux did not start a session");
  return session;
}

// Runs of literal text and runs of named keys are gathered into separate batches, and each is
// flushed before the other kind starts, which preserves the script's order. For 'a', 'b', Enter,
// 'c' it sends "ab", then Enter, then "c".
void SendScriptKeys(TmuxSession& session, const std::vector<ScriptKey>& keys) {
  std::string text;
  std::vector<std::string> names;
  auto send_text = [&] {
    if (!text.empty()) session.Type(text);
    text.clear();
  };
  auto send_names = [&] {
    if (!names.empty()) session.Keys(names);
    names.clear();
  };
  for (const ScriptKey& key : keys) {
    std::string name = key.tmux_name.empty() ? TmuxNameOf(key.key) : key.tmux_name;
    if (name.empty()) {
      send_names();
      text.push_back(static_cast<char>(key.key));
      continue;
    }
    send_text();
    names.push_back(name);
    // Escape is sent at once and followed by a pause longer than the decoder's; otherwise the next
    // key's bytes could be taken as the rest of a sequence.
    if (name == "Escape") {
      send_names();
      SleepMs(kAfterEscapeMs);
    }
  }
  // At most one of the two batches still holds anything here, so the order of these flushes does
  // not matter.
  send_text();
  send_names();
}

std::string WaitForScreen(TmuxSession& session, const PaneScreen& screen) {
  bool reached = false;
  PaneScreen pane =
      session.WaitFor([&](const PaneScreen& shown) { return Matches(shown, screen); }, reached);
  if (reached) return "";
  return "the screen model has\n" + screen.Describe() + "tmux shows\n" + pane.Describe();
}

std::string FollowModel(TmuxSession& session, const Script& script, const ModelRun& model,
                        std::size_t first_read, std::size_t end_read) {
  // The std::min lets the default end_read of SIZE_MAX mean all reads.
  for (std::size_t i = first_read; i < std::min(end_read, model.reads.size()); ++i) {
    const ScreenAtRead& read = model.reads[i];
    std::string differed = WaitForScreen(session, read.screen);
    if (!differed.empty()) {
      return "read " + std::to_string(i + 1) + " of " + std::to_string(model.reads.size()) + ": " +
             differed;
    }
    // The Space is not part of the script, so it shifts no key index.
    if (read.key_press_test) {
      session.Keys({"Space"});
      continue;
    }
    const auto& keys = script.keys();
    // A line read's keys are sent together, so the screens between its characters are not
    // compared.
    SendScriptKeys(session, std::vector<ScriptKey>(keys.begin() + read.first_key,
                                                   keys.begin() + read.first_key + read.key_count));
  }
  return "";
}

std::string WaitForExitStatus(const ScopedTempDir& dir) {
  // Waiting for content, not just existence, matters because the shell creates the file before
  // echo fills it.
  if (!WaitForFile(dir.path() + "status")) return "";
  std::string status = dir.ReadFile("status");
  while (!status.empty() && status.back() == '\n') status.pop_back();
  return status;
}

}  // namespace terminal_test
