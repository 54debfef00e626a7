// "Header Colors", "Footer Colors" and "Text Colors".
#include "forms/formloop.h"
#include "forms/boxforms.h"
#include "forms/forms.h"

namespace tk {

namespace {

// These numbers select the form when its FormBlock is built.
constexpr int kBoxColorForm = 2;
constexpr int kTextColorForm = 5;

// One form serves both boxes: kind holds pointers to members, so the same code reaches Header or
// Footer of the current bulletin. Until the operator accepts, picked colors live only in the form
// block.
void EditBoxColors(App& program, const BoxKind& kind) {
  FormBlock block(kBoxColorForm);
  FormPlan plan;
  plan.title = std::string(kind.name) + " Colors";
  plan.codes = kPreviewForm;
  plan.fill = [&](FormBlock& f) {
    const BoxSettings& box = program.doc.bulletin.*kind.box;
    f.SetInt(ColorField::Text, box.TextColor);
    f.SetInt(ColorField::Fill, box.FillColor);
    f.SetInt(ColorField::Border, box.BorderColor);
    f.SetInt(ColorField::Shadow, box.ShadowColor);
  };
  plan.action = [&](FormBlock& f, int item) {
    // The item number is cast straight to a ColorField and also selects the picker's title and
    // purpose, so these numberings must stay in step. Other items are declined with false.
    if (item < 1 || item > 4) return false;
    PickFieldColor(program, f, static_cast<ColorField>(item), BoxColorTitle(item), BoxColorPurpose(item));
    return true;
  };
  // The box's own design number goes to the browser: a fall-back it makes stays in the bulletin.
  plan.preview = [&](FormBlock& f) {
    BoxSettings& box = program.doc.bulletin.*kind.box;
    // The colors come from the form, so picks not yet accepted are shown, while the lines, design
    // and fill character come from the bulletin.
    kind.preview(program, f.Int(ColorField::Text), f.Int(ColorField::Fill), f.Int(ColorField::Border),
                 f.Int(ColorField::Shadow), box.Lines, box.DesignNumber, box.FillChar);
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    BoxSettings& box = program.doc.bulletin.*kind.box;
    // The copy is taken before the four assignments, so accepting unchanged colors does not mark
    // the bulletin as modified.
    const BoxSettings before = box;
    box.TextColor = f.Int(ColorField::Text);
    box.FillColor = f.Int(ColorField::Fill);
    box.BorderColor = f.Int(ColorField::Border);
    box.ShadowColor = f.Int(ColorField::Shadow);
    if (!(box == before)) program.doc.bulletin.Modified = 1;
    return std::nullopt;
  };
  RunForm(program, plan, block);
}

}  // namespace

void EditHeaderColors(App& program) { EditBoxColors(program, HeaderKind()); }
void EditFooterColors(App& program) { EditBoxColors(program, FooterKind()); }

// Works on values and never touches the bulletin itself; storing the result is left to accepted,
// which is not called when the form is cancelled.
void RunTextColorForm(App& program, const char* title, int16_t text, int16_t highlight,
                      const std::function<void(int16_t, int16_t)>& accepted) {
  FormBlock block(kTextColorForm);
  FormPlan plan;
  plan.title = title;
  plan.fill = [&](FormBlock& f) {
    f.SetInt(TextColorField::Text, text);
    f.SetInt(TextColorField::Highlight, highlight);
  };
  plan.action = [&](FormBlock& f, int item) {
    const auto field = static_cast<TextColorField>(item);
    // The cast takes any item number, so items that are neither of the two fields are turned away
    // before the picker opens.
    if (field != TextColorField::Text && field != TextColorField::Highlight) return false;
    const bool isText = field == TextColorField::Text;
    PickFieldColor(program, f, field, isText ? "Text Color" : "Highlight Color",
                   isText ? "The color of the body's text."
                        : "Colors the numbers of a bulletin menu (--menu).");
    return true;
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    accepted(f.Int(TextColorField::Text), f.Int(TextColorField::Highlight));
    return std::nullopt;
  };
  RunForm(program, plan, block);
}

void EditTextColors(App& program) {
  Bulletin& b = program.doc.bulletin;
  RunTextColorForm(program, "Text Colors", b.BodyColor, b.HighlightColor,
                   [&](int16_t text, int16_t highlight) {
                     // The comparison has to come before the assignments; after them both sides
                     // would be equal and no change would be noticed.
                     if (b.BodyColor != text || b.HighlightColor != highlight) b.Modified = 1;
                     b.BodyColor = text;
                     b.HighlightColor = highlight;
                   });
}

}  // namespace tk
