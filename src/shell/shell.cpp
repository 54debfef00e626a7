#include "shell/shell.h"

namespace tk {
int RunProgram(int, char**) { return 0; }
int RunShell(Program&, const std::string&) { return 0; }
void SplitWords(const std::string&, std::array<std::string, 30>&) {}
}  // namespace tk
