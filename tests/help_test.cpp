#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/scripted.h"

namespace tk {
namespace {

// A stored screen whose buffer row r reads "Line r" in attribute 0x1F.
StoredScreen Page(int rows, int shown, bool helpPage) {
  StoredScreen s;
  s.flags = static_cast<uint16_t>(1 | (1 << 4) | (helpPage ? 1 << 14 : 0));
  s.attr = 0x1F;
  s.row = 4;
  s.col = 10;
  s.height = shown;
  s.width = 30;
  s.rows = rows;
  s.cols = 30;
  s.titlePlace = 2;
  s.title = "Help";
  s.cells.assign(static_cast<size_t>(rows * 30), Cell{' ', 0x1F});
  for (int r = 1; r <= rows; ++r) {
    std::string t = "Line " + std::to_string(r);
    for (size_t i = 0; i < t.size(); ++i)
      s.cells[static_cast<size_t>((r - 1) * 30) + i] = Cell{static_cast<uint8_t>(t[i]), 0x1F};
  }
  return s;
}

struct HelpFixture : ::testing::Test {
  ScriptedBackend screen;
  Kit kit{screen};
  void SetUp() override { kit.KitInit(); }
};

TEST_F(HelpFixture, AStoredScreenBecomesTheCurrentWindow) {
  int h = kit.ShowScreen(Page(5, 5, false), 2);
  ASSERT_GT(h, 0);
  EXPECT_EQ(kit.CurrentWindow(), h);
  EXPECT_FALSE(kit.GetWindow(h)->options & wopt::HelpWindow);
  kit.RedrawScreen();
  EXPECT_EQ(screen.At(4, 10).ch, 0xDA);
  EXPECT_EQ(screen.Text(4, 23, 6), " Help ");
  EXPECT_EQ(screen.Text(5, 11, 6), "Line 1");
  EXPECT_EQ(screen.At(5, 11).attr, 0x1F);
  EXPECT_EQ(screen.At(11, 12).attr, 8);  // shadow
  // A help page is marked as one in mode 2 only.
  EXPECT_TRUE(kit.GetWindow(kit.ShowScreen(Page(5, 5, true), 2))->options & wopt::HelpWindow);
  EXPECT_FALSE(kit.GetWindow(kit.ShowScreen(Page(5, 5, true), 0))->options & wopt::HelpWindow);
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
    int form = k.FreeWindowHandle();
    k.OpenWindow(form, 3, 10, 0x70, 1, 0, 0, 0);
    k.ShowWindow(form, 20, 1, 3, 10);
    int h = k.ShowScreen(Page(10, 4, true), 2);
    c.script(s);
    k.ContextHelp();
    EXPECT_EQ(k.GetWindow(h), nullptr);
    EXPECT_EQ(k.CurrentWindow(), form);
    EXPECT_EQ(s.Pending(), 0u);
  }
}

TEST_F(HelpFixture, ThePageShowsItsOkButtonAndScrolledRows) {
  int h = kit.ShowScreen(Page(10, 4, true), 2);
  screen.Push(keys::Ext(scan::PgDn)).Push(keys::Ext(scan::Down)).Push(keys::Ext(scan::Down));
  screen.Push(keys::Ext(scan::Down)).Push(keys::Ext(scan::Down));
  EXPECT_THROW(kit.ContextHelp(), ScriptExhausted);
  EXPECT_EQ(screen.Text(5, 11, 7), "Line 7 ");  // 10 rows, 4 shown: row 7 is the last top row
  EXPECT_EQ(screen.Text(9, 22, 8), " < Ok > ");
  screen.Click(9, 24);
  kit.ContextHelp();
  EXPECT_EQ(kit.GetWindow(h), nullptr);
}

TEST_F(HelpFixture, APageStandsInFrontOfAnOpenPullDown) {
  MenuRecord m;
  m.width = 20;
  m.title = MenuItemRecord{129, 0, 'F', "File"};
  m.entries.assign(8, MenuItemRecord{129, 0, 0, "Entry"});
  kit.LoadMenuRecords(MenuLook{}, {m});
  kit.MenuBarOn();
  kit.MenuBarCommand(100, "ap");
  kit.ShowScreen(Page(10, 4, true), 2);  // frame from row 4, column 10
  screen.Push(keys::Esc());
  kit.ContextHelp();
  EXPECT_EQ(screen.Text(5, 11, 6), "Line 1");
  kit.RedrawScreen();
  EXPECT_EQ(screen.Text(5, 3, 5), "Entry");  // closed again: the pull-down is whole
}

TEST_F(HelpFixture, ContextHelpLeavesOtherWindowsAlone) {
  int h = kit.ShowScreen(Page(5, 5, false), 2);
  screen.Push(keys::Enter());
  kit.ContextHelp();
  EXPECT_EQ(screen.Pending(), 1u);
  EXPECT_NE(kit.GetWindow(h), nullptr);
}

}  // namespace
}  // namespace tk
