/*
 * Drives a menu bar with scripted keys and clicks and checks what it draws, which code a choice
 * reports and which help topic goes with the highlight. Menu records are loaded into the kit,
 * MenuBarOn makes the bar answer input, and MenuBarCommand opens a menu or moves the highlight.
 * GetEvent then turns queued input into events, and after ev::Menu the choice is read with
 * LastMenuCode. A code is the menu's number times 100 plus the entry's place, both counted from 1.
 */
#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/scripted.h"
#include "screen_rows.h"

namespace tk {
namespace {

using testing::Rows;
using testing::ScreenRows;

MenuItemRecord Item(uint8_t kind, const std::string& text, char hot = 0, int16_t help = 0) {
  return MenuItemRecord{kind, help, static_cast<uint8_t>(hot), text};
}

MenuLook Look(int border = 1) {
  MenuLook look;
  look.v[0] = 0x70;   // bar
  look.v[1] = 0x1F;   // selected title
  look.v[2] = 0x74;   // title hot letter
  look.v[3] = 0x30;   // pull-down
  look.v[4] = 0x4F;   // highlighted entry
  look.v[5] = 0x3E;   // entry hot letter
  look.v[6] = 0x31;   // separator (pointer styles)
  look.v[7] = 0x3C;   // pointer
  // Border 0 selects the pointer style, which has no frame characters and puts a pointer beside
  // the highlighted entry; 1 draws the single line frame.
  look.v[13] = static_cast<int16_t>(border);
  look.v[14] = 1;
  return look;
}

// Rows that cannot be chosen count in the codes too, so Save is 104 and Quit 107. Kinds 129 and
// 130 can be chosen, and 130 adds a check mark; the other kinds used here cannot. Adding or moving
// an entry shifts the codes and screen rows that the tests expect.
std::vector<MenuRecord> Menus() {
  MenuRecord file;
  file.width = 10;
  file.title = Item(129, "File", 'F');
  file.entries = {Item(129, "New", 'N', 31), Item(128, "Open", 'O', 32), Item('}', ""),
                  Item(130, "Save", 'S', 33), Item('~', ""), Item(0, ""), Item(129, "Quit", 'Q', 34)};
  MenuRecord edit;
  edit.width = 8;
  edit.title = Item(129, "Edit", 'E');
  edit.entries = {Item(129, "Copy", 'C', 41), Item(129, "Paste", 'P', 42)};
  return {file, edit};
}

struct MenuFixture : ::testing::Test {
  ScriptedBackend screen;
  Kit kit{screen};
  void SetUp() override {
    kit.KitInit();
    kit.LoadMenuRecords(Look(), Menus());
    kit.SetMenuOptions(1, 0);
    kit.MenuBarOn();
  }
  // Runs GetEvent() until it reports something other than an idle tick.
  int Event() {
    // Idle ticks may come between queued inputs, so a test that expects a certain event has to
    // skip them. An exception from GetEvent, such as ScriptExhausted, passes through to the test.
    for (;;) {
      int e = kit.GetEvent();
      if (e != ev::Idle) return e;
    }
  }
  void Draw() { kit.RedrawScreen(); }
};

TEST_F(MenuFixture, BarAndPullDownLayout) {
  // Entry n is drawn on row n + 2, below the bar and the upper frame: New on 3, Save on 6 and Quit
  // on 9. The lower frame follows on 10 and the shadow on 11.
  kit.MenuBarCommand(100, MenuVerb::Open);
  Draw();
  // Titles from column 3, two blank columns after each.
  EXPECT_EQ(screen.Text(1, 1, 13), "  File  Edit ");
  EXPECT_EQ(screen.At(1, 2).attr, 0x70);
  EXPECT_EQ(screen.At(1, 4).attr, 0x1F);  // the open menu's title
  EXPECT_EQ(screen.At(1, 3).attr, 0x14);  // its hot letter: red on the title's blue
  EXPECT_EQ(screen.At(1, 5).attr, 0x1F);
  EXPECT_EQ(screen.At(1, 9).attr, 0x74);  // "E" of Edit
  EXPECT_EQ(screen.At(1, 10).attr, 0x70);
  // Pull-down under the title: 7 entries -> 9 rows, width 10 -> 14 columns, text under the title.
  EXPECT_EQ(ScreenRows(screen, 2, 1, 2, 14), (Rows{"┌────────────┐",
                                                 "│ New        │"}));
  EXPECT_EQ(ScreenRows(screen, 5, 1, 2, 14), (Rows{"├────────────┤",
                                                 "│√Save       │"}));
  EXPECT_EQ(ScreenRows(screen, 7, 2, 2, 12), (Rows{"░░░░░░░░░░░░",
                                                 "            "}));
  EXPECT_EQ(ScreenRows(screen, 10, 1, 1, 14), Rows{"└────────────┘"});
  // The letter's foreground comes from its own attribute and the background from the highlighted
  // row: the E of 0x3E on the 4 of 0x4F gives 0x4E.
  EXPECT_EQ(screen.At(3, 3).attr, 0x4E);   // hot letter of the highlighted first entry
  EXPECT_EQ(screen.At(3, 4).attr, 0x4F);   // the rest of it
  EXPECT_EQ(screen.At(4, 3).attr, 0x30);   // not selectable: no hot letter
  EXPECT_EQ(screen.At(6, 3).attr, 0x3E);   // hot letter of Save
  EXPECT_EQ(screen.At(11, 3).attr, 8);     // shadow below
  EXPECT_EQ(screen.At(3, 15).attr, 8);     // and to the right
}

TEST_F(MenuFixture, PointerStyleMarksTheHighlight) {
  kit.LoadMenuRecords(Look(0), Menus());
  kit.MenuBarCommand(100, MenuVerb::Open);
  Draw();
  EXPECT_EQ(screen.At(3, 2).ch, 16);
  EXPECT_EQ(screen.At(3, 2).attr, 0x3C);
  EXPECT_EQ(screen.At(5, 5).attr, 0x31);  // separator in its own attribute
  EXPECT_EQ(screen.At(2, 1).ch, ' ');     // no frame characters
}

TEST_F(MenuFixture, ChoosingYieldsTheMenuCode) {
  struct Case {
    const char* name;
    std::function<void(ScriptedBackend&)> script;
    int code;
  };
  // Each script starts with File open and New highlighted. Down passes Open and the line below it
  // and stops at Save, 104. Left goes from the first menu round to Edit, where Copy is
  // highlighted, 201. Clicking row 4 under Edit hits its second entry, 202.
  const Case cases[] = {
      {"hot letter", [](ScriptedBackend& s) { s.Type("q"); }, 107},
      {"click on an entry", [](ScriptedBackend& s) { s.Click(6, 5); }, 104},
      {"down skips unselectable rows",
       [](ScriptedBackend& s) { s.Push(keys::Ext(scan::Down)).Push(keys::Enter()); }, 104},
      {"up wraps to the last entry",
       [](ScriptedBackend& s) { s.Push(keys::Ext(scan::Up)).Push(keys::Enter()); }, 107},
      {"right opens the next menu",
       [](ScriptedBackend& s) {
         s.Push(keys::Ext(scan::Right)).Push(keys::Ext(scan::Down)).Push(keys::Enter());
       },
       202},
      {"left wraps to the last menu", [](ScriptedBackend& s) {
         s.Push(keys::Ext(scan::Left)).Push(keys::Enter());
       }, 201},
      {"click on a title, then an entry", [](ScriptedBackend& s) { s.Click(1, 10).Click(4, 10); }, 202},
      {"Alt+title letter", [](ScriptedBackend& s) { s.Push(keys::Alt('e')).Type("P"); }, 202},
      {"Esc closes, Enter opens again",
       [](ScriptedBackend& s) { s.Push(keys::Esc()).Push(keys::Enter()).Push(keys::Enter()); }, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new kit for each case keeps an open menu or a highlight left by one script out of the
    // next.
    ScriptedBackend s;
    Kit k(s);
    k.LoadMenuRecords(Look(), Menus());
    k.SetMenuOptions(1, 0);
    k.MenuBarOn();
    k.MenuBarCommand(100, MenuVerb::Open);
    c.script(s);
    // A script that chooses nothing runs out inside GetEvent. Catching that here records a failure
    // for this case and lets the remaining ones run.
    try {
      EXPECT_EQ(k.GetEvent(), ev::Menu);
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << "no menu choice";
    }
    EXPECT_EQ(k.LastMenuCode(), c.code);
  }
}

TEST_F(MenuFixture, ClicksOnUnselectableRowsChooseNothing) {
  kit.MenuBarCommand(100, MenuVerb::Open);
  // In turn the clicks hit Open, the line, the empty row and the upper frame, and the letter o
  // belongs to an entry that cannot be chosen. The menu must stay open through all of them, so
  // that n still picks New.
  screen.Click(4, 5).Click(5, 5).Click(8, 5).Click(2, 5).Type("o").Type("n");
  EXPECT_EQ(Event(), ev::Menu);
  EXPECT_EQ(kit.LastMenuCode(), 101);
}

TEST_F(MenuFixture, ReopensOnTheSameEntryAfterACommand) {
  kit.MenuBarCommand(100, MenuVerb::Open);
  screen.Push(keys::Ext(scan::Down));
  screen.Push(keys::Enter());
  ASSERT_EQ(Event(), ev::Menu);
  int code = kit.LastMenuCode();
  ASSERT_EQ(code, 104);
  // Switching the bar off removes the pull-down but leaves the titles on row 1.
  kit.MenuBarOff();
  Draw();
  EXPECT_EQ(screen.At(3, 3).ch, ' ');  // no pull-down while a command runs
  EXPECT_EQ(screen.Text(1, 3, 4), "File");
  kit.MenuBarOn();
  // 104 / 100 * 100 drops the entry in whole numbers and leaves 100, the File menu. The next line
  // needs LastMenuCode to be 104 still, so opening a menu must not change it.
  kit.MenuBarCommand(code / 100 * 100, MenuVerb::Open);
  kit.MenuBarCommand(kit.LastMenuCode(), MenuVerb::Move);
  Draw();
  EXPECT_EQ(screen.At(6, 4).attr, 0x4F);  // Save highlighted again
  EXPECT_EQ(kit.CurrentHelpTopic(), 33);
  // From Save the highlight passes the two rows that cannot be chosen and lands on Quit.
  screen.Push(keys::Ext(scan::Down)).Push(keys::Enter());
  EXPECT_EQ(Event(), ev::Menu);
  EXPECT_EQ(kit.LastMenuCode(), 107);
}

TEST_F(MenuFixture, HelpTopicFollowsTheHighlight) {
  kit.MenuBarCommand(100, MenuVerb::Open);
  EXPECT_EQ(kit.CurrentHelpTopic(), 31);
  // Move also works across menus: File is open, and 202 goes to Paste in Edit without an Open
  // first.
  kit.MenuBarCommand(202, MenuVerb::Move);
  EXPECT_EQ(kit.CurrentHelpTopic(), 42);
  kit.MenuBarCommand(102, MenuVerb::Move);  // not selectable: the next one that is
  EXPECT_EQ(kit.CurrentHelpTopic(), 33);
  // The Down is handled inside the event loop, so by the time F1 is reported the topic is already
  // that of Quit.
  screen.Push(keys::Ext(scan::Down)).Push(keys::F(1));
  EXPECT_EQ(Event(), ev::F1);
  EXPECT_EQ(kit.CurrentHelpTopic(), 34);
}

TEST_F(MenuFixture, BoundKeysComeBeforeTheMenu) {
  // Each key is bound to a number that BoundCode hands back after ev::Bound. The numbers are the
  // caller's own and are not menu codes.
  kit.BindKey(13, keys::Ctrl('s').str());
  kit.BindKey(2, keys::F(2).str());
  kit.MenuBarCommand(100, MenuVerb::Open);
  screen.Push(keys::Ctrl('s')).Push(keys::F(2));
  EXPECT_EQ(Event(), ev::Bound);
  EXPECT_EQ(kit.BoundCode(), 13);
  EXPECT_EQ(Event(), ev::Bound);
  EXPECT_EQ(kit.BoundCode(), 2);
}

TEST_F(MenuFixture, ASwitchedOffBarIgnoresInput) {
  kit.MenuBarCommand(100, MenuVerb::Open);
  kit.MenuBarOff();
  // With the bar on, q would choose Quit and Enter the highlighted entry. Now both come back as
  // plain key events, and the click on the title between them yields no event that Event would
  // return.
  screen.Type("q").Click(1, 3).Push(keys::Enter());
  EXPECT_EQ(Event(), ev::Key);
  EXPECT_EQ(Event(), ev::Enter);
}

TEST_F(MenuFixture, WideMenusStayOnScreen) {
  auto menus = Menus();
  menus[1].width = 200;
  // The copies of File bring the count to 16, one more than the kit keeps, so the last one is
  // there to be dropped.
  menus.resize(16, menus[0]);
  kit.LoadMenuRecords(Look(), menus);
  kit.MenuBarCommand(200, MenuVerb::Open);
  Draw();
  EXPECT_EQ(screen.At(2, 1).ch, 0xDA);
  EXPECT_EQ(screen.At(2, 80).ch, 0xBF);
  kit.MenuBarCommand(1600, MenuVerb::Open);  // only 15 menus are kept
  // Titles of 4 letters with two blanks after each put the 15th at column 3 + 14 * 6 = 87, past
  // the screen's edge. Opening and drawing it must still go through.
  kit.MenuBarCommand(1500, MenuVerb::Open);
  Draw();
}

TEST(MenuFile, LoadMenuReadsTheFormFile) {
  const std::string file = std::string(TK_DATA_DIR) + "/TESSERA2.API";
  ScriptedBackend s;
  Kit k(s);
  EXPECT_TRUE(k.LoadMenu(file, 1, -1).ok());
  EXPECT_EQ(k.LoadMenu(file, 1, 0).errorNumber(), 0);
  k.MenuBarOn();
  k.MenuBarCommand(100, MenuVerb::Open);
  k.RedrawScreen();
  EXPECT_NE(s.At(1, 3).ch, ' ');  // the first title
  EXPECT_NE(s.At(2, 1).ch, ' ');  // its pull-down's frame
  struct Case {
    std::string file;
    int set, part, error;
  };
  // A missing file gives 53, while a set that the existing file does not hold gives 63.
  const Case failures[] = {{"NOSUCH.API", 1, 0, 53}, {file, 9, 0, 63}};
  for (const Case& c : failures) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(k.LoadMenu(c.file, c.set, c.part).errorNumber(), c.error);
  }
  k.RedrawScreen();
  EXPECT_NE(s.At(1, 3).ch, ' ');  // a failed load leaves the menus as they were
}

}  // namespace
}  // namespace tk
