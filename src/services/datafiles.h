// Where the program's read-only data files (forms and menus, help, designs) are read from.
#pragma once
#include <string>
#include <string_view>

#include "services/files.h"

namespace tk {

// The path to open a data file by: the name itself when the current folder holds it (a sysop's
// own forms or designs win), else the installed copy in the data folder, else the name again,
// so that a missing file is reported under its own name.
std::string DataFilePath(std::string_view name);
// The same with the installed data folder given.
std::string DataFilePath(std::string_view name, const std::string& installedFolder);
// Whether a data file is there to be read, here or installed (what DataFilePath names is a
// plain file).
bool DataFileFound(std::string_view name);
// Opens the data file DataFilePath names for reading, the name resolved once; throws FileError
// as InFile does.
InFile OpenDataFile(std::string_view name, int location);

// The installed data folder: share/tesserak beside the folder that holds the program, found
// from the program's own path, so an installed tree works wherever it is unpacked; empty when
// the program's path cannot be read. A program in its build tree (CMakeCache.txt beside it)
// reads <its folder>/data instead, where the build puts the data files, once the program
// allowed it (AllowBuildTreeData, before the first call; the test programs in the build tree
// do not).
const std::string& InstalledDataFolder();
// The folder that holds the program, links followed; empty when the program's path cannot be
// read.
const std::string& ProgramFolder();
void AllowBuildTreeData();

}  // namespace tk
