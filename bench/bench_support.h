// A typical bulletin and its body, shared by the benchmarks and their drivers.
#pragma once
#include <string>

#include "document/program.h"

namespace tk::bench {

// Fills the current bulletin with the settings of a typical weekly news bulletin.
void MakeTypicalBulletin(Program& program, const std::string& name);
// A typical body of about `bytes` bytes: CR LF lines of text with a few at-sign colour codes.
std::string TypicalBody(size_t bytes);

}  // namespace tk::bench
