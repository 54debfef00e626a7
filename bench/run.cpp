// Runs a command as a child process several times and reports its wall time and peak memory
// (ru_maxrss of the child, from wait4):
//   tk-bench-run [-n RUNS] [-w WARMUPS] COMMAND [ARGS...]
// The child's input is /dev/null and its output is discarded, so the program runs without a
// terminal. Prints one line of three numbers: median and fastest wall time in milliseconds and the
// largest peak resident size in kilobytes.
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
    std::fprintf(stderr, "usage: tk-bench-run [-n RUNS] [-w WARMUPS] COMMAND [ARGS...]\n");
    return 2;
  }
  char** command = argv + i;
  for (int w = 0; w < warmups; ++w) RunOnce(command);
  std::vector<double> times;
  long rss = 0;
  for (int r = 0; r < runs; ++r) {
    Sample s = RunOnce(command);
    if (s.status != 0) {
      std::fprintf(stderr, "tk-bench-run: %s ended with status %d\n", command[0], s.status);
      return 1;
    }
    times.push_back(s.ms);
    rss = std::max(rss, s.rssKb);
  }
  std::sort(times.begin(), times.end());
  std::printf("%.3f %.3f %ld\n", times[times.size() / 2], times.front(), rss);
  return 0;
}
