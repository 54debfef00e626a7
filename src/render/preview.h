// The bulletin preview and the design browsers.
#pragma once
#include <array>
#include <string>

#include "document/program.h"

namespace tk {
void PreviewBulletin(Program& program);
void PreviewHeaderBox(Program& program, int text, int fill, int border, int shadow,
                      const std::array<std::string, 5>& lines, int16_t& designNumber, int fillChar);
void PreviewFooterBox(Program& program, int text, int fill, int border, int shadow,
                      const std::array<std::string, 5>& lines, int16_t& designNumber, int fillChar);
}  // namespace tk
