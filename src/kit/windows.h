// The window stack: the kit's 30 window handles, the order the shown ones stand in, and which
// one is current. The program prints into the current window; the compositor draws the stack.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/apifile.h"
#include "kit/cells.h"

namespace tk {

class Backend;

// The rows a window may be moved or resized into: row 1 holds the menu bar, the last row the
// program's status line.
constexpr int kDeskTop = 2, kDeskBottom = kScreenRows - 1;

// Window option bits.
namespace wopt {
constexpr int CloseBox = 1, Resizable = 2, Movable = 4, VScroll = 8, HScroll = 16,
              MouseActive = 64, NoBorder = 128, CloseBoxCloses = 512, HelpWindow = 4096;
}

// A form item at run time: its record plus the kit's working state.
struct FormItem {
  FormItemRecord rec;
  std::string edit;        // text being edited in an entry field
  int cursor = 0;          // cursor position in edit
  bool dirty = false;      // edit differs from the bound value
  bool fresh = false;      // focus just arrived: the first key typed into a number replaces it
  int groupIndex = 0;      // number within its group (option buttons, push buttons, check boxes)
};

// A window: its cells, borders, titles and place on the screen, read by the compositor and the
// dispatcher; the form bound to it is the form engine's and stays behind its accessors.
class Window {
 public:
  bool open = false;
  bool shown = false;
  int rows = 0, cols = 0;  // text buffer size
  std::vector<Cell> buf;
  int attr = 7;
  int border = 0, shadow = 0, effect = 0, options = 0;
  int row = 1, col = 1;         // screen position of the top-left corner (border included)
  int height = 0, width = 0;    // visible text area
  int topRow = 1, leftCol = 1;  // first buffer row and column shown
  int curRow = 1, curCol = 1;
  int color = 7;
  std::array<std::string, 7> titles;  // places 1-6

  bool bordered() const { return border != 0 && !(options & wopt::NoBorder); }
  Cell& at(int r, int c) { return buf[static_cast<size_t>((r - 1) * cols + (c - 1))]; }
  // The title at place 1-6; other places are ignored.
  void SetTitle(int place, const std::string& text);
  // Every cell of the buffer set to cell.
  void Fill(Cell cell);
  // The buffer's first cells set to cells, as many as the buffer holds.
  void Put(const std::vector<Cell>& cells);
  // The first buffer row, or column, shown; kept within the buffer.
  void ScrollToRow(int first);
  void ScrollToColumn(int first);

  // ---- the form bound to the window
  bool hasForm() const { return !items_.empty(); }
  const std::vector<FormItem>& items() const { return items_; }
  int focus() const { return focus_; }  // index into items(); -1 none
  // The focused item; null when none is.
  const FormItem* focused() const;
  // The program's variable block the form is bound to (not owned), and its size.
  uint8_t* block() const { return block_; }
  size_t blockSize() const { return blockSize_; }

 private:
  friend class FormEngine;
  friend class KitProbe;
  std::vector<FormItem> items_;
  uint8_t* block_ = nullptr;
  size_t blockSize_ = 0;
  int focus_ = -1;
};

class WindowStack {
 public:
  // The backend sounds the tone of a cursor placed outside the window.
  explicit WindowStack(Backend& backend);

  // Every handle free, nothing shown.
  void Reset();
  int FreeHandle() const;  // 0 when all 30 are in use
  // Opens a window on the first free handle; the handle, 0 when all are in use.
  int OpenFree(int rows, int cols, int attr, int border, int shadow, int effect, int options);
  void Open(int h, int rows, int cols, int attr, int border, int shadow, int effect, int options);
  // row/col 0 centre the window; height/width are clamped to the window's own size.
  void Show(int h, int row, int col, int height, int width);
  void Select(int h);
  void Close(int h);
  // Takes every shown window off the screen; they stay open.
  void HideAll();
  int Current() const { return current_; }
  Window* Get(int h);
  const Window* Get(int h) const;
  // The shown windows, bottom to top.
  const std::vector<int>& Shown() const { return stack_; }
  // Moves or resizes a window (mouse drag, keyboard), keeping it and its shadow on the desk
  // (kDeskTop to kDeskBottom) and on the screen.
  void Move(int h, int dRow, int dCol);
  void Resize(int h, int dRows, int dCols);

  // ---- the current window
  void SetTitle(int place, const std::string& text);
  void PrintAt(int row, int col, int attr, const std::string& text);
  void PrintAtWindowColor(int row, int col, const std::string& text);
  void HomeCursor();
  void SetColor(int fg, int bg);
  void SetAttr(int attr);
  void LocateCursor(int row, int col);
  void PrintAtCursor(const std::string& text);
  void NewLine();

 private:
  Backend& backend_;
  std::array<Window, 31> windows_{};
  std::vector<int> stack_;  // shown windows, bottom to top
  int current_ = 0;
};

}  // namespace tk
