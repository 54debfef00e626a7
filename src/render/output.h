// The output writer: saves the bulletin and writes its display files.
#pragma once
#include <memory>
#include <string>

#include "render/session.h"

namespace tk {

// The folder prefix of the display files: the cleaned Directories entry of OutputDir 1-9 with
// a final separator, empty (the current directory) otherwise.
std::string OutputPrefix(const App& program);

// The folder's turn at its bulletin and display files, which its automatic runs and the sysop's
// saves take one at a time: TESSERA2.LOG open for appending (made when absent) under an
// exclusive lock, which lasts until the file is closed. Waits up to waitMs for whoever holds it;
// null when the wait ran out. A log that cannot be opened or locked throws FileError.
std::unique_ptr<OutFile> TakeFolderTurn(int waitMs, int location);

// SaveAndGenerate (File, Save & generate; Ctrl+S): writes the bulletin file, then the display file (both files,
// plain first, for a "B" bulletin). An existing display file is put to the operator
// (Overwrite, Append, Cancel) in interactive use and replaced in automatic mode.
// A file that cannot be created or written throws FileError. Outside automatic mode the save
// first takes the folder's turn (an automatic run holds it for its whole run); when the runs keep
// it past program.run.logLockWaitMs nothing is saved and FileError names the log.
void SaveAndGenerate(App& program);

}  // namespace tk
