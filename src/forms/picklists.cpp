// The design pick lists and the colour picker of a form field.
#include "forms/boxforms.h"
#include "forms/forms.h"
#include "render/preview.h"

namespace tk {

namespace {
constexpr int kListWidth = 60;
constexpr int kMostVisible = 14;

int PickDesign(Program& program, const DesignList& list, const char* kindName) {
  Kit& kit = program.kit;
  const int n = list.count();
  if (n == 0) {
    program.MessageLine(std::string("No ") + kindName + " Designs in " + kLibraryFile + "!");
    return -1;
  }
  std::vector<std::string> designs(static_cast<size_t>(n));
  for (int d = 0; d < n; ++d)
    designs[static_cast<size_t>(d)] = CleanText(list.Descriptions[static_cast<size_t>(d)]);
  const int height = n <= kMostVisible ? n + 2 : kMostVisible + 2;
  return kit.PickList(0, 0, height, kListWidth, 0, 1, designs);
}
}  // namespace

int PickHeaderDesign(Program& program) { return PickDesign(program, program.headerList, "Header"); }
int PickFooterDesign(Program& program) { return PickDesign(program, program.footerList, "Footer"); }

const BoxKind& HeaderKind() {
  static const BoxKind kind{"Header", &Bulletin::Header, &Settings::HeaderDefaults,
                            PickHeaderDesign, PreviewHeaderBox};
  return kind;
}

const BoxKind& FooterKind() {
  static const BoxKind kind{"Footer", &Bulletin::Footer, &Settings::FooterDefaults,
                            PickFooterDesign, PreviewFooterBox};
  return kind;
}

const char* BoxColorTitle(int field) {
  static const char* const titles[] = {"Text Color", "Fill Color", "Border Color", "Shadow Color"};
  return field >= 1 && field <= 4 ? titles[field - 1] : "";
}

void PickFieldColor(Program& program, FormBlock& block, int field, const std::string& title) {
  int16_t value = block.Int(field);
  if (program.kit.PickColor(0, 0, MakeAttr(0, 7), value, title, 1, 1)) block.SetInt(field, value);
}

void PickFieldDesign(Program& program, const BoxKind& kind, FormBlock& block, int field) {
  const int chosen = kind.pick(program);
  if (chosen > 0) block.SetInt(field, static_cast<int16_t>(chosen));
}

}  // namespace tk
