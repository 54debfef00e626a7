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
constexpr int kDesignField = 5;

void EditBoxDefaults(Program& program, const BoxKind& kind) {
  FormBlock block(kDefaultsForm);
  FormPlan plan;
  plan.title = std::string(kind.name) + " Defaults";
  plan.fill = [&](FormBlock& f) {
    const BoxSettings& d = program.settings.*kind.defaults;
    const int16_t values[] = {d.TextColor,    d.FillColor, d.BorderColor, d.ShadowColor,
                              d.DesignNumber, d.Alignment, d.FillChar};
    for (int i = 1; i <= 7; ++i) f.SetInt(i, values[i - 1]);
    for (int i = 1; i <= 5; ++i) f.SetText(7 + i, CleanText(d.Lines[static_cast<size_t>(i - 1)]));
  };
  plan.action = [&](FormBlock& f, int field) {
    if (field >= 1 && field <= 4) {
      PickFieldColor(program, f, field, BoxColorTitle(field));
      return true;
    }
    if (field != kDesignField) return false;
    PickFieldDesign(program, kind, f, kDesignField);
    return true;
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    BoxSettings& d = program.settings.*kind.defaults;
    d.TextColor = f.Int(1);
    d.FillColor = f.Int(2);
    d.BorderColor = f.Int(3);
    d.ShadowColor = f.Int(4);
    d.DesignNumber = f.Int(5);
    d.Alignment = f.Int(6);
    d.FillChar = f.Int(7);
    // The stored default lines keep their full width; applying them cleans them.
    for (int i = 1; i <= 5; ++i) d.Lines[static_cast<size_t>(i - 1)] = f.Text(7 + i);
    SaveSettings(program);
    return std::nullopt;
  };
  RunForm(program, plan, block);
}

}  // namespace

void EditHeaderDefaults(Program& program) { EditBoxDefaults(program, HeaderKind()); }
void EditFooterDefaults(Program& program) { EditBoxDefaults(program, FooterKind()); }

void EditTextDefaults(Program& program) {
  Settings& s = program.settings;
  // The current bulletin keeps its own colours; only new settings start from these.
  RunTextColorForm(program, "Text Defaults", s.DefaultBodyColor, s.DefaultHighlightColor,
                   [&](int16_t text, int16_t highlight) {
                     s.DefaultBodyColor = text;
                     s.DefaultHighlightColor = highlight;
                     SaveSettings(program);
                   });
}

void EditDirectories(Program& program) {
  Settings& s = program.settings;
  FormBlock block(kDirectoriesForm);
  FormPlan plan;
  plan.title = "Directories Setup";
  plan.fill = [&](FormBlock& f) {
    for (int i = 1; i <= 9; ++i) f.SetText(i, CleanText(s.Directories[static_cast<size_t>(i - 1)]));
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    // A directory and a file name are joined without a separator, so every entry that is
    // not blank must end with "\". An entry that fills the field leaves no room for it and
    // would send the display files to a wrong name: it is refused, nothing is stored.
    std::array<std::string, 9> entries;
    for (int i = 1; i <= 9; ++i) {
      std::string dir = CleanText(f.Text(i));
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

void EditOutputSettings(Program& program) {
  Settings& s = program.settings;
  FormBlock block(kOutputForm);
  FormPlan plan;
  // (no title: the stored screen's own title stays)
  plan.enterAccepts = true;
  plan.fill = [&](FormBlock& f) {
    f.SetText(1, s.ColorExt);
    f.SetText(2, s.PlainExt);
    f.SetInt(3, s.CodeStyle);
    f.SetText(4, CleanText(s.EditorCommand));
    f.SetInt(5, s.DefaultOutputDir);
  };
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    s.ColorExt = f.Text(1);  // three characters as they stand, blanks included
    s.PlainExt = f.Text(2);
    s.CodeStyle = f.Int(3);
    s.EditorCommand = CleanText(f.Text(4));
    s.DefaultOutputDir = f.Int(5);
    SaveSettings(program);
    return std::nullopt;
  };
  RunForm(program, plan, block);
}

}  // namespace tk
