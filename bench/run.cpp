// Runs commands as child processes several times and reports their wall time and peak memory
// (ru_maxrss of the child, from wait4):
//   tk-bench-run [-n RUNS] [-w WARMUPS] COMMAND [ARGS...] [-- COMMAND [ARGS...]]...
// Several commands, parted by "--", run interleaved (A B A B ...), so that a change in the load of
// a shared machine falls on all of them alike. The child's input is /dev/null and its output is
// discarded, so the program runs without a terminal. Prints one line of three numbers for each
// command: median and fastest wall time in milliseconds and the largest peak resident size in
// kilobytes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Sample {
  double ms = 0;
  long rssKb = 0;
  int status = 0;
};

Sample RunOnce(char** argv) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("tk-bench-run: fork");
    std::exit(2);
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) {
    std::perror("tk-bench-run: wait4");
    std::exit(2);
  }
  Sample s;
  s.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  s.rssKb = usage.ru_maxrss;
  s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, warmups = 1, i = 1;
  for (; i < argc && argv[i][0] == '-'; i += 2) {
    if (i + 1 >= argc) break;
    if (std::strcmp(argv[i], "-n") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "-w") == 0) warmups = std::max(0, std::atoi(argv[i + 1]));
    else break;
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: tk-bench-run [-n RUNS] [-w WARMUPS] COMMAND [ARGS...] [-- COMMAND [ARGS...]]...\n");
    return 2;
  }
  // The commands, each ended where a "--" stood.
  std::vector<char**> commands{argv + i};
  for (int a = i; a < argc; ++a) {
    if (std::strcmp(argv[a], "--") != 0) continue;
    argv[a] = nullptr;
    if (a + 1 >= argc) {
      std::fprintf(stderr, "tk-bench-run: no command after --\n");
      return 2;
    }
    commands.push_back(argv + a + 1);
  }
  for (int w = 0; w < warmups; ++w)
    for (char** command : commands) RunOnce(command);
  std::vector<std::vector<double>> times(commands.size());
  std::vector<long> rss(commands.size(), 0);
  for (int r = 0; r < runs; ++r) {
    for (size_t c = 0; c < commands.size(); ++c) {
      Sample s = RunOnce(commands[c]);
      if (s.status != 0) {
        std::fprintf(stderr, "tk-bench-run: %s ended with status %d\n", commands[c][0], s.status);
        return 1;
      }
      times[c].push_back(s.ms);
      rss[c] = std::max(rss[c], s.rssKb);
    }
  }
  for (size_t c = 0; c < commands.size(); ++c) {
    std::sort(times[c].begin(), times[c].end());
    std::printf("%.3f %.3f %ld\n", times[c][times[c].size() / 2], times[c].front(), rss[c]);
  }
  return 0;
}
