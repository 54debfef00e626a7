// Applying the stored header and footer defaults to the current bulletin.
#pragma once
#include "document/program.h"

namespace tk {
void ApplyHeaderDefaults(Program& program);
void ApplyFooterDefaults(Program& program);
}  // namespace tk
