// The design pick lists and the colour picker of a form field.
#include <algorithm>

#include "forms/boxforms.h"
#include "forms/forms.h"
#include "render/preview.h"

namespace tk {

namespace {
// Lets the user pick a box design or a colour and puts the choice into a form's block. HeaderKind
// and FooterKind bundle what differs between the two boxes, so the same form code serves both.
// PickFieldDesign calls the picker of the kind it is given, which ends in PickDesign with that
// box's design list.
constexpr int kListWidth = 60;
constexpr int kMostVisible = 14;

// The descriptions are read from the library as the list shows them; a bulletin cannot name a
// position after kMostDesignPositions, so the list ends there.
int PickDesign(App& program, const DesignList& list, const char* kindName) {
  Kit& kit = program.session.kit;
  const int n = std::min(list.count(), kMostDesignPositions);
  if (n == 0) {
    program.MessageLine(std::string("No ") + kindName + " Designs in " + kLibraryFile + "!");
    return -1;
  }
  DesignDescriptions descriptions(list);
  // Two rows are added to the entries shown: 5 designs give a height of 7, and 30 stop at 16.
  const int height = n <= kMostVisible ? n + 2 : kMostVisible + 2;
  return kit.PickList(0, 0, height, kListWidth, 0, 1, n,
                      [&](int d) { return CleanText(descriptions.At(d)); });
}
}  // namespace

int PickHeaderDesign(App& program) { return PickDesign(program, program.doc.headerList, "Header"); }
int PickFooterDesign(App& program) { return PickDesign(program, program.doc.footerList, "Footer"); }

const BoxKind& HeaderKind() {
  // Built on the first call and kept until the program ends, so form callbacks may hold a
  // reference to it.
  static const BoxKind kind{"Header", &Bulletin::Header, &Settings::HeaderDefaults,
                            PickHeaderDesign, PreviewHeaderBox};
  return kind;
}

const BoxKind& FooterKind() {
  static const BoxKind kind{"Footer", &Bulletin::Footer, &Settings::FooterDefaults,
                            PickFooterDesign, PreviewFooterBox};
  return kind;
}

const char* BoxColorTitle(int item) {
  static const char* const titles[] = {"Text Color", "Fill Color", "Border Color", "Shadow Color"};
  // Items count from 1, the array from 0; an item outside 1 to 4 gives an empty title.
  return item >= 1 && item <= 4 ? titles[item - 1] : "";
}

const char* BoxColorPurpose(int item) {
  static const char* const purposes[] = {"The color of the box's text lines.", "The color of the box's fill characters.",
                                         "The color of the box's frame.", "The color of the box's shadow."};
  return item >= 1 && item <= 4 ? purposes[item - 1] : "";
}

void PickFieldColor(App& program, FormBlock& block, FieldId field, const std::string& title,
                    const std::string& purpose) {
  int16_t value = block.Int(field);
  if (program.session.kit.PickColor(0, 0, MakeAttr(0, 7), value, title, 1, 1, purpose)) block.SetInt(field, value);
}

void PickFieldDesign(App& program, const BoxKind& kind, FormBlock& block, FieldId field) {
  const int chosen = kind.pick(program);
  // Only a position above 0 is stored, so a cancelled list (-1) keeps the field's present design.
  if (chosen > 0) block.SetInt(field, static_cast<int16_t>(chosen));
}

}  // namespace tk
