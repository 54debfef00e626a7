// What the settings forms share: the two kinds of box, the colour picker of a field and the
// design pick list of a field.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "document/blocks.h"
#include "render/session.h"

namespace tk {

// The header or the footer: where its settings, designs, defaults and preview are.
struct BoxKind {
  const char* name;  // "Header" or "Footer"
  BoxSettings Bulletin::*box;
  BoxSettings Settings::*defaults;
  int (*pick)(App&);
  void (*preview)(App&, int, int, int, int, const std::array<std::string, 5>&, int16_t&, int);
};
const BoxKind& HeaderKind();
const BoxKind& FooterKind();

// The picker's titles of the four colour items of a box, items 1-4 (text, fill, border, shadow)
// of the box colour form and the box defaults form alike.
const char* BoxColorTitle(int item);
// What each of those colours is for, as the picker says it.
const char* BoxColorPurpose(int item);

// The colour picker for an attribute field of the block, saying on its first line what the
// colour is for (purpose); the field changes only when the operator accepts the picker.
void PickFieldColor(App& program, FormBlock& block, FieldId field, const std::string& title,
                    const std::string& purpose);

// The design pick list for a design-number field; a cancelled list leaves the field.
void PickFieldDesign(App& program, const BoxKind& kind, FormBlock& block, FieldId field);

// Form 5 over a pair of attributes ("Text Colors", "Text Defaults"): the colour picker on
// both fields; accepted gets the two values when the operator accepts the form.
void RunTextColorForm(App& program, const char* title, int16_t text, int16_t highlight,
                      const std::function<void(int16_t, int16_t)>& accepted);

}  // namespace tk
