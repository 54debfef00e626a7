// Runs a program under a pseudo-terminal of 80 x 25 (TERM=xterm-256color) and counts the bytes it
// sends to the terminal: for the start-up screen, and for each of several keystrokes typed once
// the screen is quiet.
//   tk-bench-pty [-s COLSxROWS] [-t TRIALS] SETUP-KEYS KEY PROGRAM [ARGS...]
// SETUP-KEYS are typed after start-up (to open a form, say) and KEY is then typed TRIALS times.
// Keys take \e, \r, \t and \xNN escapes. The screen counts as quiet after 150 ms without output;
// the clock of the status line may add its own bytes to a trial, so the fewest bytes of the
// trials is the figure of one keystroke. Prints "name value" lines.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string Unescape(const char* s) {
  std::string out;
  for (; *s; ++s) {
    if (*s != '\\' || !s[1]) {
      out += *s;
      continue;
    }
    ++s;
    switch (*s) {
      case 'e': out += '\x1b'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x':
        if (s[1] && s[2]) {
          out += static_cast<char>(std::strtol(std::string(s + 1, 2).c_str(), nullptr, 16));
          s += 2;
        }
        break;
      default: out += *s; break;
    }
  }
  return out;
}

struct Burst {
  size_t bytes = 0;
  double firstMs = -1;  // first byte after the start of the wait
  double quietMs = 0;   // when the output went quiet
};

// Reads until quietMs pass without output (or the deadline); what came and when.
Burst ReadUntilQuiet(int fd, int quietMs, int deadlineMs) {
  Burst b;
  auto start = Clock::now();
  auto last = start;
  char buf[65536];
  for (;;) {
    auto now = Clock::now();
    double sinceStart = std::chrono::duration<double, std::milli>(now - start).count();
    double sinceLast = std::chrono::duration<double, std::milli>(now - last).count();
    if (sinceStart >= deadlineMs) break;
    if (b.bytes > 0 && sinceLast >= quietMs) break;
    if (b.bytes == 0 && sinceStart >= quietMs * 4) break;  // nothing came at all
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    now = Clock::now();
    if (b.bytes == 0) b.firstMs = std::chrono::duration<double, std::milli>(now - start).count();
    b.bytes += static_cast<size_t>(n);
    last = now;
  }
  b.quietMs = std::chrono::duration<double, std::milli>(last - start).count();
  return b;
}

void Type(int fd, const std::string& keys) {
  size_t done = 0;
  while (done < keys.size()) {
    ssize_t n = write(fd, keys.data() + done, keys.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int cols = 80, rows = 25, trials = 9, i = 1;
  for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1]; i += 2) {
    if (std::strcmp(argv[i], "-s") == 0) std::sscanf(argv[i + 1], "%dx%d", &cols, &rows);
    else if (std::strcmp(argv[i], "-t") == 0) trials = std::max(1, std::atoi(argv[i + 1]));
    else break;
  }
  // An option it does not know would otherwise be taken for the setup keys, and the run would
  // measure the wrong command and print zeros.
  const bool unknownOption = i < argc && argv[i][0] == '-' && argv[i][1] &&
                             std::strcmp(argv[i], "-s") != 0 && std::strcmp(argv[i], "-t") != 0;
  if (argc - i < 3 || unknownOption) {
    std::fprintf(stderr, "usage: tk-bench-pty [-s COLSxROWS] [-t TRIALS] SETUP-KEYS KEY PROGRAM [ARGS...]\n");
    return 2;
  }
  std::string setup = Unescape(argv[i]);
  std::string key = Unescape(argv[i + 1]);
  char** command = argv + i + 2;

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  int fd = -1;
  pid_t pid = forkpty(&fd, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("tk-bench-pty: forkpty");
    return 2;
  }
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    execvp(command[0], command);
    _exit(127);
  }
  Burst first = ReadUntilQuiet(fd, 150, 10000);
  std::printf("startup_bytes %zu\n", first.bytes);
  std::printf("startup_drawn_ms %.1f\n", first.quietMs);
  if (!setup.empty()) {
    Type(fd, setup);
    Burst b = ReadUntilQuiet(fd, 150, 5000);
    std::printf("setup_bytes %zu\n", b.bytes);
  }
  std::vector<size_t> bytes;
  std::vector<double> latency;
  for (int t = 0; t < trials; ++t) {
    Type(fd, key);
    Burst b = ReadUntilQuiet(fd, 150, 5000);
    bytes.push_back(b.bytes);
    if (b.firstMs >= 0) latency.push_back(b.firstMs);
  }
  std::sort(bytes.begin(), bytes.end());
  std::sort(latency.begin(), latency.end());
  std::printf("key_bytes_min %zu\n", bytes.front());
  std::printf("key_bytes_median %zu\n", bytes[bytes.size() / 2]);
  if (!latency.empty()) std::printf("key_first_byte_ms_median %.2f\n", latency[latency.size() / 2]);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(fd);
  return 0;
}
