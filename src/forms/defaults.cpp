/*
 * Copies the stored header or footer defaults over the matching box of the current bulletin, marks
 * the bulletin as modified if that box changed, and reports it.
 */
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
  // Lines are cleaned on the way in, so the box may differ from the stored defaults in surrounding
  // blanks.
  for (size_t i = 0; i < box.Lines.size(); ++i) box.Lines[i] = CleanText(defaults.Lines[i]);
}
}  // namespace

void ApplyHeaderDefaults(App& program) {
  Bulletin before = program.doc.bulletin;
  ApplyDefaults(program.doc.settings.HeaderDefaults, program.doc.bulletin.Header);
  // Modified is only ever raised here, so earlier unsaved changes stay flagged.
  if (!(program.doc.bulletin.Header == before.Header)) program.doc.bulletin.Modified = 1;
  program.MessageLine("Header Defaults Loaded");
}

void ApplyFooterDefaults(App& program) {
  Bulletin before = program.doc.bulletin;
  ApplyDefaults(program.doc.settings.FooterDefaults, program.doc.bulletin.Footer);
  if (!(program.doc.bulletin.Footer == before.Footer)) program.doc.bulletin.Modified = 1;
  program.MessageLine("Footer Defaults Loaded");
}

}  // namespace tk
