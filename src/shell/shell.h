// Start-up, the event loop, automatic mode, the exit and the shell's shared services.
#pragma once
#include <array>
#include <ctime>
#include <string>
#include <vector>

#include "document/commands.h"
#include "render/session.h"

namespace tk {

// Runs the program on the terminal (or headless in automatic mode); the exit status.
int RunProgram(int argc, char** argv);
// Start-up and the event loop on the program's kit, with the program's arguments as its words;
// the exit status. Tests call it with a scripted kit; what the program would print on the plain
// screen lands in finalOutput, what it would print on standard error in errorOutput.
int RunShell(App& program, const std::vector<std::string>& words);
// The same with the words of one line, split at its blanks (for tests and benchmarks).
int RunShell(App& program, const std::string& commandLine);

// True when word starts with option, letters in any case: an option counts at the start of a
// word only, so a path may hold "/A" or "/T" anywhere ("/tBODY.TXT" is /T, "/srv/Texts" is not).
bool IsOption(const std::string& word, std::string_view option);
// True when one of the words asks for an automatic run (/A).
template <class Words>
bool WantsAutomatic(const Words& words) {
  for (const std::string& w : words)
    if (IsOption(w, "/A")) return true;
  return false;
}

// The columns of the message window's lines.
constexpr int kMessageCols = 60;

// Fills words 1-30 from line; words without a word stay as they were.
void SplitWords(const std::string& line, std::array<std::string, 30>& words);
// The editor command to run: the configured one, or, while it is the default and no such
// program is on the PATH, $VISUAL, $EDITOR, editor, nano or vi, the first there is.
std::string EditorToRun(const std::string& configured);
// Whether the sysop's editor reads and writes UTF-8: as TESSERAK_CHARSET forces, else by the
// locale (LC_ALL, LC_CTYPE, LANG, the first set).
bool EditorSpeaksUtf8();
// Runs editor on the body work file, or, when the editor speaks UTF-8, on a UTF-8 copy of it
// that comes back as code page 437 once the editor wrote it; the editor's wait status.
int RunEditorOnBody(App& p, const std::string& editor);
// Fills in MessageLine, DrawStatusLine and RunExternal.
void InstallShellServices(App& program);

struct CommandEntry {
  Command command;
  void (*run)(App&);
};
// The commands the shell runs, each once.
const std::vector<CommandEntry>& Commands();
// A key bound at start-up and the command it runs (None: bound, so no form or menu sees it,
// but it does nothing).
struct HotKey {
  Key key;
  Command command;
};
// The one table of hot keys: start-up binds from it, RunHotKey dispatches through it.
const std::vector<HotKey>& HotKeys();
// Runs the command (None runs nothing); no failure escapes it unreported.
void RunCommand(App& program, Command command);
// The same for the code of a menu choice (LastMenuCode) and of a bound key (BoundCode).
void RunMenuCommand(App& program, int code);
void RunHotKey(App& program, int code);
// Ends the program (throws ProgramEnd); returns only when the exit question is answered "No".
void ExitProgram(App& program);
// The end of an orderly exit once it is decided: the work files removed, the banner queued.
void EndSession(App& program);
// Ends the session the sysop quit at the enlarge request, without the exit question that cannot
// be shown there; returns the exit status (status, the key's).
int EndAtEnlargeRequest(App& program, int status);
// Writes the trap's four lines to the log, the failure (detail says what failed) to standard
// error, and ends the run (throws ProgramEnd).
[[noreturn]] void ErrorTrap(App& program, int number, int location,
                            const std::string& detail = "");
// Opens TESSERA2.LOG for an automatic run and takes the folder's turn on it (program.run.pendingLog);
// ends the program when the log cannot be opened (3) or stays locked by other runs (6).
void OpenAutomaticLog(App& program);
// Logs a fatal start-up line of an automatic run as a block of its own.
void LogFatalStartUp(App& program, const std::string& line);
// Scans the command words for /A and /T; true when automatic mode was selected.
bool ScanAutomaticWords(App& program);
// The automatic run: returns its exit status when it went to its end (0, or 5 when a step
// failed and was logged); a run stopped by the error trap throws ProgramEnd.
int RunAutomaticMode(App& program);

std::string DateText(std::time_t t);  // MM-DD-YYYY
std::string TimeText(std::time_t t);  // HH:MM:SS
// A signed decimal as the trap writes it: "-" or a blank, the digits, a blank.
std::string TrapNumber(int value);

}  // namespace tk
