// The terminal's modes and signals, and the holds that keep the ending
// signals off while code must not be cut short. This is the one file that
// touches terminal modes.
#include "platform/terminal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <iterator>

#include "platform/interrupts.h"

namespace platform {
namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

// The signals that end the program; on each the terminal is restored first.
// An interrupt hold keeps the `held` ones waiting: those a user or the
// system sends to stop a program, not those that report a fault.
struct EndingSignal {
  int number;
  bool held;
};
constexpr EndingSignal kEndingSignals[] = {
    {SIGINT, true},   {SIGTERM, true},  {SIGHUP, true},
    {SIGQUIT, false}, {SIGPIPE, false}, {SIGABRT, false},
};
constexpr std::size_t kEndingSignalCount = std::size(kEndingSignals);

// What the signal handlers need, set up before they are installed.
struct SignalState {
  volatile sig_atomic_t active = 0;   // the terminal is the console's
  volatile sig_atomic_t resumed = 0;  // continued after a stop: redraw
  bool terminal = false;              // tty modes were changed
  bool restore_sequence = false;      // standard output gets kRestoreSequence
  termios saved{};                    // modes before the console took over
  termios raw{};                      // modes while the console runs
  struct sigaction previous[kEndingSignalCount] {};
  bool installed[kEndingSignalCount]{};
  struct sigaction previous_stop {};
  bool stop_installed = false;
  // A byte in this pipe, by the handler of SIGWINCH, wakes poll.
  int resize_pipe[2] = {-1, -1};
  struct sigaction previous_resize {};
};
SignalState signal_state;

// The program is single-threaded, so plain variables are enough.
int hold_depth = 0;
sigset_t mask_before_hold;

sigset_t HeldSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const EndingSignal& signal : kEndingSignals) {
    if (signal.held) sigaddset(&set, signal.number);
  }
  return set;
}

// Puts the terminal back; async-signal-safe.
void RestoreTerminal() {
  // Output held with Ctrl-S would block the restore sequence for good.
  if (signal_state.terminal) tcflow(kInput, TCOON);
  if (signal_state.restore_sequence) {
    WriteToOutput(kRestoreSequence, sizeof kRestoreSequence - 1);
  }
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

void OnResize(int) {
  int saved_errno = errno;
  const char byte = 0;
  // A full pipe already says that the size changed.
  ssize_t ignored = write(signal_state.resize_pipe[1], &byte, 1);
  static_cast<void>(ignored);
  errno = saved_errno;
}

void WatchSize() {
  if (pipe2(signal_state.resize_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    signal_state.resize_pipe[0] = signal_state.resize_pipe[1] = -1;
    return;
  }
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  resize.sa_flags = SA_RESTART;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, &signal_state.previous_resize);
}

void StopWatchingSize() {
  if (signal_state.resize_pipe[0] < 0) return;
  sigaction(SIGWINCH, &signal_state.previous_resize, nullptr);
  close(signal_state.resize_pipe[0]);
  close(signal_state.resize_pipe[1]);
  signal_state.resize_pipe[0] = signal_state.resize_pipe[1] = -1;
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const EndingSignal& signal : kEndingSignals) sigaddset(&action.sa_mask, signal.number);
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    struct sigaction& previous = signal_state.previous[i];
    sigaction(kEndingSignals[i].number, nullptr, &previous);
    // A signal ignored by whoever started the program stays ignored (nohup).
    signal_state.installed[i] = previous.sa_handler != SIG_IGN;
    if (signal_state.installed[i]) sigaction(kEndingSignals[i].number, &action, nullptr);
  }
  if (!signal_state.terminal) return;
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, nullptr, &signal_state.previous_stop);
  signal_state.stop_installed = signal_state.previous_stop.sa_handler != SIG_IGN;
  if (signal_state.stop_installed) sigaction(SIGTSTP, &stop, nullptr);
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    if (signal_state.installed[i]) {
      sigaction(kEndingSignals[i].number, &signal_state.previous[i], nullptr);
    }
    signal_state.installed[i] = false;
  }
  if (signal_state.stop_installed) sigaction(SIGTSTP, &signal_state.previous_stop, nullptr);
  signal_state.stop_installed = false;
}

}  // namespace

bool TakeTerminal(bool output_terminal) {
  signal_state.terminal = isatty(kInput) && tcgetattr(kInput, &signal_state.saved) == 0;
  signal_state.restore_sequence = output_terminal;
  if (output_terminal) WatchSize();
  if (signal_state.terminal) {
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
  InstallHandlers();
  if (signal_state.terminal) tcsetattr(kInput, TCSANOW, &signal_state.raw);
  return signal_state.terminal;
}

void GiveBackTerminal() {
  InterruptHold hold;
  if (signal_state.active) {
    signal_state.active = 0;
    RestoreTerminal();
  }
  RemoveHandlers();
  StopWatchingSize();
}

int ResizeDescriptor() { return signal_state.resize_pipe[0]; }

bool TakeResized() {
  if (signal_state.resize_pipe[0] < 0) return false;
  bool resized = false;
  char bytes[64];
  while (read(signal_state.resize_pipe[0], bytes, sizeof bytes) > 0) resized = true;
  return resized;
}

bool TakeResumed() {
  if (!signal_state.resumed) return false;
  signal_state.resumed = 0;
  return true;
}

int WriteToOutput(const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(kOutput, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd ready{kOutput, POLLOUT, 0};
        poll(&ready, 1, -1);
        continue;
      }
      return errno;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

bool OutputTerminalSize(int& columns, int& rows) {
  winsize size{};
  if (ioctl(kOutput, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

InterruptHold::InterruptHold() {
  if (hold_depth++ == 0) {
    sigset_t set = HeldSignals();
    sigprocmask(SIG_BLOCK, &set, &mask_before_hold);
  }
}

InterruptHold::~InterruptHold() {
  if (--hold_depth == 0) sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

bool InterruptPending() {
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) return false;
  for (const EndingSignal& signal : kEndingSignals) {
    if (signal.held && sigismember(&pending, signal.number) == 1) return true;
  }
  return false;
}

}  // namespace platform
