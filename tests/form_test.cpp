/*
 * Exercises the form engine of the kit without a terminal: keys and clicks are queued on a
 * scripted screen, GetEvent works through them, and the results are read back from the screen
 * cells and from a 64-byte data block bound to the window. Form items are built in memory as
 * records instead of being read from a form file, except where loading from a file is itself
 * tested. The fixture opens one window and binds the block once; a test then fills the block,
 * loads items, queues input and calls GetEvent until the event it expects comes out. Block and kit
 * keep their state within a test, so loops over cases reset what an earlier case left behind.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kit/kit.h"
#include "kit/kitprobe.h"
#include "kit/scripted.h"

namespace tk {
namespace {

// Builds one form record as a form file would hold it. The caption is blank-padded to its fixed 20
// characters, and the help topic is derived as 100 plus the item number, so item 4 reports topic
// 104 and a test can tell from the topic which item has the focus.
FormItemRecord Item(int number, int kind, int row, int col, int width, int type, int offset,
                    int length = 0, const std::string& caption = "", int group = 0) {
  FormItemRecord r;
  r.caption = caption;
  r.caption.resize(20, ' ');
  r.row = static_cast<int16_t>(row);
  r.col = static_cast<int16_t>(col);
  r.width = static_cast<int16_t>(width);
  r.attr = 0x1F;
  r.focusAttr = 0x70;
  r.helpTopic = static_cast<int16_t>(100 + number);
  r.group = static_cast<int16_t>(group);
  r.kind = static_cast<int16_t>(kind);
  r.dataType = static_cast<int16_t>(type);
  r.itemNumber = static_cast<int16_t>(number);
  r.state = 1;
  r.offset = static_cast<int16_t>(offset);
  r.length = static_cast<int16_t>(length);
  return r;
}
// A typed-in field is an item of kind 1. Its column is fixed at 10, so the tests look for its
// contents with Shown(row, 10, width).
FormItemRecord Field(int number, int row, int width, int type, int offset, int length = 0,
                     int decimals = 0) {
  FormItemRecord r = Item(number, 1, row, 10, width, type, offset, length);
  r.decimals = static_cast<int16_t>(decimals);
  return r;
}

// Member order matters here: the kit is constructed from the screen, so the screen has to be
// declared, and therefore constructed, first.
struct FormFixture : ::testing::Test {
  ScriptedBackend screen;
  Kit kit{screen};
  // The parenthesised form gives 64 zero bytes; braces around 64 and 0 would give a vector of two
  // elements. The window is bound to this storage by pointer, so a test may overwrite the bytes
  // but must not make the vector grow.
  std::vector<uint8_t> block = std::vector<uint8_t>(64, 0);
  int window = 0;

  // The window has to be open before it can be shown and bound. Its frame takes the first row and
  // column, which is why window row 1, column 1 is screen row 4, column 6, and why clicks in the
  // tests are written as 4 + n, 6 + n.
  void SetUp() override {
    kit.KitInit();
    window = KitProbe(kit).FreeWindowHandle();
    KitProbe(kit).OpenWindow(window, 14, 50, 0x1F, 1, 0, 0, 0);
    kit.ShowWindow(window, 3, 5, 14, 50);  // text area from screen row 4, column 6
    kit.BindFormData(window, block.data(), block.size());
  }
  // Items go in before the focus is set and the fields are drawn, because both work on the loaded
  // items. The fields show what the block holds at that moment: a test that changes the block
  // after Load has to call ShowFormFields again.
  void Load(const std::vector<FormItemRecord>& items) {
    ASSERT_TRUE(KitProbe(kit).LoadFormRecords(window, items).ok());
    kit.SetFormEnterExits(0);
    kit.GotoField(1);
    kit.ShowFormFields();
  }
  // Joins two bytes, low byte first, and lets the cast restore the sign: D6 FF becomes 0xFFD6,
  // which is -42.
  int16_t Int(int offset) const {
    return static_cast<int16_t>(block[static_cast<size_t>(offset)] |
                                (block[static_cast<size_t>(offset) + 1] << 8));
  }
  // The counterpart of Int: 32767 is stored as FF 7F.
  void SetInt(int offset, int v) {
    block[static_cast<size_t>(offset)] = static_cast<uint8_t>(v & 255);
    block[static_cast<size_t>(offset) + 1] = static_cast<uint8_t>((v >> 8) & 255);
  }
  // Copies a fixed number of bytes, NULs and padding blanks included, so the comparisons also see
  // how a value was filled up.
  std::string Text(int offset, int length) const {
    return std::string(block.begin() + offset, block.begin() + offset + length);
  }
  void SetText(int offset, const std::string& s) { std::memcpy(block.data() + offset, s.data(), s.size()); }
  // Screen text of window row r from window column c.
  std::string Shown(int r, int c, int len) const { return screen.Text(3 + r, 5 + c, len); }
};

// A whole-number field stores what is typed rounded half away from zero and held to its range.
TEST_F(FormFixture, WholeNumbersTypedRoundHalfAwayFromZeroAndStayInTheirRange) {
  // The same text goes into a 16-bit and a 32-bit field. 99999 is cut to 32767 in the first but
  // fits the second, while 9999999999 reaches the limit of both. The lowest 32-bit value is
  // written as a subtraction because 2147483648 alone does not fit an int.
  const struct {
    const char* typed;
    int16_t stored;
    int32_t wide;
  } cases[] = {{"2.5", 3, 3},     {"-2.5", -3, -3}, {"2.49", 2, 2},    {"-0.5", -1, -1},
               {"0.4", 0, 0},     {"99999", 32767, 99999}, {"-99999", -32768, -99999},
               {"9999999999", 32767, 2147483647}, {"-9999999999", -32768, -2147483647 - 1}};
  for (const auto& c : cases) {
    block.assign(block.size(), 0);
    Load({Field(1, 1, 12, 6, 10), Field(2, 2, 12, 7, 20)});
    // Tab moves from the 16-bit field to the 32-bit one without being reported, so a single
    // GetEvent call consumes both entries and returns at Esc.
    screen.Type(c.typed).Push(keys::Tab()).Type(c.typed).Push(keys::Esc());
    EXPECT_EQ(kit.GetEvent(), ev::Esc);  // each field is stored as it is left
    int32_t wide;
    std::memcpy(&wide, block.data() + 20, 4);
    EXPECT_EQ(Int(10), c.stored) << c.typed;
    EXPECT_EQ(wide, c.wide) << c.typed;
  }
}

TEST_F(FormFixture, EditsTextNumbersOptionsAndCheckBoxIntoTheBlock) {
  Load({Field(1, 1, 10, 1, 0, 10), Field(2, 2, 6, 6, 10), Field(3, 3, 8, 8, 12, 0, 2),
        Item(4, 4, 4, 10, 0, 6, 16, 0, "One", 5), Item(5, 4, 5, 10, 0, 6, 16, 0, "Two", 5),
        Item(6, 4, 6, 10, 0, 6, 16, 0, "Three", 5), Item(7, 3, 7, 10, 0, 6, 18, 0, "Bold"),
        Field(8, 8, 12, 7, 20), Field(9, 9, 10, 9, 24, 0, 3)});
  // Load has already drawn the fields from a block of zeros, so the 7 appears only after the
  // fields are shown again.
  SetInt(10, 7);
  kit.ShowFormFields();
  EXPECT_EQ(Shown(2, 10, 6), "     7");
  EXPECT_EQ(Shown(3, 10, 8), "    0.00");
  // The whole session is queued in advance, and each GetEvent call below consumes it only up to
  // the next reportable event: Enter in field 2, the blank on option "Two", the blank on the check
  // box, then Esc in field 9. The checks between the calls see the block as it stands at that
  // point.
  screen.Type("Hello").Push(keys::Tab());
  screen.Type("-42").Push(keys::Enter());       // Enter moves on and is still reported
  screen.Type("3.5").Push(keys::Tab());
  screen.Push(keys::Tab()).Type(" ");            // option "Two"
  screen.Push(keys::Tab()).Push(keys::Tab()).Type(" ");  // check box
  screen.Push(keys::Tab()).Type("123456789").Push(keys::Tab());
  screen.Type("2.25").Push(keys::Esc());
  EXPECT_EQ(kit.GetEvent(), ev::Enter);
  EXPECT_EQ(Int(10), -42);
  EXPECT_EQ(kit.CurrentField(), 3);
  EXPECT_EQ(kit.GetEvent(), ev::FormButton);
  // The three options share offset 16 and group 5. What is stored is the position within the
  // group, so "Two" gives 2 although it is item 5.
  EXPECT_EQ(Int(16), 2);
  EXPECT_EQ(kit.GetEvent(), ev::FormButton);
  EXPECT_EQ(Int(18), 1);
  EXPECT_EQ(kit.GetEvent(), ev::Esc);  // the field being typed is stored before Esc is reported
  EXPECT_EQ(Text(0, 10), "Hello     ");
  float f;
  // The block is plain bytes, so wider values are copied out with memcpy instead of being read
  // through a cast pointer.
  std::memcpy(&f, block.data() + 12, 4);
  EXPECT_FLOAT_EQ(f, 3.5f);
  int32_t big;
  std::memcpy(&big, block.data() + 20, 4);
  EXPECT_EQ(big, 123456789);
  double d;
  std::memcpy(&d, block.data() + 24, 8);
  EXPECT_DOUBLE_EQ(d, 2.25);
  kit.RedrawScreen();
  EXPECT_EQ(Shown(1, 10, 10), "Hello     ");
  EXPECT_EQ(Shown(3, 10, 8), "    3.50");
  EXPECT_EQ(Shown(5, 10, 7), "(\x07) Two");
  EXPECT_EQ(Shown(4, 10, 7), "( ) One");
  EXPECT_EQ(Shown(7, 10, 8), "[X] Bold");
  EXPECT_EQ(Shown(9, 10, 10), "     2.250");
}

// Three buttons share group 3 and offset 40; the fourth stands alone at offset 42. A press stores
// minus the button's position in its group, and pressing the same button again turns the value
// positive, so a repeated press still changes the block.
TEST_F(FormFixture, PushButtonsStoreMinusTheirNumberThenPlus) {
  Load({Item(1, 2, 1, 1, 0, 6, 40, 0, "OK", 3), Item(2, 8, 2, 1, 12, 6, 40, 0, "Cancel", 3),
        Item(3, 10, 6, 1, 0, 6, 40, 0, "Help", 3), Item(4, 2, 8, 1, 0, 6, 42, 0, "Alone")});
  kit.RedrawScreen();
  EXPECT_EQ(Shown(1, 1, 6), "< OK >");
  // The framed button takes three rows, 2 to 4, with its caption in the middle one. The Help
  // button draws a shadow instead: one cell to its right and a row below it that starts one column
  // further in.
  EXPECT_EQ(Shown(2, 1, 12), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(Shown(3, 1, 12), "\xB3  Cancel  \xB3");
  EXPECT_EQ(Shown(6, 1, 9), "< Help >\xDC");
  EXPECT_EQ(Shown(7, 2, 8), std::string(8, '\xDF'));
  struct Step {
    std::function<void(ScriptedBackend&)> input;
    int offset, value;
  };
  // The steps build on each other and the block is not cleared between them. The second Enter
  // gives 1 only because the first left -1; the later presses each find another button's value and
  // so store a negative one. "Alone" is item 4 but first in its own group, hence -1.
  const Step steps[] = {
      {[](ScriptedBackend& s) { s.Push(keys::Enter()); }, 40, -1},
      {[](ScriptedBackend& s) { s.Push(keys::Enter()); }, 40, 1},
      {[](ScriptedBackend& s) { s.Push(keys::Tab()).Type(" "); }, 40, -2},
      {[](ScriptedBackend& s) { s.Click(4 + 5, 6 + 2); }, 40, -3},   // click on the Help button
      {[](ScriptedBackend& s) { s.Click(4 + 1, 6 + 5); }, 40, -2},   // the framed one's frame
      {[](ScriptedBackend& s) { s.Push(keys::Alt('a')); }, 42, -1},  // an item's hot letter
  };
  // The hot letter is set on the loaded item itself, so this has to follow Load, which replaces
  // the items. Index 3 is item 4. The letter is upper case while the step presses Alt with a
  // lower-case one.
  KitProbe(kit).FormItems(window)[3].rec.hot = 'A';
  for (const Step& st : steps) {
    st.input(screen);
    EXPECT_EQ(kit.GetEvent(), ev::FormButton);
    EXPECT_EQ(Int(st.offset), st.value);
  }
}

TEST_F(FormFixture, DataTypesAndPicturesShapeWhatIsTyped) {
  // Data types 18 and 20 get their pictures here, before any field uses them; the cases below
  // refer to them by these numbers.
  kit.SetPicture(18, "L");
  kit.SetPicture(20, "99/99/9999");
  struct Case {
    const char* name;
    int type, width;
    std::string typed, stored;
    int beeps;
  };
  // A refused character beeps once and is dropped, and the rest goes on. In "12x312026" the x is
  // refused, and both slashes are supplied by the picture, so eight digits fill ten places. A
  // letter picture refuses the 9 and raises the y. Values shorter than the field are filled up
  // with blanks.
  const Case cases[] = {
      {"as typed", 1, 8, "Mixed Up", "Mixed Up", 0},
      {"words capitalised", 2, 12, "hELLO wide", "Hello Wide  ", 0},
      {"upper case", 3, 5, "abc1", "ABC1 ", 0},
      {"lower case", 4, 5, "AbC", "abc  ", 0},
      {"# picture text", 5, 5, "1a-2", "1-2  ", 1},
      {"letter picture", 18, 1, "9y", "Y", 1},
      {"literal slashes", 20, 10, "12x312026", "12/31/2026", 1},
      {"field full", 1, 3, "abcd", "abc", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(block.begin(), block.end(), 0);
    Load({Field(1, 1, c.width, c.type, 0, c.width)});
    // The screen's beep counter runs on across the cases, so each case compares the difference.
    int beeps = screen.beeps;
    screen.Type(c.typed).Push(keys::Esc());
    EXPECT_EQ(kit.GetEvent(), ev::Esc);
    EXPECT_EQ(Text(0, c.width), c.stored);
    EXPECT_EQ(screen.beeps - beeps, c.beeps);
  }
}

TEST_F(FormFixture, EditingKeys) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string stored;
  };
  using namespace keys;
  // Each case starts on "abcdef  " with the cursor on the a and overwriting switched on. End goes
  // behind the last non-blank character, not to the field's edge, so a g typed there lands in the
  // seventh place.
  const Case cases[] = {
      {"overwrite at home", {Ascii('X')}, "Xbcdef  "},
      {"insert after Ins", {Ext(scan::Ins), Ascii('X')}, "Xabcdef "},
      {"end appends", {Ext(scan::End), Ascii('g')}, "abcdefg "},
      {"delete closes the gap", {Ext(scan::Right), Ext(scan::Del)}, "acdef   "},
      {"backspace removes before the cursor", {Ext(scan::End), Backspace(), Backspace()}, "abcd    "},
      {"left and right", {Ext(scan::Right), Ext(scan::Right), Ext(scan::Left), Ascii('Z')}, "aZcdef  "},
      {"home again", {Ext(scan::End), Ext(scan::Home), Ascii('Q')}, "Qbcdef  "},
      {"backspace at the start does nothing", {Backspace()}, "abcdef  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text goes in before Load so that the field is shown, and then edited, with it.
    SetText(0, "abcdef  ");
    Load({Field(1, 1, 8, 1, 0, 8)});
    for (const Key& k : c.keys) screen.Push(k);
    screen.Push(keys::Esc());
    EXPECT_EQ(kit.GetEvent(), ev::Esc);
    EXPECT_EQ(Text(0, 8), c.stored);
    // Ins stays as toggled; put it back for the next case.
    if (c.keys.front() == Ext(scan::Ins)) {
      // The Esc gives GetEvent something to return; Ins alone would leave it waiting for more
      // input.
      screen.Push(Ext(scan::Ins)).Push(keys::Esc());
      kit.GetEvent();
    }
  }
}

TEST_F(FormFixture, ValuesAreReadAndWrittenWithinTheirLengths) {
  // The length is passed explicitly because the string would otherwise end at its NUL.
  SetText(0, std::string("ab\0d", 4));
  SetText(10, "kept");
  SetInt(30, 32767);
  Load({Field(1, 1, 6, 1, 0, 4), Field(2, 2, 4, 1, 10, 4), Field(3, 3, 3, 6, 30),
        Field(4, 4, 6, 6, 60), Field(5, 5, 4, 1, 62, 10)});
  kit.RedrawScreen();
  EXPECT_EQ(Shown(1, 10, 6), "ab d  ");  // NUL shows as a blank; the field is longer than the value
  EXPECT_EQ(Shown(3, 10, 3), "***");     // a number wider than its field
  // An unchanged field is not rewritten; a typed one is cut to its length.
  screen.Push(keys::Tab()).Push(keys::Tab()).Type("99999").Push(keys::Tab());
  screen.Type("5").Push(keys::Tab()).Type("xy").Push(keys::Esc());
  EXPECT_EQ(kit.GetEvent(), ev::Esc);
  EXPECT_EQ(Text(0, 4), std::string("ab\0d", 4));
  EXPECT_EQ(Text(10, 4), "kept");
  // The field is three cells wide, so only three of the five nines are taken. The width limits the
  // value here, long before the 16-bit range would.
  EXPECT_EQ(Int(30), 999);
  EXPECT_EQ(Int(60), 5);    // the block's end is not passed: the value is 2 bytes at 60
  EXPECT_EQ(Text(62, 2), "xy");  // a value running past the block is cut at its end
}

TEST_F(FormFixture, FocusSkipsItemsThatCannotTakeIt) {
  auto a = Field(1, 1, 5, 1, 0, 5), b = Field(2, 2, 5, 1, 5, 5), c = Field(3, 3, 5, 1, 10, 5),
       d = Field(4, 4, 5, 1, 15, 5);
  // State 0 leaves an item visible but out of the focus order, and -1 hides it as well, so only
  // items 1 and 4 can take the focus.
  b.state = 0;
  c.state = -1;
  SetText(5, "shown");
  SetText(10, "hides");
  Load({d, c, b, a});  // taken in item-number order whatever the file order
  kit.RedrawScreen();
  EXPECT_EQ(Shown(2, 10, 5), "shown");
  EXPECT_EQ(Shown(3, 10, 5), std::string(5, ' '));
  EXPECT_EQ(kit.CurrentField(), 1);
  EXPECT_EQ(kit.CurrentHelpTopic(), 101);
  struct Move {
    Key key;
    int field;
  };
  // With two focusable items each move lands on the other one: Tab goes from 1 to 4 and wraps back
  // to 1, Shift-Tab wraps from 1 to 4, and Up and Down step in the same way.
  const Move moves[] = {{keys::Tab(), 4},         {keys::Tab(), 1},          {keys::Ext(scan::ShiftTab), 4},
                        {keys::Ext(scan::Up), 1}, {keys::Ext(scan::Down), 4}};
  for (const Move& m : moves) {
    // Moving the focus is not an event of its own, so an F1 follows each move to make GetEvent
    // return.
    screen.Push(m.key).Push(keys::F(1));
    EXPECT_EQ(kit.GetEvent(), ev::F1);
    EXPECT_EQ(kit.CurrentField(), m.field);
    EXPECT_EQ(kit.CurrentHelpTopic(), 100 + m.field);
  }
  kit.GotoField(2);  // not focusable: the next one that is
  EXPECT_EQ(kit.CurrentField(), 4);
  screen.Click(4, 17).Push(keys::F(1));  // window row 1, column 12
  EXPECT_EQ(kit.GetEvent(), ev::F1);
  EXPECT_EQ(kit.CurrentField(), 1);
  kit.RedrawScreen();
  EXPECT_TRUE(screen.cursorVisible);
  EXPECT_EQ(screen.cursorRow, 4);
  EXPECT_EQ(screen.cursorCol, 17);
}

TEST_F(FormFixture, BoundKeysAndTheRightButtonStoreTheFieldFirst) {
  kit.BindKey(10, keys::F(10).str());
  Load({Field(1, 1, 6, 6, 0)});
  screen.Type("12").Push(keys::F(10));
  EXPECT_EQ(kit.GetEvent(), ev::Bound);
  EXPECT_EQ(Int(0), 12);
  // The focus is still in the field after the event, so without that rule the digits would join
  // the 12 already there.
  screen.Type("34").RightClick();  // a stored number is typed over afresh
  EXPECT_EQ(kit.GetEvent(), ev::RightButton);
  EXPECT_EQ(Int(0), 34);
}

TEST_F(FormFixture, ReloadingReplacesTheItems) {
  Load({Field(1, 1, 5, 1, 0, 5), Field(2, 2, 5, 1, 5, 5)});
  Load({Item(1, 3, 1, 1, 0, 6, 0, 0, "Only")});
  EXPECT_EQ(KitProbe(kit).GetWindow(window)->items().size(), 1u);
  screen.Type(" ");
  EXPECT_EQ(kit.GetEvent(), ev::FormButton);
  EXPECT_EQ(Int(0), 1);
}

TEST_F(FormFixture, AnUnknownDataTypeIsATypeError) {
  // Valid items are loaded first, so the empty list below shows that a refused load also drops
  // what was there before.
  Load({Field(1, 1, 5, 1, 0, 5)});
  auto bad = Field(1, 1, 5, 10, 0, 5);
  for (int16_t type : {10, 33}) {
    bad.dataType = type;
    const Result<> loaded = KitProbe(kit).LoadFormRecords(window, {bad});
    EXPECT_EQ(loaded.errorNumber(), kErrTypeMismatch) << type;
    EXPECT_EQ(loaded.errorMessage(), "TYPE Error") << type;
    EXPECT_TRUE(KitProbe(kit).GetWindow(window)->items().empty()) << type;
  }
}

TEST_F(FormFixture, ListBoxShowsTheKitListAndScrolls) {
  KitProbe(kit).SetListBoxItems({"alpha", "beta", "gamma", "delta"});
  auto list = Item(1, 9, 1, 2, 2, 6, 0, 0, "", 1);
  // A list box uses two fields of the record differently: width is its number of rows, here 2, and
  // decimals its number of columns, here 6.
  list.decimals = 6;
  SetInt(0, 1);
  Load({list});
  kit.RedrawScreen();
  EXPECT_EQ(Shown(1, 2, 6), "alpha ");
  EXPECT_EQ(screen.At(4 + 0, 6 + 1).attr, 0x70);
  // The block holds the chosen entry counted from 1. Two steps down from 1 give 3, and as only two
  // rows are visible the list scrolls by one, leaving "beta" above "gamma".
  screen.Push(keys::Ext(scan::Down)).Push(keys::Ext(scan::Down)).Push(keys::F(1));
  EXPECT_EQ(kit.GetEvent(), ev::F1);
  EXPECT_EQ(Int(0), 3);
  kit.RedrawScreen();
  EXPECT_EQ(Shown(1, 2, 6), "beta  ");
  EXPECT_EQ(Shown(2, 2, 6), "gamma ");
}

TEST_F(FormFixture, AFailedLoadReleasesTheItems) {
  const std::string file = std::string(TK_DATA_DIR) + "/TESSERA2.API";
  struct Case {
    std::string file;
    int form, error;
    std::string message;  // as the form loop shows it on the message line
  };
  const Case cases[] = {{"NOSUCH.API", 1, 53, "Form File NOSUCH.API Cannot Be Read!"},
                        {file, 99, 63, "Form 99 Not Found in " + file + "!"},
                        {file, 0, 63, "Form 0 Not Found in " + file + "!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    // Loaded anew for each case, so that there are items for the failing load to release.
    Load({Field(1, 1, 5, 1, 0, 5)});
    const Result<> loaded = kit.LoadForm(c.file, c.form, window);
    EXPECT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.errorNumber(), c.error);
    EXPECT_EQ(loaded.errorMessage(), c.message);
    EXPECT_TRUE(KitProbe(kit).GetWindow(window)->items().empty());
  }
  // The same window still takes a good form after the failures.
  const Result<> loaded = kit.LoadForm(file, 1, window);
  EXPECT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.errorNumber(), 0);
  EXPECT_FALSE(KitProbe(kit).GetWindow(window)->items().empty());
}

// The records go wrong in different ways: field 1 starts four bytes before the block, field 2 puts
// a two-byte number on its last byte, 63, field 3 has a negative width and eight bytes from 60,
// and others lie on rows or columns the window does not have.
TEST_F(FormFixture, ItemsOutsideTheBlockOrTheWindowAreHarmless) {
  // Offsets and sizes from a damaged form file: nothing is read or written outside the block,
  // nothing is drawn outside the window.
  std::vector<FormItemRecord> items = {
      Field(1, 1, 5, 1, -4, 8),   Field(2, 2, 5, 6, 63),        Field(3, 3, -2, 9, 60),
      Field(4, 40, 30, 1, 0, 200), Item(5, 3, -3, 48, 0, 6, 62, 0, "Box"),
      Item(6, 99, 5, 1, 0, 6, 0), Item(7, 9, 6, 1, 30, 6, 0), Item(8, 6, 7, 1, 400, 6, 0),
      Item(9, 2, 9, 45, 0, 6, 1000, 0, "A very long caption"), Field(10, 10, 300, 3, 0, 300, 250)};
  // Index 6 is the list box, which thereby claims 500 columns in a window of 50.
  items[6].decimals = 500;
  Load(items);
  // Twelve rounds for ten items, with text, a blank and arrow keys in each, so that the focus
  // moves on through the form while values are being edited and stored.
  for (int i = 0; i < 12; ++i) screen.Push(keys::Tab()).Type(" 1x.").Push(keys::Ext(scan::Down));
  screen.Click(14, 50).Click(4 + 5, 6 + 1).Push(keys::Esc());
  try {
    while (screen.Pending()) kit.GetEvent();
  } catch (const ScriptExhausted&) {
    // the last keys were used by the fields: nothing was left to report
  }
  kit.RedrawScreen();
  EXPECT_EQ(screen.Pending(), 0u);
}

}  // namespace
}  // namespace tk
