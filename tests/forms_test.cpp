// The settings forms on the scripted kit with the shipped form, help and design files: each
// form opened from its menu code or its hot key, edited, accepted or cancelled.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "document/config.h"
#include "document/storage.h"
#include "forms/forms.h"
#include "kit/kitprobe.h"
#include "render/preview.h"
#include "shell_fixture.h"

namespace tk {
namespace {

// Keys as a script: plain characters are typed; {F1}, {F10}, {Tab}, {Esc}, {Enter}, {Down},
// {Right}, {Del}, {Mouse} (right button) and {Alt-X} stand for those keys.
void Script(ScriptedBackend& s, const std::string& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '{') {
      s.Push(keys::Ascii(keys[i]));
      continue;
    }
    const size_t end = keys.find('}', i);
    const std::string k = keys.substr(i + 1, end - i - 1);
    i = end;
    if (k[0] == 'F') s.Push(keys::F(std::stoi(k.substr(1))));
    else if (k == "Tab") s.Push(keys::Tab());
    else if (k == "Esc") s.Push(keys::Esc());
    else if (k == "Enter") s.Push(keys::Enter());
    else if (k == "Down") s.Push(keys::Ext(scan::Down));
    else if (k == "Right") s.Push(keys::Ext(scan::Right));
    else if (k == "Del") s.Push(keys::Ext(scan::Del));
    else if (k == "Mouse") s.RightClick(12, 40);
    else if (k.rfind("Alt-", 0) == 0) s.Push(keys::Alt(k[4]));
    else ADD_FAILURE() << "unknown key " << k;
  }
}

// How a form is reached: a menu code (run after start-up) or a hot key Fn (through the
// event loop, right after start-up).
struct Route {
  Command menu = Command::None;
  int hotKey = 0;
};
Route Menu(Command command) { return {command, 0}; }
Route Hot(int fn) { return {Command::None, fn}; }
std::string Describe(const Route& r) {
  return r.menu != Command::None ? "menu " + std::string(CommandName(r.menu)) : "F" + std::to_string(r.hotKey);
}

// The bulletin right after start-up without a configuration: the defaults applied.
Bulletin StartBulletin() {
  Bulletin b;
  b.Header = DefaultBoxSettings();
  for (auto& line : b.Header.Lines) line = CleanText(line);
  b.Footer = b.Header;
  b.BodyColor = 7;
  b.HighlightColor = 15;
  return b;
}

// Every field of a bulletin as text, so that a failure names what differs.
std::string Describe(const Bulletin& b) {
  std::string out = "Name '" + b.Name + "' ColorMode " + b.ColorMode + " OutputDir " + std::to_string(b.OutputDir) +
                    " flags " + std::to_string(b.ClearScreen) + std::to_string(b.NoPause) +
                    std::to_string(b.NoStop) + std::to_string(b.PauseAtEnd);
  for (const auto* box : {&b.Header, &b.Footer}) {
    out += box == &b.Header ? "\nHeader" : "\nFooter";
    for (int v : {box->TextColor, box->FillColor, box->BorderColor, box->ShadowColor, box->DesignNumber,
                  box->Alignment, box->FillChar})
      out += " " + std::to_string(v);
    for (const auto& line : box->Lines) out += " '" + line + "'";
  }
  return out + "\nBody " + std::to_string(b.BodyColor) + " " + std::to_string(b.HighlightColor) +
         " Modified " + std::to_string(b.Modified);
}

class Forms : public testing::ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    if (std::filesystem::file_size(kFormFile) == 0 || std::filesystem::file_size(kHelpFile) == 0)
      GTEST_SKIP() << "the built form or help file is still an empty placeholder";
  }
  // Starts the program and leaves it waiting in its event loop, the menu bar off as the
  // shell has it while a command runs.
  void Start() {
    ASSERT_EQ(Run(""), -1);
    kit.MenuBarOff();
    auto shown = program.services.onMessageLine;
    program.services.onMessageLine = [this, shown](const std::string& m) {
      messages.push_back(m);
      shown(m);
    };
  }
  // Runs the form behind the route with the keys, to its end.
  void Open(const Route& r, const std::string& keys, const std::function<void()>& prepare = {}) {
    if (r.hotKey) {
      screen.Push(keys::F(r.hotKey));
      Script(screen, keys);
      ASSERT_EQ(Run(""), -1);
    } else {
      Start();
      if (prepare) prepare();
      Script(screen, keys);
      RunCommand(program, r.menu);
    }
    EXPECT_EQ(screen.Pending(), 0u) << "keys left over; messages: " << ::testing::PrintToString(messages) << "\n" << screen.Dump();
  }
  // Runs the menu command until the keys run out; the window on top is left standing.
  // The current window as it waits for the next key, once the keys are used up.
  std::optional<Window> OpenUntilWaiting(Command command, const std::string& keys) {
    Start();
    Script(screen, keys);
    return WindowWhenWaiting([&] { RunCommand(program, command); });
  }
  // Runs run until the keys run out and gives the current window as it waited then.
  std::optional<Window> WindowWhenWaiting(const std::function<void()>& run) {
    std::optional<Window> waiting;
    screen.onExhausted = [&] {
      if (Window* w = KitProbe(kit).GetWindow(KitProbe(kit).CurrentWindow())) waiting = *w;
    };
    EXPECT_THROW(run(), ScriptExhausted);
    screen.onExhausted = nullptr;
    return waiting;
  }
  // The cells of screen rows 5-20, where the design browser stands.
  std::vector<Cell> BrowserCells() const {
    std::vector<Cell> cells;
    for (int r = 5; r <= 20; ++r)
      for (int c = 1; c <= kScreenCols; ++c) cells.push_back(screen.At(r, c));
    return cells;
  }
  // The record of a design that draws nothing, of kind letter kind.
  static std::string DesignBytes(char kind, const std::string& description) {
    DesignRecord d = EmptyDesign();
    d.Kind = kind;
    d.Description = PadTo(description, 50);
    return SerializeDesignRecord(d);
  }
  // Puts the library in place of the shipped one and indexes it as the start-up does.
  void UseLibrary(const std::string& bytes) {
    Write(kLibraryFile, bytes);
    ASSERT_TRUE(BuildDesignIndex(program.doc.headerList, program.doc.footerList).ok());
  }
  // The text of a row of the window.
  static std::string RowText(Window& w, int row) {
    std::string text;
    for (int col = 1; col <= w.cols; ++col) text += static_cast<char>(w.at(row, col).ch);
    return text;
  }
  std::vector<std::string> messages;
};

struct BulletinCase {
  const char* what;
  Route route;
  const char* keys;
  std::function<void(Bulletin&)> change;  // what the form leaves changed
};

class BulletinForms : public Forms, public ::testing::WithParamInterface<BulletinCase> {};

TEST_P(BulletinForms, EditAcceptOrCancel) {
  const BulletinCase& c = GetParam();
  Open(c.route, c.keys);
  Bulletin expected = StartBulletin();
  if (c.change) c.change(expected);
  expected.Modified = expected == StartBulletin() ? 0 : 1;
  EXPECT_EQ(Describe(program.doc.bulletin), Describe(expected)) << c.what << " through " << Describe(c.route);
  EXPECT_EQ(Read(kConfigFile), "") << "the bulletin's forms leave the configuration alone";
  EXPECT_EQ(KitProbe(kit).CurrentWindow(), program.session.messageWindow) << "the form's window is closed";
}

void PrintTo(const BulletinCase& c, std::ostream* os) { *os << c.what; }

INSTANTIATE_TEST_SUITE_P(
    Colors, BulletinForms,
    ::testing::Values(
        BulletinCase{"header colours typed, F10", Menu(Command::EditHeaderColors), "31{Tab}112{Tab}{Tab}120{F10}",
                     [](Bulletin& b) { b.Header.TextColor = 31, b.Header.FillColor = 112, b.Header.ShadowColor = 120; }},
        BulletinCase{"header colours through the event loop, Ok", Hot(2), "{Tab}{Tab}79{Alt-O}",
                     [](Bulletin& b) { b.Header.BorderColor = 79; }},
        BulletinCase{"footer colours, F10 from the Ok button", Menu(Command::EditFooterColors), "30{Tab}{Tab}{Tab}{Tab}{F10}",
                     [](Bulletin& b) { b.Footer.TextColor = 30; }},
        BulletinCase{"footer colours through the event loop, Esc", Hot(5), "30{Esc}", {}},
        BulletinCase{"footer colours, Cancel button", Menu(Command::EditFooterColors), "30{Alt-C}", {}},
        BulletinCase{"other bound keys do nothing in a form", Menu(Command::EditHeaderColors), "31{F2}{F3}{F5}{F9}{Esc}", {}},
        BulletinCase{"F1 on a colour field picks", Menu(Command::EditHeaderColors), "{F1}{Down}{Enter}{F10}",
                     [](Bulletin& b) { b.Header.TextColor = 14 + 16; }},
        BulletinCase{"the right button on a colour field picks", Menu(Command::EditHeaderColors), "{Tab}{Mouse}{Down}{Right}{Enter}{F10}",
                     [](Bulletin& b) { b.Header.FillColor = 7 + 16 + 1; }},
        BulletinCase{"a cancelled pick leaves the field", Menu(Command::EditFooterColors), "{F1}{Down}{Esc}{F10}", {}},
        BulletinCase{"Esc after several picks", Menu(Command::EditHeaderColors), "{F1}{Down}{Enter}{Tab}{F1}{Down}{Enter}{Esc}", {}},
        BulletinCase{"preview, then cancel", Menu(Command::EditHeaderColors), "31{Alt-P}{Enter}{Alt-C}", {}},
        BulletinCase{"text colours", Menu(Command::EditTextColors), "30{Tab}{F1}{Down}{Enter}{F10}",
                     [](Bulletin& b) { b.BodyColor = 30, b.HighlightColor = 15 + 16; }},
        BulletinCase{"text colours cancelled", Menu(Command::EditTextColors), "30{Esc}", {}},
        BulletinCase{"accepted unchanged", Menu(Command::EditTextColors), "{F10}", {}}));

INSTANTIATE_TEST_SUITE_P(
    Styles, BulletinForms,
    ::testing::Values(
        BulletinCase{"header style typed", Menu(Command::EditHeaderStyle), "3{Tab}2{Tab}219{F10}",
                     [](Bulletin& b) { b.Header.DesignNumber = 3, b.Header.Alignment = 2, b.Header.FillChar = 219; }},
        BulletinCase{"footer style through the event loop", Hot(6), "{Tab}3{Alt-O}",
                     [](Bulletin& b) { b.Footer.Alignment = 3; }},
        BulletinCase{"a design picked from the list", Menu(Command::EditHeaderStyle), "{F1}{Down}{Down}{Enter}{F10}",
                     [](Bulletin& b) { b.Header.DesignNumber = 3; }},
        BulletinCase{"the list cancelled", Menu(Command::EditFooterStyle), "{F1}{Down}{Esc}{F10}", {}},
        BulletinCase{"a pick, then Esc", Menu(Command::EditHeaderStyle), "{F1}{Down}{Enter}{Esc}", {}},
        BulletinCase{"F1 elsewhere shows help", Menu(Command::EditFooterStyle), "{Tab}{F1}{Esc}3{F10}",
                     [](Bulletin& b) { b.Footer.Alignment = 3; }},
        BulletinCase{"preview of a typed alignment, then cancel", Menu(Command::EditHeaderStyle), "{Tab}3{Alt-P}{Enter}{Alt-C}", {}},
        BulletinCase{"preview of a design out of range, then cancel", Hot(3), "99{Alt-P}{Esc}{Esc}", {}}));

INSTANTIATE_TEST_SUITE_P(
    Texts, BulletinForms,
    ::testing::Values(
        BulletinCase{"header text", Menu(Command::EditHeaderText), "  NEWS  {Tab}Second{F10}",
                     [](Bulletin& b) { b.Header.Lines[0] = "NEWS", b.Header.Lines[1] = "Second"; }},
        BulletinCase{"footer text through the event loop", Hot(7), "{Tab}{Tab}Third{Alt-O}",
                     [](Bulletin& b) { b.Footer.Lines[2] = "Third"; }},
        BulletinCase{"a line of blanks", Menu(Command::EditFooterText), "     {F10}", {}},
        BulletinCase{"preview of edited lines, then cancel", Menu(Command::EditHeaderText), "Edited{Alt-P}{Enter}{Esc}", {}}));

// Whatever took the focus away for a while (a help page, the colour picker, a design list), the
// first key typed when the number field has it again replaces the number.
INSTANTIATE_TEST_SUITE_P(
    BackToANumber, BulletinForms,
    ::testing::Values(
        BulletinCase{"after a help page", Hot(3), "{Tab}{Tab}{F1}{Esc}5{F10}",
                     [](Bulletin& b) { b.Header.FillChar = 5; }},
        BulletinCase{"after a pick", Hot(2), "{F1}{Right}{Enter}5{F10}",
                     [](Bulletin& b) { b.Header.TextColor = 5; }},
        BulletinCase{"after a cancelled pick", Hot(2), "{F1}{Esc}5{F10}",
                     [](Bulletin& b) { b.Header.TextColor = 5; }},
        BulletinCase{"after the cursor moved and a pick", Menu(Command::EditTextColors), "{Right}{F1}{Esc}5{F10}",
                     [](Bulletin& b) { b.BodyColor = 5; }},
        BulletinCase{"after a design list", Menu(Command::EditFooterStyle), "{F1}{Esc}2{F10}",
                     [](Bulletin& b) { b.Footer.DesignNumber = 2; }}));

TEST_F(Forms, TextPreviewShowsTheEditedLinesAndKeepsTheBox) {
  const std::optional<Window> top = OpenUntilWaiting(Command::EditHeaderText, "Edited{Tab}Lines{Alt-P}");
  ASSERT_TRUE(top);
  const std::vector<Cell> browser = BrowserCells();
  EXPECT_EQ(program.session.previewLines[0], "Edited");
  EXPECT_EQ(program.session.previewLines[1], "Lines");
  EXPECT_EQ(program.doc.bulletin.Header.Lines[0], "");
  // The same browser, called with the lines the form gave it.
  int16_t design = program.doc.bulletin.Header.DesignNumber;
  const BoxSettings& h = program.doc.bulletin.Header;
  EXPECT_THROW(PreviewHeaderBox(program, h.TextColor, h.FillColor, h.BorderColor, h.ShadowColor,
                                program.session.previewLines, design, h.FillChar),
               ScriptExhausted);
  EXPECT_TRUE(BrowserCells() == browser);
}

TEST_F(Forms, PreviewsShowTheBlocksValues) {
  struct Case {
    Command code;
    const char* keys;
    int text, fill, alignment, fillChar;
  } cases[] = {
      {Command::EditHeaderColors, "31{Tab}112{Alt-P}", 31, 112, 1, 177},  // colours of the block, the box's own style
      {Command::EditHeaderStyle, "{Tab}3{Tab}219{Alt-P}", 14, 7, 3, 219},  // the typed alignment and fill character
  };
  for (const Case& c : cases) {
    // With text in the box, the alignment shows.
    Start();
    program.doc.bulletin.Header.Lines[0] = "NEWS";
    Script(screen, c.keys);
    EXPECT_THROW(RunCommand(program, c.code), ScriptExhausted);
    const std::vector<Cell> fromForm = BrowserCells();
    EXPECT_EQ(program.doc.bulletin.Header.Alignment, 1) << "the bulletin keeps its alignment";

    Bulletin b = program.doc.bulletin;
    b.Header.Alignment = static_cast<int16_t>(c.alignment);
    program.doc.bulletin = b;
    int16_t design = b.Header.DesignNumber;
    EXPECT_THROW(PreviewHeaderBox(program, c.text, c.fill, b.Header.BorderColor, b.Header.ShadowColor,
                                  b.Header.Lines, design, c.fillChar),
                 ScriptExhausted);
    EXPECT_TRUE(BrowserCells() == fromForm) << "menu " << c.code;
  }
}

TEST_F(Forms, ColourFormPreviewKeepsTheFallBackOfTheBoxsOwnDesign) {
  // The colour form hands the box's own design number to the browser: the fall-back to 1
  // stays in the bulletin even though the form is cancelled. The style form hands its copy.
  Open(Menu(Command::EditHeaderColors), "{Alt-P}{Enter}{Esc}", [&] { program.doc.bulletin.Header.DesignNumber = 99; });
  EXPECT_EQ(program.doc.bulletin.Header.DesignNumber, 1);
  EXPECT_EQ(program.doc.bulletin.Modified, 0);
  Open(Menu(Command::EditHeaderStyle), "{Alt-P}{Enter}{Esc}", [&] { program.doc.bulletin.Header.DesignNumber = 99; });
  EXPECT_EQ(program.doc.bulletin.Header.DesignNumber, 99);
}

TEST_F(Forms, FieldActionOpensThePickerOnColourFieldsAndHelpElsewhere) {
  struct Case {
    Command code;
    const char* keys;
    const char* picker;  // the title of the colour picker, or nullptr for a help page
  } cases[] = {
      {Command::EditHeaderColors, "{F1}", "Text Color"},           {Command::EditHeaderColors, "{Tab}{Mouse}", "Fill Color"},
      {Command::EditFooterColors, "{Tab}{Tab}{F1}", "Border Color"}, {Command::EditFooterColors, "{Tab}{Tab}{Tab}{Mouse}", "Shadow Color"},
      {Command::EditHeaderColors, "{Tab}{Tab}{Tab}{Tab}{F1}", nullptr}, {Command::EditTextColors, "{Tab}{F1}", "Highlight Color"},
      {Command::EditTextColors, "{Tab}{Tab}{Mouse}", nullptr},    {Command::EditHeaderDefaults, "{Tab}{Tab}{Tab}{F1}", "Shadow Color"},
      {Command::EditFooterDefaults, "{Tab}{Tab}{Tab}{Tab}{Tab}{F1}", nullptr}, {Command::EditTextDefaults, "{F1}", "Text Color"},
      {Command::EditHeaderText, "{F1}", nullptr},                 {Command::EditDirectories, "{Mouse}", nullptr},
      {Command::EditOutputSettings, "{Tab}{Tab}{F1}", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<Window> top = OpenUntilWaiting(c.code, c.keys);
    ASSERT_TRUE(top) << c.code << " " << c.keys;
    if (c.picker) {
      EXPECT_EQ(top->titles[2], c.picker) << c.code << " " << c.keys;
    } else {
      EXPECT_TRUE(top->options & wopt::HelpWindow) << c.code << " " << c.keys << ": a help page";
    }
  }
}

// The right button picks for the colour field under the pointer, not for the focused first one.
TEST_F(Forms, TheRightButtonPicksForTheClickedField) {
  using Colour = std::function<int16_t(const Bulletin&)>;
  struct Case {
    Command code;
    int field;
    Colour clicked, first;
  } cases[] = {
      {Command::EditHeaderColors, 3, [](const Bulletin& b) { return b.Header.BorderColor; },
       [](const Bulletin& b) { return b.Header.TextColor; }},
      {Command::EditFooterColors, 4, [](const Bulletin& b) { return b.Footer.ShadowColor; },
       [](const Bulletin& b) { return b.Footer.TextColor; }},
      {Command::EditTextColors, 2, [](const Bulletin& b) { return b.HighlightColor; },
       [](const Bulletin& b) { return b.BodyColor; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::optional<Window> form = OpenUntilWaiting(c.code, "");
    ASSERT_TRUE(form);
    const FormItem* target = nullptr;
    for (const FormItem& item : form->items())
      if (item.rec.itemNumber == c.field) target = &item;
    ASSERT_NE(target, nullptr);
    const Bulletin before = program.doc.bulletin;
    Start();
    screen.RightClick(form->row + target->rec.row, form->col + target->rec.col);
    Script(screen, "{Right}{Enter}{F10}");
    RunCommand(program, c.code);
    EXPECT_NE(c.clicked(program.doc.bulletin), c.clicked(before)) << "the clicked field got the pick";
    EXPECT_EQ(c.first(program.doc.bulletin), c.first(before)) << "the focused field kept its colour";
  }
}

TEST_F(Forms, DesignPickListsAreSizedByTheirEntries) {
  struct Case {
    int entries;
    int height;  // rows of the list's window, frame included
  } cases[] = {{1, 3}, {3, 5}, {14, 16}, {15, 16}, {20, 16}};
  for (const Case& c : cases) {
    Start();
    std::string library;
    for (int d = 1; d <= c.entries; ++d) library += DesignBytes('H', "  Design " + std::to_string(d));
    UseLibrary(library);
    // The list as it waits, after End has gone to its last entry.
    screen.Push(keys::Ext(scan::End));
    std::optional<Window> w = WindowWhenWaiting([&] { PickHeaderDesign(program); });
    ASSERT_TRUE(w);
    EXPECT_EQ(w->height + (w->bordered() ? 2 : 0), c.height) << c.entries << " entries";
    // Every entry is in the list, cleaned: the last one shown at the end is the last design.
    const std::string last = RowText(*w, w->rows);
    std::string want = " Design " + std::to_string(c.entries);
    want.resize(static_cast<size_t>(w->cols), ' ');
    EXPECT_EQ(last, want) << c.entries << " entries";
  }
  std::filesystem::copy_file(std::filesystem::path(TK_DATA_DIR) / kLibraryFile, kLibraryFile,
                             std::filesystem::copy_options::overwrite_existing);
  Start();
  Script(screen, "{Down}{Enter}");
  EXPECT_EQ(PickFooterDesign(program), 2);
  Script(screen, "{Esc}");
  EXPECT_EQ(PickFooterDesign(program), -1);
}

// The lists read their descriptions from the library as they show them: each list shows the
// records of its kind, and typing ahead finds an entry that is not on the screen yet.
TEST_F(Forms, DesignPickListsShowTheDescriptionsOfTheirRecords) {
  struct Case {
    int (*pick)(App&);
    std::vector<std::string> rows;
    char letter;
    int found;
  } cases[] = {
      {PickHeaderDesign, {" Alpha", " Charlie", " Echo"}, 'e', 3},
      {PickFooterDesign, {" Bravo", " Charlie", " Delta"}, 'd', 3},
  };
  for (const Case& c : cases) {
    Start();
    UseLibrary(DesignBytes('H', "  Alpha") + DesignBytes('F', "Bravo") + DesignBytes(' ', "Charlie") +
               DesignBytes('f', "Delta") + DesignBytes('h', "Echo"));
    std::optional<Window> w = WindowWhenWaiting([&] { c.pick(program); });
    ASSERT_TRUE(w);
    ASSERT_EQ(w->rows, 3);
    for (int r = 1; r <= 3; ++r) {
      std::string want = c.rows[static_cast<size_t>(r - 1)];
      want.resize(static_cast<size_t>(w->cols), ' ');
      EXPECT_EQ(RowText(*w, r), want) << "row " << r;
    }
    Start();
    screen.Push(keys::Ascii(c.letter));
    screen.Push(keys::Enter());
    EXPECT_EQ(c.pick(program), c.found) << "typed " << c.letter;
  }
}

// A bulletin keeps a design number in 16 bits: a larger library offers its designs up to the last
// position a bulletin can name, each under its own description.
TEST_F(Forms, APickListEndsAtTheLastPositionABulletinCanName) {
  Start();
  // A sparse file: the records not written are zeros, of neither kind, so in both lists.
  Write(kLibraryFile, "");
  std::filesystem::resize_file(kLibraryFile, 32770LL * kDesignRecordSize);
  {
    std::fstream f(kLibraryFile, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(32766LL * kDesignRecordSize);
    f << DesignBytes(' ', "Last to choose") << DesignBytes(' ', "Past the end");
  }
  ASSERT_TRUE(BuildDesignIndex(program.doc.headerList, program.doc.footerList).ok());
  ASSERT_EQ(program.doc.headerList.count(), 32770);
  screen.Push(keys::Ext(scan::End));
  std::optional<Window> w = WindowWhenWaiting([&] { PickHeaderDesign(program); });
  ASSERT_TRUE(w);
  std::string want = " Last to choose";
  want.resize(static_cast<size_t>(w->cols), ' ');
  EXPECT_EQ(RowText(*w, w->rows), want);
  Start();
  screen.Push(keys::Ext(scan::End));
  screen.Push(keys::Enter());
  EXPECT_EQ(PickHeaderDesign(program), 32767);
}

// A library cut short after the start: the list cannot read a description, the form ends with
// the file and the reason in the message window, and the next command works as ever.
TEST_F(Forms, ADescriptionThatCannotBeReadIsReportedAndTheProgramGoesOn) {
  Start();
  const std::string shipped = Read(kLibraryFile);
  Write(kLibraryFile, shipped.substr(0, kDesignRecordSize));
  const Bulletin before = program.doc.bulletin;
  Script(screen, "{F1}");
  RunCommand(program, Command::EditFooterStyle);
  EXPECT_EQ(screen.Pending(), 0u);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Error: TESSERA2.TDL - the file ends early");
  EXPECT_EQ(KitProbe(kit).CurrentWindow(), program.session.messageWindow) << "no window of the form is left";
  EXPECT_EQ(Describe(program.doc.bulletin), Describe(before));

  Write(kLibraryFile, shipped);
  Script(screen, "{F1}{Down}{Enter}{F10}");
  RunCommand(program, Command::EditFooterStyle);
  EXPECT_EQ(screen.Pending(), 0u);
  EXPECT_EQ(program.doc.bulletin.Footer.DesignNumber, 2);
}

TEST_F(Forms, AnEmptyDesignListLeavesTheFieldWithAMessage) {
  Open(Menu(Command::EditFooterStyle), "{F1}{F10}", [&] {
    program.doc.footerList = DesignList{};
    program.doc.bulletin.Footer.DesignNumber = 4;
  });
  EXPECT_EQ(program.doc.bulletin.Footer.DesignNumber, 4);
  EXPECT_EQ(program.doc.bulletin.Modified, 0);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "No Footer Designs in TESSERA2.TDL!");
}

struct SettingsCase {
  const char* what;
  Command menu;
  std::string keys;
  std::function<void(Settings&)> change;  // nullptr: cancelled, nothing saved
};

class SettingsForms : public Forms, public ::testing::WithParamInterface<SettingsCase> {};
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.what; }

TEST_P(SettingsForms, EditAcceptOrCancel) {
  const SettingsCase& c = GetParam();
  Open(Menu(c.menu), c.keys);
  Settings expected;
  if (c.change) {
    c.change(expected);
    EXPECT_EQ(SerializeSettings(program.doc.settings), SerializeSettings(expected)) << c.what;
    EXPECT_EQ(Read(kConfigFile), SerializeSettings(expected)) << c.what << ": saved at once";
  } else {
    EXPECT_EQ(SerializeSettings(program.doc.settings), SerializeSettings(expected)) << c.what;
    EXPECT_EQ(Read(kConfigFile), "") << c.what << ": nothing saved";
  }
  EXPECT_EQ(Describe(program.doc.bulletin), Describe(StartBulletin())) << c.what << ": the bulletin keeps its own values";
  EXPECT_EQ(KitProbe(kit).CurrentWindow(), program.session.messageWindow) << "the form's window is closed";
}

const std::string kSixty(60, 'D');

INSTANTIATE_TEST_SUITE_P(
    Defaults, SettingsForms,
    ::testing::Values(
        SettingsCase{"header defaults", Command::EditHeaderDefaults, "30{Tab}{Tab}{Tab}{Tab}{Tab}2{Tab}{Tab}  Line one{F10}",
                     [](Settings& s) {
                       s.HeaderDefaults.TextColor = 30;
                       s.HeaderDefaults.Alignment = 2;
                       s.HeaderDefaults.Lines[0] = PadTo("  Line one", 70);  // kept as typed
                     }},
        SettingsCase{"footer defaults, design picked, colour picked", Command::EditFooterDefaults,
                     "{Tab}{F1}{Down}{Enter}{Tab}{Tab}{Tab}{F1}{Down}{Down}{Enter}{Alt-O}",
                     [](Settings& s) {
                       s.FooterDefaults.FillColor = 7 + 16;
                       s.FooterDefaults.DesignNumber = 3;
                     }},
        SettingsCase{"header defaults cancelled", Command::EditHeaderDefaults, "30{Esc}", nullptr},
        SettingsCase{"footer defaults, Cancel button", Command::EditFooterDefaults, "30{Alt-C}", nullptr},
        SettingsCase{"text defaults", Command::EditTextDefaults, "30{Tab}47{F10}",
                     [](Settings& s) { s.DefaultBodyColor = 30, s.DefaultHighlightColor = 47; }},
        SettingsCase{"text defaults cancelled", Command::EditTextDefaults, "30{Esc}", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    Directories, SettingsForms,
    ::testing::Values(
        SettingsCase{"backslashes added, blanks trimmed", Command::EditDirectories,
                     "OUT{Tab}C:\\BBS\\{Tab}  spaced  {Tab}{Tab}   {F10}",
                     [](Settings& s) {
                       s.Directories[0] = PadTo("OUT\\", 60);
                       s.Directories[1] = PadTo("C:\\BBS\\", 60);
                       s.Directories[2] = PadTo("spaced\\", 60);
                     }},
        // A final "/" is a separator already, so a Linux folder is stored as typed.
        SettingsCase{"a Linux folder with its final slash", Command::EditDirectories,
                     "/srv/bbs/display/{Tab}/srv/bbs/art{F10}",
                     [](Settings& s) {
                       s.Directories[0] = PadTo("/srv/bbs/display/", 60);
                       s.Directories[1] = PadTo("/srv/bbs/art\\", 60);
                     }},
        SettingsCase{"a full field that ends with a backslash", Command::EditDirectories, kSixty.substr(1) + "\\{F10}",
                     [](Settings& s) { s.Directories[0] = std::string(59, 'D') + "\\"; }},
        // A full field has no room for the final backslash: refused, corrected, accepted.
        SettingsCase{"a full field without a backslash", Command::EditDirectories,
                     kSixty + "{F10}{Enter}{Del}{F10}",
                     [](Settings& s) { s.Directories[0] = std::string(59, 'D') + "\\"; }},
        SettingsCase{"directories cancelled", Command::EditDirectories, "OUT{Esc}", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    Output, SettingsForms,
    ::testing::Values(
        SettingsCase{"output settings, F10", Command::EditOutputSettings, "ANS{Tab}TXT{Tab}3{Tab}nano{Tab}2{F10}",
                     [](Settings& s) {
                       s.ColorExt = "ANS", s.PlainExt = "TXT", s.CodeStyle = 3;
                       s.EditorCommand = "nano", s.DefaultOutputDir = 2;
                     }},
        SettingsCase{"output settings, Enter accepts", Command::EditOutputSettings, "TXT{Enter}",
                     [](Settings& s) { s.ColorExt = "TXT"; }},
        SettingsCase{"output settings cancelled", Command::EditOutputSettings, "ANS{Esc}", nullptr}));

TEST_F(Forms, DirectoryTooLongForItsBackslashIsRefusedWithAMessage) {
  Start();
  Script(screen, kSixty + "{F10}{Enter}{Esc}");
  RunCommand(program, Command::EditDirectories);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Directory 1 Is Too Long: At Most 59 Characters And A Final \\!");
  EXPECT_EQ(program.doc.settings.Directories, Settings::BlankDirectories());
  EXPECT_EQ(Read(kConfigFile), "");
}

// New Bulletin runs through the same loop: a refused name sends the operator back to it, and
// the output-directory item offers its list.
TEST_F(Forms, NewBulletinRefusesABlankNameAndPicksADirectory) {
  struct Case {
    const char* keys;
    const char* name;  // the bulletin's name afterwards
    int outputDir;
    const char* message;  // the last message
  } cases[] = {
      {"NEWS{F10}", "NEWS    ", 0, "Project NEWS     Created!"},
      {"{F10}{Enter}NEWS{F10}", "NEWS    ", 0, "Project NEWS     Created!"},
      {"NEWS{Tab}{Tab}{F1}{Down}{Down}{Enter}{Alt-O}", "NEWS    ", 2,
       "Project NEWS     Created!"},
      {"NEWS{Tab}{Tab}{Mouse}{Esc}{F10}", "NEWS    ", 0, "Project NEWS     Created!"},
      {"NEWS{Esc}", "NONE", 0, nullptr},
  };
  for (const Case& c : cases) {
    Open(Menu(Command::NewBulletin), c.keys);
    EXPECT_EQ(program.doc.bulletin.Name, c.name) << c.keys;
    EXPECT_EQ(program.doc.bulletin.OutputDir, c.outputDir) << c.keys;
    if (c.message) {
      ASSERT_FALSE(messages.empty()) << c.keys;
      EXPECT_EQ(messages.back(), c.message) << c.keys;
    }
    EXPECT_EQ(KitProbe(kit).CurrentWindow(), program.session.messageWindow) << c.keys;
  }
  Open(Menu(Command::NewBulletin), "{F10}{Enter}{Esc}");
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "A Project Needs A Name!");
  EXPECT_EQ(program.doc.bulletin.Name, "NONE");
}

// A refused form says why in a box over itself, where the sysop looks, and stays open once the
// box is answered, the focus on the item to correct.
TEST_F(Forms, ARefusalShowsOverTheFormThatStaysOpen) {
  struct Case {
    Command code;
    std::string keys;
    const char* reason;
    const char* title;  // the form's
  } cases[] = {
      {Command::NewBulletin, "{F10}", "A Project Needs A Name!", "New Bulletin"},
      {Command::SaveBulletinAs, "        {F10}", "A Project Needs A Name!", "Save As"},
      {Command::NewBulletin, "my news{F10}", "Project my news  - A Name Holds Up To 8 Letters, Digits, _ Or -!",
       "New Bulletin"},
      {Command::SaveBulletinAs, "my news {F10}", "Project my news  - A Name Holds Up To 8 Letters, Digits, _ Or -!",
       "Save As"},
      {Command::EditDirectories, kSixty + "{F10}", "Directory 1 Is Too Long: At Most 59 Characters And A Final \\!",
       "Directories Setup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::optional<Window> box = OpenUntilWaiting(c.code, c.keys);
    EXPECT_TRUE(screen.Contains(c.reason)) << screen.Dump();
    ASSERT_TRUE(box);
    EXPECT_NE(box->titles[1], c.title) << "a box stands over the form";
    const std::optional<Window> form = OpenUntilWaiting(c.code, c.keys + "{Enter}");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->titles[1], c.title);
    EXPECT_EQ(form->items()[static_cast<size_t>(form->focus())].rec.itemNumber, 1);
    EXPECT_FALSE(screen.Contains(c.reason)) << "the box is gone";
  }
}

// A number outside what its label says is refused over the form, which stays open on it;
// nothing of the form is taken.
TEST_F(Forms, NumbersOutsideTheirLabelsRangeAreRefused) {
  struct Case {
    Command code;
    const char* keys;  // up to the acceptance
    const char* reason;
    int item;  // the focus once the box is answered
  } cases[] = {
      {Command::EditHeaderColors, "304{F10}", "Text Color 304 Is Out Of Range: 0-255!", 1},
      {Command::EditFooterColors, "{Tab}{Tab}{Tab}-1{F10}", "Shadow Color -1 Is Out Of Range: 0-255!", 4},
      {Command::EditHeaderStyle, "{Tab}9{F10}", "Alignment 9 Is Out Of Range: 1-3!", 2},
      {Command::EditFooterStyle, "{Tab}{Tab}256{F10}", "Fill Character 256 Is Out Of Range: 0-255!", 3},
      {Command::EditTextColors, "{Tab}999{F10}", "Highlight Color 999 Is Out Of Range: 0-255!", 2},
      {Command::EditHeaderDefaults, "{Tab}{Tab}{Tab}{Tab}{Tab}0{F10}", "Alignment 0 Is Out Of Range: 1-3!", 6},
      {Command::EditOutputSettings, "{Tab}{Tab}7{F10}", "Code Style 7 Is Out Of Range: 1-6!", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::optional<Window> box = OpenUntilWaiting(c.code, c.keys);
    EXPECT_TRUE(screen.Contains(c.reason)) << screen.Dump();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), c.reason);
    const std::optional<Window> form = OpenUntilWaiting(c.code, std::string(c.keys) + "{Enter}");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->items()[static_cast<size_t>(form->focus())].rec.itemNumber, c.item);
    Open(Menu(c.code), std::string(c.keys) + "{Enter}{Esc}");
    EXPECT_EQ(Describe(program.doc.bulletin), Describe(StartBulletin()));
    EXPECT_EQ(Read(kConfigFile), "");
  }
}

// A save before the bulletin was ever named asks for the name (Save As) instead of writing
// NONE.TK; Esc there writes nothing.
TEST_F(Forms, ASaveBeforeAnyNameAsksForOne) {
  const std::optional<Window> form = OpenUntilWaiting(Command::SaveAndGenerate, "");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->titles[1], "Save As");
  Open(Menu(Command::SaveAndGenerate), "{Esc}");
  EXPECT_FALSE(std::filesystem::exists("NONE.TK"));
  EXPECT_FALSE(std::filesystem::exists("NONE.BBS"));
  Open(Menu(Command::SaveAndGenerate), "NEWS    {F10}");
  EXPECT_FALSE(std::filesystem::exists("NONE.TK"));
  EXPECT_TRUE(std::filesystem::exists("NEWS.TK"));
  EXPECT_TRUE(std::filesystem::exists("NEWS.BBS"));
}

// F1 on a colour field opens the picker, which says what the colour is for.
TEST_F(Forms, TheColourPickerSaysWhatTheFieldIsFor) {
  struct Case {
    Command code;
    const char* keys;
    const char* purpose;
  } cases[] = {
      {Command::EditTextColors, "{Tab}{F1}", "Colors the numbers of a bulletin menu (--menu)."},
      {Command::EditTextColors, "{F1}", "The color of the body's text."},
      {Command::EditHeaderColors, "{Tab}{Tab}{F1}", "The color of the box's frame."},
      {Command::EditFooterDefaults, "{Tab}{Tab}{Tab}{F1}", "The color of the box's shadow."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.purpose);
    OpenUntilWaiting(c.code, c.keys);
    EXPECT_TRUE(screen.Contains(c.purpose)) << screen.Dump();
  }
}

TEST_F(Forms, OutputSettingsKeepTheirStoredTitle) {
  OpenUntilWaiting(Command::EditOutputSettings, "");
  EXPECT_TRUE(screen.Contains("Output Settings"));
  OpenUntilWaiting(Command::EditFooterColors, "");
  EXPECT_TRUE(screen.Contains("Footer Colors"));
}

}  // namespace
}  // namespace tk
