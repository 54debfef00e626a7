// The one table of the program's commands: each name, and the place of its entry on the
// stored menu bar (the places TESSERA2.API has always given them; the form compiler checks
// that each entry of the source names the command of its place).
#include "document/commands.h"

#include <array>
#include <ostream>

namespace tk {

namespace {

struct CommandRow {
  Command command;
  std::string_view name;
  int firstCode, lastCode;  // menu * 100 + entry; 0 0: not on the menu bar
};

constexpr std::array<CommandRow, 26> kCommands{{
    {Command::None, "", 0, 0},
    {Command::NewBulletin, "NewBulletin", 101, 101},
    {Command::LoadBulletin, "LoadBulletin", 102, 102},
    {Command::SaveAndGenerate, "SaveAndGenerate", 103, 103},
    {Command::SaveBulletinAs, "SaveBulletinAs", 104, 104},
    {Command::ExportBulletin, "ExportBulletin", 105, 105},
    {Command::Bell, "Bell", 106, 106},
    {Command::OsShell, "OsShell", 108, 108},
    {Command::ExitProgram, "ExitProgram", 109, 109},
    {Command::EditHeaderColors, "EditHeaderColors", 201, 201},
    {Command::EditHeaderStyle, "EditHeaderStyle", 202, 202},
    {Command::EditHeaderText, "EditHeaderText", 203, 203},
    {Command::ApplyHeaderDefaults, "ApplyHeaderDefaults", 205, 205},
    {Command::EditFooterColors, "EditFooterColors", 301, 301},
    {Command::EditFooterStyle, "EditFooterStyle", 302, 302},
    {Command::EditFooterText, "EditFooterText", 303, 303},
    {Command::ApplyFooterDefaults, "ApplyFooterDefaults", 305, 305},
    {Command::EditTextColors, "EditTextColors", 401, 401},
    {Command::EditBody, "EditBody", 402, 402},
    {Command::ImportBody, "ImportBody", 404, 404},
    // Every entry of the Preview menu previews.
    {Command::PreviewBulletin, "PreviewBulletin", 501, 599},
    {Command::EditHeaderDefaults, "EditHeaderDefaults", 601, 601},
    {Command::EditFooterDefaults, "EditFooterDefaults", 602, 602},
    {Command::EditTextDefaults, "EditTextDefaults", 603, 603},
    {Command::EditDirectories, "EditDirectories", 605, 605},
    {Command::EditOutputSettings, "EditOutputSettings", 606, 606},
}};

// The rows stand in the order of the enumeration, so a command finds its row at once.
constexpr bool RowsInOrder() {
  for (size_t i = 0; i < kCommands.size(); ++i)
    if (static_cast<size_t>(kCommands[i].command) != i) return false;
  return true;
}
static_assert(RowsInOrder(), "the table of commands follows the enumeration");

const CommandRow& RowOf(Command command) { return kCommands[static_cast<size_t>(command)]; }

}  // namespace

std::string_view CommandName(Command command) { return RowOf(command).name; }

std::optional<Command> CommandNamed(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const CommandRow& row : kCommands)
    if (row.name == name) return row.command;
  return std::nullopt;
}

const std::vector<Command>& AllCommands() {
  static const std::vector<Command> all = [] {
    std::vector<Command> v;
    for (const CommandRow& row : kCommands)
      if (row.command != Command::None) v.push_back(row.command);
    return v;
  }();
  return all;
}

std::ostream& operator<<(std::ostream& out, Command command) {
  return out << (command == Command::None ? std::string_view("None") : CommandName(command));
}

Command CommandOfMenuCode(int code) {
  for (const CommandRow& row : kCommands)
    if (row.firstCode && code >= row.firstCode && code <= row.lastCode) return row.command;
  return Command::None;
}

int MenuCodeOf(Command command) { return RowOf(command).firstCode; }

// A bound key carries its command's own value: no number stands for a command but the name.
int BoundCodeOf(Command command) { return static_cast<int>(command); }

Command CommandOfBoundCode(int code) {
  if (code <= 0 || code >= static_cast<int>(kCommands.size())) return Command::None;
  return static_cast<Command>(code);
}

}  // namespace tk
