// "Header Colors", "Footer Colors" and "Text Colors".
#include "forms/formloop.h"
#include "forms/boxforms.h"
#include "forms/forms.h"

namespace tk {

namespace {

constexpr int kBoxColorForm = 2;
constexpr int kTextColorForm = 5;

void EditBoxColors(Program& program, const BoxKind& kind) {
  FormBlock block(kBoxColorForm);
  FormPlan plan;
  plan.title = std::string(kind.name) + " Colors";
  plan.codes = kPreviewForm;
  plan.fill = [&](FormBlock& f) {
    const BoxSettings& box = program.bulletin.*kind.box;
    f.SetInt(1, box.TextColor);
    f.SetInt(2, box.FillColor);
    f.SetInt(3, box.BorderColor);
    f.SetInt(4, box.ShadowColor);
  };
  plan.action = [&](FormBlock& f, int field) {
    if (field < 1 || field > 4) return false;
    PickFieldColor(program, f, field, BoxColorTitle(field));
    return true;
  };
  // The box's own design number goes to the browser: a fall-back it makes stays in the bulletin.
  plan.preview = [&](FormBlock& f) {
    BoxSettings& box = program.bulletin.*kind.box;
    kind.preview(program, f.Int(1), f.Int(2), f.Int(3), f.Int(4), box.Lines, box.DesignNumber,
                 box.FillChar);
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    BoxSettings& box = program.bulletin.*kind.box;
    const BoxSettings before = box;
    box.TextColor = f.Int(1);
    box.FillColor = f.Int(2);
    box.BorderColor = f.Int(3);
    box.ShadowColor = f.Int(4);
    if (!(box == before)) program.bulletin.Modified = 1;
    return std::nullopt;
  };
  RunForm(program, plan, block);
}

}  // namespace

void EditHeaderColors(Program& program) { EditBoxColors(program, HeaderKind()); }
void EditFooterColors(Program& program) { EditBoxColors(program, FooterKind()); }

void RunTextColorForm(Program& program, const char* title, int16_t text, int16_t highlight,
                      const std::function<void(int16_t, int16_t)>& accepted) {
  FormBlock block(kTextColorForm);
  FormPlan plan;
  plan.title = title;
  plan.fill = [&](FormBlock& f) {
    f.SetInt(1, text);
    f.SetInt(2, highlight);
  };
  plan.action = [&](FormBlock& f, int field) {
    if (field != 1 && field != 2) return false;
    PickFieldColor(program, f, field, field == 1 ? "Text Color" : "Highlight Color");
    return true;
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    accepted(f.Int(1), f.Int(2));
    return std::nullopt;
  };
  RunForm(program, plan, block);
}

void EditTextColors(Program& program) {
  Bulletin& b = program.bulletin;
  RunTextColorForm(program, "Text Colors", b.BodyColor, b.HighlightColor,
                   [&](int16_t text, int16_t highlight) {
                     if (b.BodyColor != text || b.HighlightColor != highlight) b.Modified = 1;
                     b.BodyColor = text;
                     b.HighlightColor = highlight;
                   });
}

}  // namespace tk
