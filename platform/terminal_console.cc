// The console of this process: the terminal, or piped standard input.
//
// The screen and its bytes come from a ScreenWriter (VT100 for a terminal
// on standard output, a transcript of plain lines otherwise), the terminal's
// modes and signals from terminal_signals.h; here the bytes go out and keys
// come in. On a terminal, keys come in raw mode without echo through the key
// decoder. When standard input is not a terminal, keys and lines are its
// bytes, no terminal mode is touched, and its end ends every read. Lines
// are edited by the LineEditor in both cases.
//
// A terminal smaller than 80x25 is asked to grow. While it is still too
// small, it shows a message in place of the screen (drawn again whenever
// its size changes), every read waits, and Q quits; once it is large enough
// the screen comes back whole. When standard input is not a terminal, a note on
// standard error says that the terminal is too small, and the program runs.
#include "platform/terminal_console.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/interrupts.h"
#include "platform/key_decoder.h"
#include "platform/line_editor.h"
#include "platform/terminal_signals.h"
#include "platform/transcript_writer.h"
#include "platform/vt100_writer.h"

namespace platform {
namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

// Output waits in memory until a read, a wait, this much of it, or this long;
// a transcript, read later, goes out in larger blocks.
constexpr std::size_t kFlushBytes = 4096;
constexpr std::size_t kTranscriptFlushBytes = 64 * 1024;
constexpr long kFlushNanoseconds = 100'000'000;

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

bool LargeEnough(int columns, int rows) { return columns >= kScreenColumns && rows >= kScreenRows; }

// Asks the terminal on standard output, when it is smaller than 80x25, to
// grow (xterm's window-size request); false when it stays too small.
bool AskToGrow(int& columns, int& rows) {
  if (!OutputTerminalSize(columns, rows) || LargeEnough(columns, rows)) return true;
  std::string request = "\x1b[8;" + std::to_string(std::max(rows, kScreenRows)) + ";" +
                        std::to_string(std::max(columns, kScreenColumns)) + "t";
  WriteToOutput(request.data(), request.size());
  Sleep(100);
  return !OutputTerminalSize(columns, rows) || LargeEnough(columns, rows);
}

std::unique_ptr<ScreenWriter> NewScreenWriter(bool output_terminal, bool utf8) {
  if (output_terminal) return std::make_unique<Vt100Writer>(utf8);
  return std::make_unique<TranscriptWriter>(utf8);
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
  enum class Input { kBytes, kTimeout, kEnded, kResized };

  void Flush();
  void FlushWhenDue();
  // After a change of size or a stop: whether the terminal is too small.
  void CheckSize(bool resumed);
  // While the terminal is too small: shows the message, drops the keys
  // typed meanwhile and throws QuitWhileTooSmall at Q.
  void WaitWhileTooSmall();

  // Waits up to `timeout_ms` (-1: for ever) for bytes and takes them:
  // into keys_ on a terminal, into bytes_ otherwise; also returns when the
  // terminal's size changed.
  Input ReadInput(int timeout_ms);
  // The next key of a terminal, waiting when `wait`; -1 when none.
  int NextTerminalKey(bool wait);
  void ReadTerminalLine(LineEditor& editor);
  void ReadPipedLine(LineEditor& editor);

  const char* program_name_;
  bool utf8_;
  bool output_terminal_;
  std::unique_ptr<ScreenWriter> screen_;
  std::size_t flush_bytes_;
  long last_flush_ = 0;
  unsigned calls_since_clock_ = 0;
  bool terminal_ = false;
  // The terminal is smaller than 80x25 and shows the message; the message
  // is to be sent; the screen is to be sent whole.
  bool too_small_ = false;
  bool message_due_ = false;
  bool redraw_due_ = false;
  int columns_ = 0, rows_ = 0;
  bool ended_ = false;
  bool restored_ = false;
  KeyDecoder decoder_;
  std::deque<int> keys_;
  std::deque<unsigned char> bytes_;
};

TerminalConsole::TerminalConsole(const char* program_name)
    : program_name_(program_name != nullptr ? program_name : "this program"),
      utf8_(IsUtf8Locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))),
      output_terminal_(isatty(kOutput) == 1),
      screen_(NewScreenWriter(output_terminal_, utf8_)),
      flush_bytes_(output_terminal_ ? kFlushBytes : kTranscriptFlushBytes),
      decoder_(utf8_) {
  bool large_enough = !output_terminal_ || AskToGrow(columns_, rows_);
  terminal_ = TakeTerminal(output_terminal_);
  if (!large_enough && terminal_) {
    too_small_ = message_due_ = true;
  } else if (!large_enough) {
    std::fprintf(stderr, "%s: this program needs a terminal of %dx%d; this one is %dx%d\n",
                 program_name_, kScreenColumns, kScreenRows, columns_, rows_);
    // The screen is cleared next; give the note a moment to be read.
    if (isatty(STDERR_FILENO)) Sleep(1000);
  }
  // Room for a block and what the call that fills it adds, taken once.
  screen_->bytes().reserve(2 * flush_bytes_);
  last_flush_ = NowNanoseconds();
}

void TerminalConsole::CheckSize(bool resumed) {
  // With input from a pipe nobody could press Q: the program runs on.
  if (!terminal_ || !OutputTerminalSize(columns_, rows_)) return;
  bool was_too_small = too_small_;
  too_small_ = !LargeEnough(columns_, rows_);
  if (too_small_) {
    message_due_ = true;
  } else if (was_too_small || resumed) {
    redraw_due_ = true;
  }
}

void TerminalConsole::Flush() {
  bool resumed = TakeResumed();
  if (TakeResized() || resumed) CheckSize(resumed);
  if (too_small_) {
    // The screen goes on in memory; the terminal keeps the message.
    screen_->bytes().clear();
    if (!message_due_) return;
    message_due_ = false;
    screen_->bytes() = TooSmallMessage(program_name_, columns_, rows_);
  } else if (redraw_due_ || resumed) {
    redraw_due_ = false;
    screen_->Redraw();
  }
  // The buffer is kept for the next bytes.
  std::string& bytes = screen_->bytes();
  int error = WriteToOutput(bytes.data(), bytes.size());
  bytes.clear();
  if (error != 0) Fail(kConsoleFault, Operation::kConsoleWrite, "", -1, std::strerror(error));
  last_flush_ = NowNanoseconds();
}

void TerminalConsole::WaitWhileTooSmall() {
  while (too_small_) {
    for (int key : keys_) {
      if (key == 'q' || key == 'Q') throw QuitWhileTooSmall();
    }
    keys_.clear();
    if (ReadInput(-1) == Input::kEnded) throw InputEnded();
  }
}

void TerminalConsole::FlushWhenDue() {
  // The clock is asked at every 64th call only: it costs more than the rest.
  if (screen_->bytes().size() >= flush_bytes_ ||
      (++calls_since_clock_ % 64 == 0 && NowNanoseconds() - last_flush_ >= kFlushNanoseconds)) {
    Flush();
  }
}

void TerminalConsole::ClearScreen() {
  screen_->ClearScreen();
  FlushWhenDue();
}

void TerminalConsole::GotoXY(int column, int row) {
  screen_->GotoXY(column, row);
  FlushWhenDue();
}

void TerminalConsole::Write(std::string_view text) {
  screen_->Write(text);
  FlushWhenDue();
}

void TerminalConsole::EndLine() {
  screen_->EndLine();
  FlushWhenDue();
}

void TerminalConsole::SetWindow(int left, int top, int right, int bottom) {
  screen_->SetWindow(left, top, right, bottom);
  FlushWhenDue();
}

void TerminalConsole::Wait(int milliseconds) {
  Flush();
  if (milliseconds > 0) Sleep(milliseconds);
  Flush();
}

TerminalConsole::Input TerminalConsole::ReadInput(int timeout_ms) {
  for (;;) {
    Flush();
    pollfd ready[2] = {{kInput, POLLIN, 0}, {ResizeDescriptor(), POLLIN, 0}};
    int polled = poll(ready, ready[1].fd < 0 ? 1 : 2, timeout_ms);
    if (polled < 0) {
      if (errno == EINTR) continue;
      Fail(kConsoleFault, Operation::kConsoleRead, "", -1, std::strerror(errno));
    }
    if (polled == 0) return Input::kTimeout;
    if (ready[0].revents == 0) {
      Flush();
      return Input::kResized;
    }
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
  while (keys_.empty() || too_small_) {
    if (too_small_) WaitWhileTooSmall();
    if (!keys_.empty()) break;
    if (ended_) return -1;
    Input input = ReadInput(decoder_.pending() ? kEscapeTimeoutMs : (wait ? -1 : 0));
    if (input == Input::kBytes || input == Input::kResized) continue;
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
  Flush();
  if (too_small_) WaitWhileTooSmall();
  while (!ended_ && ReadInput(0) == Input::kBytes) {
  }
  if (terminal_) return !keys_.empty() || decoder_.pending() || ended_;
  return !bytes_.empty() || ended_;
}

std::string TerminalConsole::ReadLine(std::size_t max_length) {
  Flush();
  LineEditor editor(max_length, *screen_);
  if (terminal_) {
    ReadTerminalLine(editor);
  } else {
    ReadPipedLine(editor);
  }
  EndLine();
  Flush();
  return editor.line();
}

void TerminalConsole::ReadTerminalLine(LineEditor& editor) {
  for (;;) {
    int key = NextTerminalKey(true);
    if (key < 0) throw InputEnded();
    if (key == kEnterKey) return;
    editor.Take(key);
  }
}

void TerminalConsole::ReadPipedLine(LineEditor& editor) {
  std::deque<unsigned char>::iterator end;
  while ((end = std::find(bytes_.begin(), bytes_.end(), '\n')) == bytes_.end() && !ended_) {
    ReadInput(-1);
  }
  if (end == bytes_.end() && bytes_.empty()) throw InputEnded();
  std::string typed(bytes_.begin(), end);
  bytes_.erase(bytes_.begin(), end == bytes_.end() ? end : end + 1);
  if (!typed.empty() && typed.back() == '\r') typed.pop_back();
  // The typed bytes echo and edit as they would from the keyboard.
  for (unsigned char c : typed) editor.Take(c);
}

void TerminalConsole::Restore() {
  if (restored_) return;
  restored_ = true;
  InterruptHold hold;
  try {
    screen_->Finish();
    Flush();
  } catch (const Failure&) {
    // The terminal is restored all the same.
  }
  GiveBackTerminal();
}

}  // namespace

std::unique_ptr<ProcessConsole> NewProcessConsole(const char* program_name) {
  return std::make_unique<TerminalConsole>(program_name);
}

}  // namespace platform
