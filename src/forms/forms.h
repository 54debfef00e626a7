// The settings forms and the design pick lists.
#pragma once
#include "document/program.h"

namespace tk {
void EditHeaderColors(Program& program);
void EditFooterColors(Program& program);
void EditTextColors(Program& program);
void EditHeaderStyle(Program& program);
void EditFooterStyle(Program& program);
void EditHeaderText(Program& program);
void EditFooterText(Program& program);
void EditHeaderDefaults(Program& program);
void EditFooterDefaults(Program& program);
void EditTextDefaults(Program& program);
void EditDirectories(Program& program);
void EditOutputSettings(Program& program);
// The chosen position in the design list, or -1 when cancelled.
int PickHeaderDesign(Program& program);
int PickFooterDesign(Program& program);
}  // namespace tk
