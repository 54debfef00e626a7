// Colour codes of the six code sets, with repeated colours suppressed.
#pragma once
#include <string>

#include "document/program.h"

namespace tk {
void ResetColorCode(Program& program);
// The code that switches to fg (0-31, 16 up blinking) on bg (0-7), or "". Code styles: 1
// at-sign codes, 2 @X codes, 3 ANSI, 4 Ctrl-A codes, 5 pipe codes, 6 ANSI for UTF-8 text.
std::string ColorCode(Program& program, int fg, int bg);
}  // namespace tk
