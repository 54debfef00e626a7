/*
 * Checks how the kit draws, places, moves and closes windows and writes text in them, by reading
 * characters and attributes back from a ScriptedBackend. Drawing tests open a window through the
 * fixture, change it and call Draw before they compare cells. Tests of moves queue input instead,
 * let GetEvent work through it and read the Window. Coordinates count from 1, and the place of a
 * bordered window is that of its frame, so its text starts one row and one column further in.
 */
#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/kitprobe.h"
#include "kit/scripted.h"

namespace tk {
namespace {

struct KitFixture : ::testing::Test {
  ScriptedBackend screen;
  Kit kit{screen};
  // Fills the screen with a pattern that the windows here do not use, so a test can tell whether a
  // cell beneath a window or its shadow was kept or restored.
  void SetUp() override {
    kit.KitInit();
    kit.FillRect(1, 1, 25, 80, 0x13, 177);
  }
  // OpenWindow sets the look and the largest size, ShowWindow the place and the size shown. The
  // new window becomes the current one, which is where the title and text calls go, as they take
  // no handle.
  int Open(int rows, int cols, int border, int shadow, int options, int row, int col) {
    int h = KitProbe(kit).FreeWindowHandle();
    KitProbe(kit).OpenWindow(h, rows, cols, 0x30, border, shadow, 1, options);
    kit.ShowWindow(h, row, col, rows, cols);
    return h;
  }
  void Draw() { kit.RedrawScreen(); }
};

// Samples one cell of each part of the frame, in the order in which the BorderStyles table lists
// them. Codes above 127 are held as char on both sides of the comparison, so the sign of char does
// not matter.
std::string Corners(const ScriptedBackend& s, int top, int left, int bottom, int right) {
  return {static_cast<char>(s.At(top, left).ch), static_cast<char>(s.At(top, left + 1).ch),
          static_cast<char>(s.At(top, right).ch), static_cast<char>(s.At(top + 1, left).ch),
          static_cast<char>(s.At(bottom, left).ch), static_cast<char>(s.At(bottom, right).ch)};
}

TEST_F(KitFixture, BorderStyles) {
  struct Case {
    int style;
    std::string chars;  // top-left, top, top-right, side, bottom-left, bottom-right
  };
  const Case cases[] = {
      {1, "\xDA\xC4\xBF\xB3\xC0\xD9"}, {2, "\xC9\xCD\xBB\xBA\xC8\xBC"}, {3, "\xD5\xCD\xB8\xB3\xD4\xBE"},
      {4, "\xD6\xC4\xB7\xBA\xD3\xBD"}, {5, "\xDB\xDF\xDB\xDB\xDB\xDB"}, {6, "\xB0\xB0\xB0\xB0\xB0\xB0"},
      {10, "\xC9\xCD\xBB\xBA\xC8\xBC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // A text area of 3 by 10 inside a border one cell wide covers rows 5 to 9 and columns 5 to 16.
    int h = Open(3, 10, c.style, 0, 0, 5, 5);
    Draw();
    EXPECT_EQ(Corners(screen, 5, 5, 9, 16), c.chars);
    EXPECT_EQ(screen.At(5, 5).attr, 0x30);
    KitProbe(kit).CloseWindow(h);
  }
  int h = Open(3, 10, 1, 0, wopt::NoBorder, 5, 5);
  KitProbe(kit).PrintAt(1, 1, 0x30, "x");
  Draw();
  EXPECT_EQ(screen.At(5, 5).ch, 'x');  // no border: the text starts at the window's corner
  KitProbe(kit).CloseWindow(h);
}

TEST_F(KitFixture, TitlesAtTheirPlaces) {
  Open(3, 30, 1, 0, 0, 2, 2);
  // Places 1 to 3 run from left to right along the top border and 4 to 6 along the bottom one. A
  // title with its blanks is 4 wide here, so the centred ones start at 2 + (32 - 4) / 2 = 16; the
  // outer ones leave two frame columns free at each end.
  const std::pair<int, int> places[] = {{1, 0}, {2, 0}, {3, 0}, {4, 4}, {5, 4}, {6, 4}};
  for (auto [place, row] : places) kit.SetWindowTitle(place, "T" + std::to_string(place));
  Draw();
  // The frame spans columns 2-33 (32 wide).
  EXPECT_EQ(screen.Text(2, 4, 4), " T1 ");
  EXPECT_EQ(screen.Text(2, 16, 4), " T2 ");
  EXPECT_EQ(screen.Text(2, 28, 4), " T3 ");
  EXPECT_EQ(screen.Text(6, 4, 4), " T4 ");
  EXPECT_EQ(screen.Text(6, 16, 4), " T5 ");
  EXPECT_EQ(screen.Text(6, 28, 4), " T6 ");
  kit.SetWindowTitle(2, std::string(30, 'L'));  // titles are cut to 20 characters
  Draw();
  // 20 letters and two blanks are 22 wide and start at 2 + (32 - 22) / 2 = 7. They end at column
  // 28, so T1 and T3 share just a blank column with them.
  EXPECT_EQ(screen.Text(2, 7, 22), " " + std::string(20, 'L') + " ");
}

TEST_F(KitFixture, ShadowsKeepTheCharactersBeneath) {
  // The shadow gets attribute 8, and -1 keeps the characters beneath it, which the check for 177
  // relies on.
  kit.SetShadowStyle(8, -1);
  struct Case {
    int shadow, row, col;  // a cell in the shadow
  };
  // Row 10 is just below the frame and row 4 just above it. Column 4 is two columns to its left,
  // so cases 2 and 4 also show how far a shadow reaches sideways.
  const Case cases[] = {{1, 10, 17}, {2, 10, 4}, {3, 4, 17}, {4, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shadow);
    int h = Open(3, 10, 1, c.shadow, 0, 5, 6);  // frame rows 5-9, columns 6-17
    Draw();
    EXPECT_EQ(screen.At(c.row, c.col).attr, 8);
    EXPECT_EQ(screen.At(c.row, c.col).ch, 177);
    KitProbe(kit).CloseWindow(h);
  }
  Draw();
  EXPECT_EQ(screen.At(10, 17).attr, 0x13);
}

TEST_F(KitFixture, ShowWindowCentresAndClamps) {
  int h = KitProbe(kit).FreeWindowHandle();
  KitProbe(kit).OpenWindow(h, 8, 60, 0x30, 1, 1, 1, 70);
  // Place 0, 0 asks for the centre, and a size above the opened 8 by 60 is cut to it. With its
  // border the window takes 10 by 62, so the row is 1 + (25 - 10) / 2 = 8 and the column 1 + (80 -
  // 62) / 2 = 10.
  kit.ShowWindow(h, 0, 0, 25, 80);
  const Window* w = KitProbe(kit).GetWindow(h);
  EXPECT_EQ(w->height, 8);
  EXPECT_EQ(w->width, 60);
  EXPECT_EQ(w->row, 8);
  EXPECT_EQ(w->col, 10);
  kit.ShowWindow(h, 24, 70, 0, 0);  // too far down and right: pushed back onto the screen
  // A frame of 10 rows from row 16 ends on row 25, and one of 62 columns from column 19 ends on
  // column 80. ShowWindow thus lets a frame touch the last row, whereas moves by key or mouse stop
  // above it.
  EXPECT_EQ(w->row, 16);
  EXPECT_EQ(w->col, 19);
}

TEST_F(KitFixture, PrintAtCursorWrapsAndScrolls) {
  Open(3, 5, 1, 0, 0, 1, 1);
  kit.PrintAtCursor("abcdefg");
  kit.NewLine();
  kit.PrintAtCursor("xy");
  Draw();
  EXPECT_EQ(screen.Text(2, 2, 5), "abcde");
  EXPECT_EQ(screen.Text(3, 2, 5), "fg   ");
  EXPECT_EQ(screen.Text(4, 2, 5), "xy   ");
  kit.NewLine();  // past the last row: the text moves up
  kit.PrintAtCursor("z");
  Draw();
  EXPECT_EQ(screen.Text(2, 2, 5), "fg   ");
  EXPECT_EQ(screen.Text(3, 2, 5), "xy   ");
  EXPECT_EQ(screen.Text(4, 2, 5), "z    ");
  // The cursor stands after the z, so 1234 fills that row and 567 needs a new one. All rows move
  // up by one, which leaves xy on the first.
  kit.PrintAtCursor("1234567");  // wraps at the last column and scrolls again
  Draw();
  EXPECT_EQ(screen.Text(3, 2, 5), "z1234");
  EXPECT_EQ(screen.Text(4, 2, 5), "567  ");
}

TEST_F(KitFixture, LocateCursorBeepsOutsideTheWindow) {
  Open(3, 5, 1, 0, 0, 1, 1);
  // One step beyond each side of the 3 by 5 text area: above, left, below and right.
  const std::pair<int, int> outside[] = {{0, 1}, {1, 0}, {4, 1}, {1, 6}};
  for (auto [r, c] : outside) kit.LocateCursor(r, c);
  EXPECT_EQ(screen.beeps, 4);
  kit.LocateCursor(3, 5);
  kit.PrintAtCursor("Q");
  Draw();
  EXPECT_EQ(screen.beeps, 4);
  EXPECT_EQ(screen.At(4, 6).ch, 'Q');  // the last cell fills without scrolling
  // The wrap is put off until another character arrives. Now the rows move up, Q goes from screen
  // row 4 to row 3, and R starts the new row.
  kit.PrintAtCursor("R");
  Draw();
  EXPECT_EQ(screen.At(3, 6).ch, 'Q');
  EXPECT_EQ(screen.At(4, 2).ch, 'R');
}

TEST_F(KitFixture, CloseWindowRestoresWhatWasBeneath) {
  int lower = Open(5, 20, 1, 0, 0, 3, 3);
  KitProbe(kit).PrintAt(2, 2, 0x30, "lower");
  Draw();
  // The copy is compared with the screen after upper has closed. Since upper has a shadow, cells
  // outside its frame must come back too.
  const std::vector<Cell> before = KitProbe(kit).Composed();
  int upper = Open(4, 10, 2, 1, 0, 4, 6);
  KitProbe(kit).PrintAt(1, 1, 0x4F, "upper");
  Draw();
  EXPECT_NE(KitProbe(kit).Composed(), before);
  EXPECT_EQ(KitProbe(kit).CurrentWindow(), upper);
  KitProbe(kit).CloseWindow(upper);
  EXPECT_EQ(KitProbe(kit).CurrentWindow(), lower);
  EXPECT_EQ(KitProbe(kit).Composed(), before);
}

TEST_F(KitFixture, TheMessageWindowMovesAndResizes) {
  int h = KitProbe(kit).FreeWindowHandle();
  KitProbe(kit).OpenWindow(h, 8, 60, 0x30, 1, 1, 1, wopt::Resizable | wopt::Movable | wopt::MouseActive);
  kit.ShowWindow(h, 0, 0, 25, 80);
  const Window* w = KitProbe(kit).GetWindow(h);
  struct Step {
    const char* name;
    std::function<void(ScriptedBackend&)> input;
    int row, col, height, width;
  };
  // The steps build on each other, starting from the centred place at row 8, column 10, so their
  // order matters. A drag moves the window by the difference of its two points: from (8, 30) to
  // (3, 25) takes 5 off each, and 8, 9 becomes 3, 4.
  const Step steps[] = {
      {"ctrl+right", [](ScriptedBackend& s) { s.Push(keys::Ext(scan::CtrlRight)); }, 8, 11, 8, 60},
      {"ctrl+down", [](ScriptedBackend& s) { s.Push(keys::Ext(scan::CtrlDown)); }, 9, 11, 8, 60},
      {"ctrl+left twice", [](ScriptedBackend& s) { s.Push(keys::Ext(scan::CtrlLeft)).Push(keys::Ext(scan::CtrlLeft)); }, 9, 9, 8, 60},
      {"ctrl+up", [](ScriptedBackend& s) { s.Push(keys::Ext(scan::CtrlUp)); }, 8, 9, 8, 60},
      {"drag the top border", [](ScriptedBackend& s) { s.Drag(8, 30, 3, 25); }, 3, 4, 8, 60},
      {"drag the lower right corner", [](ScriptedBackend& s) { s.Drag(12, 65, 10, 60); }, 3, 4, 6, 55},
      {"no further than the screen, nor over the menu bar", [](ScriptedBackend& s) { s.Drag(3, 30, 1, 1); }, 2, 1, 6, 55},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    st.input(screen);
    // GetEvent handles moves and drags itself without reporting them. The x gives it something to
    // return, and by then the input queued before it has been worked off.
    screen.Push(keys::Ascii('x'));
    EXPECT_EQ(kit.GetEvent(), ev::Key);
    EXPECT_EQ(w->row, st.row);
    EXPECT_EQ(w->col, st.col);
    EXPECT_EQ(w->height, st.height);
    EXPECT_EQ(w->width, st.width);
  }
  // A window that is not movable stays put.
  int fixed = Open(3, 10, 1, 0, 0, 20, 20);
  screen.Push(keys::Ext(scan::CtrlLeft)).Drag(20, 25, 10, 25).Push(keys::Ascii('x'));
  kit.GetEvent();
  EXPECT_EQ(KitProbe(kit).GetWindow(fixed)->row, 20);
  EXPECT_EQ(KitProbe(kit).GetWindow(fixed)->col, 20);
}

// Row 1 holds the menu bar and row 25 the status line: however a window is moved or resized,
// it stays between them, its shadow included.
TEST_F(KitFixture, MovedAndResizedWindowsStayBetweenTheBarAndTheStatusLine) {
  struct Case {
    const char* what;
    std::function<void(ScriptedBackend&)> input;
  } cases[] = {
      {"ctrl+down thirty times", [](ScriptedBackend& s) { for (int i = 0; i < 30; ++i) s.Push(keys::Ext(scan::CtrlDown)); }},
      {"ctrl+up thirty times", [](ScriptedBackend& s) { for (int i = 0; i < 30; ++i) s.Push(keys::Ext(scan::CtrlUp)); }},
      {"the top border dragged to row 1", [](ScriptedBackend& s) { s.Drag(8, 30, 1, 30); }},
      {"the top border dragged to row 25", [](ScriptedBackend& s) { s.Drag(8, 30, 25, 30); }},
      {"the corner dragged to row 25", [](ScriptedBackend& s) { s.Drag(13, 71, 25, 71); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int h = KitProbe(kit).FreeWindowHandle();
    KitProbe(kit).OpenWindow(h, 16, 60, 0x30, 1, 1, 1, wopt::Resizable | wopt::Movable);
    // Shown with 4 of its 16 opened rows, the window has room to grow when its corner is pulled.
    // Its frame covers rows 8 to 13 and columns 10 to 71, where the drags take hold.
    kit.ShowWindow(h, 8, 10, 4, 60);
    c.input(screen);
    screen.Push(keys::Ascii('x'));
    EXPECT_EQ(kit.GetEvent(), ev::Key);
    const Window* w = KitProbe(kit).GetWindow(h);
    EXPECT_GE(w->row, 2);
    // The sum is the row of the shadow. A window still 4 rows high may therefore start no lower
    // than row 18: 18 + 4 + 2 = 24.
    EXPECT_LE(w->row + w->height + 2, 24) << "the lower border on row " << w->row + w->height + 1
                                          << ", the shadow below it";
    KitProbe(kit).CloseWindow(h);
  }
}

}  // namespace
}  // namespace tk
