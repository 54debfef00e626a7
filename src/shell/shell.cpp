#include "shell/shell.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "document/designlib.h"
#include "document/formloop.h"
#include "forms/defaults.h"
#include "kit/signals.h"
#include "kit/terminal.h"
#include "shell/headless.h"
#include "document/config.h"

namespace tk {

namespace {

constexpr const char* kRequiredFiles[] = {kFormFile, kHelpFile, kLibraryFile};

// A condition that ends start-up: the line is printed on the plain screen.
[[noreturn]] void Fatal(Program& p, const std::string& line) {
  p.finalOutput.push_back(line);
  throw ProgramEnd{1};
}

void OpenMessageWindow(Program& p) {
  Kit& kit = p.kit;
  int h = kit.FreeWindowHandle();
  kit.OpenWindow(h, 8, 60, MakeAttr(0, 3), 1, 1, 1, 70);
  kit.SelectWindow(h);
  kit.SetWindowTitle(2, "Message Window");
  kit.ShowWindow(h, 0, 0, 25, 80);
  p.messageWindow = h;
}

void BindHotKeys(Kit& kit) {
  for (int code = 2; code <= 10; ++code) kit.BindKey(code, std::string{'\0', static_cast<char>(58 + code)});
  kit.BindKey(11, std::string(1, '\x0E'));  // Ctrl+N
  kit.BindKey(12, std::string(1, '\x0C'));  // Ctrl+L
  kit.BindKey(13, std::string(1, '\x13'));  // Ctrl+S
  kit.BindKey(14, std::string(1, '\x16'));  // Ctrl+V
}

void StartUp(Program& p, const std::string& rawCommandLine) {
  Kit& kit = p.kit;
  kit.SetKitCapacity(30, 30, 15, 20, 128, 11, 32, 8192 + 4097);
  p.helpRecord = HelpRecord{};
  kit.KitInit();
  kit.ClearMenuZones();
  kit.FormInit();
  kit.SetVideoPageSaving(1);
  kit.SetIdleTicks(3);
  kit.SetShadowStyle(8, -1);
  kit.SetWindowOptions(1, 1, 1);

  kit.SnowCheck = 0;
  size_t first = rawCommandLine.find_first_not_of(' ');
  p.CommandLine = UpperCase(first == std::string::npos ? "" : rawCommandLine.substr(first));
  SplitWords(p.CommandLine, p.CommandWords);
  if (p.CommandLine.find("/S") != std::string::npos) kit.SnowCheck = 1;
  if (p.CommandLine.find("/NR") != std::string::npos) kit.SetVideoPageSaving(0);

  p.mousePresent = kit.MouseReset();
  kit.MouseShow();
  kit.MouseHide();
  kit.Pictures[18] = "L";
  BindHotKeys(kit);
  kit.ClearScreen(7);

  for (const char* name : kRequiredFiles)
    if (!FileExists(name)) Fatal(p, std::string(name) + " Not Found!");

  DeleteFile(kBodyFile, loc::kStartupDeleteBody);
  std::string corrupt = BuildDesignIndex(p.headerList, p.footerList);
  if (!corrupt.empty()) Fatal(p, corrupt);

  kit.FillRect(1, 1, kScreenRows, kScreenCols, MakeAttr(3, 1), 177);
  p.bulletin.Name = "NONE";
  p.bulletin.ColorMode = 'Y';
  p.bulletin.OutputDir = 0;
  OpenMessageWindow(p);
  LoadSettings(p);
  ApplyHeaderDefaults(p);
  ApplyFooterDefaults(p);
  p.bulletin.Modified = 0;  // the start values are nothing the sysop could lose
  p.DrawStatusLine();
}

void LoadMenuBar(Program& p) {
  Kit& kit = p.kit;
  if (p.mousePresent) kit.MouseShow();
  kit.LoadMenu(kFormFile, 1, -1);
  kit.LoadMenu(kFormFile, 1, 0);
  kit.SetMenuOptions(1, 0);
  kit.MenuBarOn();
  kit.MenuBarCommand(100, "ap");
  kit.MenuBarCommand(100, "move");
}

void EventLoop(Program& p) {
  Kit& kit = p.kit;
  for (;;) {
    switch (kit.GetEvent(0)) {
      case ev::Menu: {
        int code = kit.GetEvent(14);
        kit.MenuBarOff();
        RunMenuCommand(p, code);
        kit.MenuBarOn();
        kit.MenuBarCommand((code / 100) * 100, "ap");
        kit.MenuBarCommand(kit.LastMenuCode, "move");
        break;
      }
      case ev::F1:
        if (kit.CurrentHelpTopic == 0) kit.CurrentHelpTopic = 20;
        ShowFieldHelp(p);
        break;
      case ev::Bound: {
        kit.MenuBarOff();
        int code = kit.GetEvent(19);
        RunHotKey(p, code);
        kit.MenuBarOn();
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

int RunShell(Program& program, const std::string& commandLine) {
  InstallShellServices(program);
  try {
    try {
      StartUp(program, commandLine);
      if (ScanAutomaticWords(program)) RunAutomaticMode(program);
      LoadMenuBar(program);
    } catch (const FileError& e) {
      if (program.trapArmed) ErrorTrap(program, e.number, e.location);
      Fatal(program, e.file + ": " + e.reason);
    }
    EventLoop(program);
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const InputEnded&) {
    // The terminal's input is gone, as after a hangup: the status a hangup gives, and the body
    // work file stays for the next start.
    return 128 + SIGHUP;
  }
  return 0;
}

namespace {
// Automatic mode is known before start-up so that it can run without a terminal.
bool WantsAutomaticMode(const std::string& line) {
  std::array<std::string, 30> words;
  std::string upper = UpperCase(line);
  size_t first = upper.find_first_not_of(' ');
  SplitWords(first == std::string::npos ? "" : upper.substr(first), words);
  for (const auto& w : words)
    if (w.find("/A") != std::string::npos) return true;
  return false;
}
}  // namespace

int RunProgram(int argc, char** argv) {
  InstallEndSignals();
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  bool terminal = TerminalBackend::TerminalAvailable();
  bool automatic = WantsAutomaticMode(line);
  if (!terminal && !automatic) {
    std::fprintf(stderr,
                 "tesserak: the interactive program needs a terminal (TERM set, not \"dumb\", "
                 "on standard input and output); automatic mode (/A) runs without one.\n");
    return 2;
  }
  std::vector<std::string> output;
  int status = 0;
  {
    std::unique_ptr<Backend> backend;
    if (terminal) {
      try {
        backend = std::make_unique<TerminalBackend>();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "tesserak: %s\n", e.what());
        return 2;
      }
    } else {
      backend = std::make_unique<HeadlessBackend>();
    }
    Kit kit(*backend);
    Program program(kit);
    status = RunShell(program, line);
    output = program.finalOutput;
  }
  for (const auto& l : output) std::printf("%s\n", l.c_str());
  return status;
}

}  // namespace tk
