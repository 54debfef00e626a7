// Colour codes of the three code sets, with repeated colours suppressed.
#pragma once
#include <string>

#include "document/program.h"

namespace tk {
void ResetColorCode(Program& program);
// The code that switches to fg (0-31, 16 up blinking) on bg (0-7), or "".
std::string ColorCode(Program& program, int fg, int bg);
}  // namespace tk
