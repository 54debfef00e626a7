// Readers of the form/menu file and the help file, on small hand-built files.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "compilers/apisource.h"
#include "kit/apifile.h"

namespace tk {
namespace {

// Builds a test file byte by byte. The appending methods return the object itself, so a record is
// written as one chain in the order its fields lie in the file.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& U8(int v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // Low byte first, whatever the host's byte order. The masks also give negative values their
  // two's complement form: -1 becomes FF FF.
  Bytes& U16(int v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
  Bytes& I32(int v) { return U16(v & 0xFFFF).U16((v >> 16) & 0xFFFF); }
  Bytes& Text(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& Zeros(size_t n) {
    b.resize(b.size() + n, 0);
    return *this;
  }
  Bytes& Raw(std::initializer_list<int> v) {
    for (int x : v) U8(x);
    return *this;
  }
  // Patches a word that is already there, so at + 1 must lie inside the buffer. The index is
  // 0-based, unlike pos(). It fills in table slots whose value is known only after later parts are
  // appended.
  void Set16(size_t at, int v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  // The position tables hold this 1-based value, which leaves 0 free to mean "absent". Code that
  // indexes the vector with such a position has to subtract 1 first.
  size_t pos() const { return b.size() + 1; }  // 1-based position of the next byte
};

// ---------------------------------------------------------------- help file

// One stored screen: header, title, planes.
void AddScreen(Bytes& f, int rows, int cols, int attr, const std::vector<int>& attrPlane,
               const std::vector<int>& charPlane, const std::string& title = "") {
  // Three fields share this word: border 3 in the low bits, shadow 1 from bit 4 and the help page
  // flag in bit 14. ReadsTheHeaderFields expects exactly these back.
  f.U16(3 | (1 << 4) | (1 << 14)).U16(attr).U16(0);
  f.Raw({5, 10, rows, cols, rows, cols});
  // The plane lengths count encoded bytes, not cells, so a plane may be shorter than rows * cols.
  // They lie at offsets 12 and 14 of the screen, where DamagedFilesLoadNothing patches them.
  f.U16(static_cast<int>(attrPlane.size())).U16(static_cast<int>(charPlane.size())).U16(70);
  // The title's length is a single byte at offset 19, so a title here can have at most 255
  // characters. The place is 2 with a title and 0 without one.
  f.U8(title.empty() ? 0 : 2).U8(static_cast<int>(title.size())).Text(title);
  for (int v : attrPlane) f.U8(v);
  for (int v : charPlane) f.U8(v);
}

// A help file of the given screens, each added by its builder.
template <typename... Adders>
std::vector<uint8_t> HelpFile(Adders... adders) {
  Bytes f;
  // The screen count lies at index 80 and the table of 4-byte positions starts at 82. Both are
  // laid down before any screen, so the first screen begins right behind the table.
  f.Zeros(80).U16(sizeof...(adders)).Zeros(4 * sizeof...(adders));
  size_t slot = 82;
  // Takes the position before the adder runs, since that is where the screen will start. With one
  // screen the table ends at index 86, so 87 is stored. Just the low two bytes of a slot are
  // filled, which keeps these files below 64 KB. The comma fold below runs the adders left to
  // right, so screen numbers follow argument order.
  auto add = [&](auto adder) {
    size_t pos = f.pos();
    f.b[slot] = static_cast<uint8_t>(pos & 0xFF);
    f.b[slot + 1] = static_cast<uint8_t>((pos >> 8) & 0xFF);
    slot += 4;
    adder(f);
  };
  (add(adders), ...);
  return f.b;
}

// The expected chars and attrs must both hold rows * cols values, because the test walks them by
// the same index as the cells.
struct PlaneCase {
  const char* what;
  int rows, cols, attr;
  std::vector<int> attrPlane, charPlane;
  std::string chars;         // expected characters, row order
  std::vector<int> attrs;    // expected attributes
};

TEST(StoredScreen, DecodesRunLengthPlanes) {
  // A run is an escape byte (136 in the attribute plane, 28 in the character plane), the value,
  // and a count of two bytes, low first. So 1, 2, 136, 3, 2, 0, 4 gives 1, 2, 3, 3, 4. Cells a
  // plane does not reach stay blank with the screen's own attribute.
  const std::vector<PlaneCase> cases = {
      {"the example: one run each", 1, 80, 7, {136, 31, 80, 0}, {28, 32, 80, 0}, std::string(80, ' '),
       std::vector<int>(80, 31)},
      {"literal bytes around a run", 1, 5, 7, {1, 2, 136, 3, 2, 0, 4}, {'a', 'b', 28, 'c', 2, 0, 'd'}, "abccd",
       {1, 2, 3, 3, 4}},
      {"a run of the escape value itself", 1, 2, 7, {136, 136, 2, 0}, {28, 28, 2, 0}, "\x1c\x1c", {136, 136}},
      {"planes end in the middle of a row", 2, 3, 9, {136, 5, 4, 0}, {'x', 'y'}, "xy    ", {5, 5, 5, 5, 9, 9}},
      {"a run past the buffer is clipped", 1, 2, 7, {136, 9, 0xFF, 0xFF}, {28, 'z', 0, 1}, "zz", {9, 9}},
      {"an escape cut off by the plane's end is dropped", 1, 3, 7, {4, 136, 9}, {'a', 28}, "a  ", {4, 7, 7}},
      {"a run of count 0 sets nothing", 1, 2, 7, {136, 9, 0, 0, 4}, {'q'}, "q ", {4, 7}},
  };
  for (const PlaneCase& c : cases) {
    std::vector<uint8_t> file =
        HelpFile([&](Bytes& f) { AddScreen(f, c.rows, c.cols, c.attr, c.attrPlane, c.charPlane); });
    std::optional<StoredScreen> s = ReadStoredScreen(file, 0);
    ASSERT_TRUE(s) << c.what;
    // Stops the test on a size mismatch, since the loop below would otherwise index past the
    // expected values.
    ASSERT_EQ(s->cells.size(), c.chars.size()) << c.what;
    for (size_t i = 0; i < s->cells.size(); ++i) {
      EXPECT_EQ(s->cells[i].ch, static_cast<uint8_t>(c.chars[i])) << c.what << " cell " << i;
      EXPECT_EQ(s->cells[i].attr, c.attrs[i]) << c.what << " cell " << i;
    }
  }
}

TEST(StoredScreen, ReadsTheHeaderFields) {
  std::vector<uint8_t> file = HelpFile([](Bytes& f) { AddScreen(f, 2, 3, 31, {}, {}, "Hi"); });
  std::optional<StoredScreen> s = ReadStoredScreen(file, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->border(), 3);
  EXPECT_EQ(s->shadow(), 1);
  EXPECT_TRUE(s->helpPage());
  EXPECT_EQ(s->attr, 31);
  EXPECT_EQ(s->row, 5);
  EXPECT_EQ(s->col, 10);
  EXPECT_EQ(s->rows, 2);
  EXPECT_EQ(s->cols, 3);
  EXPECT_EQ(s->options, 70);
  EXPECT_EQ(s->titlePlace, 2);
  EXPECT_EQ(s->title, "Hi");
  // Both planes are empty here, so the six cells show what the reader fills in by itself: blanks
  // in the header's attribute.
  EXPECT_EQ(s->cells, std::vector<Cell>(6, Cell{' ', 31}));
}

TEST(StoredScreen, ATopicWithoutAScreenShowsScreenZero) {
  std::vector<uint8_t> file = HelpFile([](Bytes& f) { AddScreen(f, 1, 1, 7, {}, {}, "zero"); },
                                       [](Bytes& f) { AddScreen(f, 1, 1, 7, {}, {}, "one"); });
  EXPECT_EQ(HelpScreenCount(file), 2);
  // Topics 2 and 99 lie above the two screens and -1 below them; they fall back to screen 0
  // instead of failing.
  for (auto [topic, title] : std::vector<std::pair<int, std::string>>{
           {0, "zero"}, {1, "one"}, {2, "zero"}, {99, "zero"}, {-1, "zero"}}) {
    std::optional<StoredScreen> s = ReadStoredScreen(file, topic);
    ASSERT_TRUE(s) << topic;
    EXPECT_EQ(s->title, title) << topic;
  }
}

TEST(StoredScreen, DamagedFilesLoadNothing) {
  const std::vector<uint8_t> good = HelpFile([](Bytes& f) { AddScreen(f, 1, 4, 7, {136, 1, 4, 0}, {'a', 'b'}, "T"); });
  // Proves that the undamaged file loads, so a failure below comes from the patched byte.
  ASSERT_TRUE(ReadStoredScreen(good, 0));
  struct Damage {
    const char* what;
    size_t at;
    int value;
  };
  // Index of screen 0: the table starts at 82 and has one slot of 4 bytes. The offsets added to it
  // below are those AddScreen writes.
  const size_t screen = 82 + 4;
  // A patch changes one byte, so 500 is stored as 244, still far more slots than the file can
  // hold. 0x80 at 81 sets the count's sign bit, and 0x7F at 83 turns position 87 into 32599.
  for (const Damage& d : std::vector<Damage>{{"no screens", 80, 0},
                                             {"a count past the table", 80, 500},
                                             {"a negative count", 81, 0x80},
                                             {"position 0", 82, 0},
                                             {"a position past the end", 83, 0x7F},
                                             {"an attribute plane past the end", screen + 12, 200},
                                             {"a character plane past the end", screen + 14, 200},
                                             {"a title past the end", screen + 19, 200}}) {
    std::vector<uint8_t> bad = good;
    bad[d.at] = static_cast<uint8_t>(d.value);
    EXPECT_FALSE(ReadStoredScreen(bad, 0)) << d.what;
  }
  EXPECT_FALSE(ReadStoredScreen({}, 0));
  // With 81 bytes the file ends between the two bytes of the count at index 80.
  EXPECT_FALSE(HelpScreenCount(std::vector<uint8_t>(81, 0)));
}

// ---------------------------------------------------------------- form file

// A form file of two sections: section 1 with entries (a, absent), section 2 with entry (b).
struct ApiFixture {
  std::vector<uint8_t> file;
  // 1-based, the same values the position table holds; the tests use form1 - 1 and set1 - 1 as
  // vector indexes.
  uint32_t form1 = 0, set1 = 0;
};

// An item takes 55 bytes: a caption padded or cut to 20, the hot key and 17 words. The word at
// index 9 is the data type, and the others count up from base.
void AddItem(Bytes& f, const std::string& caption, int dataType, int base) {
  std::string c = caption;
  c.resize(20, ' ');
  f.Text(c).U8('H');
  // row, col, width, decimals, attr, focus, help, group, kind, type, first, number, window,
  // state, redisplay, offset, length: distinct values so that a shifted field shows.
  for (int i = 0; i < 17; ++i) f.U16(i == 9 ? dataType : base + i);
}

ApiFixture TwoSections(int dataType = 6, int items = 2) {
  Bytes f;
  f.Zeros(84).U16(2).U16(2).U16(1);  // S = 2; counts 2 and 1
  // The table's place is kept because the entries' positions are known only once the parts before
  // them are written. Its three 2-byte slots are section 1's two entries, then section 2's one;
  // the middle slot stays 0, which makes that entry absent.
  const size_t table = f.b.size();
  f.Zeros(6);
  ApiFixture fx;
  fx.form1 = static_cast<uint32_t>(f.pos());
  f.Set16(table, static_cast<int>(fx.form1));
  f.U16(0).U16(items);
  // Item 1 gets the values from 100 and item 2 those from 200, so a value also tells which item it
  // was read from.
  for (int i = 0; i < items; ++i) AddItem(f, "Item " + std::to_string(i + 1), dataType, 100 * (i + 1));
  fx.set1 = static_cast<uint32_t>(f.pos());
  f.Set16(table + 4, static_cast<int>(fx.set1));
  // One menu: 2 entries, width 12, title and entries.
  f.U16(0).U16(1).U16(2).U16(12);
  f.U8(129).U16(21).U8('F').U16(4).Text("File");
  f.U8(129).U16(22).U8('N').U16(3).Text("New");
  f.U8('}').U16(0).U8(0).U16(0);
  fx.file = f.b;
  return fx;
}

TEST(ApiEntries, FindsEntriesAndRefusesWhatIsNotThere) {
  ApiFixture fx = TwoSections();
  struct Case {
    int section, entry;
    std::optional<uint32_t> found;
  };
  // Entry 3 of section 1 matters most: without the check against the section's count, its slot
  // would be that of section 2's first entry, and a menu set would be found as a form.
  for (const Case& c : std::vector<Case>{{1, 1, fx.form1},
                                         {2, 1, fx.set1},
                                         {1, 2, std::nullopt},   // position 0
                                         {1, 3, std::nullopt},   // above the section's count
                                         {2, 2, std::nullopt},
                                         {3, 1, std::nullopt},   // section above S
                                         {1, 0, std::nullopt},   // k < 1
                                         {1, -1, std::nullopt},
                                         {0, 1, std::nullopt}})
    EXPECT_EQ(FindApiEntry(fx.file, c.section, c.entry), c.found) << c.section << "/" << c.entry;

  EXPECT_EQ(ReadFormEntry(fx.file, 2).errorNumber(), kErrBadRecord);
  // An empty file is reported as a missing one, not as a bad record.
  EXPECT_EQ(ReadFormEntry({}, 1).errorNumber(), kErrFileNotFound);
  EXPECT_EQ(ReadMenuLook(fx.file).errorNumber(), kErrBadRecord);  // section 5 does not exist here
}

TEST(ApiEntries, ReadsFormItemsFieldByField) {
  ApiFixture fx = TwoSections();
  const Result<FormRecord> form = ReadFormEntry(fx.file, 1);
  ASSERT_TRUE(form.ok()) << form.errorMessage();
  ASSERT_EQ(form.value().items.size(), 2u);
  // The second item is checked because it comes out right only if the first was passed over at its
  // exact length.
  const FormItemRecord& it = form.value().items[1];
  EXPECT_EQ(it.caption, "Item 2              ");
  EXPECT_EQ(it.hot, 'H');
  // Listed in the order AddItem writes the words, so that index i here is word i of the item.
  const std::vector<int> got = {it.row,    it.col,   it.width,      it.decimals, it.attr,   it.focusAttr,
                                it.helpTopic, it.group, it.kind,    it.dataType, it.firstLine, it.itemNumber,
                                it.window, it.state, it.redisplay, it.offset,   it.length};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], i == 9 ? 6 : 200 + i) << "field " << i;
}

TEST(ApiEntries, ADataTypeOutsideTheKnownOnesIsATypeError) {
  // The values sit on both sides of the limits: 1, 9, 11 and 32 load, while 0, 10 and 33 do not.
  // -6 is stored as FA FF and must not pass as 6.
  for (auto [type, bad] : std::vector<std::pair<int, bool>>{
           {0, true}, {1, false}, {9, false}, {10, true}, {11, false}, {32, false}, {33, true}, {-6, true}}) {
    const Result<FormRecord> form = ReadFormEntry(TwoSections(type).file, 1);
    EXPECT_EQ(form.errorNumber(), bad ? kErrTypeMismatch : 0) << type;
    EXPECT_EQ(form.errorMessage(), bad ? "TYPE Error" : "") << type;
  }
}

TEST(ApiEntries, AnItemCountPastTheFileLoadsNothing) {
  ApiFixture fx = TwoSections();
  // Even one item too many fails: a third would need 55 bytes, but just the 33 bytes of the menu
  // set follow the second. -1 is stored as FF FF.
  for (int count : {3, -1, 32767}) {
    std::vector<uint8_t> bad = fx.file;
    bad[fx.form1 - 1 + 2] = static_cast<uint8_t>(count & 0xFF);
    bad[fx.form1 - 1 + 3] = static_cast<uint8_t>((count >> 8) & 0xFF);
    EXPECT_EQ(ReadFormEntry(bad, 1).errorNumber(), kErrBadRecord) << count;
  }
}

TEST(ApiEntries, ReadsAMenuSet) {
  ApiFixture fx = TwoSections();
  const Result<std::vector<MenuRecord>> set = ReadMenuSet(fx.file, 1);
  ASSERT_TRUE(set.ok()) << set.errorMessage();
  ASSERT_EQ(set.value().size(), 1u);
  const MenuRecord& m = set.value()[0];
  EXPECT_EQ(m.width, 12);
  EXPECT_EQ(m.title, (MenuItemRecord{129, 21, 'F', "File"}));
  ASSERT_EQ(m.entries.size(), 2u);
  EXPECT_EQ(m.entries[0], (MenuItemRecord{129, 22, 'N', "New"}));
  EXPECT_EQ(m.entries[1], (MenuItemRecord{'}', 0, 0, ""}));

  struct Damage {
    const char* what;
    size_t at;  // offset from the entry's start
    int value;
  };
  // Entry layout: skipped word 0, M 2, n 4, w 6, title: kind 8, help 9, hot 11, length 12.
  for (const Damage& d : std::vector<Damage>{{"no menus", 2, 0},
                                             {"16 menus", 2, 16},
                                             {"21 entries", 4, 21},
                                             {"a text past the end", 13, 0x7F},
                                             {"a negative text length", 13, 0xFF}}) {
    std::vector<uint8_t> bad = fx.file;
    bad[fx.set1 - 1 + d.at] = static_cast<uint8_t>(d.value);
    EXPECT_EQ(ReadMenuSet(bad, 1).errorNumber(), kErrBadRecord) << d.what;
  }
}

// ---------------------------------------------------------------- sources

TEST(Sources, FaultsNameTheirLine) {
  struct Case {
    const char* text;
    int line;
  };
  // A fault inside a block is reported at its own line, but a missing "end" at the line that
  // opened the block. The leading empty line in the third case shows that blank lines count too.
  for (const Case& c : std::vector<Case>{
           {"form 1\n  field \"A\" type 10\nend\n", 2},
           {"form 1\n  field \"A caption of more than twenty\" type 1\nend\n", 2},
           {"\nform 1\n  field \"A\" type 1 colour 3\nend\n", 3},
           {"form 1\n  field \"A\" type 1\n", 1},
           {"menuset 1\n  entry \"before any menu\"\nend\n", 2},
           {"look 1\n  bar \"x\"\nend\n", 2},
       }) {
    // A source that parses without throwing is the failure here; an exception of another type is
    // not caught and fails the test as well.
    try {
      ParseApiSource(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SourceError& e) {
      EXPECT_EQ(e.line, c.line) << c.text << " -> " << e.what();
    }
  }
  // A row that is too wide or paints with an undefined letter is named by its own line. Too many
  // rows, or a file without screen 0, are reported at the line of the screen.
  for (const Case& c : std::vector<Case>{
           {"screen 0\n  size 1 3\n  text\n  |abcd\nend\n", 4},
           {"screen 0\n  size 1 3\n  paint\n  |x\nend\n", 4},
           {"screen 0\n  size 1 3\n  text\n  |a\n  |b\nend\n", 1},
           {"screen 1\n  size 1 3\nend\n", 1},  // no screen 0
           {"screen 0\n  at 1\nend\n", 2},
       }) {
    try {
      ParseHelpSource(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SourceError& e) {
      EXPECT_EQ(e.line, c.line) << c.text << " -> " << e.what();
    }
  }
}

TEST(Sources, ScreenTextIsCodePage437) {
  // The source is UTF-8 and the cells are code page 437 bytes. A paint row lies over the text row
  // of the same number: " hh" gives color 30 to the second and third cells of row two, and blanks
  // leave attribute 31.
  HelpSource src = ParseHelpSource(
      "screen 0\n  size 2 4 attr 31\n  color \"h\" 30\n  text\n  |┌──┐\n  | ▒•\n  paint\n  |\n  | hh\nend\n");
  ASSERT_TRUE(src.screens[0]);
  const std::vector<Cell>& cells = src.screens[0]->cells;
  // Row two's text is one cell short of the width of 4, so its last cell is the blank the screen
  // starts with.
  const std::vector<Cell> expected = {{218, 31}, {196, 31}, {196, 31}, {191, 31},
                                      {' ', 31}, {177, 30}, {7, 30},   {' ', 31}};
  EXPECT_EQ(cells, expected);
  // Printing and compiling again keeps every byte.
  std::vector<uint8_t> bytes = EncodeHelp(src);
  // Compares the encoded bytes, not the printed text, so the printer may lay out a source
  // differently as long as nothing stored is lost.
  EXPECT_EQ(EncodeHelp(ParseHelpSource(PrintHelpSource(DecodeHelp(bytes)))), bytes);
}

}  // namespace
}  // namespace tk
