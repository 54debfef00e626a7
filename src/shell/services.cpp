// The services every command uses: the message line, the status line, outside programs, the word splitter.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "document/body.h"
#include "services/cp437.h"
#include "services/signals.h"
#include "shell/shell.h"

namespace tk {

std::string DateText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
  return buf;
}

std::string TimeText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string TrapNumber(int value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -static_cast<long>(value) : value) + " ";
}

bool IsOption(const std::string& word, std::string_view option) {
  return word.size() >= option.size() && UpperCase(word.substr(0, option.size())) == option;
}

void SplitWords(const std::string& line, std::array<std::string, 30>& words) {
  if (CleanText(line).empty()) return;
  if (line.find(' ') == std::string::npos) {
    words[0] = line;
    return;
  }
  const size_t len = line.size();
  // Positions are 1-based; each part begins at the blank that ended the one before.
  size_t start = 1, pos = 1;
  for (size_t i = 1;; ++i) {
    start = pos;
    size_t blank = line.find(' ', pos);  // 0-based index pos is 1-based position pos + 1
    pos = blank == std::string::npos ? len + 1 : blank + 1;
    words[i - 1] = Trim(line.substr(start - 1, pos - start));
    if (i >= 30 || start >= len) break;
  }
}

namespace {

void MessageLineImpl(App& p, const std::string& text) {
  Kit& kit = p.session.kit;
  kit.SelectWindow(p.session.messageWindow);
  if (p.automatic()) {
    try {
      p.run.logChannel->WriteLine(text);
      p.run.logChannel->Flush();
    } catch (const FileError& e) {
      // The log is the only witness of an unattended run: without it the run cannot go on.
      p.run.logChannel.reset();
      p.run.errorOutput.push_back("tesserak: cannot write " + std::string(kLogFile) + ": " + e.reason);
      throw ProgramEnd{3};
    }
    return;
  }
  kit.NewLine();
  // The window's line holds kMessageCols characters: a longer message breaks at its last blank
  // that fits (a word longer than the line is cut), each part on a line of its own.
  std::string rest = " " + text;
  while (static_cast<int>(rest.size()) > kMessageCols) {
    const size_t blank = rest.rfind(' ', static_cast<size_t>(kMessageCols));
    const bool atBlank = blank != std::string::npos && blank > 1;
    const size_t cut = atBlank ? blank : static_cast<size_t>(kMessageCols);
    kit.PrintAtCursor(rest.substr(0, cut));
    kit.NewLine();
    rest = " " + rest.substr(atBlank ? cut + 1 : cut);
  }
  kit.PrintAtCursor(rest);
  kit.NewLine();
  kit.Tone();
}

void DrawStatusLineImpl(App& p) {
  Kit& kit = p.session.kit;
  const int row = kScreenRows;
  kit.SetClock(0, row, 1, MakeAttr(0, 7), false);
  kit.WriteDirect(row, 1, MakeAttr(0, 7), std::string(kScreenCols, ' '));
  kit.WriteDirect(row, kScreenCols - 14, MakeAttr(15, 7), std::string("Tesserak ") + kVersion);
  kit.WriteDirect(row, 12, MakeAttr(0, 7), DateText(kit.backend().Now()));
  kit.WriteDirect(row, 24, MakeAttr(0, 7), "Project: " + p.doc.bulletin.Name);
  kit.WriteDirect(row, 42, MakeAttr(0, 7), std::string("Color: ") + p.doc.bulletin.ColorMode);
  kit.WriteDirect(row, 52, MakeAttr(0, 7), "Dir: " + std::to_string(p.doc.bulletin.OutputDir));
  if (kit.SnowCheck() == 1) kit.WriteDirect(row, 60, MakeAttr(3, 7), "SNOW");
  kit.SetClock(0, row, 2, MakeAttr(0, 7), true);
}

// The terminal on standard input when the program has its foreground, else -1.
int ForegroundTerminal() {
  if (!::isatty(STDIN_FILENO)) return -1;
  return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp() ? STDIN_FILENO : -1;
}

// Runs command through /bin/sh (an empty command starts the user's shell) and waits for it.
// The outside program runs in a process group of its own that has the terminal's foreground
// while it runs, as a shell runs a job: Ctrl+C, Ctrl+\ and Ctrl+Z typed there are its alone,
// and an end signal that reaches the program is passed on to the whole group (the end signal
// handler ends it before it puts the terminal back). A program that stops itself (Ctrl+Z) is
// continued: the program waiting for it has no job control to offer.
int RunCommand(const std::string& command) {
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  // The end signals wait until the child has its own dispositions (the program's handler must not
  // run in the child, where it would remove the program's temporary files) and until the handler
  // knows the child. SIGTTOU waits too: the terminal's foreground changes hands from whichever
  // side is in the background at the time.
  sigset_t held, oldMask;
  sigemptyset(&held);
  sigaddset(&held, SIGHUP);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGTTOU);
  sigprocmask(SIG_BLOCK, &held, &oldMask);
  const int terminal = ForegroundTerminal();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    if (terminal >= 0) ::tcsetpgrp(terminal, ::getpgrp());
    // What the program caught becomes the default again; what its starter ignored stays ignored.
    const int signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    for (int sig : signals) {
      struct sigaction now {};
      if (sig == SIGINT) now = oldInt;
      else if (sig == SIGQUIT) now = oldQuit;
      else sigaction(sig, nullptr, &now);
      if (now.sa_handler != SIG_IGN) ::signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (CleanText(command).empty()) {
      const char* shell = std::getenv("SHELL");
      if (!shell || !*shell) shell = "/bin/sh";
      ::execl(shell, shell, static_cast<char*>(nullptr));
    } else {
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  int status = -1;
  if (pid > 0) {
    // Both sides set the group and the foreground, so neither depends on which runs first.
    ::setpgid(pid, pid);
    if (terminal >= 0) ::tcsetpgrp(terminal, pid);
    RegisterOutsideProgram(pid, terminal);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    // The child is waited for without being reaped, so its group cannot pass to another process
    // while the signal handler may still send to it.
    // Stops matter only to a child that has the terminal; one without it that stops to read
    // would only stop again.
    const int wanted = WEXITED | WNOWAIT | (terminal >= 0 ? WSTOPPED : 0);
    for (;;) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid), &info, wanted) != 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (info.si_code != CLD_STOPPED) break;
      int stopped = 0;
      ::waitpid(pid, &stopped, WUNTRACED | WNOHANG);
      ::kill(-pid, SIGCONT);
    }
    sigprocmask(SIG_BLOCK, &held, nullptr);
    ClearOutsideProgram();
    if (terminal >= 0) ::tcsetpgrp(terminal, ::getpgrp());
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        status = -1;
        break;
      }
    }
  }
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return status;
}

// True when the wait status says the command ran and ended with status 0.
bool Succeeded(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

int RunExternalImpl(App& p, const std::string& command) {
  Kit& kit = p.session.kit;
  Backend& screen = kit.backend();
  screen.Suspend();
  // The outside program starts on a clean screen, not over what the terminal showed before
  // Tesserak started.
  const bool shell = CleanText(command).empty();
  screen.ShowPlain(shell ? "Type exit to return to Tesserak" : "", true);
  int status = RunCommand(command);
  // A command that failed keeps its words on the screen until they are read; an interactive
  // shell ends with whatever its last command gave, so only one that could not start is held.
  const bool couldNotStart = status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) >= 126);
  if (shell ? couldNotStart : !Succeeded(status)) {
    screen.ShowPlain("", false);
    screen.ShowPlain("Press a key to return to Tesserak", false);
    screen.WaitForKey();
  }
  screen.Resume();
  kit.FillRect(1, 1, 25, 80, MakeAttr(3, 1), 177);
  p.DrawStatusLine();
  kit.RedrawScreen();
  return status;
}

}  // namespace

bool EditorSpeaksUtf8() {
  const TextCharset forced = CharsetFromEnvironment();
  if (forced != TextCharset::Detect) return forced == TextCharset::Utf8;
  // The first of these that is set names the locale's character set.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string v = UpperCase(value);
    return v.find("UTF-8") != std::string::npos || v.find("UTF8") != std::string::npos;
  }
  return false;
}

namespace {

// The edit copy's size and time of change, to tell whether the editor wrote it.
struct CopyStamp {
  long long size = -1, mtime = 0;
  bool operator==(const CopyStamp&) const = default;
};

CopyStamp StampOfCopy() {
  struct stat st;
  if (::stat(ResolveName(kEditCopyFile).c_str(), &st) != 0) return {};
  return {static_cast<long long>(st.st_size),
          static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

}  // namespace

int RunEditorOnBody(App& p, const std::string& editor) {
  if (!EditorSpeaksUtf8()) return p.RunExternal(editor + " " + kBodyFile);
  // The body work file keeps its code page 437 text while the editor runs: a kill meanwhile
  // leaves it whole, and the copy beside it is kept at the next start.
  WriteEditCopy();
  const CopyStamp before = StampOfCopy();
  const int status = p.RunExternal(editor + " " + kEditCopyFile);
  if (StampOfCopy() == before) {
    DeleteFile(kEditCopyFile, loc::kEditCopy);
    return status;
  }
  const ConvertedText back = TakeBackEditCopy();
  if (back.unmapped > 0) p.MessageLine(UnmappedMessage(back.unmapped, back.firstUnmappedLine));
  return status;
}

void InstallShellServices(App& program) {
  App* p = &program;
  program.services.onMessageLine = [p](const std::string& text) { MessageLineImpl(*p, text); };
  program.services.onDrawStatusLine = [p] { DrawStatusLineImpl(*p); };
  program.services.onRunExternal = [p](const std::string& command) { return RunExternalImpl(*p, command); };
}

}  // namespace tk
