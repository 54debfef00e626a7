// The output writer: saves the bulletin and writes its display files.
#pragma once
#include <string>

#include "document/program.h"

namespace tk {

// Location numbers of the output writer's file work.
constexpr int kLocOutputWrite = 170;  // creating or writing a display file
constexpr int kLocOutputBody = 171;   // reading the body work file into it

// The folder prefix of the display files: the cleaned Directories entry of OutputDir 1-9 with
// a final separator, empty (the current directory) otherwise.
std::string OutputPrefix(const Program& program);

// SaveAndGenerate (File, Save & generate; Ctrl+S): writes the bulletin file, then the display file (both files,
// plain first, for a "B" bulletin). An existing display file is put to the operator
// (Overwrite, Append, Cancel) in interactive use and replaced in automatic mode.
// A file that cannot be created or written throws FileError.
void SaveAndGenerate(Program& program);

}  // namespace tk
