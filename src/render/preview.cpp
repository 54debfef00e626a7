// Placeholders until the previews land.
#include "render/preview.h"

namespace tk {
void PreviewBulletin(Program&) {}
void PreviewHeaderBox(Program&, int, int, int, int, const std::array<std::string, 5>&, int16_t&, int) {}
void PreviewFooterBox(Program&, int, int, int, int, const std::array<std::string, 5>&, int16_t&, int) {}
}  // namespace tk
