/*
 * Runs the kit's dialogs on a scripted backend in place of a real screen and keyboard. A dialog
 * call blocks until it is answered, so each test queues its keys, clicks and ticks first, then
 * makes the call, and then checks the returned value and the cells left on the screen. The cases
 * in a table share one kit and one input queue, so each script must end its own dialog and leave
 * nothing behind for the next.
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

namespace fs = std::filesystem;

// The backend is declared before the kit because members are built in that order and the kit is
// constructed from it.
struct DialogFixture : ::testing::Test {
  ScriptedBackend screen;
  Kit kit{screen};
  void SetUp() override { kit.KitInit(); }
};

// A fresh folder to work in; the old working folder comes back afterwards.
struct TempFolder {
  // The order of the members matters: the old folder is noted before the new one is made and
  // entered. On the way out the destructor's body runs before the members are destroyed, so the
  // process has left the folder by the time its owner goes away.
  fs::path old = fs::current_path();
  testing::TempFolder folder{"tk-dialogs"};
  fs::path dir = folder.path();
  TempFolder() { fs::current_path(dir); }
  ~TempFolder() { fs::current_path(old); }
  void Touch(const std::string& name) { std::ofstream(dir / name) << "x"; }
};

TEST_F(DialogFixture, PickListChoosesScrollsAndTypesAhead) {
  // The look has to be loaded before the first list opens. Its entries 8, 9 and 15 reappear in the
  // checks at the end as the normal colour, the highlight and the border.
  MenuLook look;
  look.v[8] = 0x2F;
  look.v[9] = 0x4E;
  look.v[15] = 2;
  look.v[16] = 0;
  kit.LoadMenuRecords(look, {});
  std::vector<std::string> entries;
  for (int i = 1; i <= 20; ++i) entries.push_back("Entry " + std::to_string(i));
  entries[11] = "Twelfth";
  auto first = [&](int n) { return std::vector<std::string>(entries.begin(), entries.begin() + n); };
  struct Case {
    const char* name;
    std::function<void(ScriptedBackend&)> script;
    int selection, count, result;
  };
  // The list is 7 rows high with its border, so 5 entries are visible and a page is 5: from entry
  // 1, two pages down and one up go 6, 11, 6. Typing "t" finds entry 12, the only one that does
  // not begin with "E". Leaving without a choice gives -1, as does an empty list.
  const Case cases[] = {
      {"enter on the first", [](ScriptedBackend& s) { s.Push(keys::Enter()); }, 1, 20, 1},
      {"starting entry", [](ScriptedBackend& s) { s.Push(keys::Enter()); }, 4, 20, 4},
      {"down scrolls past the window",
       [](ScriptedBackend& s) {
         for (int i = 0; i < 7; ++i) s.Push(keys::Ext(scan::Down));
         s.Push(keys::Enter());
       },
       1, 20, 8},
      {"page down and up", [](ScriptedBackend& s) {
         s.Push(keys::Ext(scan::PgDn)).Push(keys::Ext(scan::PgDn)).Push(keys::Ext(scan::PgUp));
         s.Push(keys::Enter());
       }, 1, 20, 6},
      {"end stops at the count", [](ScriptedBackend& s) { s.Push(keys::Ext(scan::End)).Push(keys::Enter()); }, 1, 15, 15},
      {"type-ahead by first letter", [](ScriptedBackend& s) { s.Type("t").Push(keys::Enter()); }, 1, 20, 12},
      {"esc", [](ScriptedBackend& s) { s.Push(keys::Esc()); }, 1, 20, -1},
      {"right button", [](ScriptedBackend& s) { s.RightClick(); }, 1, 20, -1},
      {"nothing to choose", [](ScriptedBackend& s) { s.Push(keys::Enter()); }, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.script(screen);
    EXPECT_EQ(kit.PickList(3, 10, 7, 30, 0, c.selection, first(c.count)), c.result);
    // However the dialog was left, its window must be closed again.
    EXPECT_EQ(KitProbe(kit).CurrentWindow(), 0);
  }
  // A click chooses the line under the pointer: the list's text starts at row 4.
  screen.Push(keys::Ext(scan::Down)).Tick().Click(6, 15);
  EXPECT_EQ(kit.PickList(3, 10, 7, 30, 0, 1, entries), 3);
  // Esc leaves the highlight on entry 2, and the last picture drawn can still be read from the
  // backend after the call.
  screen.Push(keys::Ext(scan::Down)).Push(keys::Esc());
  EXPECT_EQ(kit.PickList(3, 10, 7, 30, 0, 1, entries), -1);
  EXPECT_EQ(screen.At(3, 10).ch, 201);     // border style of the look
  EXPECT_EQ(screen.At(4, 11).attr, 0x2F);  // entry 1
  EXPECT_EQ(screen.At(5, 11).attr, 0x4E);  // highlighted entry 2
  EXPECT_EQ(screen.Text(5, 12, 7), "Entry 2");
}

TEST_F(DialogFixture, PickFileWalksFoldersAndMatchesTheMaskInAnyCase) {
  TempFolder tmp;
  tmp.Touch("A.TK");
  tmp.Touch("b.tk");
  tmp.Touch("c.txt");
  fs::create_directory(tmp.dir / "sub");
  tmp.Touch("sub/d.Tk");
  using S = ScriptedBackend;
  struct Case {
    const char* name;
    std::string path;
    std::function<void(S&)> script;
    std::string result;
  };
  auto down = [](S& s, int n) {
    for (int i = 0; i < n; ++i) s.Push(keys::Ext(scan::Down));
  };
  // Results are named relative to the working folder. An empty path starts there, and "SUB" finds
  // the folder in any case but comes back spelled as it is on disk, "sub/d.Tk". From the first
  // file, Up reaches the folder entry above it; Esc gives an empty name.
  const Case cases[] = {
      // Entries: "..", "sub/", "A.TK", "b.tk"; the picker starts on the first file.
      {"the first file here", "", [&](S& s) { s.Push(keys::Enter()); }, "A.TK"},
      {"a file here", "", [&](S& s) { down(s, 1); s.Push(keys::Enter()); }, "b.tk"},
      {"into a folder", "", [&](S& s) { s.Push(keys::Ext(scan::Up)).Push(keys::Enter()).Push(keys::Enter()); }, "sub/d.Tk"},
      {"in and out again", "",
       [&](S& s) {
         s.Push(keys::Ext(scan::Up)).Push(keys::Enter());  // into sub/, on d.Tk
         s.Push(keys::Ext(scan::Up)).Push(keys::Enter());  // "..", back here, on A.TK
         down(s, 1);
         s.Push(keys::Enter());
       },
       "b.tk"},
      {"the given folder", "SUB", [&](S& s) { s.Push(keys::Enter()); }, "sub/d.Tk"},
      {"esc", "", [](S& s) { s.Push(keys::Esc()); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.script(screen);
    EXPECT_EQ(kit.PickFile(0, 0, 0x70, 0x7F, 0x1F, c.path, "*.tk", "Load Bulletin"), c.result);
    EXPECT_EQ(KitProbe(kit).CurrentWindow(), 0);
  }
  // From a folder below, up and back down: the file of the current folder is named alone.
  {
    const fs::path before = fs::current_path();
    fs::current_path(tmp.dir / "sub");
    screen.Push(keys::Ext(scan::Up)).Push(keys::Enter());  // "..", on A.TK
    screen.Push(keys::Ext(scan::Up)).Push(keys::Enter());  // back into sub/, on d.Tk
    screen.Push(keys::Enter());
    EXPECT_EQ(kit.PickFile(0, 0, 0x70, 0x7F, 0x1F, "", "*.tk", "Load Bulletin"), "d.Tk");
    // Back to the folder the rest of the test expects, since the next call lists the working
    // folder again.
    fs::current_path(before);
  }
  screen.Push(keys::Esc());
  kit.PickFile(0, 0, 0x70, 0x7F, 0x1F, "", "*.TK", "Load Bulletin");
  EXPECT_TRUE(screen.Contains(" Load Bulletin "));
  // The folder listed stands on the bottom border, its end when it is long.
  const std::string folder = fs::canonical(tmp.dir).string();
  EXPECT_TRUE(screen.Contains(folder.substr(folder.size() > 20 ? folder.size() - 20 : 0) + " ")) << folder << screen.Dump();
  EXPECT_TRUE(screen.Contains(" sub/"));
  EXPECT_FALSE(screen.Contains("c.txt"));
}

TEST_F(DialogFixture, PickColorMovesOverTheGridAndAccepts) {
  struct Case {
    const char* name;
    std::function<void(ScriptedBackend&)> script;
    int16_t before, after;
    bool accepted;
  };
  // A colour is foreground + 16 * background, plus 128 for blink. 0x1E is foreground 14 on
  // background 1; Right and Down make that 15 and 2, and "b" adds the blink, giving 15 + 32 + 128
  // = 175. From 0, Left and Up wrap round to 15 and 7.
  const Case cases[] = {
      {"arrows and blink",
       [](ScriptedBackend& s) {
         s.Push(keys::Ext(scan::Right)).Push(keys::Ext(scan::Down)).Type("b").Push(keys::Enter());
       },
       0x1E, 15 + 16 * 2 + 128, true},
      {"wraps at the edges",
       [](ScriptedBackend& s) { s.Push(keys::Ext(scan::Left)).Push(keys::Ext(scan::Up)).Push(keys::Enter()); },
       0x00, 15 + 16 * 7, true},
      {"blink off again", [](ScriptedBackend& s) { s.Type(" ").Push(keys::Enter()); }, 0x9F, 0x1F, true},
      {"esc leaves the value", [](ScriptedBackend& s) { s.Push(keys::Ext(scan::Right)).Push(keys::Esc()); }, 0x1E, 0x1E, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int16_t value = c.before;
    c.script(screen);
    EXPECT_EQ(kit.PickColor(0, 0, 112, value, "Text Color", 1, 1), c.accepted);
    EXPECT_EQ(value, c.after);
  }
  // The grid: one row per background, three columns per foreground; a second click accepts.
  int16_t value = 0x07;
  // Esc leaves value at 0x07, so this call only puts the grid on the screen for the checks that
  // follow.
  screen.Push(keys::Esc());
  kit.PickColor(2, 3, 112, value, "Pick", 1, 1);
  // Window text from row 3, column 4; the grid from its row 2, column 3.
  EXPECT_EQ(screen.Text(4, 6 + 3 * 7, 3), "[\xFE]");
  EXPECT_EQ(screen.At(4, 6 + 3 * 7).attr, 0x07);
  // Background 3 is three rows below the first, and foreground 4 starts 12 columns in, so the cell
  // at row 7, column 18 must show 0x34.
  EXPECT_EQ(screen.At(4 + 3, 6 + 3 * 4).attr, 0x34);
  // The second click lands one column further right but within the same three-column cell, so it
  // accepts the colour and does not pick another.
  screen.Click(7, 6 + 3 * 4).Click(7, 6 + 3 * 4 + 1);
  EXPECT_TRUE(kit.PickColor(2, 3, 112, value, "Pick", 1, 1));
  EXPECT_EQ(value, 0x34);
}

TEST_F(DialogFixture, InputLineEditsInPlace) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string result;
    int returned;
  };
  using namespace keys;
  // The text keeps its length of 6 throughout, with blanks filling the end. End goes behind the
  // last character that is not blank, so "y" and "z" follow "Xbc" directly. In the delete case Del
  // removes "b" and Backspace then removes "c". Ins is pressed twice so that the case ends in
  // overwrite mode again.
  const Case cases[] = {
      {"overwrite and append", {Ascii('X'), Ext(scan::End), Ascii('y'), Ascii('z'), Enter()}, "Xbcyz ", 1},
      {"delete and backspace", {Ext(scan::Right), Ext(scan::Del), Ext(scan::End), Backspace(), Enter()}, "a     ", 1},
      {"insert", {Ext(scan::Ins), Ascii('1'), Ext(scan::Ins), Enter()}, "1abc  ", 1},
      {"esc keeps the text", {Ascii('Q'), Esc()}, "abc   ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "abc   ";
    for (const Key& k : c.keys) screen.Push(k);
    EXPECT_EQ(kit.InputLine(12, 12, 0x07, text, 0), c.returned);
    EXPECT_EQ(text, c.result);
  }
  std::string text = "hello";
  screen.Push(keys::Ext(scan::Right)).Push(keys::Esc());
  kit.InputLine(12, 12, 0x4F, text, 0);
  EXPECT_EQ(screen.Text(12, 12, 5), "hello");
  EXPECT_EQ(screen.At(12, 12).attr, 0x4F);
  EXPECT_TRUE(screen.cursorVisible);
  EXPECT_EQ(screen.cursorRow, 12);
  // The field starts in column 12 and Right moved the cursor by one.
  EXPECT_EQ(screen.cursorCol, 13);
}

TEST_F(DialogFixture, TheClockRunsWhileADialogWaits) {
  kit.SetClock(0, 25, 2, 0x70, true);
  // The time is set after SetClock, so the expected text can only come from a repaint while the
  // list is waiting. The tick comes before Esc to give the dialog that chance.
  screen.now = 1766264400 + 3 * 3600 + 25 * 60 + 9;
  screen.Tick().Push(keys::Esc());
  kit.PickList(0, 0, 5, 20, 0, 1, {"one"});
  std::tm tm{};
  std::time_t t = screen.now;
  // Uses the local time zone for the expected text, so the test does not depend on where it runs.
  localtime_r(&t, &tm);
  char want[16];
  std::snprintf(want, sizeof want, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  EXPECT_EQ(screen.Text(25, 2, 8), want);
}

}  // namespace
}  // namespace tk
