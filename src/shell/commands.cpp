// The table of commands and the table of hot keys: each command runs one function.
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
void Guarded(App& p, F&& command) {
  try {
    command();
  } catch (const InputStopped&) {
    // Not a failure of the command: whoever drives the input ends the program.
    throw;
  } catch (const FileError& e) {
    if (p.run.trapArmed) ErrorTrap(p, e.number, e.location);
    p.MessageLine("Error: " + e.file + " - " + e.reason);
  } catch (const std::bad_alloc&) {
    if (p.run.trapArmed) ErrorTrap(p, kErrOutOfMemory, loc::kNone);
    p.MessageLine("Error: out of memory");
  } catch (const std::out_of_range& e) {
    if (p.run.trapArmed) ErrorTrap(p, kErrIndex, loc::kNone);
    p.MessageLine(std::string("Error: ") + e.what());
  } catch (const std::exception& e) {
    if (p.run.trapArmed) ErrorTrap(p, kErrBadValue, loc::kNone);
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
void EditBody(App& p) {
  BodyStamp before = StampOf(kBodyFile);
  const std::string editor = EditorToRun(p.doc.settings.EditorCommand);
  const int status = RunEditorOnBody(p, editor);
  if (!(StampOf(kBodyFile) == before)) p.doc.bulletin.Modified = 1;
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
void LoadWithPicker(App& p) { (void)LoadBulletin(p, ""); }
void Bell(App& p) { p.session.kit.Tone(); }
void OsShell(App& p) { p.RunExternal(""); }
}  // namespace

const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> table = {
      {Command::NewBulletin, NewBulletin},
      {Command::LoadBulletin, LoadWithPicker},
      {Command::SaveAndGenerate, SaveBulletin},
      {Command::SaveBulletinAs, SaveBulletinAs},
      {Command::ExportBulletin, ExportFromMenu},
      {Command::Bell, Bell},
      {Command::OsShell, OsShell},
      {Command::ExitProgram, ExitProgram},
      {Command::EditHeaderColors, EditHeaderColors},
      {Command::EditHeaderStyle, EditHeaderStyle},
      {Command::EditHeaderText, EditHeaderText},
      {Command::ApplyHeaderDefaults, ApplyHeaderDefaults},
      {Command::EditFooterColors, EditFooterColors},
      {Command::EditFooterStyle, EditFooterStyle},
      {Command::EditFooterText, EditFooterText},
      {Command::ApplyFooterDefaults, ApplyFooterDefaults},
      {Command::EditTextColors, EditTextColors},
      {Command::EditBody, EditBody},
      {Command::ImportBody, ImportBody},
      {Command::PreviewBulletin, PreviewBulletin},
      {Command::EditHeaderDefaults, EditHeaderDefaults},
      {Command::EditFooterDefaults, EditFooterDefaults},
      {Command::EditTextDefaults, EditTextDefaults},
      {Command::EditDirectories, EditDirectories},
      {Command::EditOutputSettings, EditOutputSettings},
  };
  return table;
}

const std::vector<HotKey>& HotKeys() {
  // F10 also accepts a form (RunForm), and F9 is bound without a command: it takes the key
  // from the menu bar and the forms, as it always did, and does nothing.
  static const std::vector<HotKey> table = {
      {keys::F(2), Command::EditHeaderColors},   {keys::F(3), Command::EditHeaderStyle},
      {keys::F(4), Command::EditHeaderText},     {keys::F(5), Command::EditFooterColors},
      {keys::F(6), Command::EditFooterStyle},    {keys::F(7), Command::EditFooterText},
      {keys::F(8), Command::EditBody},           {keys::F(9), Command::None},
      {keys::F(10), Command::ExitProgram},       {keys::Ctrl('N'), Command::NewBulletin},
      {keys::Ctrl('L'), Command::LoadBulletin},  {keys::Ctrl('S'), Command::SaveAndGenerate},
      {keys::Ctrl('V'), Command::PreviewBulletin},
  };
  return table;
}

void RunCommand(App& p, Command command) {
  for (const CommandEntry& c : Commands()) {
    if (c.command != command) continue;
    if (p.services.onCommand) p.services.onCommand(command);
    Guarded(p, [&] { c.run(p); });
    // A command that failed halfway may have changed the name, colour mode or folder.
    p.DrawStatusLine();
    return;
  }
}

void RunMenuCommand(App& p, int code) { RunCommand(p, CommandOfMenuCode(code)); }

void RunHotKey(App& p, int code) { RunCommand(p, CommandOfBoundCode(code)); }

}  // namespace tk
