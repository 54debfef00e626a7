// Applying the stored header and footer defaults to the current bulletin.
#pragma once
#include "render/session.h"

namespace tk {
void ApplyHeaderDefaults(App& program);
void ApplyFooterDefaults(App& program);
}  // namespace tk
