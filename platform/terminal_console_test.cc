// Runs the console of a real process (console_probe) with piped input and on
// a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/key_decoder.h"
#include "platform/testing.h"

namespace platform {
namespace {

constexpr char kProbe[] = CONSOLE_PROBE;
// The terminal's output processing turns LF into CR LF.
constexpr char kRestoreOnTerminal[] = "\x1b[r\x1b[?25h\x1b[25;1H\r\r\n";

// A new pseudo-terminal of the given size: its controller and its terminal.
bool OpenPseudoTerminal(int columns, int rows, int& controller, int& terminal) {
  controller = posix_openpt(O_RDWR | O_NOCTTY);
  if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0) return false;
  const char* name = ptsname(controller);
  if (name == nullptr || (terminal = open(name, O_RDWR | O_NOCTTY)) < 0) return false;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  return ioctl(terminal, TIOCSWINSZ, &size) == 0;
}

// The settings of terminal `fd` (modes and control characters) as stty
// gives them, empty when it cannot.
std::string TerminalSettings(int fd) {
  std::string command = "stty -g <&" + std::to_string(fd) + " 2>/dev/null";
  FILE* stty = popen(command.c_str(), "r");
  if (stty == nullptr) return "";
  std::string settings;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, stty) != nullptr) settings += buffer;
  return pclose(stty) == 0 ? settings : "";
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string KeyLine(int key) { return "key " + std::to_string(key) + "\n"; }

struct PipedRun {
  int status = -1;      // exit status, or -1 when the probe did not exit
  std::string results;  // the probe's report
  std::string out;      // standard output: the terminal stream
  std::string err;
};

PipedRun RunPiped(const std::string& steps, const std::string& input,
                  const std::string& locale = "C.UTF-8") {
  ScopedTempDir dir;
  dir.WriteFile("in", input);
  const std::string& d = dir.path();
  std::string command = "LC_ALL=" + locale + " LANG= LC_CTYPE= '" + kProbe + "' '" + steps + "' '" +
                        d + "results' <'" + d + "in' >'" + d + "out' 2>'" + d + "err'";
  int status = std::system(command.c_str());
  PipedRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.results = dir.ReadFile("results");
  run.out = dir.ReadFile("out");
  run.err = dir.ReadFile("err");
  return run;
}

TEST(PipedConsoleTest, KeysAndLinesComeFromTheBytes) {
  struct Case {
    const char* steps;
    std::string input;
    std::string results;
  };
  const Case cases[] = {
      {"kkk", "a\x10\n", "key 97\nkey 16\nkey 13\n"},
      {"kl", "\nC:\\PAF\n", "key 13\nline [C:\\PAF]\n"},
      {"ll", "one\r\ntwo\n", "line [one]\nline [two]\n"},
      {"l",
       "abc\bd\x7f\x7f"
       "e\n",
       "line [ae]\n"},
      {"l", "\b\bx\n", "line [x]\n"},
      {"ll", "\n\n", "line []\nline []\n"},
      {"ll", "one\nlast", "line [one]\nline [last]\n"},
      {"l", std::string(300, 'x') + "\n", "line [" + std::string(255, 'x') + "]\n"},
      {"pk", "q", "pressed 1\nkey 113\n"},
      {"kp", "q", "key 113\npressed 1\n"},
  };
  for (const Case& c : cases) {
    PipedRun run = RunPiped(c.steps, c.input);
    EXPECT_EQ(run.status, 0) << c.steps << " " << c.input;
    EXPECT_EQ(run.results, c.results) << c.steps << " " << c.input;
    EXPECT_EQ(run.err, "") << c.steps << " " << c.input;
  }
}

TEST(PipedConsoleTest, EndOfInputWhileWaitingEndsWithStatusOne) {
  struct Case {
    const char* steps;
    const char* input;
  };
  for (const Case& c :
       {Case{"k", ""}, Case{"l", ""}, Case{"kkk", "x\n"}, Case{"lk", "x\n"}, Case{"ll", "x\n"}}) {
    const char* steps = c.steps;
    PipedRun run = RunPiped(steps, c.input);
    EXPECT_EQ(run.status, 1) << steps;
    EXPECT_EQ(run.err, "console_probe: standard input ended while waiting for a key or a line\n")
        << steps;
    // Output to a file is a transcript: not one control sequence.
    EXPECT_EQ(std::string::npos, run.out.find('\x1b')) << steps;
  }
}

TEST(PipedConsoleTest, OutputToAFileIsATranscriptOfPlainLines) {
  PipedRun run = RunPiped("tl",
                          "ab\x7f"
                          "c\n");
  EXPECT_EQ(run.status, 0);
  // The bytes 01, 1B and 07 show as glyphs; the typed line echoes after
  // them, edited, and its Enter completes the row.
  EXPECT_EQ("☺←•Aac\n", run.out);

  PipedRun ascii = RunPiped("tl", "\n", "C");
  EXPECT_EQ("???A\n", ascii.out);
}

// The probe on a new pseudo-terminal, as the controlling terminal of its
// own session, with a hold-open descriptor on the terminal to read its modes.
class TerminalConsoleTest : public ::testing::Test {
 protected:
  // Starts the probe on a terminal of `columns` x `rows`, and waits until
  // it has sent `first_output`.
  void Start(const std::string& steps, int columns = 80, int rows = 25,
             const std::string& first_output = "\x1b[1;25r\x1b[2J") {
    ASSERT_TRUE(OpenPseudoTerminal(columns, rows, master_, slave_));
    before_ = TerminalSettings(slave_);
    ASSERT_FALSE(before_.empty());
    std::string results = dir_.path() + "results";
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      // SIGQUIT would leave a core file behind.
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      // Started as from an interactive shell, whatever this test inherited
      // (a shell's background job ignores SIGINT and SIGQUIT).
      for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP}) {
        signal(signal_number, SIG_DFL);
      }
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      close(master_);
      close(slave_);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(kProbe, kProbe, steps.c_str(), results.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Raw mode is on once the console has sent its first screen.
    ASSERT_TRUE(ReadUntil(first_output)) << output_;
  }

  // Gives the terminal a new size; its program gets SIGWINCH.
  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(0, ioctl(master_, TIOCSWINSZ, &size));
  }

  // Waits (bounded) until the probe has reported `results`.
  bool WaitForResults(const std::string& results) {
    for (int rounds = 0; rounds < 200 && Results() != results; ++rounds) ReadUntil("\x01", 1);
    return Results() == results;
  }

  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Takes the probe's output until it contains `text` or the probe has ended;
  // a stuck probe gives up after a generous while instead of hanging.
  bool ReadUntil(const std::string& text, int max_rounds = 200) {
    for (int rounds = 0; rounds < max_rounds; ++rounds) {
      if (!text.empty() && Contains(output_, text)) return true;
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 50) > 0) {
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (child_ > 0 && waitpid(child_, &status_, WNOHANG) == child_) {
        child_ = -1;
        if (text.empty()) return true;
      } else if (child_ < 0) {
        return text.empty() || Contains(output_, text);
      }
    }
    return false;
  }

  // Waits for the probe to end, taking all its output.
  void Finish() { ASSERT_TRUE(ReadUntil("")) << "the probe did not end"; }

  bool ModesAsBefore() { return TerminalSettings(slave_) == before_; }

  std::string Results() const { return dir_.ReadFile("results"); }

  ScopedTempDir dir_;
  int master_ = -1, slave_ = -1;
  pid_t child_ = -1;
  int status_ = 0;
  std::string before_;
  std::string output_;
};

TEST_F(TerminalConsoleTest, SpecialKeysAreOneKeyAndLinesEditAndEcho) {
  Start("kkkkl");
  // F5, Ctrl-P, Ctrl-V and Ctrl-O; then a line with DEL and an arrow key.
  Send(
      "\x1b[15~\x10\x16\x0f"
      "ab\x7f\x1b[Ac\r");
  Finish();
  EXPECT_EQ(Results(),
            KeyLine(kKeyF1 + 4) + KeyLine(16) + KeyLine(22) + KeyLine(15) + "line [ac]\n");
  ASSERT_TRUE(WIFEXITED(status_));
  EXPECT_EQ(WEXITSTATUS(status_), 0);
  EXPECT_TRUE(ModesAsBefore());
  EXPECT_TRUE(Contains(output_, "ab\x1b[1;2H \x1b[1;2Hc")) << output_;
  EXPECT_TRUE(Contains(output_, kRestoreOnTerminal)) << output_;
}

TEST_F(TerminalConsoleTest, EscAloneIsOneKeyAfterAPause) {
  Start("kk");
  Send("\x1b");
  timespec pause{0, 200'000'000};
  nanosleep(&pause, nullptr);
  Send("q");
  Finish();
  EXPECT_EQ(Results(), KeyLine(kKeyEscape) + KeyLine('q'));
  EXPECT_TRUE(ModesAsBefore());
}

TEST_F(TerminalConsoleTest, CtrlCRestoresTheTerminalAndEndsBySignal) {
  Start("k");
  Send("\x03");
  Finish();
  ASSERT_TRUE(WIFSIGNALED(status_));
  EXPECT_EQ(WTERMSIG(status_), SIGINT);
  EXPECT_TRUE(ModesAsBefore());
  EXPECT_TRUE(Contains(output_, kRestoreOnTerminal)) << output_;
}

class EndingSignalTest : public TerminalConsoleTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignalTest, RestoresTheTerminalAndEndsByTheSignal) {
  Start("l");
  Send("ab");
  ASSERT_TRUE(ReadUntil("ab"));
  kill(child_, GetParam());
  Finish();
  ASSERT_TRUE(WIFSIGNALED(status_));
  EXPECT_EQ(WTERMSIG(status_), GetParam());
  EXPECT_TRUE(ModesAsBefore());
  EXPECT_TRUE(Contains(output_, kRestoreOnTerminal)) << output_;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT));

TEST_F(TerminalConsoleTest, AnInterruptWaitsForTheHoldToEnd) {
  Start("h");
  Send("\x03");
  timespec pause{0, 100'000'000};
  nanosleep(&pause, nullptr);
  Send("z");
  Finish();
  EXPECT_EQ(Results(), KeyLine('z') + "pending 1\n");
  ASSERT_TRUE(WIFSIGNALED(status_));
  EXPECT_EQ(WTERMSIG(status_), SIGINT);
  EXPECT_TRUE(ModesAsBefore());
}

// A terminal of 80x24 is asked to grow; while it stays too small it shows
// the message, for each size it takes, and keys typed meanwhile go nowhere;
// at 80x25 the screen comes, and the program reads its key.
TEST_F(TerminalConsoleTest, ATooSmallTerminalShowsTheMessageUntilItIsLargeEnough) {
  Start("k", 80, 24, "This one is 80x24.");
  EXPECT_TRUE(Contains(output_, "\x1b[8;25;80t")) << output_;
  EXPECT_TRUE(Contains(output_, "console_probe needs a terminal of 80x25.")) << output_;
  EXPECT_TRUE(Contains(output_, "Make it larger, or press Q to quit.")) << output_;
  Send("x");
  Resize(70, 20);
  ASSERT_TRUE(ReadUntil("This one is 70x20.")) << output_;
  Resize(80, 25);
  ASSERT_TRUE(ReadUntil("\x1b[1;25r\x1b[2J")) << output_;
  Send("y");
  Finish();
  EXPECT_EQ(Results(), KeyLine('y'));
  ASSERT_TRUE(WIFEXITED(status_));
  EXPECT_EQ(WEXITSTATUS(status_), 0);
  EXPECT_TRUE(ModesAsBefore());
}

// A terminal that shrinks while the program runs shows the message; Q
// there ends the program with status 1, the terminal as before.
TEST_F(TerminalConsoleTest, QAtTheMessageQuits) {
  Start("kk");
  Send("a");
  ASSERT_TRUE(WaitForResults(KeyLine('a')));
  Resize(60, 20);
  ASSERT_TRUE(ReadUntil("This one is 60x20.")) << output_;
  Send("Q");
  Finish();
  EXPECT_EQ(Results(), KeyLine('a'));
  ASSERT_TRUE(WIFEXITED(status_));
  EXPECT_EQ(WEXITSTATUS(status_), 1);
  EXPECT_TRUE(Contains(output_, "console_probe: the terminal is smaller than 80x25; quit"))
      << output_;
  EXPECT_TRUE(ModesAsBefore());
}

}  // namespace
}  // namespace platform
