// The program's commands by name. A menu entry of the form source, a hot key, the shell's
// dispatch and the tests all name a command; the numbers the menu bar and the bound keys
// report are turned into names here and nowhere else.
#pragma once
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

namespace tk {

enum class Command {
  None,  // no command: a menu row that runs nothing, or a bound key that only takes its key
  NewBulletin,
  LoadBulletin,
  SaveAndGenerate,
  SaveBulletinAs,
  ExportBulletin,
  Bell,
  OsShell,
  ExitProgram,
  EditHeaderColors,
  EditHeaderStyle,
  EditHeaderText,
  ApplyHeaderDefaults,
  EditFooterColors,
  EditFooterStyle,
  EditFooterText,
  ApplyFooterDefaults,
  EditTextColors,
  EditBody,
  ImportBody,
  PreviewBulletin,
  EditHeaderDefaults,
  EditFooterDefaults,
  EditTextDefaults,
  EditDirectories,
  EditOutputSettings,
};

// The command's name as the form source and the tests spell it ("" for None).
std::string_view CommandName(Command command);
// The command of that name (the exact spelling), if there is one.
std::optional<Command> CommandNamed(std::string_view name);
// Every command but None, in the order of the enumeration.
const std::vector<Command>& AllCommands();
// Writes the name (tests print commands with it).
std::ostream& operator<<(std::ostream& out, Command command);

// The stored menu bar reports the entry chosen by its place, menu * 100 + entry; the command
// that place runs (None for a row that runs nothing).
Command CommandOfMenuCode(int code);
// The place of the command's entry on the stored menu bar; 0 for a command without one.
int MenuCodeOf(Command command);

// The code a key is bound under for its command, and the command of a bound key's code.
int BoundCodeOf(Command command);
Command CommandOfBoundCode(int code);

}  // namespace tk
