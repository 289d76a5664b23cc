// The console of this process: the terminal, or piped standard input.
//
// The console keeps a ScreenGrid as its picture of the 80x25 screen, applies
// every operation to it and sends the VT100 bytes that make the terminal show
// the same picture at its top left, whatever the terminal's size: a wrap or
// a line end is an explicit CR LF, and the scroll region is the window's
// rows, so a line end on the window's last row scrolls only the window. Each
// byte of text goes out as its code page 437 glyph.
//
// On a terminal, keys come in raw mode without echo; Ctrl-C still interrupts
// and Ctrl-S, Ctrl-Q still hold and release output. However the program
// ends, normally, by a run-time error or by a signal, the terminal gets its
// modes back, the scroll region is the whole screen and keys typed ahead are
// thrown away. When standard input is not a terminal, keys and lines are its
// bytes, no terminal mode is touched, and its end ends every read.
#include "platform/terminal_console.h"

#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/interrupts.h"
#include "platform/key_decoder.h"
#include "platform/screen_model.h"

namespace platform {
namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

// Output waits in memory until a read, a wait, this much of it, or this long.
constexpr std::size_t kFlushBytes = 4096;
constexpr long kFlushNanoseconds = 100'000'000;

// Scroll region rows 1 to 25 (a taller terminal then scrolls like 25 rows),
// the whole terminal blank, cursor home.
constexpr char kStartSequence[] = "\x1b[1;25r\x1b[2J\x1b[H";
// Scroll region the whole screen, cursor visible, cursor below the picture.
// CAN first: a signal may cut an escape sequence short, and CAN cancels it.
constexpr char kRestoreSequence[] = "\x18\x1b[r\x1b[?25h\x1b[25;1H\r\n";

// Signals that end the program; on each the terminal is restored first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT};
constexpr std::size_t kEndingSignalCount = std::size(kEndingSignals);

// What the signal handlers need, set up before they are installed. Only one
// console exists at a time.
struct SignalState {
  volatile sig_atomic_t active = 0;   // the terminal is the console's
  volatile sig_atomic_t resumed = 0;  // continued after a stop: redraw
  bool terminal = false;              // tty modes were changed
  termios saved{};                    // modes before the console took over
  termios raw{};                      // modes while the console runs
  struct sigaction previous[kEndingSignalCount] {};
  bool installed[kEndingSignalCount]{};
  struct sigaction previous_stop {};
  bool stop_installed = false;
};
SignalState signal_state;

// Writes all of `text`, in a signal handler too; errors are ignored.
void WriteQuietly(const char* text, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(kOutput, text, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Puts the terminal back; async-signal-safe.
void RestoreTerminal() {
  // Output held with Ctrl-S would block the restore sequence for good.
  if (signal_state.terminal) tcflow(kInput, TCOON);
  WriteQuietly(kRestoreSequence, sizeof kRestoreSequence - 1);
  if (signal_state.terminal) {
    tcsetattr(kInput, TCSANOW, &signal_state.saved);
    tcflush(kInput, TCIFLUSH);
  }
}

void OnEndingSignal(int signal_number) {
  if (signal_state.active) {
    signal_state.active = 0;
    RestoreTerminal();
  }
  // SA_RESETHAND has put back the default action, and the signal, blocked
  // while this handler runs, is delivered again on return and ends the
  // process, so that its exit status shows the signal.
  raise(signal_number);
}

// Ctrl-Z: the shell gets its terminal back while the program is stopped;
// when it is continued the console takes the terminal again and redraws.
void OnStop(int) {
  int saved_errno = errno;
  if (signal_state.active) RestoreTerminal();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  action.sa_handler = OnStop;
  sigaction(SIGTSTP, &action, nullptr);
  if (signal_state.active) {
    tcsetattr(kInput, TCSANOW, &signal_state.raw);
    signal_state.resumed = 1;
  }
  errno = saved_errno;
}

void InstallHandlers(bool terminal) {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    struct sigaction& previous = signal_state.previous[i];
    sigaction(kEndingSignals[i], nullptr, &previous);
    // A signal ignored by whoever started the program stays ignored (nohup).
    signal_state.installed[i] = previous.sa_handler != SIG_IGN;
    if (signal_state.installed[i]) sigaction(kEndingSignals[i], &action, nullptr);
  }
  if (!terminal) return;
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, nullptr, &signal_state.previous_stop);
  signal_state.stop_installed = signal_state.previous_stop.sa_handler != SIG_IGN;
  if (signal_state.stop_installed) sigaction(SIGTSTP, &stop, nullptr);
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    if (signal_state.installed[i]) sigaction(kEndingSignals[i], &signal_state.previous[i], nullptr);
    signal_state.installed[i] = false;
  }
  if (signal_state.stop_installed) sigaction(SIGTSTP, &signal_state.previous_stop, nullptr);
  signal_state.stop_installed = false;
}

void Sleep(long milliseconds) {
  timespec remaining{milliseconds / 1000, (milliseconds % 1000) * 1'000'000};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

long NowNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000L + now.tv_nsec;
}

// The size of the terminal on standard output; false when it has none.
bool TerminalSize(int& columns, int& rows) {
  winsize size{};
  if (ioctl(kOutput, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

// Asks a terminal smaller than 80x25 to grow (xterm's window-size request)
// and says so on standard error when it stays too small.
void CheckTerminalSize(const char* program_name) {
  if (!isatty(kOutput)) return;
  int columns = 0, rows = 0;
  if (!TerminalSize(columns, rows)) return;
  if (columns >= kScreenColumns && rows >= kScreenRows) return;
  std::string request = "\x1b[8;" + std::to_string(std::max(rows, kScreenRows)) + ";" +
                        std::to_string(std::max(columns, kScreenColumns)) + "t";
  WriteQuietly(request.data(), request.size());
  Sleep(100);
  if (!TerminalSize(columns, rows)) return;
  if (columns >= kScreenColumns && rows >= kScreenRows) return;
  std::fprintf(stderr, "%s%sthis program needs a terminal of %dx%d; this one is %dx%d\n",
               program_name != nullptr ? program_name : "", program_name != nullptr ? ": " : "",
               kScreenColumns, kScreenRows, columns, rows);
  // The screen is cleared next; give the message a moment to be read.
  if (isatty(STDERR_FILENO)) Sleep(1000);
}

std::string CursorTo(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

class TerminalConsole final : public ProcessConsole {
 public:
  explicit TerminalConsole(const char* program_name);
  ~TerminalConsole() override { Restore(); }
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void ClearScreen() override;
  void GotoXY(int column, int row) override;
  void Write(std::string_view text) override;
  void EndLine() override;
  int ReadKey() override;
  bool KeyPressed() override;
  std::string ReadLine(std::size_t max_length) override;
  void SetWindow(int left, int top, int right, int bottom) override;
  void Wait(int milliseconds) override;
  void Restore() override;

 private:
  enum class Input { kBytes, kTimeout, kEnded };

  // Output.
  void Put(unsigned char c);
  // The cursor went to the next row of the window from `row_before`.
  void NewRow(int row_before);
  void BackSpace();
  void EmitCursor() { out_ += CursorTo(grid_.cursor_column(), grid_.cursor_row()); }
  void EmitScrollRegion();
  void EmitCells(int left, int top, int right, int bottom);
  // Whether CR LF on the window's last row scrolls just the window, through
  // the scroll region; other windows are redrawn when they scroll.
  bool RegionScrolls() const {
    return grid_.window_left() == 1 && grid_.window_right() == kScreenColumns &&
           grid_.window_bottom() > grid_.window_top();
  }
  void Flush();
  void FlushWhenDue();
  void RedrawAfterResume();

  // Input. Waits up to `timeout_ms` (-1: for ever) for bytes and takes them:
  // into keys_ on a terminal, into bytes_ otherwise.
  Input ReadInput(int timeout_ms);
  // The next key of a terminal, waiting when `wait`; -1 when none.
  int NextTerminalKey(bool wait);
  std::string ReadTerminalLine(std::size_t max_length);
  std::string ReadPipedLine(std::size_t max_length);

  ScreenGrid grid_;
  std::string out_;
  long last_flush_ = 0;
  unsigned calls_since_clock_ = 0;
  bool terminal_ = false;
  bool utf8_ = false;
  bool ended_ = false;
  bool restored_ = false;
  KeyDecoder decoder_;
  std::deque<int> keys_;
  std::deque<unsigned char> bytes_;
};

TerminalConsole::TerminalConsole(const char* program_name) {
  utf8_ = IsUtf8Locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  terminal_ = isatty(kInput) && tcgetattr(kInput, &signal_state.saved) == 0;
  CheckTerminalSize(program_name);
  signal_state.terminal = terminal_;
  if (terminal_) {
    termios& raw = signal_state.raw;
    raw = signal_state.saved;
    // No line editing, no echo; Ctrl-V and Ctrl-O arrive as keys (no
    // IEXTEN), Ctrl-C still interrupts (ISIG), Ctrl-S and Ctrl-Q hold and
    // release output (IXON), and CR and LF arrive as typed.
    raw.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_lflag |= ISIG;
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_iflag |= IXON;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
  }
  signal_state.resumed = 0;
  signal_state.active = 1;
  InstallHandlers(terminal_);
  if (terminal_) tcsetattr(kInput, TCSANOW, &signal_state.raw);
  out_ = kStartSequence;
  last_flush_ = NowNanoseconds();
}

void TerminalConsole::Flush() {
  if (signal_state.resumed) RedrawAfterResume();
  std::size_t done = 0;
  while (done < out_.size()) {
    ssize_t n = write(kOutput, out_.data() + done, out_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd ready{kOutput, POLLOUT, 0};
        poll(&ready, 1, -1);
        continue;
      }
      int error = errno;
      out_.clear();
      Fail(kConsoleFault, Operation::kConsoleWrite, "", -1, std::strerror(error));
    }
    done += static_cast<std::size_t>(n);
  }
  out_.clear();
  last_flush_ = NowNanoseconds();
}

void TerminalConsole::FlushWhenDue() {
  // The clock is asked at every 64th call only: it costs more than the rest.
  if (out_.size() >= kFlushBytes ||
      (++calls_since_clock_ % 64 == 0 && NowNanoseconds() - last_flush_ >= kFlushNanoseconds)) {
    Flush();
  }
}

void TerminalConsole::RedrawAfterResume() {
  signal_state.resumed = 0;
  // The picture already holds the effect of the output still waiting.
  out_ = kStartSequence;
  EmitCells(1, 1, kScreenColumns, kScreenRows);
  EmitScrollRegion();
  EmitCursor();
}

void TerminalConsole::EmitScrollRegion() {
  if (RegionScrolls()) {
    out_ += "\x1b[" + std::to_string(grid_.window_top()) + ";" +
            std::to_string(grid_.window_bottom()) + "r";
  } else {
    out_ += "\x1b[1;25r";
  }
}

void TerminalConsole::EmitCells(int left, int top, int right, int bottom) {
  for (int row = top; row <= bottom; ++row) {
    out_ += CursorTo(left, row);
    for (int column = left; column <= right; ++column) {
      AppendCp437Glyph(grid_.Cell(column, row), utf8_, out_);
    }
  }
}

void TerminalConsole::Put(unsigned char c) {
  bool wraps = grid_.cursor_column() == grid_.window_right();
  int row_before = grid_.cursor_row();
  grid_.Put(c);
  AppendCp437Glyph(c, utf8_, out_);
  if (wraps) NewRow(row_before);
}

void TerminalConsole::NewRow(int row_before) {
  if (RegionScrolls()) {
    // CR also ends an 80-column terminal's pending wrap after column 80.
    out_ += "\r\n";
    return;
  }
  if (row_before == grid_.window_bottom()) {
    EmitCells(grid_.window_left(), grid_.window_top(), grid_.window_right(), grid_.window_bottom());
  }
  EmitCursor();
}

void TerminalConsole::BackSpace() {
  if (grid_.cursor_column() == grid_.window_left()) return;
  grid_.BackSpace();
  EmitCursor();
  out_ += ' ';
  EmitCursor();
}

void TerminalConsole::ClearScreen() {
  grid_.Clear();
  for (int row = grid_.window_top(); row <= grid_.window_bottom(); ++row) {
    out_ += CursorTo(grid_.window_left(), row);
    if (grid_.window_left() == 1 && grid_.window_right() == kScreenColumns) {
      out_ += "\x1b[K";
    } else {
      out_.append(static_cast<std::size_t>(grid_.window_right() - grid_.window_left() + 1), ' ');
    }
  }
  EmitCursor();
  FlushWhenDue();
}

void TerminalConsole::GotoXY(int column, int row) {
  grid_.GotoXY(column, row);
  EmitCursor();
  FlushWhenDue();
}

void TerminalConsole::Write(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t done = 0;
  while (done < text.size()) {
    // What fits before the window's right edge goes in one piece; the byte
    // at the edge wraps.
    std::size_t run = std::min(grid_.RoomWithinRow(), text.size() - done);
    grid_.PutWithinRow(bytes + done, run);
    AppendCp437Glyphs(text.substr(done, run), utf8_, out_);
    done += run;
    if (done < text.size()) Put(bytes[done++]);
  }
  FlushWhenDue();
}

void TerminalConsole::EndLine() {
  int row_before = grid_.cursor_row();
  grid_.EndLine();
  NewRow(row_before);
  FlushWhenDue();
}

void TerminalConsole::SetWindow(int left, int top, int right, int bottom) {
  grid_.SetWindow(left, top, right, bottom);
  EmitScrollRegion();
  EmitCursor();
  FlushWhenDue();
}

void TerminalConsole::Wait(int milliseconds) {
  Flush();
  if (milliseconds > 0) Sleep(milliseconds);
  if (signal_state.resumed) Flush();
}

TerminalConsole::Input TerminalConsole::ReadInput(int timeout_ms) {
  for (;;) {
    Flush();
    pollfd ready{kInput, POLLIN, 0};
    int polled = poll(&ready, 1, timeout_ms);
    if (polled < 0) {
      if (errno == EINTR) continue;
      Fail(kConsoleFault, Operation::kConsoleRead, "", -1, std::strerror(errno));
    }
    if (polled == 0) return Input::kTimeout;
    unsigned char buffer[256];
    ssize_t n = read(kInput, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      // A terminal that hung up reads as EIO: its input has ended.
      if (errno != EIO) {
        Fail(kConsoleFault, Operation::kConsoleRead, "", -1, std::strerror(errno));
      }
      n = 0;
    }
    if (n == 0) {
      ended_ = true;
      return Input::kEnded;
    }
    if (terminal_) {
      std::vector<int> keys;
      for (ssize_t i = 0; i < n; ++i) decoder_.Add(buffer[i], keys);
      keys_.insert(keys_.end(), keys.begin(), keys.end());
    } else {
      bytes_.insert(bytes_.end(), buffer, buffer + n);
    }
    return Input::kBytes;
  }
}

int TerminalConsole::NextTerminalKey(bool wait) {
  while (keys_.empty()) {
    if (ended_) return -1;
    Input input = ReadInput(decoder_.pending() ? kEscapeTimeoutMs : (wait ? -1 : 0));
    if (input == Input::kBytes) continue;
    if (input == Input::kTimeout && !decoder_.pending()) return -1;
    std::vector<int> keys;
    decoder_.Timeout(keys);
    keys_.insert(keys_.end(), keys.begin(), keys.end());
  }
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

int TerminalConsole::ReadKey() {
  Flush();
  if (terminal_) {
    int key = NextTerminalKey(true);
    if (key < 0) throw InputEnded();
    return key;
  }
  while (bytes_.empty() && !ended_) ReadInput(-1);
  if (bytes_.empty()) throw InputEnded();
  unsigned char byte = bytes_.front();
  bytes_.pop_front();
  return byte == '\n' ? kEnterKey : byte;
}

bool TerminalConsole::KeyPressed() {
  while (!ended_ && ReadInput(0) == Input::kBytes) {
  }
  if (terminal_) return !keys_.empty() || decoder_.pending() || ended_;
  return !bytes_.empty() || ended_;
}

std::string TerminalConsole::ReadLine(std::size_t max_length) {
  Flush();
  std::string line = terminal_ ? ReadTerminalLine(max_length) : ReadPipedLine(max_length);
  EndLine();
  Flush();
  return line;
}

std::string TerminalConsole::ReadTerminalLine(std::size_t max_length) {
  std::string line;
  for (;;) {
    int key = NextTerminalKey(true);
    if (key < 0) throw InputEnded();
    if (key == kEnterKey) return line;
    if (key == kBackspaceKey) {
      if (!line.empty()) {
        line.pop_back();
        BackSpace();
      }
    } else if (key < kSpecialKey && line.size() < max_length) {
      line.push_back(static_cast<char>(key));
      Put(static_cast<unsigned char>(key));
    }
  }
}

std::string TerminalConsole::ReadPipedLine(std::size_t max_length) {
  std::deque<unsigned char>::iterator end;
  while ((end = std::find(bytes_.begin(), bytes_.end(), '\n')) == bytes_.end() && !ended_) {
    ReadInput(-1);
  }
  if (end == bytes_.end() && bytes_.empty()) throw InputEnded();
  std::string typed(bytes_.begin(), end);
  bytes_.erase(bytes_.begin(), end == bytes_.end() ? end : end + 1);
  if (!typed.empty() && typed.back() == '\r') typed.pop_back();
  // The typed bytes echo and edit as they would from the keyboard.
  std::string line;
  for (unsigned char c : typed) {
    if (c == kBackspaceKey || c == 0x7F) {
      if (!line.empty()) {
        line.pop_back();
        BackSpace();
      }
    } else if (line.size() < max_length) {
      line.push_back(static_cast<char>(c));
      Put(c);
    }
  }
  return line;
}

void TerminalConsole::Restore() {
  if (restored_) return;
  restored_ = true;
  InterruptHold hold;
  try {
    Flush();
  } catch (const Failure&) {
    // The terminal is restored all the same.
  }
  if (signal_state.active) {
    signal_state.active = 0;
    RestoreTerminal();
  }
  RemoveHandlers();
}

}  // namespace

std::unique_ptr<ProcessConsole> NewProcessConsole(const char* program_name) {
  return std::make_unique<TerminalConsole>(program_name);
}

std::string TerminalSettings(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return std::string();
  std::string settings;
  for (tcflag_t flags : {modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag}) {
    settings += std::to_string(flags) + " ";
  }
  settings.append(reinterpret_cast<const char*>(modes.c_cc), sizeof modes.c_cc);
  return settings;
}

bool OpenPseudoTerminal(int columns, int rows, int& controller, int& terminal) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  return openpty(&controller, &terminal, nullptr, nullptr, &size) == 0;
}

}  // namespace platform
