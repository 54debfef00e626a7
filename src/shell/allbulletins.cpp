#include "shell/allbulletins.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "shell/headless.h"
#include "shell/shell.h"

namespace tk {

namespace {

bool IsBulletinFileName(const std::string& name) {
  return name.size() > 3 && UpperCase(name.substr(name.size() - 3)) == ".TK";
}

// How bad a run's ending is, for the status of the whole: the higher the worse.
int Severity(int status) {
  switch (status) {
    case 0: return 0;
    case 5: return 1;  // finished, a step failed
    case 4: return 2;  // ended by the trap
    case 1: return 3;  // a fatal start-up message
    case 6: return 4;  // the log stayed locked
    case 3: return 5;  // the log could not be written
    default: return 6;  // a signal, or a status this program does not give
  }
}

}  // namespace

bool WantsAllBulletins(const std::vector<std::string>& words) {
  bool all = false;
  for (const std::string& w : words)
    if (IsOption(w, "/A")) all = w.size() == 3 && w[2] == '*';
  return all;
}

std::vector<std::string> BulletinFilesHere() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    std::error_code typeError;
    if (IsBulletinFileName(name) && entry.is_regular_file(typeError)) names.push_back(name);
  }
  // Name order as the sysop reads a listing of DOS names: letter case does not count.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string ua = UpperCase(a), ub = UpperCase(b);
    return ua != ub ? ua < ub : a < b;
  });
  return names;
}

int RunAllBulletins(const std::vector<std::string>& words,
                    const std::function<int(const std::vector<std::string>&)>& runOne,
                    std::vector<std::string>& errors) {
  for (const std::string& w : words)
    if (IsOption(w, "/T")) {
      errors.push_back("tesserak: /A* regenerates every bulletin with its own body; " + w +
                       " cannot serve them all, so nothing was run");
      return 2;
    }
  const std::vector<std::string> files = BulletinFilesHere();
  if (files.empty()) {
    errors.push_back("tesserak: /A* found no bulletin files (NAME.TK) in " +
                     std::filesystem::current_path().string() + "; nothing was run");
    return 1;
  }
  int worst = 0;
  std::vector<std::string> failed;
  for (const std::string& file : files) {
    std::vector<std::string> run = words;
    for (std::string& w : run)
      if (w.size() == 3 && UpperCase(w) == "/A*") w = "/A" + file.substr(0, file.size() - 3);
    const int status = runOne(run);
    if (status != 0) failed.push_back(file + " (" + std::to_string(status) + ")");
    if (Severity(status) > Severity(worst)) worst = status;
  }
  if (!failed.empty()) {
    std::string list;
    for (const std::string& f : failed) list += (list.empty() ? "" : ", ") + f;
    errors.push_back("tesserak: /A*: " + std::to_string(files.size() - failed.size()) + " of " +
                     std::to_string(files.size()) + " bulletins regenerated; failed: " + list +
                     "; see " + kLogFile);
  }
  return worst;
}

int RunAutomaticInChild(const std::vector<std::string>& words) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::fprintf(stderr, "tesserak: /A*: cannot start the run of %s: %s\n",
                 words.empty() ? "?" : words.back().c_str(), std::strerror(errno));
    return 4;
  }
  if (pid == 0) {
    // A process of its own: the run starts from a clean program state, and whatever ends it
    // (the trap, a signal, a fault) ends that one run only.
    int status = 0;
    std::vector<std::string> output, errors;
    {
      HeadlessBackend backend;
      Kit kit(backend);
      App program(kit);
      status = RunShell(program, words);
      output = program.run.finalOutput;
      errors = program.run.errorOutput;
    }
    if (::isatty(STDOUT_FILENO))
      for (const auto& l : output) std::printf("%s\n", l.c_str());
    for (const auto& l : errors) std::fprintf(stderr, "%s\n", l.c_str());
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 4;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

}  // namespace tk
