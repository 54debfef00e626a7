/*
 * Checks stored help screens as windows of the kit, under the input loop that scrolls and closes
 * them, and as bytes read from a help file. Page builds a screen in memory for ShowScreen, while
 * HelpFile builds the bytes that ShowHelp finds through a HelpRecord and decodes. Input is queued
 * on a ScriptedBackend before the call that consumes it. When the queue runs dry, ContextHelp
 * leaves by ScriptExhausted with the page still open, which lets a test look at what was drawn.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/kit.h"
#include "kit/kitprobe.h"
#include "kit/scripted.h"
#include "tempfolder.h"

namespace tk {
namespace {

// A stored screen whose buffer row r reads "Line r" in attribute 0x1F.
StoredScreen Page(int rows, int shown, bool helpPage) {
  StoredScreen s;
  // Bit 14 marks a help page. ShowScreen turns it into wopt::HelpWindow in mode 2, and ContextHelp
  // leaves a window without that option open.
  s.flags = static_cast<uint16_t>(1 | (1 << 4) | (helpPage ? 1 << 14 : 0));
  s.attr = 0x1F;
  s.row = 4;
  s.col = 10;
  // The border adds a row above and below: 4 shown rows put the frame on rows 4 to 9 and the text
  // on rows 5 to 8. The width of 30 likewise gives a frame over columns 10 to 41.
  s.height = shown;
  s.width = 30;
  s.rows = rows;
  s.cols = 30;
  s.titlePlace = 2;
  s.title = "Help";
  // Cells are stored row by row, so row r begins at (r - 1) * 30. All of them start as blanks
  // because the loop below writes just the few characters of each label.
  s.cells.assign(static_cast<size_t>(rows * 30), Cell{' ', 0x1F});
  for (int r = 1; r <= rows; ++r) {
    std::string t = "Line " + std::to_string(r);
    for (size_t i = 0; i < t.size(); ++i)
      s.cells[static_cast<size_t>((r - 1) * 30) + i] = Cell{static_cast<uint8_t>(t[i]), 0x1F};
  }
  return s;
}

// screen is declared before kit because members are built in that order and kit is constructed
// from it.
struct HelpFixture : ::testing::Test {
  ScriptedBackend screen;
  Kit kit{screen};
  void SetUp() override { kit.KitInit(); }
};

TEST_F(HelpFixture, AStoredScreenBecomesTheCurrentWindow) {
  int h = KitProbe(kit).ShowScreen(Page(5, 5, false), 2);
  ASSERT_GT(h, 0);
  EXPECT_EQ(KitProbe(kit).CurrentWindow(), h);
  EXPECT_FALSE(KitProbe(kit).GetWindow(h)->options & wopt::HelpWindow);
  kit.RedrawScreen();
  EXPECT_EQ(screen.At(4, 10).ch, 0xDA);
  // The title and its two blanks are 6 wide in a frame of 32: (32 - 6) / 2 = 13 columns in from
  // column 10 gives 23.
  EXPECT_EQ(screen.Text(4, 23, 6), " Help ");
  EXPECT_EQ(screen.Text(5, 11, 6), "Line 1");
  EXPECT_EQ(screen.At(5, 11).attr, 0x1F);
  EXPECT_EQ(screen.At(11, 12).attr, 8);  // shadow
  // A help page is marked as one in mode 2 only.
  EXPECT_TRUE(KitProbe(kit).GetWindow(KitProbe(kit).ShowScreen(Page(5, 5, true), 2))->options & wopt::HelpWindow);
  EXPECT_FALSE(KitProbe(kit).GetWindow(KitProbe(kit).ShowScreen(Page(5, 5, true), 0))->options & wopt::HelpWindow);
}

TEST_F(HelpFixture, ContextHelpClosesThePage) {
  struct Case {
    const char* name;
    std::function<void(ScriptedBackend&)> script;
  };
  const Case cases[] = {
      {"enter", [](ScriptedBackend& s) { s.Push(keys::Enter()); }},
      {"esc after scrolling", [](ScriptedBackend& s) { s.Push(keys::Ext(scan::PgDn)).Push(keys::Esc()); }},
      {"F1", [](ScriptedBackend& s) { s.Push(keys::F(1)); }},
      {"right button", [](ScriptedBackend& s) { s.RightClick(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedBackend s;
    Kit k(s);
    // An ordinary window goes beneath the page, so that closing the page has something to return
    // to: the form must become current again.
    int form = KitProbe(k).FreeWindowHandle();
    KitProbe(k).OpenWindow(form, 3, 10, 0x70, 1, 0, 0, 0);
    k.ShowWindow(form, 20, 1, 3, 10);
    int h = KitProbe(k).ShowScreen(Page(10, 4, true), 2);
    c.script(s);
    k.ContextHelp();
    EXPECT_EQ(KitProbe(k).GetWindow(h), nullptr);
    EXPECT_EQ(KitProbe(k).CurrentWindow(), form);
    // The whole script must have been taken by the page, including the PgDn that scrolls without
    // closing it.
    EXPECT_EQ(s.Pending(), 0u);
  }
}

TEST_F(HelpFixture, ThePageShowsItsOkButtonAndScrolledRows) {
  int h = KitProbe(kit).ShowScreen(Page(10, 4, true), 2);
  screen.Push(keys::Ext(scan::PgDn)).Push(keys::Ext(scan::Down)).Push(keys::Ext(scan::Down));
  screen.Push(keys::Ext(scan::Down)).Push(keys::Ext(scan::Down));
  // After the scrolling keys ContextHelp waits for more, and the empty script ends it. The page
  // stays open, so its last drawing can be read without a redraw, and the second call below
  // carries on with the same page.
  EXPECT_THROW(kit.ContextHelp(), ScriptExhausted);
  EXPECT_EQ(screen.Text(5, 11, 7), "Line 7 ");  // 10 rows, 4 shown: row 7 is the last top row
  EXPECT_EQ(screen.Text(9, 22, 8), " < Ok > ");
  // Column 24 lies within the button, which covers columns 22 to 29 of the bottom border.
  screen.Click(9, 24);
  kit.ContextHelp();
  EXPECT_EQ(KitProbe(kit).GetWindow(h), nullptr);
}

// A page longer than its window marks the borders on the side where more rows lie.
TEST_F(HelpFixture, ThePageFrameSaysWhereMoreRowsLie) {
  struct Case {
    const char* what;
    int downs;
    // Whether the top and the bottom border must carry the mark. After 2 downs the window shows
    // rows 3 to 6 of 10, so both do; after 6 it shows rows 7 to 10, so the top one alone does.
    bool above, below;
  } cases[] = {{"at the top", 0, false, true}, {"in the middle", 2, true, true}, {"at the end", 6, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedBackend s;
    Kit k(s);
    KitProbe(k).ShowScreen(Page(10, 4, true), 2);
    for (int i = 0; i < c.downs; ++i) s.Push(keys::Ext(scan::Down));
    EXPECT_THROW(k.ContextHelp(), ScriptExhausted);
    // The frame: rows 4 and 9, columns 10 to 41.
    EXPECT_EQ(s.Text(4, 10, 32).find("\x18 More") != std::string::npos, c.above) << s.Dump();
    EXPECT_EQ(s.Text(9, 10, 32).find("\x19 More") != std::string::npos, c.below) << s.Dump();
  }
  // A page its window holds whole has no mark.
  KitProbe(kit).ShowScreen(Page(4, 4, true), 2);
  EXPECT_THROW(kit.ContextHelp(), ScriptExhausted);
  EXPECT_EQ(screen.Text(4, 10, 32).find("More"), std::string::npos);
  EXPECT_EQ(screen.Text(9, 10, 32).find("More"), std::string::npos);
}

TEST_F(HelpFixture, APageStandsInFrontOfAnOpenPullDown) {
  MenuRecord m;
  // A pull-down is 4 columns wider than its entries and 2 rows taller, so this one fills columns 1
  // to 24 and rows 2 to 11 and the page's frame overlaps it.
  m.width = 20;
  m.title = MenuItemRecord{129, 0, 'F', "File"};
  m.entries.assign(8, MenuItemRecord{129, 0, 0, "Entry"});
  kit.LoadMenuRecords(MenuLook{}, {m});
  kit.MenuBarOn();
  kit.MenuBarCommand(100, MenuVerb::Open);
  KitProbe(kit).ShowScreen(Page(10, 4, true), 2);  // frame from row 4, column 10
  screen.Push(keys::Esc());
  kit.ContextHelp();
  // No redraw comes before this check: the screen still holds what ContextHelp drew while it
  // waited for the Esc, although the page is closed by now.
  EXPECT_EQ(screen.Text(5, 11, 6), "Line 1");
  kit.RedrawScreen();
  EXPECT_EQ(screen.Text(5, 3, 5), "Entry");  // closed again: the pull-down is whole
}

TEST_F(HelpFixture, ContextHelpLeavesOtherWindowsAlone) {
  int h = KitProbe(kit).ShowScreen(Page(5, 5, false), 2);
  screen.Push(keys::Enter());
  kit.ContextHelp();
  // The Enter is still queued: ContextHelp returns without reading input when the window is no
  // help page.
  EXPECT_EQ(screen.Pending(), 1u);
  EXPECT_NE(KitProbe(kit).GetWindow(h), nullptr);
}


// ---- stored screens read from a help file

namespace fs = std::filesystem;

// Appends the low 16 bits, low byte first: 300 becomes 44, 1. Higher bits are dropped.
void Put16(std::vector<uint8_t>& b, int v) {
  b.push_back(static_cast<uint8_t>(v & 255));
  b.push_back(static_cast<uint8_t>((v >> 8) & 255));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 255));
}

// One screen as HelpFile writes it. The planes hold run-length codes, so their sizes need not
// equal rows * cols. The fields from row to cols are written as one byte each and must fit in 0 to
// 255.
struct Screen {
  uint16_t flags;
  int attr, row, col, height, width, rows, cols;
  std::string title;
  std::vector<uint8_t> attrPlane, charPlane;
};

std::vector<uint8_t> HelpFile(const std::vector<Screen>& screens) {
  std::vector<uint8_t> body;
  std::vector<uint32_t> positions;
  size_t start = 80 + 2 + 4 * screens.size();
  for (const Screen& s : screens) {
    // Positions count from 1 at the file's first byte, hence the + 1. With two screens the table
    // ends after 80 + 2 + 8 = 90 bytes, so the first position is 91.
    positions.push_back(static_cast<uint32_t>(start + body.size() + 1));
    Put16(body, s.flags);
    Put16(body, s.attr);
    Put16(body, 0);
    for (int v : {s.row, s.col, s.height, s.width, s.rows, s.cols}) body.push_back(static_cast<uint8_t>(v));
    Put16(body, static_cast<int>(s.attrPlane.size()));
    Put16(body, static_cast<int>(s.charPlane.size()));
    Put16(body, 0);
    body.push_back(s.title.empty() ? 0 : 2);
    body.push_back(static_cast<uint8_t>(s.title.size()));
    body.insert(body.end(), s.title.begin(), s.title.end());
    body.insert(body.end(), s.attrPlane.begin(), s.attrPlane.end());
    body.insert(body.end(), s.charPlane.begin(), s.charPlane.end());
  }
  std::vector<uint8_t> file(80, ' ');
  Put16(file, static_cast<int>(screens.size()));
  for (uint32_t p : positions) Put32(file, p);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// Runs a test inside a temporary folder. The member order matters: old is read before the
// constructor changes the current path, and dir needs folder to be built. The destructor's body
// returns to old before folder is destroyed.
struct InFolder {
  fs::path old = fs::current_path();
  testing::TempFolder folder{"tk-help"};
  fs::path dir = folder.path();
  InFolder() {
    fs::create_directories(dir / "pages");
    fs::current_path(dir);
  }
  ~InFolder() { fs::current_path(old); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before a reader opens it.
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(HelpFixture, TheRunLengthPlanesDecodeIntoTheWindow) {
  InFolder folder;
  // Screen 0: a 2 x 40 page, every cell attribute 31, "Hi" then blanks.
  Screen first{static_cast<uint16_t>(1 | 1 << 14), 0x1F, 3, 5, 2, 40, 2, 40, "Help",
               {136, 31, 80, 0}, {'H', 'i', 28, ' ', 78, 0}};
  // Screen 1: plain cells, then runs that end in the middle of a row.
  Screen second{1, 0x70, 10, 10, 2, 3, 2, 3, "",
                {0x1E, 0x1E, 0x1E, 136, 0x4F, 2, 0, 0x2A}, {'a', 'b', 'c', 28, '-', 2, 0, '!'}};
  // A run is a marker, the value and a 16 bit count, low byte first: 136, 31, 80, 0 gives 80
  // attributes of 31, all of the 2 x 40 page. Two letters and a run of 78 blanks make 80
  // characters as well.
  folder.Write("TESSERA2.HLP", HelpFile({first, second}));
  HelpRecord record;
  struct Case {
    int topic;
    int row, col;       // the window's text area on the screen
    std::string text;   // its first row
  };
  // Topics 2 and -1 name no screen in a file of two and fall back to screen 0. The text begins one
  // cell inside the stored corner: (3, 5) gives (4, 6).
  const Case cases[] = {{0, 4, 6, "Hi" + std::string(38, ' ')}, {1, 11, 11, "abc"}, {2, 4, 6, "Hi"}, {-1, 4, 6, "Hi"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic);
    int h = KitProbe(kit).ShowHelp(c.topic, record).value();
    ASSERT_GT(h, 0);
    EXPECT_EQ(KitProbe(kit).CurrentWindow(), h);
    kit.RedrawScreen();
    EXPECT_EQ(screen.Text(c.row, c.col, static_cast<int>(c.text.size())), c.text);
    KitProbe(kit).CloseWindow(h);
  }
  int h = KitProbe(kit).ShowHelp(0, record).value();
  kit.RedrawScreen();
  EXPECT_EQ(screen.At(5, 45).attr, 31);  // the run covers both rows
  EXPECT_EQ(screen.Text(3, 23, 6), " Help ");
  EXPECT_TRUE(KitProbe(kit).GetWindow(h)->options & wopt::HelpWindow);
  KitProbe(kit).CloseWindow(h);
  h = KitProbe(kit).ShowHelp(1, record).value();
  kit.RedrawScreen();
  EXPECT_EQ(screen.Text(12, 11, 3), "--!");
  EXPECT_EQ(screen.At(11, 13).attr, 0x1E);
  EXPECT_EQ(screen.At(12, 11).attr, 0x4F);
  EXPECT_EQ(screen.At(12, 12).attr, 0x4F);
  EXPECT_EQ(screen.At(12, 13).attr, 0x2A);
  EXPECT_FALSE(KitProbe(kit).GetWindow(h)->options & wopt::HelpWindow);
}

TEST_F(HelpFixture, TheHelpFileIsFoundThroughTheRecord) {
  InFolder folder;
  Screen page{1, 0x1F, 3, 5, 1, 4, 1, 4, "", {136, 31, 4, 0}, {'P', 'a', 'g', 'e'}};
  folder.Write("pages/TESSERA2.HLP", HelpFile({page}));
  HelpRecord record;
  EXPECT_EQ(KitProbe(kit).ShowHelp(0, record).errorNumber(), 53);  // not in the current folder
  EXPECT_EQ(KitProbe(kit).CurrentWindow(), 0);
  // The blanks pad the name to 52 characters; the lookup has to drop them to reach the folder.
  record.directory = "pages" + std::string(47, ' ');
  record.file = "TESSERA2.HLP";
  EXPECT_GT(KitProbe(kit).ShowHelp(0, record).value(), 0);
  kit.RedrawScreen();
  EXPECT_EQ(screen.Text(4, 6, 4), "Page");
  // One file a topic: the file starts with the screen's header.
  std::vector<uint8_t> own = HelpFile({page});
  // With one screen, 80 + 2 + 4 = 86 bytes come before its header. The file's name is then the
  // topic number, here 7.TK2.
  own.erase(own.begin(), own.begin() + 86);
  folder.Write("pages/7.TK2", own);
  record.perTopicFiles = 1;
  EXPECT_GT(KitProbe(kit).ShowHelp(7, record).value(), 0);
  EXPECT_EQ(KitProbe(kit).ShowHelp(8, record).errorNumber(), 53);
  record.perTopicFiles = 0;
  folder.Write("TESSERA2.HLP", {1, 2, 3});  // too short to hold its count
  record.directory.clear();
  // The file now exists in the current folder, so the error is 63 for its contents and not 53 for
  // a missing file.
  EXPECT_EQ(KitProbe(kit).ShowHelp(0, record).errorNumber(), 63);
}

}  // namespace
}  // namespace tk
