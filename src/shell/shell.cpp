#include "shell/shell.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "document/body.h"
#include "document/designlib.h"
#include "forms/formloop.h"
#include "forms/defaults.h"
#include "services/datafiles.h"
#include "services/signals.h"
#include "kit/terminal.h"
#include "shell/allbulletins.h"
#include "shell/bulletinset.h"
#include "shell/exports.h"
#include "shell/headless.h"
#include "document/storage.h"

namespace tk {

namespace {

// The data files start-up needs, besides the library (checked after them, by opening it).
constexpr const char* kRequiredFiles[] = {kFormFile, kHelpFile};
constexpr const char* kRecoveryFile = "TESSERA2.SAV";

// A condition that ends start-up: the line is printed on the plain screen; in automatic mode it
// goes to the log and to standard error instead, where the board's event script looks.
[[noreturn]] void Fatal(App& p, const std::string& line) {
  if (p.run.pendingLog || p.run.logChannel) {
    LogFatalStartUp(p, line);
    p.run.errorOutput.push_back("tesserak: " + line);
  } else {
    p.run.finalOutput.push_back(line);
  }
  throw ProgramEnd{1};
}

// A body work file found at an interactive start belongs to a session that did not end in
// order (killed, or its terminal lost): it is the sysop's unsaved work, kept for import.
bool KeepLeftoverBody(App& /*p*/) {
  std::string body = ResolveName(kBodyFile);
  if (!FileExists(kBodyFile)) return false;
  std::string saved = ResolveName(kRecoveryFile);
  if (::rename(body.c_str(), saved.c_str()) != 0)
    ThrowFileError(loc::kStartupKeepBody, kBodyFile, errno);
  return true;
}

// The editor's UTF-8 copy of the body found at a start: what the editor last wrote of a session
// killed while it ran, kept for import (UTF-8 is read as UTF-8) where a later edit cannot
// overwrite it.
bool KeepLeftoverEditCopy() {
  if (!FileExists(kEditCopyFile)) return false;
  if (::rename(ResolveName(kEditCopyFile).c_str(), ResolveName(kKeptEditCopyFile).c_str()) != 0)
    ThrowFileError(loc::kStartupKeepBody, kEditCopyFile, errno);
  return true;
}

// The interactive program works in its folder alone: a second one there would share (and
// delete) its body work file. The lock is on the folder itself and ends with the process.
class FolderLock {
 public:
  explicit FolderLock(bool open) : fd_(open ? ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1) {}
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  // False when another program holds the folder.
  bool Take() { return fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

 private:
  int fd_;
};

void OpenMessageWindow(App& p) {
  Kit& kit = p.session.kit;
  // It stays open as long as the program runs.
  int h = kit.OpenFreeWindow(8, kMessageCols, MakeAttr(0, 3), 1, 1, 1,
                             wopt::Resizable | wopt::Movable | wopt::MouseActive);
  kit.SelectWindow(h);
  kit.SetWindowTitle(2, "Message Window");
  kit.ShowWindow(h, 0, 0, 25, 80);
  p.session.messageWindow = h;
}

void BindHotKeys(Kit& kit) {
  for (const HotKey& hot : HotKeys()) kit.BindKey(BoundCodeOf(hot.command), hot.key.str());
}

void StartUp(App& p) {
  Kit& kit = p.session.kit;
  p.session.helpRecord = HelpRecord{};
  kit.KitInit();
  kit.SetIdleTicks(3);
  kit.SetShadowStyle(8, -1);

  kit.SetSnowCheck(0);
  for (const std::string& word : p.run.commandWords)
    if (UpperCase(word) == "/S") kit.SetSnowCheck(1);

  p.session.mousePresent = kit.MouseReset();
  kit.SetPicture(18, "L");
  BindHotKeys(kit);
  kit.ClearScreen(7);

  for (const char* name : kRequiredFiles)
    if (!DataFileFound(name)) Fatal(p, std::string(name) + " Not Found!");
  // Only a library that cannot be opened is asked whether it is there at all.
  InFile library;
  try {
    library = OpenDataFile(kLibraryFile, loc::kLibraryIndex);
  } catch (const FileError&) {
    if (!DataFileFound(kLibraryFile)) Fatal(p, std::string(kLibraryFile) + " Not Found!");
    throw;
  }

  const Result<> index = BuildDesignIndex(std::move(library), p.doc.headerList, p.doc.footerList);
  if (!index.ok()) Fatal(p, index.error().message);
  // An automatic run leaves the folder's body work file to the sysop's session.
  const bool keptBody = !WantsAutomatic(p.run.commandWords) && KeepLeftoverBody(p);
  const bool keptCopy = !WantsAutomatic(p.run.commandWords) && KeepLeftoverEditCopy();

  kit.FillRect(1, 1, kScreenRows, kScreenCols, MakeAttr(3, 1), 177);
  p.doc.bulletin.Name = "NONE";
  p.doc.bulletin.ColorMode = 'Y';
  p.doc.bulletin.OutputDir = 0;
  OpenMessageWindow(p);
  LoadSettings(p);
  ApplyHeaderDefaults(p);
  ApplyFooterDefaults(p);
  if (keptBody)
    p.MessageLine(std::string("Unsaved Body Kept As ") + kRecoveryFile + " - Import It To Use It");
  if (keptCopy)
    p.MessageLine(std::string("Unsaved Edit Kept As ") + kKeptEditCopyFile + " - Import It To Use It");
  p.doc.bulletin.Modified = 0;  // the start values are nothing the sysop could lose
  p.DrawStatusLine();
}

void LoadMenuBar(App& p) {
  Kit& kit = p.session.kit;
  // The form file was found at start-up; a menu it does not hold leaves the bar as it was.
  static_cast<void>(kit.LoadMenu(kFormFile, 1, -1));
  static_cast<void>(kit.LoadMenu(kFormFile, 1, 0));
  kit.SetMenuOptions(1, 0);
  kit.MenuBarOn();
  kit.MenuBarCommand(100, MenuVerb::Open);
  kit.MenuBarCommand(100, MenuVerb::Move);
}

void EventLoop(App& p) {
  Kit& kit = p.session.kit;
  for (;;) {
    switch (kit.GetEvent()) {
      case ev::Menu: {
        int code = kit.LastMenuCode();
        kit.MenuBarOff();
        RunMenuCommand(p, code);
        kit.MenuBarOn();
        kit.MenuBarCommand((code / 100) * 100, MenuVerb::Open);
        kit.MenuBarCommand(kit.LastMenuCode(), MenuVerb::Move);
        break;
      }
      case ev::F1:
        if (kit.CurrentHelpTopic() == 0) kit.SetCurrentHelpTopic(20);
        ShowFieldHelp(p);
        break;
      case ev::Bound: {
        kit.MenuBarOff();
        int code = kit.BoundCode();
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

int RunShell(App& program, const std::vector<std::string>& words) {
  InstallShellServices(program);
  program.run.commandWords = {};
  program.run.commandLine.clear();
  // The words keep their spelling, since the exact spelling of a path comes first; only the
  // log's line shows them upper-cased.
  for (size_t i = 0; i < words.size(); ++i) {
    if (i < program.run.commandWords.size()) program.run.commandWords[i] = words[i];
    program.run.commandLine += (i ? " " : "") + UpperCase(words[i]);
  }
  // The /E words keep their letter case: they may name a file.
  program.run.autoExports.clear();
  for (const std::string& w : words) {
    const std::string upper = UpperCase(w);
    if (IsOption(w, "/E")) program.run.autoExports.push_back(w);
    if (upper == "--ICE") program.run.exportIce = true;
    if (upper == "--EXPORT") program.run.exportOnly = true;
    if (w == "-v") program.run.verbose = true;
  }
  // Only the interactive program locks the folder (automatic runs take turns on the log), so
  // only it opens the folder for its lock.
  const bool automatic = WantsAutomatic(program.run.commandWords);
  FolderLock folder(!automatic);
  try {
    try {
      if (automatic) {
        OpenAutomaticLog(program);
      } else if (!folder.Take()) {
        program.run.finalOutput.push_back(
            "Another Tesserak Is Working In This Folder - Only One May Run Here At A Time!");
        throw ProgramEnd{2};
      }
      StartUp(program);
      if (ScanAutomaticWords(program)) return RunAutomaticMode(program);
      LoadMenuBar(program);
    } catch (const FileError& e) {
      if (program.run.trapArmed) ErrorTrap(program, e.number, e.location, e.file + ": " + e.reason);
      Fatal(program, e.file + ": " + e.reason);
    }
    EventLoop(program);
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const QuitAtEnlargeRequest& quit) {
    return EndAtEnlargeRequest(program, quit.status);
  } catch (const InputEnded&) {
    // The terminal's input is gone, as after a hangup: the status a hangup gives, and the body
    // work file stays for the next start.
    return 128 + SIGHUP;
  }
  return 0;
}

int RunShell(App& program, const std::string& commandLine) {
  std::vector<std::string> words;
  std::array<std::string, 30> split;
  size_t first = commandLine.find_first_not_of(' ');
  if (first != std::string::npos) SplitWords(commandLine.substr(first), split);
  for (const std::string& w : split)
    if (!w.empty()) words.push_back(w);
  return RunShell(program, words);
}

namespace {

constexpr const char* kUsage =
    "Usage: tesserak [/S] [/NR] [/Aname [/Tfile] | /A*] [/Eformat[=file]...] [--ice] [-v]\n"
    "       tesserak --export FORMAT NAME [OUT] [--ice] [-v]\n"
    "       tesserak --gallery OUT.html|OUT.png [LIBRARY] [--ice]\n"
    "       tesserak [/A*] [--menu NAME] [--site DIR [--png] [--ice] [--site-url URL]]\n"
    "       tesserak --help | --version\n"
    "\n"
    "Composes the bulletins of a bulletin-board system in a full-screen terminal program, and\n"
    "regenerates them unattended from cron or a board's event (automatic mode).\n"
    "\n"
    "  /Aname   automatic mode: load NAME.TK, save it, write its display files, log every\n"
    "           step to TESSERA2.LOG and exit; runs without a terminal\n"
    "  /Tfile   with /A: the text file replaces the bulletin's body before the save\n"
    "  /T-      with /A: the body is read from standard input (a pipe or a file)\n"
    "  /A*      every bulletin file (*.TK) of the folder, in name order, each as an automatic\n"
    "           run of its own; ends with the worst run's status (not with /T)\n"
    "  --jobs N with /A*: N runs at a time (default: the cores the program may use); the log\n"
    "           holds each run's block whole, in name order\n"
    "  /Eformat with /A or /A*: after the display files, also write the bulletin as an HTML\n"
    "           page (/EHTML) or a PNG picture (/EPNG) beside them, NAME.html or NAME.png in\n"
    "           the bulletin's output folder; /EHTML=file names the file (case kept)\n"
    "  --ice    PNG pictures show blink as a bright background (iCE colours)\n"
    "  --export FORMAT NAME [OUT]\n"
    "           write NAME.TK as FORMAT (html or png) to OUT (default NAME.html, NAME.png)\n"
    "           and nothing else: an automatic run that saves nothing, logged to TESSERA2.LOG\n"
    "  --gallery OUT [LIBRARY]\n"
    "           every design of the library (TESSERA2.TDL here, else the installed one) under\n"
    "           its list position and description, as an HTML page or a PNG picture\n"
    "  --menu NAME\n"
    "           make bulletin NAME (created when NAME.TK is missing) a numbered list of the\n"
    "           folder's other bulletins, then save and generate it; with /A* all first\n"
    "  --site DIR [--png] [--site-url URL]\n"
    "           every bulletin's page (and picture), index.html linking them, and with\n"
    "           --site-url an Atom feed.xml; DIR is replaced whole in one step\n"
    "  /S       snow-free screen writes (accepted; shows SNOW on the status line)\n"
    "  /NR      no saving of screen areas (accepted; no effect)\n"
    "  -v       with /A, /A* or --export: name each file written on standard error\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "An option counts at the start of an argument only; /A and /T take the rest of it, so a\n"
    "path may hold blanks when quoted: tesserak /ANEWS '/T/srv/bbs/art/today news.txt'\n"
    "Long options are matched in any letter case; an unknown option is refused (status 2).\n"
    "\n"
    "Code styles: the codes of the display files (Setup, Output settings)\n"
    "  1        at-sign codes @1E@\n"
    "  2        @X codes @X1E\n"
    "  3        ANSI escape sequences, code page 437 text\n"
    "  4        Ctrl-A codes\n"
    "  5        pipe codes |14|17\n"
    "  6        ANSI escape sequences, UTF-8 text\n"
    "\n"
    "Character sets: bulletin files, TESSERA2.DTA and the display files of code styles 1-5\n"
    "hold code page 437. A /T file, standard input (/T-) and an imported file are read as\n"
    "UTF-8 when they are valid UTF-8 holding a byte above 0x7F (a byte-order mark is\n"
    "dropped), else as code page 437 bytes; a character with no code page 437 form becomes\n"
    "\"?\" and is counted. Under a UTF-8 locale (LC_ALL, LC_CTYPE, LANG) the editor edits a\n"
    "UTF-8 copy of the body, TESSERA2.UTF, that comes back as code page 437. The environment\n"
    "variable TESSERAK_CHARSET=cp437 or TESSERAK_CHARSET=utf-8 forces one reading for the\n"
    "editor and the files alike.\n"
    "\n"
    "Exit status:\n"
    "  0        all went well (also F10 or Esc at the request to enlarge the terminal)\n"
    "  1        a fatal start-up message (a data file missing, corrupt or empty)\n"
    "  1        --gallery: the design library is missing, unreadable or empty;\n"
    "           --menu, --site: no (other) bulletin files in the folder\n"
    "  2        an unknown option, or /A or /T without its name; the interactive program\n"
    "           refused to start (no usable terminal, folder in use),\n"
    "           /A* was given with /T, or an export format (or --export, --gallery line) is\n"
    "           unknown or incomplete; --menu/--site: a NAME that is not a bulletin name,\n"
    "           a DIR that is a file, bulletin files whose names differ only in case\n"
    "  3        the log TESSERA2.LOG cannot be opened or written\n"
    "  4        an automatic run ended by the error trap (see the end of TESSERA2.LOG): for\n"
    "           --export also NAME.TK missing or OUT not writable; --gallery: OUT not written;\n"
    "           --site: DIR not writable (the old site stays); --menu: menu not written\n"
    "  5        an automatic run finished, but a step failed and was logged (a /T copy, an\n"
    "           /E export after the display files were written); --menu/--site: a bulletin\n"
    "           file that cannot be read (listed as such)\n"
    "  6        TESSERA2.LOG stayed locked by other runs of the folder for 60 s\n"
    "  128+n    ended by signal n (130 also: Ctrl+C at the request to enlarge the terminal)\n"
    "\n"
    "An automatic run that went well prints nothing unless standard output is a terminal;\n"
    "every failure is logged and printed on standard error as one line.\n";

}  // namespace


// The long options, in the spelling their readers match; a word that is one of them in any
// letter case is read as it.
static constexpr const char* kLongOptions[] = {"--help", "--version", "--ice",  "--export", "--gallery",
                                        "--menu", "--site",    "--png",  "--site-url", "--jobs"};

// The refusal of a word no option of the ordinary command line knows, or of an option without
// its part; empty when every word is one. The words of --export, --gallery, --menu and --site
// are their own readers' (an --export line's words are names), so they are not looked at here.
static std::string RefusedWord(const std::vector<std::string>& words) {
  for (const std::string& w : words)
    if (w == "--export" || w == "--gallery" || w == "--menu" || w == "--site") return {};
  constexpr const char* kHint = "; see \"tesserak --help\"";
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const std::string upper = UpperCase(w);
    if (upper == "/S" || upper == "/NR" || w == "--ice" || w == "-v") continue;
    // The number of workers is read, and refused when bad, where /A* runs.
    if (w == "--jobs" || w.rfind("--jobs=", 0) == 0) {
      if (!WantsAllBulletins(words)) return "tesserak: --jobs goes with /A*" + std::string(kHint);
      if (w == "--jobs") ++i;
      continue;
    }
    if (IsOption(w, "/A")) {
      if (w.size() == 2) return "tesserak: /A needs the name of a bulletin (/ANAME or /A*)" + std::string(kHint);
      continue;
    }
    if (IsOption(w, "/T")) {
      if (w.size() == 2) return "tesserak: /T needs the name of a text file (/TFILE)" + std::string(kHint);
      if (!WantsAutomatic(words)) return "tesserak: " + w + ": /T goes with /ANAME" + kHint;
      continue;
    }
    if (IsOption(w, "/E")) {
      if (!WantsAutomatic(words)) return "tesserak: " + w + ": /E goes with /ANAME or /A*" + kHint;
      continue;  // the format is checked where the exports are
    }
    if (w == "--png" || w == "--site-url") return "tesserak: " + w + " goes with --site DIR" + kHint;
    return "tesserak: unknown option \"" + w + "\"" + kHint;
  }
  return {};
}

int RunProgram(int argc, char** argv) {
  InstallEndSignals();
  AllowBuildTreeData();
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  for (std::string& w : words)
    for (const char* option : kLongOptions)
      if (w.size() > 2 && w[0] == '-' && w[1] == '-' && UpperCase(w) == UpperCase(option)) w = option;
  for (const std::string& w : words) {
    if (w == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (w == "--version") {
      std::printf("tesserak %s\n", kVersion);
      return 0;
    }
  }
  // A control character would break the log's lines and every message naming the word.
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; };
    if (std::any_of(w.begin(), w.end(), control)) {
      std::string shown = w;
      std::replace_if(shown.begin(), shown.end(), control, '?');
      std::fprintf(stderr, "tesserak: a control character in argument %zu (\"%s\") cannot name a file; nothing was run\n",
                   i + 1, shown.c_str());
      return 2;
    }
  }
  if (const std::string refusal = RefusedWord(words); !refusal.empty()) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return 2;
  }
  if (WantsBulletinSet(words)) {
    std::vector<std::string> errors;
    const int status = RunBulletinSet(words, RunAutomaticInChild, errors);
    for (const auto& l : errors) std::fprintf(stderr, "%s\n", l.c_str());
    return status;
  }
  for (const std::string& w : words) {
    if (w == "--gallery") {
      std::vector<std::string> errors;
      const int status = RunGallery(words, errors);
      for (const auto& l : errors) std::fprintf(stderr, "%s\n", l.c_str());
      return status;
    }
    if (w == "--export") {
      const ExportCommand command = ParseExportCommand(words);
      if (command.status != 0) {
        std::fprintf(stderr, "%s\n", command.error.c_str());
        return command.status;
      }
      std::vector<std::string> runWords = command.words;
      runWords.insert(runWords.begin(), "--export");
      return RunAutomaticInChild(runWords);
    }
  }
  // An export a run cannot write is refused before anything is saved.
  if (WantsAutomatic(words))
    for (const std::string& w : words)
      if (IsOption(w, "/E") && !ValidExportWord(w)) {
        std::fprintf(stderr, "tesserak: %s: unknown export format (/EHTML or /EPNG, =FILE optional)\n",
                     w.c_str());
        return 2;
      }
  if (WantsAllBulletins(words)) {
    std::vector<std::string> errors;
    std::string error;
    int jobs = 1;
    if (!TakeJobs(words, jobs, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    const int status = RunAllBulletins(words, jobs, errors);
    for (const auto& l : errors) std::fprintf(stderr, "%s\n", l.c_str());
    return status;
  }
  bool terminal = TerminalBackend::TerminalAvailable();
  const bool automatic = WantsAutomatic(words);
  if (!terminal && !automatic) {
    std::fprintf(stderr,
                 "tesserak: the interactive program needs a terminal (TERM set, not \"dumb\", "
                 "on standard input and output); automatic mode (/A) runs without one.\n");
    return 2;
  }
  std::vector<std::string> output, errors;
  int status = 0;
  {
    std::unique_ptr<Backend> backend;
    TerminalBackend* terminalBackend = nullptr;
    if (terminal) {
      try {
        backend = std::make_unique<TerminalBackend>();
        terminalBackend = static_cast<TerminalBackend*>(backend.get());
      } catch (const std::exception& e) {
        std::fprintf(stderr, "tesserak: %s\n", e.what());
        return 2;
      }
    } else {
      backend = std::make_unique<HeadlessBackend>();
    }
    Kit kit(*backend);
    App program(kit);
    if (terminalBackend)
      terminalBackend->SetUnsavedCheck([&program] { return program.doc.bulletin.Modified == 1; });
    status = RunShell(program, words);
    if (terminalBackend) terminalBackend->SetUnsavedCheck(nullptr);
    output = program.run.finalOutput;
    errors = program.run.errorOutput;
  }
  // Cron mails whatever a job prints: an automatic run that went well says nothing unless
  // somebody watches the terminal.
  // The banner of an orderly exit stands on a clean screen, not under what was there before.
  if (terminal && !automatic && status == 0 && !output.empty()) TerminalBackend::ClearPlainScreen();
  if (!output.empty() && (!automatic || ::isatty(STDOUT_FILENO)))
    for (const auto& l : output) std::printf("%s\n", l.c_str());
  for (const auto& l : errors) std::fprintf(stderr, "%s\n", l.c_str());
  return status;
}

}  // namespace tk
