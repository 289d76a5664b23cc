/*
 * Drives programs in a terminal by running the tmux command line as a child process for its
 * requests. A TmuxSession has a server of its own, reached through a unique socket name, with one
 * session called "paf" that runs the given command. Keys and Type send input, Capture reads the
 * screen back, and WaitFor repeats Capture until a condition holds or time runs out. The screen
 * itself lives in the server; the object keeps what it needs to reach the server and to remove it
 * at the end.
 */
#include "tests/terminal/tmux_session.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>

namespace terminal_test {
namespace {

constexpr int kPollMs = 10;

void SleepMs(int milliseconds) {
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  // nanosleep stores the time left in `pause`, so a sleep broken by a signal resumes instead of
  // starting over.
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

long NowMs() {
  timespec now{};
  // The monotonic clock keeps deadlines right when the system time is changed.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1'000'000L;
}

// Runs `argv` with standard input and error on /dev/null; returns what it
// wrote to standard output, and its exit status (127 when it could not run).
std::string RunProcess(const std::vector<std::string>& argv, int& status) {
  int out[2];
  // Set first, so that a failed pipe or fork reports the same status as a failed exec.
  status = 127;
  if (pipe(out) != 0) return "";
  pid_t pid = fork();
  if (pid < 0) {
    close(out[0]);
    close(out[1]);
    return "";
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    // Inside a tmux of the developer's, tmux would take this for nesting.
    unsetenv("TMUX");
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers that the child inherited from the test
    // process.
    _exit(127);
  }
  // While the parent holds the write end open, the read loop below would not see the end of the
  // output.
  close(out[1]);
  std::string output;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  // Waiting comes after the output is drained; a child blocked on a full pipe would not exit.
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128;
  return output;
}

// The process id separates test processes running side by side, the counter separates sessions
// within one. With process 4321 and a clock at 123456789 the first name is pafterm-4321-0-56789.
std::string UniqueSocketName() {
  static std::atomic<int> counter{0};
  return "pafterm-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(NowMs() % 100000);
}

}  // namespace

bool TmuxAvailable() {
  int status = 0;
  // Without tmux the exec fails and the child exits with 127, so the answer is false.
  RunProcess({"tmux", "-V"}, status);
  return status == 0;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

std::string PaneScreen::Describe() const {
  std::ostringstream text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    text << (i + 1 < 10 ? " " : "") << i + 1 << "|" << rows[i] << "\n";
  }
  text << "cursor at column " << cursor_column << ", row " << cursor_row
       << (cursor_visible ? "" : " (hidden)") << "\n";
  return text.str();
}

TmuxSession::TmuxSession(int columns, int rows, const std::string& command)
    : socket_(UniqueSocketName()) {
  // The options are set before the session exists, so that the program
  // starts in a pane of the full size.
  int status = 0;
  // One call carries the whole chain. No shell is involved: tmux itself takes the ";" arguments as
  // separators between its commands.
  std::vector<std::string> args = {"start-server"};
  const char* const options[][2] = {
      {"status", "off"}, {"default-shell", "/bin/sh"}, {"default-terminal", "screen"}};
  for (const auto& [name, value] : options)
    args.insert(args.end(), {";", "set", "-g", name, value});
  args.insert(args.end(), {";", "new-session", "-d", "-x", std::to_string(columns), "-y",
                           std::to_string(rows), "-s", "paf", command});
  Run(args, &status);
  started_ = status == 0;
  if (started_) {
    // Asked for now because the destructor needs the path once the server is gone.
    socket_path_ = Run({"display", "-p", "#{socket_path}"});
    while (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
  }
}

TmuxSession::~TmuxSession() {
  Run({"kill-server"});
  // The server leaves its socket behind.
  if (!socket_path_.empty()) unlink(socket_path_.c_str());
}

std::string TmuxSession::Run(const std::vector<std::string>& args, int* status) {
  // The empty configuration and the private socket keep the user's own tmux settings and sessions
  // out of the tests.
  std::vector<std::string> argv = {"tmux", "-u", "-f", "/dev/null", "-L", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  int ignored = 0;
  return RunProcess(argv, status != nullptr ? *status : ignored);
}

void TmuxSession::Keys(const std::vector<std::string>& names) {
  std::vector<std::string> args = {"send-keys", "-t", "paf"};
  args.insert(args.end(), names.begin(), names.end());
  Run(args);
}

// With -l the text goes out literally, so "Enter" is typed as five letters, whereas Keys would
// press the key.
void TmuxSession::Type(const std::string& text) { Run({"send-keys", "-t", "paf", "-l", text}); }

// Screen and cursor come from one call, with the cursor on the last line. tmux counts from 0, the
// model from 1: "4 24 1" becomes column 5, row 25, visible.
PaneScreen TmuxSession::Capture() {
  std::string output = Run({"capture-pane", "-p", "-t", "paf", ";", "display", "-p", "-t", "paf",
                            "#{cursor_x} #{cursor_y} #{cursor_flag}"});
  PaneScreen screen;
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.empty()) return screen;
  std::istringstream cursor(lines.back());
  int flag = 0;
  cursor >> screen.cursor_column >> screen.cursor_row >> flag;
  ++screen.cursor_column;
  ++screen.cursor_row;
  screen.cursor_visible = flag != 0;
  lines.pop_back();
  for (std::string& line : lines) {
    line.erase(line.find_last_not_of(' ') + 1);
  }
  screen.rows = std::move(lines);
  return screen;
}

// Captures at least once, even with a timeout of 0, and returns the very screen that `done` judged
// last.
PaneScreen TmuxSession::WaitFor(const std::function<bool(const PaneScreen&)>& done, bool& reached,
                                int timeout_ms) {
  long deadline = NowMs() + timeout_ms;
  for (;;) {
    PaneScreen screen = Capture();
    reached = done(screen);
    if (reached || NowMs() >= deadline) return screen;
    SleepMs(kPollMs);
  }
}

// The text has to stand within one row; text that wraps is not found.
bool TmuxSession::WaitForText(const std::string& text, int timeout_ms) {
  bool reached = false;
  WaitFor(
      [&](const PaneScreen& screen) {
        for (const std::string& row : screen.rows) {
          if (row.find(text) != std::string::npos) return true;
        }
        return false;
      },
      reached, timeout_ms);
  return reached;
}

void TmuxSession::Size(int& columns, int& rows) {
  std::istringstream size(Run({"display", "-p", "-t", "paf", "#{pane_width} #{pane_height}"}));
  size >> columns >> rows;
}

void TmuxSession::Resize(int columns, int rows) {
  Run({"resize-window", "-t", "paf", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool WaitForFile(const std::string& path, int timeout_ms) {
  long deadline = NowMs() + timeout_ms;
  for (;;) {
    struct stat st {};
    // A shell redirection creates the file before anything is written to it, so existence alone
    // would be too early a sign.
    if (stat(path.c_str(), &st) == 0 && st.st_size > 0) return true;
    if (NowMs() >= deadline) return false;
    SleepMs(kPollMs);
  }
}

}  // namespace terminal_test
