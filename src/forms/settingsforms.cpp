// Placeholders until the configuration can be saved from these forms.
#include "forms/forms.h"

namespace tk {
void EditHeaderDefaults(Program&) {}
void EditFooterDefaults(Program&) {}
void EditTextDefaults(Program&) {}
void EditDirectories(Program&) {}
void EditOutputSettings(Program&) {}
}  // namespace tk
