/*
 * Keeps up to 30 windows as cell buffers, addressed by handles 1 to 30, with 0 standing for no
 * window. Open creates a buffer, Show gives it a place and makes it current, and the printing
 * methods then write into whichever window is current. The order of showing is kept as a list of
 * handles, which also decides who becomes current when the current window closes. Printing changes
 * only buffers, cursors and scroll positions; nothing here draws on the terminal.
 */
#include "kit/windows.h"

#include <algorithm>

#include "kit/compositor.h"

namespace tk {

void Window::SetTitle(int place, const std::string& text) {
  if (place >= 1 && place <= 6) titles[static_cast<size_t>(place)] = text;
}

void Window::Fill(Cell cell) { std::fill(buf.begin(), buf.end(), cell); }

// Copies cells in buffer order, row after row, so the source must be as wide as the window or its
// rows shift. A shorter source leaves the remaining cells as they were.
void Window::Put(const std::vector<Cell>& cells) {
  const size_t n = std::min(buf.size(), cells.size());
  std::copy(cells.begin(), cells.begin() + static_cast<long>(n), buf.begin());
}

// The last row allowed still fills the view: 25 rows seen through a height of 10 stop at 16,
// showing 16 to 25. The inner max keeps the clamp's bounds in order.
void Window::ScrollToRow(int first) { topRow = std::clamp(first, 1, std::max(1, rows - height + 1)); }

void Window::ScrollToColumn(int first) {
  leftCol = std::clamp(first, 1, std::max(1, cols - width + 1));
}

const FormItem* Window::focused() const {
  if (focus_ < 0 || focus_ >= static_cast<int>(items_.size())) return nullptr;
  return &items_[static_cast<size_t>(focus_)];
}

WindowStack::WindowStack(Backend& backend) : backend_(backend) {}

void WindowStack::Reset() {
  for (auto& w : windows_) w = Window{};
  stack_.clear();
  current_ = 0;
}

int WindowStack::FreeHandle() const {
  for (int h = 1; h <= 30; ++h)
    if (!windows_[h].open) return h;
  return 0;
}

int WindowStack::OpenFree(int rows, int cols, int attr, int border, int shadow, int effect,
                          int options) {
  const int h = FreeHandle();
  if (h != 0) Open(h, rows, cols, attr, border, shadow, effect, options);
  return h;
}

Window* WindowStack::Get(int h) {
  if (h < 1 || h > 30 || !windows_[h].open) return nullptr;
  return &windows_[h];
}

const Window* WindowStack::Get(int h) const {
  if (h < 1 || h > 30 || !windows_[h].open) return nullptr;
  return &windows_[h];
}

// Replaces whatever h held. The new window gets no output until Show or Select makes it current.
void WindowStack::Open(int h, int rows, int cols, int attr, int border, int shadow, int effect,
                       int options) {
  if (h < 1 || h > 30) return;
  rows = std::clamp(rows, 1, 200);
  cols = std::clamp(cols, 1, 200);
  Window w;
  w.open = true;
  w.rows = rows;
  w.cols = cols;
  w.attr = attr & 255;
  w.color = w.attr;
  w.border = (options & wopt::NoBorder) ? 0 : border;
  w.shadow = shadow;
  w.effect = effect;
  w.options = options;
  w.buf.assign(static_cast<size_t>(rows * cols), Cell{' ', static_cast<uint8_t>(w.attr)});
  w.height = rows;
  w.width = cols;
  windows_[h] = std::move(w);
}

void WindowStack::Show(int h, int row, int col, int height, int width) {
  Window* w = Get(h);
  if (!w) return;
  w->height = (height <= 0 || height > w->rows) ? w->rows : height;
  w->width = (width <= 0 || width > w->cols) ? w->cols : width;
  // Height and width count the text area only; a border adds one cell on each side.
  int b = w->bordered() ? 1 : 0;
  w->height = std::min(w->height, kScreenRows - 2 * b);
  w->width = std::min(w->width, kScreenCols - 2 * b);
  int oh = w->height + 2 * b, ow = w->width + 2 * b;
  // Zero or less centres the frame: 12 outer rows on a 25-row screen start at (25 - 12) / 2 + 1 =
  // 7. A larger row is pulled back to 14 at most, so that the frame ends on the last row.
  w->row = row <= 0 ? (kScreenRows - oh) / 2 + 1 : std::min(row, kScreenRows - oh + 1);
  w->col = col <= 0 ? (kScreenCols - ow) / 2 + 1 : std::min(col, kScreenCols - ow + 1);
  w->shown = true;
  // Removing the handle first keeps it in the list once, so showing a window again moves it to the
  // end.
  stack_.erase(std::remove(stack_.begin(), stack_.end(), h), stack_.end());
  stack_.push_back(h);
  current_ = h;
}

// Redirects printing without changing the order of showing; the window need not be shown.
void WindowStack::Select(int h) {
  if (!Get(h)) return;
  current_ = h;
}

void WindowStack::Close(int h) {
  Window* w = Get(h);
  if (!w) return;
  *w = Window{};
  stack_.erase(std::remove(stack_.begin(), stack_.end(), h), stack_.end());
  if (current_ == h) current_ = stack_.empty() ? 0 : stack_.back();
}

// The windows stay open with their contents, and the current one still takes output.
void WindowStack::HideAll() {
  for (int h : stack_) windows_[h].shown = false;
  stack_.clear();
}

void WindowStack::SetTitle(int place, const std::string& text) {
  Window* w = Get(current_);
  if (!w || place < 1 || place > 6) return;
  w->titles[static_cast<size_t>(place)] = text.substr(0, 20);
}

// Clips at both sides and leaves the cursor alone: "ABCD" at column -1 puts "CD" in columns 1 and
// 2.
void WindowStack::PrintAt(int row, int col, int attr, const std::string& text) {
  Window* w = Get(current_);
  if (!w || row < 1 || row > w->rows) return;
  for (size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c < 1) continue;
    if (c > w->cols) break;
    w->at(row, c) = Cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)};
  }
}

void WindowStack::PrintAtWindowColor(int row, int col, const std::string& text) {
  if (Window* w = Get(current_)) PrintAt(row, col, w->color, text);
}

void WindowStack::HomeCursor() {
  Window* w = Get(current_);
  if (!w) return;
  std::fill(w->buf.begin(), w->buf.end(), Cell{' ', static_cast<uint8_t>(w->color)});
  w->curRow = 1;
  w->curCol = 1;
  w->topRow = 1;
}

void WindowStack::SetColor(int fg, int bg) { SetAttr(MakeAttr(fg, bg)); }

void WindowStack::SetAttr(int attr) {
  if (Window* w = Get(current_)) w->color = attr & 255;
}

void WindowStack::LocateCursor(int row, int col) {
  Window* w = Get(current_);
  if (!w) return;
  if (row < 1 || row > w->rows || col < 1 || col > w->cols) {
    backend_.Beep();
    return;
  }
  w->curRow = row;
  w->curCol = col;
}

namespace {
// The last line written: the cursor's, or the one above while nothing stands on the cursor's.
int LastWrittenRow(const Window& w) { return w.curCol > 1 ? w.curRow : std::max(1, w.curRow - 1); }

// A window shows its last written line: a log made small keeps its newest entry in sight.
void ShowLastWritten(Window& w) {
  // With a height of 5 and the view at row 1, a last line of 8 moves the view to row 4, showing 4
  // to 8.
  const int last = LastWrittenRow(w);
  if (last >= w.topRow + w.height) w.topRow = last - w.height + 1;
  if (last < w.topRow) w.topRow = last;
  w.topRow = std::clamp(w.topRow, 1, std::max(1, w.rows - w.height + 1));
}

void ScrollUp(Window& w) {
  std::move(w.buf.begin() + w.cols, w.buf.end(), w.buf.begin());
  std::fill(w.buf.end() - w.cols, w.buf.end(), Cell{' ', static_cast<uint8_t>(w.color)});
}
void AdvanceRow(Window& w) {
  w.curCol = 1;
  if (++w.curRow > w.rows) {
    ScrollUp(w);
    w.curRow = w.rows;
  }
}
}  // namespace

void WindowStack::PrintAtCursor(const std::string& text) {
  Window* w = Get(current_);
  if (!w) return;
  // The line wraps when a character needs the space, so a text that ends exactly at the last
  // column does not scroll the window before anything follows it.
  for (char ch : text) {
    // The cursor may rest one past the last column between calls; in a 10-column window the
    // eleventh character triggers the wrap.
    if (w->curCol > w->cols) AdvanceRow(*w);
    w->at(w->curRow, w->curCol) = Cell{static_cast<uint8_t>(ch), static_cast<uint8_t>(w->color)};
    ++w->curCol;
  }
  ShowLastWritten(*w);
}

void WindowStack::NewLine() {
  if (Window* w = Get(current_)) {
    AdvanceRow(*w);
    ShowLastWritten(*w);
  }
}

namespace {
// The rows a shadow adds above and below the frame (shadows 3 and 4 fall upwards).
int ShadowAbove(const Window& w) { return w.shadow == 3 || w.shadow == 4 ? 1 : 0; }
int ShadowBelow(const Window& w) { return w.shadow > 0 && !ShadowAbove(w) ? 1 : 0; }
}  // namespace

void WindowStack::Move(int h, int dRow, int dCol) {
  Window* w = Get(h);
  if (!w || !w->shown) return;
  int b = w->bordered() ? 1 : 0;
  int oh = w->height + 2 * b, ow = w->width + 2 * b;
  // Both limits are for the frame's first row and leave room for the shadow's row.
  const int top = kDeskTop + ShadowAbove(*w), bottom = kDeskBottom - ShadowBelow(*w) - oh + 1;
  // A window taller than the desk is not moved up or down: no place would hold it.
  if (top <= bottom) w->row = std::clamp(w->row + dRow, top, bottom);
  w->col = std::clamp(w->col + dCol, 1, kScreenCols - ow + 1);
}

void WindowStack::Resize(int h, int dRows, int dCols) {
  Window* w = Get(h);
  if (!w || !w->shown) return;
  int b = w->bordered() ? 1 : 0;
  const int deskRows = kDeskBottom - ShadowBelow(*w) - w->row + 1 - 2 * b;
  // Must be taken before the height changes: a view scrolled back to older lines is not pulled
  // down to the newest.
  const bool lastInView = LastWrittenRow(*w) >= w->topRow && LastWrittenRow(*w) < w->topRow + w->height;
  w->height = std::clamp(w->height + dRows, 1, std::max(1, std::min(w->rows, deskRows)));
  w->width = std::clamp(w->width + dCols, 1, std::min(w->cols, kScreenCols - w->col + 1 - 2 * b));
  if (lastInView) ShowLastWritten(*w);
  // A window that grows near its end scrolls back to stay filled: 25 rows viewed from 16 go to 11
  // when the height becomes 15.
  w->topRow = std::clamp(w->topRow, 1, std::max(1, w->rows - w->height + 1));
}

}  // namespace tk
