#include "services/signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "services/files.h"

namespace tk {

namespace {

constexpr int kEndSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// Read by the handler, so only plain data: the flag is set last, after the modes are in place,
// and cleared first, so the handler never uses modes half written.
struct Restore {
  int fd = -1;
  termios modes{};
  bool mouse = false;
};
Restore g_restore;
volatile std::sig_atomic_t g_registered = 0;
// The outside program's process group (0: none runs) and the terminal it was given (-1: none).
volatile pid_t g_outside = 0;
volatile int g_outsideTerminal = -1;

// How long an outside program has to end on the signal passed on, and then after SIGKILL.
constexpr int kOutsideGraceMs = 3000;
constexpr int kOutsideKillMs = 1000;
constexpr int kPollMs = 20;  // how often the group is looked at meanwhile

// Waits up to ms for every process of the group to be gone, reaping its leader (our child).
bool GroupGone(pid_t group, int ms) {
  for (int waited = 0;; waited += kPollMs) {
    int status = 0;
    ::waitpid(group, &status, WNOHANG);
    if (::kill(-group, 0) != 0 && errno == ESRCH) return true;
    if (waited >= ms) return false;
    // A wait on no descriptors is a sleep that a signal handler may take.
    ::poll(nullptr, 0, kPollMs);
  }
}

// Passes the signal to the outside program's group, waits a bounded time for it, kills what is
// left, and takes the terminal back for the program, so that the modes it finds are put back on
// a terminal nobody else still changes.
void EndOutsideProgram(int sig) {
  const pid_t group = g_outside;
  const int terminal = g_outsideTerminal;
  if (group <= 0) return;
  // The program is in the background while the outside program has the terminal: taking it
  // back, and writing to it, must not stop the program.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGTTOU, &ignore, nullptr);
  ::kill(-group, sig);
  ::kill(-group, SIGCONT);  // a stopped program could not act on it
  if (!GroupGone(group, kOutsideGraceMs)) {
    ::kill(-group, SIGKILL);
    GroupGone(group, kOutsideKillMs);
  }
  if (terminal >= 0) ::tcsetpgrp(terminal, ::getpgrp());
}

// A terminal that is gone takes nothing more; the program ends anyway.
void WriteAll(int fd, const char* text) { tk::WriteAll(fd, text, std::strlen(text)); }

// Everything here is async-signal-safe: kill(2), waitpid(2), poll(2), sigaction(2),
// tcsetpgrp(3), write(2), tcsetattr(3), _exit(2) and the removal of the temporary files, which
// is written for this use.
extern "C" void EndOnSignal(int sig) {
  const bool outside = g_outside > 0;
  EndOutsideProgram(sig);
  if (g_registered) {
    std::atomic_signal_fence(std::memory_order_acquire);
    int fd = g_restore.fd;
    // Mouse off for every protocol ncurses may have chosen (X10, SGR) and the drag reports the
    // backend adds; then the normal screen, the cursor, plain attributes, cursor keys in normal mode.
    // An outside program may have switched the mouse on, whatever the backend did.
    if (g_restore.mouse || outside) WriteAll(fd, "\x1b[?1006l\x1b[?1002l\x1b[?1000l");
    WriteAll(fd, "\x1b[0m\x1b[?1049l\x1b[?25h\x1b[?1l\x1b>");
    ::tcsetattr(fd, TCSANOW, &g_restore.modes);
  }
  RemovePendingTemporaryFiles();
  ::_exit(128 + sig);
}

}  // namespace

void InstallEndSignals() {
  struct sigaction sa {};
  sa.sa_handler = EndOnSignal;
  // A second end signal while the first is handled waits: the handler does not return.
  sigemptyset(&sa.sa_mask);
  for (int sig : kEndSignals) sigaddset(&sa.sa_mask, sig);
  // A signal ignored by whoever started the program (nohup, a background job) stays ignored.
  // Each handler is put in place as the old action is read, with the signals held meanwhile: one
  // that was ignored gets its action back before it could be delivered, and putting it back
  // discards it if it came in between.
  sigset_t held, before;
  sigemptyset(&held);
  for (int sig : kEndSignals) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &before);
  for (int sig : kEndSignals) {
    struct sigaction old {};
    if (sigaction(sig, &sa, &old) == 0 && old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void RegisterTerminalRestore(int fd, const termios& modes, bool mouse) noexcept {
  g_registered = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_restore.fd = fd;
  g_restore.modes = modes;
  g_restore.mouse = mouse;
  std::atomic_signal_fence(std::memory_order_release);
  g_registered = 1;
}

void ClearTerminalRestore() noexcept {
  g_registered = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void RegisterOutsideProgram(pid_t group, int terminalFd) noexcept {
  g_outside = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_outsideTerminal = terminalFd;
  std::atomic_signal_fence(std::memory_order_release);
  g_outside = group;
}

void ClearOutsideProgram() noexcept {
  g_outside = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_outsideTerminal = -1;
}

}  // namespace tk
