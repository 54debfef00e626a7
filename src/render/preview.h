// The bulletin preview and the design browsers: read-only views drawn through the window sink.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "document/designlib.h"
#include "render/session.h"
#include "render/boxrender.h"

namespace tk {

// The bulletin drawn into a sink as the preview shows it: the header box, an empty line in the
// body's colour, the body's lines with their colour codes read in bodyStyle (a style of no code
// set shows them as typed), the footer box. openBody opens the body when it is reached.
void DrawBulletin(const Bulletin& b, BulletinSink& sink, const DesignRecord& header,
                  const DesignRecord& footer, int bodyStyle, const std::function<InFile()>& openBody);

// The whole current bulletin as a caller sees it: header, body with the colour codes of the
// chosen code style applied, footer. An out-of-range design number falls back to position 2, written back.
void PreviewBulletin(App& program);

// One design with the given colours (attributes), lines and fill character under its
// description. designNumber is a position in the list of the box's kind; when it points
// outside the library it becomes 1.
void PreviewHeaderBox(App& program, int text, int fill, int border, int shadow,
                      const std::array<std::string, 5>& lines, int16_t& designNumber, int fillChar);
void PreviewFooterBox(App& program, int text, int fill, int border, int shadow,
                      const std::array<std::string, 5>& lines, int16_t& designNumber, int fillChar);

}  // namespace tk
