#include "forms/defaults.h"

namespace tk {

namespace {
void ApplyDefaults(const BoxSettings& defaults, BoxSettings& box) {
  box.TextColor = defaults.TextColor;
  box.FillColor = defaults.FillColor;
  box.BorderColor = defaults.BorderColor;
  box.ShadowColor = defaults.ShadowColor;
  box.DesignNumber = defaults.DesignNumber;
  box.Alignment = defaults.Alignment;
  box.FillChar = defaults.FillChar;
  for (size_t i = 0; i < box.Lines.size(); ++i) box.Lines[i] = CleanText(defaults.Lines[i]);
}
}  // namespace

void ApplyHeaderDefaults(Program& program) {
  Bulletin before = program.bulletin;
  ApplyDefaults(program.settings.HeaderDefaults, program.bulletin.Header);
  if (!(program.bulletin.Header == before.Header)) program.bulletin.Modified = 1;
  program.MessageLine("Header Defaults Loaded");
}

void ApplyFooterDefaults(Program& program) {
  Bulletin before = program.bulletin;
  ApplyDefaults(program.settings.FooterDefaults, program.bulletin.Footer);
  if (!(program.bulletin.Footer == before.Footer)) program.bulletin.Modified = 1;
  program.MessageLine("Footer Defaults Loaded");
}

}  // namespace tk
