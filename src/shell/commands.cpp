// The menu table and the hot-key table: each code runs one command.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <new>
#include <stdexcept>

#include "forms/defaults.h"
#include "forms/forms.h"
#include "render/preview.h"
#include "document/body.h"
#include "forms/bulletincommands.h"
#include "render/output.h"
#include "shell/exports.h"
#include "shell/shell.h"

namespace tk {

namespace {

// Runs one command; no failure escapes it unreported. In automatic mode a failure
// ends the run through the error trap.
template <typename F>
void Guarded(Program& p, F&& command) {
  try {
    command();
  } catch (const InputStopped&) {
    // Not a failure of the command: whoever drives the input ends the program.
    throw;
  } catch (const FormTypeError& e) {
    // A form file with an item of an unknown data type cannot be worked with.
    p.finalOutput.push_back(e.what());
    throw ProgramEnd{1};
  } catch (const FileError& e) {
    if (p.trapArmed) ErrorTrap(p, e.number, e.location);
    p.MessageLine("Error: " + e.file + " - " + e.reason);
  } catch (const std::bad_alloc&) {
    if (p.trapArmed) ErrorTrap(p, kErrOutOfMemory, 0);
    p.MessageLine("Error: out of memory");
  } catch (const std::out_of_range& e) {
    if (p.trapArmed) ErrorTrap(p, kErrIndex, 0);
    p.MessageLine(std::string("Error: ") + e.what());
  } catch (const std::exception& e) {
    if (p.trapArmed) ErrorTrap(p, kErrBadValue, 0);
    p.MessageLine(std::string("Error: ") + e.what());
  }
}

struct BodyStamp {
  bool exists = false;
  long long size = 0;
  long long mtime = 0;
  bool operator==(const BodyStamp&) const = default;
};

BodyStamp StampOf(const std::string& name) {
  BodyStamp s;
  struct stat st;
  std::string path = ResolveName(name);
  if (::stat(path.c_str(), &st) == 0) {
    s.exists = true;
    s.size = static_cast<long long>(st.st_size);
    s.mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }
  return s;
}

// True when name is an executable file in a folder of PATH.
bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t at = 0; at <= folders.size();) {
    size_t colon = folders.find(':', at);
    if (colon == std::string::npos) colon = folders.size();
    std::string folder = folders.substr(at, colon - at);
    std::string file = (folder.empty() ? "." : folder) + "/" + name;
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0)
      return true;
    at = colon + 1;
  }
  return false;
}

}  // namespace

std::string EditorToRun(const std::string& configured) {
  const std::string editor = CleanText(configured);
  // The default names the DOS editor, which a Linux machine does not have: the sysop's own
  // choice of editor stands in for it, and the configuration keeps its bytes.
  if (editor != Settings{}.EditorCommand || OnPath(editor)) return configured;
  for (const char* variable : {"VISUAL", "EDITOR"})
    if (const char* value = std::getenv(variable); value && !CleanText(value).empty()) return value;
  for (const char* name : {"editor", "nano", "vi"})
    if (OnPath(name)) return name;
  return configured;
}

namespace {

// The body goes to the sysop's editor; a body that came back changed marks the bulletin. An
// editor that could not start or failed is named, with where to set another one.
void EditBody(Program& p) {
  BodyStamp before = StampOf(kBodyFile);
  const std::string editor = EditorToRun(p.settings.EditorCommand);
  const int status = RunEditorOnBody(p, editor);
  if (!(StampOf(kBodyFile) == before)) p.bulletin.Modified = 1;
  std::string name = CleanText(editor);
  name = name.substr(0, name.find(' '));
  const std::string where = ": Set It In Setup, Output Settings";
  if (status == -1)
    p.MessageLine("Editor " + name + " Could Not Be Started" + where);
  else if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
    p.MessageLine("Editor " + name + " Not Found (127)" + where);
  else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    p.MessageLine("Editor " + name + " Failed (" + std::to_string(WEXITSTATUS(status)) + ")" + where);
  else if (WIFSIGNALED(status))
    p.MessageLine("Editor " + name + " Ended By Signal " + std::to_string(WTERMSIG(status)) + where);
}

}  // namespace

namespace {
void LoadWithPicker(Program& p) { (void)LoadBulletin(p, ""); }
void Bell(Program& p) { p.kit.Tone(); }
void OsShell(Program& p) { p.RunExternal(""); }
}  // namespace

const std::vector<CommandEntry>& MenuCommands() {
  static const std::vector<CommandEntry> table = {
      {101, "NewBulletin", NewBulletin},
      {102, "LoadBulletin", LoadWithPicker},
      {103, "SaveAndGenerate", SaveAndGenerate},
      {104, "SaveBulletinAs", SaveBulletinAs},
      {105, "ExportBulletin", ExportFromMenu},
      {106, "Bell", Bell},
      {108, "OsShell", OsShell},
      {109, "ExitProgram", ExitProgram},
      {201, "EditHeaderColors", EditHeaderColors},
      {202, "EditHeaderStyle", EditHeaderStyle},
      {203, "EditHeaderText", EditHeaderText},
      {205, "ApplyHeaderDefaults", ApplyHeaderDefaults},
      {301, "EditFooterColors", EditFooterColors},
      {302, "EditFooterStyle", EditFooterStyle},
      {303, "EditFooterText", EditFooterText},
      {305, "ApplyFooterDefaults", ApplyFooterDefaults},
      {401, "EditTextColors", EditTextColors},
      {402, "EditBody", EditBody},
      {404, "ImportBody", ImportBody},
      {601, "EditHeaderDefaults", EditHeaderDefaults},
      {602, "EditFooterDefaults", EditFooterDefaults},
      {603, "EditTextDefaults", EditTextDefaults},
      {605, "EditDirectories", EditDirectories},
      {606, "EditOutputSettings", EditOutputSettings},
  };
  return table;
}

const std::vector<HotKey>& HotKeys() {
  // F10's code 10 is also what accepts a form (RunForm), and F9 is bound without a command: it
  // takes the key from the menu bar and the forms, as it always did, and does nothing.
  static const std::vector<HotKey> table = {
      {keys::F(2), {2, "EditHeaderColors", EditHeaderColors}},
      {keys::F(3), {3, "EditHeaderStyle", EditHeaderStyle}},
      {keys::F(4), {4, "EditHeaderText", EditHeaderText}},
      {keys::F(5), {5, "EditFooterColors", EditFooterColors}},
      {keys::F(6), {6, "EditFooterStyle", EditFooterStyle}},
      {keys::F(7), {7, "EditFooterText", EditFooterText}},
      {keys::F(8), {8, "EditBody", EditBody}},
      {keys::F(9), {9, "", nullptr}},
      {keys::F(10), {10, "ExitProgram", ExitProgram}},
      {keys::Ctrl('N'), {11, "NewBulletin", NewBulletin}},
      {keys::Ctrl('L'), {12, "LoadBulletin", LoadWithPicker}},
      {keys::Ctrl('S'), {13, "SaveAndGenerate", SaveAndGenerate}},
      {keys::Ctrl('V'), {14, "PreviewBulletin", PreviewBulletin}},
  };
  return table;
}

namespace {
void Run(Program& p, const CommandEntry& c) {
  if (!c.run) return;
  if (p.onCommand) p.onCommand(c.name);
  Guarded(p, [&] { c.run(p); });
  // A command that failed halfway may have changed the name, colour mode or folder.
  p.DrawStatusLine();
}
}  // namespace

void RunMenuCommand(Program& p, int code) {
  if (code >= 501 && code <= 599) {
    if (p.onCommand) p.onCommand("PreviewBulletin");
    Guarded(p, [&] { PreviewBulletin(p); });
    p.DrawStatusLine();
    return;
  }
  for (const CommandEntry& c : MenuCommands())
    if (c.code == code) return Run(p, c);
}

void RunHotKey(Program& p, int code) {
  for (const HotKey& hot : HotKeys())
    if (hot.command.code == code) return Run(p, hot.command);
}

}  // namespace tk
