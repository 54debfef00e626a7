// "Header Style", "Footer Style", "Header Text" and "Footer Text".
#include "forms/formloop.h"
#include "forms/boxforms.h"
#include "forms/forms.h"

namespace tk {

namespace {

constexpr int kStyleForm = 3;
constexpr int kTextForm = 4;

// Puts the box's own alignment back however the preview ends.
struct AlignmentRestorer {
  int16_t& alignment;
  int16_t saved;
  ~AlignmentRestorer() { alignment = saved; }
};

void EditBoxStyle(Program& program, const BoxKind& kind) {
  FormBlock block(kStyleForm);
  FormPlan plan;
  plan.title = std::string(kind.name) + " Style";
  plan.codes = kPreviewForm;
  plan.fill = [&](FormBlock& f) {
    const BoxSettings& box = program.bulletin.*kind.box;
    f.SetInt(1, box.DesignNumber);
    f.SetInt(2, box.Alignment);
    f.SetInt(3, box.FillChar);
  };
  plan.action = [&](FormBlock& f, int field) {
    if (field != 1) return false;
    PickFieldDesign(program, kind, f, 1);
    return true;
  };
  // The renderer reads the alignment from the bulletin, so the typed one stands in for the
  // duration of the preview; the design number is the form's copy.
  plan.preview = [&](FormBlock& f) {
    BoxSettings& box = program.bulletin.*kind.box;
    AlignmentRestorer restore{box.Alignment, box.Alignment};
    box.Alignment = f.Int(2);
    int16_t design = f.Int(1);
    kind.preview(program, box.TextColor, box.FillColor, box.BorderColor, box.ShadowColor,
                 box.Lines, design, f.Int(3));
    f.SetInt(1, design);
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    BoxSettings& box = program.bulletin.*kind.box;
    const BoxSettings before = box;
    box.DesignNumber = f.Int(1);
    box.Alignment = f.Int(2);
    box.FillChar = f.Int(3);
    if (!(box == before)) program.bulletin.Modified = 1;
    return std::nullopt;
  };
  RunForm(program, plan, block);
}

void EditBoxText(Program& program, const BoxKind& kind) {
  FormBlock block(kTextForm);
  FormPlan plan;
  plan.title = std::string(kind.name) + " Text";
  plan.codes = kPreviewForm;
  plan.fill = [&](FormBlock& f) {
    const BoxSettings& box = program.bulletin.*kind.box;
    for (int i = 1; i <= 5; ++i) f.SetText(i, CleanText(box.Lines[static_cast<size_t>(i - 1)]));
  };
  // Lines not yet accepted are shown from previewLines; the box's own lines stay.
  plan.preview = [&](FormBlock& f) {
    BoxSettings& box = program.bulletin.*kind.box;
    for (int i = 1; i <= 5; ++i) program.previewLines[static_cast<size_t>(i - 1)] = CleanText(f.Text(i));
    kind.preview(program, box.TextColor, box.FillColor, box.BorderColor, box.ShadowColor,
                 program.previewLines, box.DesignNumber, box.FillChar);
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    BoxSettings& box = program.bulletin.*kind.box;
    const BoxSettings before = box;
    for (int i = 1; i <= 5; ++i) box.Lines[static_cast<size_t>(i - 1)] = CleanText(f.Text(i));
    // Lines loaded from a bulletin file carry their padding: only a change of text counts.
    bool changed = false;
    for (size_t i = 0; i < 5; ++i) changed |= TrimRight(before.Lines[i]) != box.Lines[i];
    if (changed) program.bulletin.Modified = 1;
    return std::nullopt;
  };
  RunForm(program, plan, block);
}

}  // namespace

void EditHeaderStyle(Program& program) { EditBoxStyle(program, HeaderKind()); }
void EditFooterStyle(Program& program) { EditBoxStyle(program, FooterKind()); }
void EditHeaderText(Program& program) { EditBoxText(program, HeaderKind()); }
void EditFooterText(Program& program) { EditBoxText(program, FooterKind()); }

}  // namespace tk
