#include "kit/signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "kit/files.h"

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

// A terminal that is gone takes nothing more; the program ends anyway.
void WriteAll(int fd, const char* text) { tk::WriteAll(fd, text, std::strlen(text)); }

// Everything here is async-signal-safe: write(2), tcsetattr(3), _exit(2) and the removal of the
// temporary files, which is written for this use.
extern "C" void EndOnSignal(int sig) {
  if (g_registered) {
    std::atomic_signal_fence(std::memory_order_acquire);
    int fd = g_restore.fd;
    // Mouse off for every protocol ncurses may have chosen (X10, SGR) and the drag reports the
    // backend adds; then the normal screen, the cursor, plain attributes, cursor keys in normal mode.
    if (g_restore.mouse) WriteAll(fd, "\x1b[?1006l\x1b[?1002l\x1b[?1000l");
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
  for (int sig : kEndSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A signal ignored by whoever started the program (nohup, a background job) stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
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

}  // namespace tk
