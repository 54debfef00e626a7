// The forms that edit the configuration: "Header Defaults", "Footer Defaults", "Text Defaults",
// "Directories Setup" and the output settings. Each saves the configuration when accepted.
#include "document/storage.h"
#include "forms/formloop.h"
#include "forms/boxforms.h"
#include "forms/forms.h"

namespace tk {

namespace {

constexpr int kDefaultsForm = 6;
constexpr int kDirectoriesForm = 7;
constexpr int kOutputForm = 8;

void EditBoxDefaults(App& program, const BoxKind& kind) {
  FormBlock block(kDefaultsForm);
  FormPlan plan;
  plan.title = std::string(kind.name) + " Defaults";
  plan.fill = [&](FormBlock& f) {
    const BoxSettings& d = program.doc.settings.*kind.defaults;
    f.SetInt(DefaultsField::Text, d.TextColor);
    f.SetInt(DefaultsField::Fill, d.FillColor);
    f.SetInt(DefaultsField::Border, d.BorderColor);
    f.SetInt(DefaultsField::Shadow, d.ShadowColor);
    f.SetInt(DefaultsField::Design, d.DesignNumber);
    f.SetInt(DefaultsField::Alignment, d.Alignment);
    f.SetInt(DefaultsField::FillChar, d.FillChar);
    for (int i = 0; i < 5; ++i)
      f.SetText(FieldAfter(DefaultsField::Line1, i), CleanText(d.Lines[static_cast<size_t>(i)]));
  };
  // The four colour items come first, as in the box colour form.
  plan.action = [&](FormBlock& f, int item) {
    if (item >= 1 && item <= 4) {
      PickFieldColor(program, f, static_cast<DefaultsField>(item), BoxColorTitle(item), BoxColorPurpose(item));
      return true;
    }
    if (static_cast<DefaultsField>(item) != DefaultsField::Design) return false;
    PickFieldDesign(program, kind, f, DefaultsField::Design);
    return true;
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    BoxSettings& d = program.doc.settings.*kind.defaults;
    d.TextColor = f.Int(DefaultsField::Text);
    d.FillColor = f.Int(DefaultsField::Fill);
    d.BorderColor = f.Int(DefaultsField::Border);
    d.ShadowColor = f.Int(DefaultsField::Shadow);
    d.DesignNumber = f.Int(DefaultsField::Design);
    d.Alignment = f.Int(DefaultsField::Alignment);
    d.FillChar = f.Int(DefaultsField::FillChar);
    // The stored default lines keep their full width; applying them cleans them.
    for (int i = 0; i < 5; ++i) d.Lines[static_cast<size_t>(i)] = f.Text(FieldAfter(DefaultsField::Line1, i));
    SaveSettings(program);
    return std::nullopt;
  };
  RunForm(program, plan, block);
}

}  // namespace

void EditHeaderDefaults(App& program) { EditBoxDefaults(program, HeaderKind()); }
void EditFooterDefaults(App& program) { EditBoxDefaults(program, FooterKind()); }

void EditTextDefaults(App& program) {
  Settings& s = program.doc.settings;
  // The current bulletin keeps its own colours; only new settings start from these.
  RunTextColorForm(program, "Text Defaults", s.DefaultBodyColor, s.DefaultHighlightColor,
                   [&](int16_t text, int16_t highlight) {
                     s.DefaultBodyColor = text;
                     s.DefaultHighlightColor = highlight;
                     SaveSettings(program);
                   });
}

void EditDirectories(App& program) {
  Settings& s = program.doc.settings;
  FormBlock block(kDirectoriesForm);
  FormPlan plan;
  plan.title = "Directories Setup";
  plan.fill = [&](FormBlock& f) {
    for (int i = 0; i < 9; ++i)
      f.SetText(FieldAfter(DirectoryField::Dir1, i), CleanText(s.Directories[static_cast<size_t>(i)]));
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    // A directory and a file name are joined without a separator, so every entry that is
    // not blank must end with "\". An entry that fills the field leaves no room for it and
    // would send the display files to a wrong name: it is refused, nothing is stored.
    std::array<std::string, 9> entries;
    for (int i = 1; i <= 9; ++i) {
      std::string dir = CleanText(f.Text(FieldAfter(DirectoryField::Dir1, i - 1)));
      if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
      if (static_cast<int>(dir.size()) > kDirWidth)
        return Refusal{i, "Directory " + std::to_string(i) + " Is Too Long: At Most " +
                              std::to_string(kDirWidth - 1) + " Characters And A Final \\!"};
      entries[static_cast<size_t>(i - 1)] = PadTo(dir, kDirWidth);
    }
    s.Directories = entries;
    SaveSettings(program);
    return std::nullopt;
  };
  RunForm(program, plan, block);
}

void EditOutputSettings(App& program) {
  Settings& s = program.doc.settings;
  FormBlock block(kOutputForm);
  FormPlan plan;
  // (no title: the stored screen's own title stays)
  plan.enterAccepts = true;
  plan.fill = [&](FormBlock& f) {
    f.SetText(OutputField::ColorExt, s.ColorExt);
    f.SetText(OutputField::PlainExt, s.PlainExt);
    f.SetInt(OutputField::CodeStyle, s.CodeStyle);
    f.SetText(OutputField::EditorCommand, CleanText(s.EditorCommand));
    f.SetInt(OutputField::DefaultDir, s.DefaultOutputDir);
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    s.ColorExt = f.Text(OutputField::ColorExt);  // three characters as they stand, blanks included
    s.PlainExt = f.Text(OutputField::PlainExt);
    s.CodeStyle = f.Int(OutputField::CodeStyle);
    s.EditorCommand = CleanText(f.Text(OutputField::EditorCommand));
    s.DefaultOutputDir = f.Int(OutputField::DefaultDir);
    SaveSettings(program);
    return std::nullopt;
  };
  RunForm(program, plan, block);
}

}  // namespace tk
