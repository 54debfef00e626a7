// The settings forms and the design pick lists.
#pragma once
#include "render/session.h"

namespace tk {
void EditHeaderColors(App& program);
void EditFooterColors(App& program);
void EditTextColors(App& program);
void EditHeaderStyle(App& program);
void EditFooterStyle(App& program);
void EditHeaderText(App& program);
void EditFooterText(App& program);
void EditHeaderDefaults(App& program);
void EditFooterDefaults(App& program);
void EditTextDefaults(App& program);
void EditDirectories(App& program);
void EditOutputSettings(App& program);
// The chosen position in the design list, or -1 when cancelled.
int PickHeaderDesign(App& program);
int PickFooterDesign(App& program);
}  // namespace tk
