// The ways a terminal session ends other than by the sysop's choice: a signal, or the terminal's
// input going away. The program runs on a pseudo-terminal of the test's own, so the test sees
// every byte it writes and the terminal modes it leaves behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tempfolder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program on a new 80 x 25 pseudo-terminal (TERM=xterm); a child still running at the end is
// killed, so no test can leave one behind.
class PtyRun {
 public:
  PtyRun(const std::vector<std::string>& args, const fs::path& dir, bool ignoreHangup,
         const std::vector<std::string>& env = {}) {
    std::vector<std::string> vars = {"TERM=xterm", "LC_ALL=C.UTF-8"};
    vars.insert(vars.end(), env.begin(), env.end());
    // Everything the child needs is made before the fork: after it only exec is left.
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    std::string where = dir.string();
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (ignoreHangup) signal(SIGHUP, SIG_IGN);  // exec keeps an ignored signal ignored
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (chdir(where.c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    CloseMaster();
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  bool started() const { return pid_ > 0 && master_ >= 0; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

  // Reads what the program writes until text is in it; false when it did not come in time.
  bool ReadUntil(const std::string& text, int seconds = 10) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (output_.find(text) == std::string::npos) {
      if (Clock::now() >= deadline || !Drain(20)) return output_.find(text) != std::string::npos;
    }
    return true;
  }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The terminal modes as the program left them (on Linux the master side reports the slave's).
  termios Modes() const {
    termios t{};
    EXPECT_EQ(tcgetattr(master_, &t), 0);
    return t;
  }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // The wait status once the program has ended, reading its output meanwhile; -1 when it was
  // still running at the deadline (it is killed then).
  int WaitEnd(int seconds) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      int status = 0;
      pid_t got = waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        ended_ = true;
        while (master_ >= 0 && Drain(0)) {
        }
        return status;
      }
      if (Clock::now() >= deadline) return -1;
      if (master_ < 0 || !Drain(10)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  // Reads what is there within ms; false once the terminal has nothing more to give.
  bool Drain(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return ms > 0;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return errno == EINTR || errno == EAGAIN;
    output_.append(buf, static_cast<size_t>(n));
    return true;
  }
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  std::string output_;
};

bool Sane(const termios& t) {
  return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG) && (t.c_oflag & OPOST);
}

struct SignalCase {
  int signal;
  const char* name;
  bool duringOutsideProgram;  // the probe has handed the terminal to an outside command
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class EndSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndSignals, LeaveTheTerminalAsFoundAndEndWith128PlusTheSignal) {
  const SignalCase& sc = GetParam();
  tk::testing::TempFolder dir{"tk-signals"};
  ASSERT_FALSE(dir.path().empty());
  PtyRun run({std::string(TK_BINARY_DIR) + "/tk-probe"}, dir.path(), false,
             {"TK_PROBE_OUTSIDE=echo OUTSIDE-RUN; sleep 20"});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.ReadUntil("TK-PROBE")) << run.output();
  ASSERT_FALSE(Sane(run.Modes())) << "the probe runs the terminal raw";
  if (sc.duringOutsideProgram) {
    run.Type("x");
    ASSERT_TRUE(run.ReadUntil("OUTSIDE-RUN")) << run.output();
  }
  size_t mark = run.output().size();
  ASSERT_EQ(kill(run.pid(), sc.signal), 0);
  int status = run.WaitEnd(5);
  ASSERT_NE(status, -1) << "the probe did not end";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + sc.signal);
  EXPECT_TRUE(Sane(run.Modes()));
  std::string after = run.output().substr(mark);
  for (const char* seq : {"\x1b[?1049l", "\x1b[?1000l", "\x1b[?1002l", "\x1b[?1006l",
                          "\x1b[?25h", "\x1b[0m", "\x1b[?1l\x1b>"})
    EXPECT_NE(after.find(seq), std::string::npos) << "missing " << seq + 1 << " in: " << after;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignals,
                         ::testing::Values(SignalCase{SIGHUP, "HUP", false},
                                           SignalCase{SIGINT, "INT", false},
                                           SignalCase{SIGQUIT, "QUIT", false},
                                           SignalCase{SIGTERM, "TERM", false},
                                           SignalCase{SIGTERM, "TERM_during_outside", true},
                                           SignalCase{SIGHUP, "HUP_during_outside", true}),
                         [](const auto& each) { return std::string(each.param.name); });

// A process that has ended: none of that number, or one only its parent has still to reap.
bool Gone(pid_t pid) {
  if (kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t paren = line.rfind(')');
  return paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'Z';
}

pid_t PidIn(const fs::path& file) {
  std::ifstream in(file);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

void CopyDataFiles(const fs::path& dir) {
  for (const char* name : {"TESSERA2.API", "TESSERA2.HLP", "TESSERA2.TDL"})
    fs::copy_file(fs::path(TK_DATA_DIR) / name, dir / name);
}

struct EditorCase {
  int signal;
  const char* name;
  bool editorIgnoresIt;  // only SIGKILL ends the editor then
};

void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.name; }

class EndSignalsDuringEditor : public ::testing::TestWithParam<EditorCase> {};

// An end signal while the editor has the terminal ends the editor and what it started too, and
// the terminal is left as the program found it, not in the editor's modes.
TEST_P(EndSignalsDuringEditor, EndTheEditorAndPutTheTerminalBack) {
  const EditorCase& ec = GetParam();
  tk::testing::TempFolder dir{"tk-signals"};
  ASSERT_FALSE(dir.path().empty());
  CopyDataFiles(dir.path());
  {
    // An editor as a full-screen one leaves the terminal: raw, the other screen, the mouse on.
    std::ofstream editor(dir.path() / "editor.sh");
    editor << "#!/bin/sh\n"
           << (ec.editorIgnoresIt ? "trap '' HUP TERM\n" : "")
           << "echo $$ >editor.pid\n"
              "stty -icanon -echo\n"
              "printf '\\033[?1049h\\033[?1000h'\n"
              "sleep 30 &\n"
              "echo $! >helper.pid\n"
              "echo EDITOR-RUNNING\n"
              "while :; do wait; done\n";
  }
  fs::permissions(dir.path() / "editor.sh", fs::perms::owner_all);
  PtyRun run({TK_PROGRAM}, dir.path(), false, {"EDITOR=./editor.sh", "VISUAL="});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.ReadUntil("Tesserak")) << run.output();
  run.Type("\x1b");
  run.Type("\x1b[19~");  // F8
  ASSERT_TRUE(run.ReadUntil("EDITOR-RUNNING")) << run.output();
  const pid_t editor = PidIn(dir.path() / "editor.pid");
  const pid_t helper = PidIn(dir.path() / "helper.pid");
  ASSERT_GT(editor, 0);
  ASSERT_GT(helper, 0);
  ASSERT_FALSE(Sane(run.Modes())) << "the editor runs the terminal raw";
  size_t mark = run.output().size();
  ASSERT_EQ(kill(run.pid(), ec.signal), 0);
  int status = run.WaitEnd(10);
  ASSERT_NE(status, -1) << "the program did not end";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + ec.signal);
  EXPECT_TRUE(Sane(run.Modes()));
  std::string after = run.output().substr(mark);
  for (const char* seq : {"\x1b[?1049l", "\x1b[?1000l", "\x1b[?1l\x1b>"})
    EXPECT_NE(after.find(seq), std::string::npos) << "missing " << seq + 1 << " in: " << after;
  // An orphan is reaped by whoever adopts it; give that a moment.
  auto deadline = Clock::now() + std::chrono::seconds(2);
  while (!(Gone(editor) && Gone(helper)) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(Gone(editor)) << "the editor still runs";
  EXPECT_TRUE(Gone(helper)) << "what the editor started still runs";
  if (!Gone(editor)) kill(editor, SIGKILL);
  if (!Gone(helper)) kill(helper, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalsDuringEditor,
                         ::testing::Values(EditorCase{SIGTERM, "TERM", false},
                                           EditorCase{SIGHUP, "HUP_ignored_by_the_editor", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// A terminal whose input goes away without a hangup signal reaching the program (a wrapper that
// ignores it): the program ends in order, with the status of a hangup, and keeps the body work
// file for the next start.
TEST(EndOfInput, EndsTheProgramWithTheHangupStatus) {
  tk::testing::TempFolder dir{"tk-signals"};
  ASSERT_FALSE(dir.path().empty());
  CopyDataFiles(dir.path());
  PtyRun run({TK_PROGRAM}, dir.path(), true);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.ReadUntil("Tesserak")) << run.output();
  // The preview makes the body work file.
  run.Type("\x1b");
  run.Type("\x16");
  ASSERT_TRUE(run.ReadUntil("Press [ENTER]")) << run.output();
  run.Type("\r");
  ASSERT_TRUE(fs::exists(dir.path() / "TESSERA2.DTA"));
  run.CloseMaster();
  int status = run.WaitEnd(5);
  ASSERT_NE(status, -1) << "the program went on reading a terminal that has no more input";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
  EXPECT_TRUE(fs::exists(dir.path() / "TESSERA2.DTA"));
}

}  // namespace
