// The built TESSERA2.API and TESSERA2.HLP: what the program relies on in their contents, and
// how the readers take damaged copies of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "compilers/apisource.h"
#include "document/blocks.h"
#include "document/commands.h"
#include "kit/apifile.h"
#include "kit/kit.h"
#include "kit/kitprobe.h"
#include "kit/scripted.h"
#include "tempfolder.h"

namespace tk {
namespace {

// Reads the whole file into memory as bytes. A file that cannot be opened gives an empty vector
// and no error here, so the failure shows up in the readers that are handed those bytes.
std::vector<uint8_t> Built(const std::string& name) {
  std::ifstream in(std::string(TK_DATA_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The file is read on the first call and kept for the rest of the run. Tests share this one
// constant copy, so a test that damages or cuts the data must first make a copy of its own.
const std::vector<uint8_t>& Api() {
  static const std::vector<uint8_t> f = Built("TESSERA2.API");
  return f;
}
const std::vector<uint8_t>& Hlp() {
  static const std::vector<uint8_t> f = Built("TESSERA2.HLP");
  return f;
}

// A form that cannot be read marks the test as failed but does not stop it. The caller gets a
// record without items, so loops over the items do nothing and the next form is still checked.
FormRecord Form(int n) {
  const Result<FormRecord> f = ReadFormEntry(Api(), n);
  EXPECT_TRUE(f.ok()) << "form " << n << ": " << f.errorMessage();
  return f.ok() ? f.value() : FormRecord{};
}

// The three button kinds count as one here because their items edit no field of the block: a
// button stores into the block's status instead.
bool IsButton(int kind) { return kind == item::Button || kind == item::FramedButton || kind == item::ShadowButton; }

// Strips trailing blanks only; leading ones stay and still count towards a caption's width.
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A topic that has a page of its own: a help page, not the screen-0 stand-in.
bool HasHelpPage(int topic) {
  std::optional<uint32_t> pos = HelpScreenPosition(Hlp(), topic);
  std::optional<StoredScreen> s = ReadStoredScreen(Hlp(), topic);
  // A topic whose index entry leads to the same position as topic 0 counts as having no page, even
  // though a screen can be read for it.
  return topic > 0 && pos && pos != HelpScreenPosition(Hlp(), 0) && s && s->helpPage();
}

// Walks a form's items and its layout's fields side by side. The two indexes differ, because a
// button takes an item number but uses up no field: after two fields and a button, the fourth item
// is matched with the third field.
TEST(FormFile, FormsEditExactlyTheProgramsBlocks) {
  for (int n = 1; n <= 8; ++n) {
    const BlockLayout& block = LayoutOf(n);
    const FormRecord form = Form(n);
    size_t field = 0;
    for (size_t i = 0; i < form.items.size(); ++i) {
      const FormItemRecord& it = form.items[i];
      SCOPED_TRACE("form " + std::to_string(n) + " item " + std::to_string(i + 1));
      // Item numbers run from 1 without gaps, so other tests may find an item by its number or by
      // its place less one.
      EXPECT_EQ(it.itemNumber, static_cast<int>(i) + 1);
      EXPECT_GT(it.state, 0);
      if (IsButton(it.kind)) {
        EXPECT_EQ(it.offset, block.statusOffset);
        EXPECT_EQ(it.dataType, dtype::Int16);
        continue;
      }
      // Stops the test before a form with more editable items than the layout has fields reads
      // past the end of the field list.
      ASSERT_LT(field, block.fields.size());
      const BlockField& f = block.fields[field++];
      SCOPED_TRACE(f.name);
      EXPECT_EQ(it.offset, f.offset);
      // An integer may be edited by an item of whatever kind, such as a check box or an option, so
      // only its data type and offset are checked. A text must be a plain field, and exactly as
      // long as its room in the block, or typing would spill into the next field or leave part of
      // this one out of reach.
      if (f.type == BlockField::Type::Int16) {
        EXPECT_EQ(it.dataType, dtype::Int16);
      } else {
        EXPECT_EQ(it.kind, item::Field);
        EXPECT_TRUE(it.dataType == dtype::Text || it.dataType == dtype::Upper ||
                    (it.dataType >= dtype::FirstPicture && it.dataType <= dtype::LastPicture));
        EXPECT_EQ(it.length, f.size);
      }
    }
    // Catches the opposite case from the check inside the loop: a layout field left over that no
    // item of the form edits.
    EXPECT_EQ(field, block.fields.size()) << "form " << n;
  }
}

// Every field the code names is the stored form's item of that number, at its layout's offset,
// with the data type its name says the code uses it as; no field of the layout goes unnamed.
template <class F>
void CheckNamedFields() {
  const int n = FieldsOf<F>::form;
  const FormRecord form = Form(n);
  const BlockLayout& block = LayoutOf(n);
  std::set<int> numbers;
  for (const NamedField<F>& named : FieldsOf<F>::fields) {
    const int number = static_cast<int>(named.field);
    SCOPED_TRACE("form " + std::to_string(n) + " field " + std::to_string(number));
    EXPECT_TRUE(numbers.insert(number).second) << "named twice";
    // The number is used less one as an index into the layout, so 0 or a number past the last
    // field has to end the check here.
    ASSERT_TRUE(number >= 1 && static_cast<size_t>(number) <= block.fields.size());
    const BlockField& f = block.fields[static_cast<size_t>(number - 1)];
    // Searches by the stored item number, not by position. As field k must be item k and must not
    // be a button, a form's buttons have to come after its fields.
    auto it = std::find_if(form.items.begin(), form.items.end(),
                           [&](const FormItemRecord& r) { return r.itemNumber == number; });
    ASSERT_NE(it, form.items.end()) << "no item " << number;
    EXPECT_FALSE(IsButton(it->kind)) << f.name;
    EXPECT_EQ(it->offset, f.offset) << f.name;
    if (named.type == BlockField::Type::Int16) {
      EXPECT_EQ(it->dataType, dtype::Int16) << f.name;
    } else {
      EXPECT_TRUE(it->dataType == dtype::Text || it->dataType == dtype::Upper ||
                  (it->dataType >= dtype::FirstPicture && it->dataType <= dtype::LastPicture))
          << f.name;
      EXPECT_EQ(it->length, f.size) << f.name;
    }
  }
  // The numbers are distinct and lie between 1 and the field count, so equal sizes prove that each
  // field of the layout has exactly one name.
  EXPECT_EQ(numbers.size(), block.fields.size()) << "form " << n << ": a field without a name";
}

// Each call takes its form number from the field type. A fatal check inside the helper returns
// from that call alone, so the remaining field types are still examined.
TEST(FormFile, EveryNamedFieldIsTheStoredFormsItem) {
  CheckNamedFields<NameField>();
  CheckNamedFields<ColorField>();
  CheckNamedFields<StyleField>();
  CheckNamedFields<BoxTextField>();
  CheckNamedFields<TextColorField>();
  CheckNamedFields<DefaultsField>();
  CheckNamedFields<DirectoryField>();
  CheckNamedFields<OutputField>();
}

// The block checks each access against its own layout while running: the field's type, its number
// and whether it is read as integer or text must all agree, or it throws and the test sees a
// logic_error.
TEST(FormFile, ABlockTakesOnlyItsLayoutsFieldsAsTheirNamesSay) {
  FormBlock b(FieldsOf<ColorField>::form);
  EXPECT_THROW(b.Int(TextColorField::Text), std::logic_error);  // another layout's field
  EXPECT_THROW(b.Text(ColorField::Text), std::logic_error);     // an attribute read as text
  EXPECT_THROW(b.Int(FieldAfter(ColorField::Shadow, 1)), std::logic_error);  // past the names
  // A negative number shows that the sign survives the trip through the block's bytes.
  b.SetInt(ColorField::Shadow, -7);
  EXPECT_EQ(b.Int(ColorField::Shadow), -7);
  FormBlock lines(FieldsOf<BoxTextField>::form);
  EXPECT_THROW(lines.SetInt(BoxTextField::Line2, 1), std::logic_error);
}

// A form of the built file loaded by the kit into a window shaped like its backdrop.
struct LoadedForm {
  // Members are built in the order declared. The kit is given the backend when it is constructed,
  // so the backend has to stand before it, and it is then destroyed after the kit.
  ScriptedBackend screen;
  Kit kit{screen};
  FormBlock block;
  int window = 0;
  explicit LoadedForm(int n) : block(n) {
    // The order matters: the kit is initialised and the picture set before the form is loaded, and
    // the window is open and bound to the block before the form goes into it. Only then is there a
    // field to go to and to show.
    kit.KitInit();
    kit.SetPicture(18, "L");  // as the program sets it at start-up
    // Without a stored screen of that number the window falls back to 20 rows by 76 columns, so
    // the form can still be loaded and tested.
    std::optional<StoredScreen> s = ReadStoredScreen(Hlp(), n);
    window = KitProbe(kit).FreeWindowHandle();
    KitProbe(kit).OpenWindow(window, s ? s->rows : 20, s ? s->cols : 76, 0x1F, 1, 0, 0, 0);
    kit.ShowWindow(window, 0, 0, s ? s->rows : 20, s ? s->cols : 76);
    // Ties the window to the block's own bytes. What the kit stores for a field or a button can
    // then be read back through the block.
    kit.BindFormData(window, block.data(), block.size());
    EXPECT_TRUE(kit.LoadForm(std::string(TK_DATA_DIR) + "/TESSERA2.API", n, window).ok()) << "form " << n;
    kit.SetFormEnterExits(0);
    kit.GotoField(1);
    kit.ShowFormFields();
  }
  // Lets the kit take every queued input.
  void Run() {
    // The last queued keys may complete no event, and GetEvent then asks for input that is not
    // there. The exception marks the end of the script, not a failure.
    try {
      while (screen.Pending() > 0) kit.GetEvent();
    } catch (const ScriptExhausted&) {
    }
  }
};

// Presses each button by its hot letter and collects what lands in the block's status, so the
// numbers are checked as the kit really stores them and not just as the file holds them.
TEST(FormFile, ButtonsStoreTheStatusOfTheirFormsKind) {
  for (int n = 1; n <= 8; ++n) {
    // Forms 2, 3 and 4 have a Preview button, which takes -2 and moves Cancel to -3. On the other
    // forms -2 means Cancel, so a status can be understood only together with its form.
    const bool preview = n == 2 || n == 3 || n == 4;
    const std::map<std::string, int> expected =
        preview ? std::map<std::string, int>{{"Ok", -1}, {"Preview", -2}, {"Cancel", -3}}
                : std::map<std::string, int>{{"Ok", -1}, {"Cancel", -2}};
    LoadedForm f(n);
    std::map<std::string, int> stored;
    std::set<char> hots;
    for (const FormItemRecord& it : Form(n).items) {
      // An item without a hot letter is left out. Letters are compared in capitals and across
      // fields and buttons alike, because one Alt key can reach just one item of the form.
      if (it.hot) {
        EXPECT_TRUE(hots.insert(static_cast<char>(std::toupper(it.hot))).second) << "form " << n << ": hot letter used twice";
      }
      if (!IsButton(it.kind)) continue;
      // Clears the result of the button before, so a press that stores nothing is seen as 0 and
      // not as the previous status.
      f.block.SetStatus(0);
      f.screen.Push(keys::Alt(static_cast<char>(it.hot)));
      EXPECT_EQ(f.kit.GetEvent(), ev::FormButton) << "form " << n << " " << it.caption;
      stored[Trimmed(it.caption)] = f.block.Status();
    }
    // Comparing whole maps finds a missing button, an extra one, a changed caption and a wrong
    // status at once.
    EXPECT_EQ(stored, expected) << "form " << n;
  }
}

// Ties item numbers to field names by way of the offset: the item of that number must edit the
// bytes the layout keeps under that name. Moving an item within one of these forms, without
// changing the pair here, fails the test.
TEST(FormFile, ItemsTheProgramActsOnStandWhereItLooks) {
  struct Named {
    int form, item;
    const char* field;
  };
  for (const Named& c : std::vector<Named>{{1, 3, "output directory"},
                                           {2, 1, "text color"},
                                           {2, 4, "shadow color"},
                                           {3, 1, "design number"},
                                           {5, 1, "text color"},
                                           {5, 2, "highlight color"},
                                           {6, 1, "text color"},
                                           {6, 2, "fill color"},
                                           {6, 3, "border color"},
                                           {6, 4, "shadow color"},
                                           {6, 5, "design number"}}) {
    const FormRecord form = Form(c.form);
    ASSERT_GE(form.items.size(), static_cast<size_t>(c.item));
    const BlockLayout& block = LayoutOf(c.form);
    auto f = std::find_if(block.fields.begin(), block.fields.end(), [&](const BlockField& b) { return b.name == c.field; });
    ASSERT_NE(f, block.fields.end()) << c.field;
    EXPECT_EQ(form.items[static_cast<size_t>(c.item - 1)].offset, f->offset) << "form " << c.form << " item " << c.item;
  }
}

// Types through the kit, so it is the stored field types that do the filtering. Of the seven
// characters typed, slash, dot, backslash and colon are dropped; "abc" is left and filled with
// five blanks to the field's eight.
TEST(FormFile, TheBulletinNameTakesOnlyFileNameCharacters) {
  LoadedForm f(1);
  // Empties the name and shows the fields again, so the result comes from the typed keys alone.
  f.block.SetText(NameField::Name, "");
  f.kit.ShowFormFields();
  f.screen.Type("ab/.\\:c").Push(keys::Tab()).Type("y").Push(keys::Tab());
  f.Run();
  EXPECT_EQ(f.block.Text(NameField::Name), "abc     ");
  EXPECT_EQ(f.block.Text(NameField::ColorMode), "Y") << "the colour mode is one letter, in capitals";
}

TEST(FormFile, FormsFitTheirBackdrops) {
  for (int n = 1; n <= 8; ++n) {
    std::optional<StoredScreen> screen = ReadStoredScreen(Hlp(), n);
    ASSERT_TRUE(screen) << n;
    EXPECT_FALSE(screen->helpPage()) << "a form's window must not close like a help page: screen " << n;
    // One entry for each cell of the backdrop: 0 while the cell is free, otherwise the number of
    // the item that covers it. Meeting a number other than 0 means two items overlap, and the
    // number tells which.
    std::vector<int> owner(screen->cells.size(), 0);
    const FormRecord form = Form(n);
    for (size_t i = 0; i < form.items.size(); ++i) {
      const FormItemRecord& it = form.items[i];
      SCOPED_TRACE("form " + std::to_string(n) + " item " + std::to_string(i + 1));
      EXPECT_TRUE(HasHelpPage(it.helpTopic)) << "topic " << it.helpTopic;
      int width = it.width;
      // Buttons, check boxes and options take their width from the caption plus four columns, not
      // from the stored width: "Cancel" covers 6 + 4 = 10 columns.
      if (IsButton(it.kind)) width = static_cast<int>(Trimmed(it.caption).size()) + 4;
      if (it.kind == item::CheckBox || it.kind == item::Option) width = static_cast<int>(Trimmed(it.caption).size()) + 4;
      // These bounds must hold before the cells are touched, since the index below is computed
      // from them. Rows and columns count from 1: at 76 columns, an item 10 wide fits at column 67
      // (67 + 10 - 1 = 76) but not at 68.
      ASSERT_GE(it.row, 1);
      ASSERT_GE(it.col, 1);
      ASSERT_LE(it.row, screen->rows);
      ASSERT_LE(it.col + width - 1, screen->cols);
      for (int c = it.col; c < it.col + width; ++c) {
        // Turns row and column into a place in the row-by-row cell list: row 2, column 3 of a
        // 76-column screen is 1 * 76 + 3 - 1 = 78.
        size_t cell = static_cast<size_t>((it.row - 1) * screen->cols + c - 1);
        EXPECT_EQ(screen->cells[cell].ch, ' ') << "the backdrop writes under the item at column " << c;
        EXPECT_EQ(owner[cell], 0) << "overlaps item " << owner[cell];
        owner[cell] = static_cast<int>(i) + 1;
      }
    }
  }
}

TEST(FormFile, TheMenuBarOffersExactlyTheShellsCommands) {
  // The table of commands: every entry that can be chosen runs a command, every other row
  // (a separator that keeps the numbering) runs nothing, and every command with a place on
  // the bar is offered there.
  const Result<std::vector<MenuRecord>> read = ReadMenuSet(Api(), 1);
  ASSERT_TRUE(read.ok()) << read.errorMessage();
  const std::vector<MenuRecord>* set = &read.value();
  ASSERT_EQ(set->size(), 6u);
  std::set<Command> offered;
  std::set<char> titleHots;
  // Column of the current menu's title. Each title moves it on by its length plus two: after a
  // first title of six characters the next stands at 3 + 6 + 2 = 11.
  int column = 3;
  for (size_t m = 0; m < set->size(); ++m) {
    const MenuRecord& menu = (*set)[m];
    SCOPED_TRACE(menu.title.text);
    EXPECT_TRUE(HasHelpPage(menu.title.helpTopic));
    EXPECT_NE(Trimmed(menu.title.text).find(static_cast<char>(menu.title.hot)), std::string::npos);
    EXPECT_TRUE(titleHots.insert(static_cast<char>(std::toupper(menu.title.hot))).second) << "hot letter used twice";
    // A pull-down is four columns wider than its text. Starting at column 11 with a width of 20 it
    // ends at 11 + 20 + 4 - 1 = 34.
    EXPECT_LE(column + menu.width + 4 - 1, 80) << "the pull-down runs off the screen";
    // A pull-down starts on row 2 and needs two rows besides its entries, so a menu can hold at
    // most 21 entries: 2 + 21 + 2 - 1 = 24.
    EXPECT_LE(2 + static_cast<int>(menu.entries.size()) + 2 - 1, 24);
    column += static_cast<int>(menu.title.text.size()) + 2;
    std::set<char> hots;
    for (size_t i = 0; i < menu.entries.size(); ++i) {
      const MenuItemRecord& e = menu.entries[i];
      // The code is the menu number times 100 plus the entry number, both from 1: entry 4 of menu
      // 1 is 104. Separators count too, so adding or removing one changes the code of every entry
      // below it.
      const int code = static_cast<int>(m + 1) * 100 + static_cast<int>(i + 1);
      EXPECT_LE(static_cast<int>(e.text.size()), menu.width) << code;
      const Command command = CommandOfMenuCode(code);
      if (e.kind == 129 || e.kind == 130) {
        EXPECT_NE(command, Command::None) << code;
        offered.insert(command);
        EXPECT_TRUE(HasHelpPage(e.helpTopic)) << code;
        std::string upper = e.text;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // The hot letter of an entry may differ in case from its text, whereas the title's hot
        // letter above must appear exactly as stored.
        EXPECT_NE(upper.find(static_cast<char>(std::toupper(e.hot))), std::string::npos) << code;
        EXPECT_TRUE(hots.insert(static_cast<char>(std::toupper(e.hot))).second) << code << ": hot letter used twice";
      } else {
        EXPECT_EQ(command, Command::None) << code;
      }
    }
  }
  // Checks both directions for each command: one with a menu code must have been offered, and one
  // without must not have been.
  for (Command c : AllCommands()) EXPECT_EQ(offered.count(c), MenuCodeOf(c) ? 1u : 0u) << c;

  const Result<MenuLook> readLook = ReadMenuLook(Api());
  ASSERT_TRUE(readLook.ok()) << readLook.errorMessage();
  const MenuLook* look = &readLook.value();
  // Were the two attributes of a pair equal, the user could not see which title, entry or list
  // line is selected.
  EXPECT_NE(look->barAttr(), look->selectedTitleAttr());
  EXPECT_NE(look->pullDownAttr(), look->highlightAttr());
  EXPECT_NE(look->pickListAttr(), look->pickListHighlightAttr());
}

TEST(HelpFile, PagesAndWindowsFitTheScreen) {
  std::optional<int> count = HelpScreenCount(Hlp());
  ASSERT_TRUE(count);
  EXPECT_GT(*count, 20);
  EXPECT_TRUE(HasHelpPage(20));
  for (int t = 0; t < *count; ++t) {
    std::optional<StoredScreen> s = ReadStoredScreen(Hlp(), t);
    ASSERT_TRUE(s) << t;
    // A border adds one cell on each side, so it counts twice in both directions: a bordered
    // window of height 10 at row 3 ends on row 3 + 10 + 2 - 1 = 14.
    const int frame = s->border() ? 1 : 0;
    EXPECT_GE(s->row, 1) << t;
    EXPECT_GE(s->col, 1) << t;
    EXPECT_LE(s->row + s->height + 2 * frame - 1, kScreenRows) << t;
    EXPECT_LE(s->col + s->width + 2 * frame - 1, kScreenCols) << t;
    // The window may show less than the stored page holds, but not more, or it would have rows or
    // columns without content.
    EXPECT_LE(s->height, s->rows) << t;
    EXPECT_LE(s->width, s->cols) << t;
    EXPECT_LE(s->title.size(), 20u) << t;
  }
}

// Every record as read from the whole file.
struct Everything {
  std::vector<std::optional<FormRecord>> forms;
  std::optional<std::vector<MenuRecord>> menus;
  std::optional<MenuLook> look;
};
// Drops the error text and keeps the value or nothing, so that results from a damaged file can be
// compared directly with those from the whole one.
template <typename T>
std::optional<T> Got(const Result<T>& read) {
  return read.ok() ? std::optional<T>(read.value()) : std::nullopt;
}
Everything ReadAll(const std::vector<uint8_t>& file) {
  Everything e;
  // Form n lands at index n - 1, and a form that cannot be read still takes its place as an empty
  // entry. Two results can therefore be compared index by index.
  for (int n = 1; n <= 8; ++n) e.forms.push_back(Got(ReadFormEntry(file, n)));
  e.menus = Got(ReadMenuSet(file, 1));
  e.look = Got(ReadMenuLook(file));
  return e;
}

// Tries every shorter length of the file. At each one a record may be missing, but if the reader
// returns it, it must equal the record from the whole file; a half-filled record counts as a
// failure.
TEST(DamagedFiles, ATruncatedFormFileGivesWholeRecordsOrNothing) {
  const Everything whole = ReadAll(Api());
  for (size_t length = 0; length < Api().size(); ++length) {
    std::vector<uint8_t> cut(Api().begin(), Api().begin() + static_cast<long>(length));
    Everything part = ReadAll(cut);
    for (size_t n = 0; n < 8; ++n)
      if (part.forms[n]) {
        EXPECT_EQ(part.forms[n], whole.forms[n]) << "form " << n + 1 << " at length " << length;
      }
    if (part.menus) {
      EXPECT_EQ(part.menus, whole.menus) << length;
    }
    if (part.look) {
      EXPECT_EQ(part.look, whole.look) << length;
    }
  }
  // The last record ends the file: cut one byte, and it is gone.
  std::vector<uint8_t> cut(Api().begin(), Api().end() - 1);
  EXPECT_FALSE(ReadAll(cut).look);
}

TEST(DamagedFiles, ATruncatedHelpFileGivesWholeScreensOrNothing) {
  const std::vector<uint8_t>& file = Hlp();
  const int count = HelpScreenCount(file).value_or(0);
  ASSERT_GT(count, 0);
  // Where each topic's screen ends in the whole file.
  std::vector<std::optional<StoredScreen>> whole;
  std::vector<size_t> needs;
  for (int t = 0; t < count; ++t) {
    whole.push_back(ReadStoredScreen(file, t));
    ASSERT_TRUE(whole.back());
    // The index stores positions counted from 1, while the vector counts from 0.
    size_t pos = *HelpScreenPosition(file, t) - 1;
    // Two 16-bit lengths in the screen's header, low byte first: bytes 0x2C and 0x01 give 0x012C,
    // that is 300.
    size_t a = file[pos + 12] | (file[pos + 13] << 8), c = file[pos + 14] | (file[pos + 15] << 8);
    // A topic needs the whole index, 82 bytes plus 4 for each topic, and its own screen: 20 header
    // bytes, the length in the header's last byte and the two lengths above. With 30 topics, a
    // screen at 300 and lengths 5, 100 and 60, that is max(202, 485) = 485. At 484 bytes the read
    // must fail.
    needs.push_back(std::max(82 + 4 * static_cast<size_t>(count), pos + 20 + file[pos + 19] + a + c));
  }
  for (size_t length = 0; length < file.size(); ++length) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(length));
    // Screens that the cut reaches load nothing; the last whole one loads as before.
    int lastWhole = -1;
    for (int t = 0; t < count; ++t) {
      // Every screen the cut reaches is checked at every length. Of those still whole, just the
      // one that ends nearest the cut is compared, as it is the first to suffer from a bound that
      // is off by a byte.
      if (length < needs[static_cast<size_t>(t)]) {
        EXPECT_FALSE(ReadStoredScreen(cut, t)) << "topic " << t << " at length " << length;
      } else if (lastWhole < 0 || needs[static_cast<size_t>(t)] > needs[static_cast<size_t>(lastWhole)]) {
        lastWhole = t;
      }
    }
    if (lastWhole >= 0) {
      EXPECT_EQ(ReadStoredScreen(cut, lastWhole), whole[static_cast<size_t>(lastWhole)]) << length;
    }
  }
}

TEST(DamagedFiles, RandomDamageNeverReadsOutOfBounds) {
  // A fixed seed repeats the same damage on each run, so a failure can be reproduced.
  std::mt19937 random(2019);
  for (const std::vector<uint8_t>* original : {&Api(), &Hlp()}) {
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> bad = *original;
      for (int k = 0; k < 4; ++k) {
        // Damage the tables and headers more often than the text.
        size_t limit = k < 2 ? std::min<size_t>(bad.size(), 400) : bad.size();
        bad[random() % limit] = static_cast<uint8_t>(random());
      }
      // The results are dropped on purpose: damaged data may give a record or an error, and what
      // matters is that the readers come back.
      ReadAll(bad);
      std::optional<int> count = HelpScreenCount(bad);
      // The count comes from damaged bytes and may be huge, so at most 100 topics are tried. No
      // count at all means none.
      for (int t = 0; t < std::min(count.value_or(0), 100); ++t) ReadStoredScreen(bad, t);
    }
  }
}

TEST(DataSources, DumpAndCompileAgainGiveTheSameBytes) {
  const testing::TempFolder folder("tk-datafiles");
  const std::filesystem::path& dir = folder.path();
  const std::string bin = TK_BINARY_DIR;
  for (auto [name, compiler] : std::vector<std::pair<std::string, std::string>>{{"TESSERA2.API", "tk-apic"},
                                                                               {"TESSERA2.HLP", "tk-hlpc"}}) {
    const std::string source = (dir / (name + ".txt")).string(), again = (dir / name).string();
    // The compiler runs only if the dump succeeded, so the single exit status checked below covers
    // both steps.
    const std::string command = bin + "/tk-dump " + TK_DATA_DIR + "/" + name + " > " + source + " && " + bin + "/" +
                                compiler + " " + source + " " + again;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(again, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), Built(name)) << name;
  }
  std::filesystem::remove_all(dir);
}

TEST(DataSources, TheCompilerRefusesFormsThatMissTheirBlocks) {
  std::ifstream in(std::string(TK_SOURCE_DIR) + "/data/forms.txt", std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), {});
  const testing::TempFolder folder("tk-apic");
  const std::filesystem::path& dir = folder.path();
  struct Case {
    const char* from;
    const char* to;
    const char* fault;  // the place the compiler names
  };
  // Each case spoils one item of the real source and names the form and item the compiler must
  // blame. In the first, item 3 of form 1 moves from offset 9 to 11, where its block has no such
  // field.
  for (const Case& c : std::vector<Case>{
           {"type  6 data   9 help 62", "type  6 data  11 help 62", "form 1 item 3"},  // wrong offset
           {"type 11 data   0 length 8", "type 11 data   0 length 9", "form 1 item 1"},  // wrong length
           {"width  3 type  6 data   0 help 70", "width  3 type  1 data   0 help 70", "form 2 item 1"},  // text for int
           {"hot \"O\" at 10  7", "hot \"O\" at 10  7 width 6 type 6 data 8 help 67 group 2 #", "form 2 item 6"},
           {"type  6 data   4 help 68", "type  6 data   2 help 68", "form 5 item 4"},  // a button off the status
       }) {
    std::string mutated = source;
    size_t at = mutated.find(c.from);
    // If the source is reworded so that this text is gone, the test stops here. Otherwise the
    // unchanged source would compile and the case would prove nothing.
    ASSERT_NE(at, std::string::npos) << c.from;
    mutated.replace(at, std::string(c.from).size(), c.to);
    const std::filesystem::path src = dir / "forms.txt", err = dir / "err.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the compiler opens it.
    std::ofstream(src, std::ios::binary) << mutated;
    const std::string command = std::string(TK_BINARY_DIR) + "/tk-apic " + src.string() + " " +
                                (dir / "OUT.API").string() + " 2> " + err.string();
    EXPECT_NE(std::system(command.c_str()), 0) << c.to;
    std::ifstream e(err);
    const std::string message((std::istreambuf_iterator<char>(e)), {});
    EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(dir / "OUT.API")) << "nothing is written";
  }
  std::filesystem::remove_all(dir);
}

// Each menu entry of the source names its command; the stored bar knows an entry only by its
// place, so a name that is not a command, or not the command of the entry's place, is refused
// with the file, the line and the name.
TEST(DataSources, TheCompilerRefusesMenuEntriesThatMisnameTheirCommand) {
  std::ifstream in(std::string(TK_SOURCE_DIR) + "/data/forms.txt", std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), {});
  // The process number in the name keeps test processes that run at the same time out of each
  // other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tk-apic-commands-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path src = dir / "forms.txt", err = dir / "err.txt", out = dir / "OUT.API";
  struct Case {
    const char* from;
    const char* to;
    int below;          // the faulty line, counted from the first line of to
    const char* fault;  // after "FILE: line N: "
  };
  // The cases cover a misspelt name, wrong letter case, a missing name, a real command in the
  // wrong place, and places that run no command. The inserted "Print..." entry becomes entry 4 and
  // is blamed itself, although the entries after it have moved as well.
  for (const Case& c : std::vector<Case>{
           {"command NewBulletin", "command NewBuletin", 0, "unknown command 'NewBuletin'"},
           {"command EditBody", "command editbody", 0, "unknown command 'editbody'"},
           {"command Bell hot", "hot", 0, "entry 6 of menu 1 runs Bell: name it with 'command Bell'"},
           {"\"Save as...\" command SaveBulletinAs", "\"Save as...\" command ExportBulletin", 0,
            "entry 4 of menu 1 runs SaveBulletinAs, not ExportBulletin"},
           // an entry put in before another would give every later one another's place
           {"    entry \"Save as...\"", "    entry \"Print...\" command ExportBulletin hot \"P\" help 29\n    entry \"Save as...\"", 0,
            "entry 4 of menu 1 runs SaveBulletinAs, not ExportBulletin"},
           {"command EditOutputSettings hot \"O\" help 51", "command EditOutputSettings hot \"O\" help 51\n    entry \"Colors...\" hot \"C\" help 41", 1,
            "entry 7 of menu 6 names no command"},
           {"command EditOutputSettings hot \"O\" help 51", "command EditOutputSettings hot \"O\" help 51\n    entry \"Colors...\" command EditTextColors hot \"C\" help 41", 1,
            "entry 7 of menu 6 runs no command, not EditTextColors"},
       }) {
    SCOPED_TRACE(c.to);
    std::string mutated = source;
    const size_t at = mutated.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    mutated.replace(at, std::string(c.from).size(), c.to);
    const int line = static_cast<int>(std::count(mutated.begin(), mutated.begin() + static_cast<long>(at), '\n')) + 1 + c.below;
    std::ofstream(src, std::ios::binary) << mutated;
    const std::string command =
        std::string(TK_BINARY_DIR) + "/tk-apic " + src.string() + " " + out.string() + " 2> " + err.string();
    EXPECT_NE(std::system(command.c_str()), 0);
    std::ifstream e(err);
    const std::string message((std::istreambuf_iterator<char>(e)), {});
    // The whole output is compared, so the compiler must report this one fault and nothing after
    // it, even when later entries are displaced too.
    EXPECT_EQ(message, src.string() + ": line " + std::to_string(line) + ": " + c.fault + "\n");
    EXPECT_FALSE(std::filesystem::exists(out)) << "nothing is written";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tk
