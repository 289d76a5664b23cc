// A detached tmux session on a private server, for tests that look at what
// a real terminal emulator shows.
//
// Every session has a server of its own (tmux -L with a name unique to this
// process), so tests can run in parallel; the destructor kills that server,
// also when a test fails half-way. Every wait is bounded.
#ifndef TESTS_TERMINAL_TMUX_SESSION_H_
#define TESTS_TERMINAL_TMUX_SESSION_H_

#include <functional>
#include <string>
#include <vector>

namespace terminal_test {

// Whether the tmux binary can be run at all.
bool TmuxAvailable();

// Quotes `text` for sh.
std::string ShellQuote(const std::string& text);

// The rows of a pane without their trailing blanks (UTF-8), and the cursor,
// counted from 1 like the console's positions.
struct PaneScreen {
  std::vector<std::string> rows;
  int cursor_column = 0;
  int cursor_row = 0;
  bool cursor_visible = false;

  bool operator==(const PaneScreen&) const = default;
  // The rows numbered, and the cursor, for failure messages.
  std::string Describe() const;
};

constexpr int kDefaultWaitMs = 10'000;

class TmuxSession {
 public:
  // Starts `command` (a line for /bin/sh) in a window of `columns` x `rows`
  // with the status line off, so that every row belongs to the pane.
  TmuxSession(int columns, int rows, const std::string& command);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Whether the server and its session came up.
  bool started() const { return started_; }

  // Keys by tmux name ("F5", "Up", "C-p", "Enter", "BSpace"), in one go.
  void Keys(const std::vector<std::string>& names);
  // Literal text.
  void Type(const std::string& text);

  PaneScreen Capture();
  // Polls until `done` holds for the screen or `timeout_ms` has passed;
  // returns the last screen seen, and whether `done` held, in `reached`.
  PaneScreen WaitFor(const std::function<bool(const PaneScreen&)>& done, bool& reached,
                     int timeout_ms = kDefaultWaitMs);
  // Waits until `text` stands somewhere on the screen.
  bool WaitForText(const std::string& text, int timeout_ms = kDefaultWaitMs);
  // The pane's size as tmux has it.
  void Size(int& columns, int& rows);
  // Gives the window a new size, as a user dragging its edge would.
  void Resize(int columns, int rows);

 private:
  // Runs tmux on this session's server with `args`; returns its standard
  // output, and its exit status in `status`.
  std::string Run(const std::vector<std::string>& args, int* status = nullptr);

  std::string socket_;
  std::string socket_path_;
  bool started_ = false;
};

// Waits until the file `path` exists and is not empty (bounded).
bool WaitForFile(const std::string& path, int timeout_ms = kDefaultWaitMs);

}  // namespace terminal_test

#endif  // TESTS_TERMINAL_TMUX_SESSION_H_
