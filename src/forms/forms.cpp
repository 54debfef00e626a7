// Placeholders until the settings forms land.
#include "forms/forms.h"

namespace tk {
// The edit functions here return at once and leave the program untouched, and both pick functions
// answer -1, the value that stands for a cancelled choice.
void EditHeaderColors(Program&) {}
void EditFooterColors(Program&) {}
void EditTextColors(Program&) {}
void EditHeaderStyle(Program&) {}
void EditFooterStyle(Program&) {}
void EditHeaderText(Program&) {}
void EditFooterText(Program&) {}
void EditHeaderDefaults(Program&) {}
void EditFooterDefaults(Program&) {}
void EditTextDefaults(Program&) {}
void EditDirectories(Program&) {}
void EditOutputSettings(Program&) {}
int PickHeaderDesign(Program&) { return -1; }
int PickFooterDesign(Program&) { return -1; }
}  // namespace tk
