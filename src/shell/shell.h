// Start-up, the event loop and the shell's shared services.
#pragma once
#include <string>

#include "document/program.h"

namespace tk {

// Runs the program with the terminal (or headless in automatic mode); the exit status.
int RunProgram(int argc, char** argv);
// Runs start-up and the event loop on a given kit; the exit status. Tests call it.
int RunShell(Program& program, const std::string& commandLine);

void SplitWords(const std::string& line, std::array<std::string, 30>& words);

}  // namespace tk
