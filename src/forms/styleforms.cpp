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

void EditBoxStyle(App& program, const BoxKind& kind) {
  FormBlock block(kStyleForm);
  FormPlan plan;
  plan.title = std::string(kind.name) + " Style";
  plan.codes = kPreviewForm;
  plan.fill = [&](FormBlock& f) {
    const BoxSettings& box = program.doc.bulletin.*kind.box;
    f.SetInt(StyleField::Design, box.DesignNumber);
    f.SetInt(StyleField::Alignment, box.Alignment);
    f.SetInt(StyleField::FillChar, box.FillChar);
  };
  plan.action = [&](FormBlock& f, int item) {
    if (static_cast<StyleField>(item) != StyleField::Design) return false;
    PickFieldDesign(program, kind, f, StyleField::Design);
    return true;
  };
  // The renderer reads the alignment from the bulletin, so the typed one stands in for the
  // duration of the preview; the design number is the form's copy.
  plan.preview = [&](FormBlock& f) {
    BoxSettings& box = program.doc.bulletin.*kind.box;
    AlignmentRestorer restore{box.Alignment, box.Alignment};
    box.Alignment = f.Int(StyleField::Alignment);
    int16_t design = f.Int(StyleField::Design);
    kind.preview(program, box.TextColor, box.FillColor, box.BorderColor, box.ShadowColor,
                 box.Lines, design, f.Int(StyleField::FillChar));
    f.SetInt(StyleField::Design, design);
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    BoxSettings& box = program.doc.bulletin.*kind.box;
    const BoxSettings before = box;
    box.DesignNumber = f.Int(StyleField::Design);
    box.Alignment = f.Int(StyleField::Alignment);
    box.FillChar = f.Int(StyleField::FillChar);
    if (!(box == before)) program.doc.bulletin.Modified = 1;
    return std::nullopt;
  };
  RunForm(program, plan, block);
}

void EditBoxText(App& program, const BoxKind& kind) {
  FormBlock block(kTextForm);
  FormPlan plan;
  plan.title = std::string(kind.name) + " Text";
  plan.codes = kPreviewForm;
  plan.fill = [&](FormBlock& f) {
    const BoxSettings& box = program.doc.bulletin.*kind.box;
    for (int i = 0; i < 5; ++i)
      f.SetText(FieldAfter(BoxTextField::Line1, i), CleanText(box.Lines[static_cast<size_t>(i)]));
  };
  // Lines not yet accepted are shown from previewLines; the box's own lines stay.
  plan.preview = [&](FormBlock& f) {
    BoxSettings& box = program.doc.bulletin.*kind.box;
    for (int i = 0; i < 5; ++i)
      program.session.previewLines[static_cast<size_t>(i)] = CleanText(f.Text(FieldAfter(BoxTextField::Line1, i)));
    kind.preview(program, box.TextColor, box.FillColor, box.BorderColor, box.ShadowColor,
                 program.session.previewLines, box.DesignNumber, box.FillChar);
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    BoxSettings& box = program.doc.bulletin.*kind.box;
    const BoxSettings before = box;
    for (int i = 0; i < 5; ++i) box.Lines[static_cast<size_t>(i)] = CleanText(f.Text(FieldAfter(BoxTextField::Line1, i)));
    // Lines loaded from a bulletin file carry their padding: only a change of text counts.
    bool changed = false;
    for (size_t i = 0; i < 5; ++i) changed |= TrimRight(before.Lines[i]) != box.Lines[i];
    if (changed) program.doc.bulletin.Modified = 1;
    return std::nullopt;
  };
  RunForm(program, plan, block);
}

}  // namespace

void EditHeaderStyle(App& program) { EditBoxStyle(program, HeaderKind()); }
void EditFooterStyle(App& program) { EditBoxStyle(program, FooterKind()); }
void EditHeaderText(App& program) { EditBoxText(program, HeaderKind()); }
void EditFooterText(App& program) { EditBoxText(program, FooterKind()); }

}  // namespace tk
