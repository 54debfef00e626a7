/*
 * Keeps two arrays of 25 by 80 cells, a lasting base layer and the screen composed on top of it.
 * Begin copies the base over the screen, the draw calls then paint over one another in call order,
 * Finish lets a dialog's cursor override the placed one, and Present hands the result to the
 * backend. A write to the base layer therefore shows only after the next Begin. Positions are
 * 1-based and cells off the screen are dropped, so a window may hang partly outside.
 */
#include "kit/compositor.h"

#include <algorithm>

#include "kit/windows.h"

namespace tk {

namespace {
// Border characters: top-left, top, top-right, side, bottom-left, bottom-right, left side, bottom.
struct BorderChars {
  uint8_t tl, t, tr, l, r, bl, b, br;
};
BorderChars BorderStyle(int style) {
  // 9 becomes 1 and 12 becomes 4; a style without a case of its own gets the single-line frame.
  if (style >= 9 && style <= 12) style -= 8;  // the pointer styles frame like 1-4
  switch (style) {
    case 2: return {201, 205, 187, 186, 186, 200, 205, 188};
    case 3: return {213, 205, 184, 179, 179, 212, 205, 190};
    case 4: return {214, 196, 183, 186, 186, 211, 196, 189};
    case 5: return {219, 223, 219, 219, 219, 219, 220, 219};
    case 6: return {176, 176, 176, 176, 176, 176, 176, 176};
    default: return {218, 196, 191, 179, 179, 192, 196, 217};
  }
}
}  // namespace

Compositor::Compositor(Backend& backend) : backend_(backend) {
  // Filled at once, so that Cells() has its full size even before the first Begin.
  base_.assign(kScreenRows * kScreenCols, Cell{' ', 7});
  screen_ = base_;
}

void Compositor::SetShadowStyle(int attr, int charMode) {
  shadowAttr_ = attr;
  shadowChar_ = charMode;
}

void Compositor::FillRect(int row, int col, int rows, int cols, int attr, uint8_t ch) {
  for (int r = row; r < row + rows; ++r)
    for (int c = col; c < col + cols; ++c)
      if (r >= 1 && r <= kScreenRows && c >= 1 && c <= kScreenCols)
        base_[static_cast<size_t>((r - 1) * kScreenCols + c - 1)] =
            Cell{ch, static_cast<uint8_t>(attr)};
}

void Compositor::WriteDirect(int row, int col, int attr, const std::string& text) {
  if (row < 1 || row > kScreenRows) return;
  // Clipped per character: text starting at column -1 shows from its third character on, and
  // nothing wraps to the next row.
  for (size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c < 1 || c > kScreenCols) continue;
    base_[static_cast<size_t>((row - 1) * kScreenCols + c - 1)] =
        Cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)};
  }
}

void Compositor::ClearBase(int attr) {
  std::fill(base_.begin(), base_.end(), Cell{' ', static_cast<uint8_t>(attr)});
}

void Compositor::Begin() {
  screen_ = base_;
  // The dialog cursor is not reset here; it lasts from frame to frame until HideDialogCursor.
  cursorVisible_ = false;
}

void Compositor::Put(int row, int col, Cell c) {
  if (row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols)
    screen_[static_cast<size_t>((row - 1) * kScreenCols + col - 1)] = c;
}

void Compositor::DrawShadow(int top, int left, int oh, int ow, int shadow) {
  // Two columns to the right and one row below (shadow 1), or towards the other corners (2-4).
  if (shadow <= 0) return;
  // Shadow 4, for example, moves the window's outline one row up and two columns left.
  int dr = (shadow == 3 || shadow == 4) ? -1 : 1;
  int dc = (shadow == 2 || shadow == 4) ? -2 : 2;
  for (int r = 0; r < oh; ++r)
    for (int c = 0; c < ow; ++c) {
      int sr = top + r + dr, sc = left + c + dc;
      // Cells under the window itself are skipped, because DrawWindow leaves places beyond its
      // buffer unpainted and a shadow would stay visible there.
      bool inside = (r + dr >= 0 && r + dr < oh && c + dc >= 0 && c + dc < ow);
      if (inside || sr < 1 || sr > kScreenRows || sc < 1 || sc > kScreenCols) continue;
      Cell& cell = screen_[static_cast<size_t>((sr - 1) * kScreenCols + sc - 1)];
      if (shadowChar_ >= 0) cell.ch = static_cast<uint8_t>(shadowChar_);
      cell.attr = static_cast<uint8_t>(shadowAttr_);
    }
}

void Compositor::DrawFrame(int top, int left, int oh, int ow, int attr, int border, int shadow) {
  DrawShadow(top, left, oh, ow, shadow);
  uint8_t a = static_cast<uint8_t>(attr);
  // Border 0 still paints the edge, as blanks in attr. The interior is left for the caller to
  // fill.
  BorderChars bc = border == 0 ? BorderChars{32, 32, 32, 32, 32, 32, 32, 32} : BorderStyle(border);
  int bottom = top + oh - 1, right = left + ow - 1;
  for (int c = left + 1; c < right; ++c) {
    Put(top, c, {bc.t, a});
    Put(bottom, c, {bc.b, a});
  }
  for (int r = top + 1; r < bottom; ++r) {
    Put(r, left, {bc.l, a});
    Put(r, right, {bc.r, a});
  }
  Put(top, left, {bc.tl, a});
  Put(top, right, {bc.tr, a});
  Put(bottom, left, {bc.bl, a});
  Put(bottom, right, {bc.br, a});
}

void Compositor::DrawWindow(const Window& w) {
  int b = w.bordered() ? 1 : 0;
  int oh = w.height + 2 * b, ow = w.width + 2 * b;
  uint8_t a = static_cast<uint8_t>(w.attr);
  if (b) {
    DrawFrame(w.row, w.col, oh, ow, w.attr, w.border, w.shadow);
    int top = w.row, bottom = w.row + oh - 1, left = w.col, right = w.col + ow - 1;
    // Left titles start here; a close box fills left + 1 to left + 3 and pushes them to left + 5.
    int firstCol = left + 2;
    if (w.options & wopt::CloseBox) {
      Put(top, left + 1, {'[', a});
      Put(top, left + 2, {254, a});
      Put(top, left + 3, {']', a});
      firstCol = left + 5;
    }
    for (int place = 1; place <= 6; ++place) {
      const std::string& t = w.titles[static_cast<size_t>(place)];
      if (t.empty()) continue;
      std::string s = " " + t + " ";
      int len = static_cast<int>(s.size());
      int row = place <= 3 ? top : bottom;
      int kind = (place - 1) % 3;
      // With ow 20, the title "Help" is 6 wide with its blanks, so centred it starts at left + 7.
      int c0 = kind == 0 ? firstCol : kind == 1 ? left + (ow - len) / 2 : right - 1 - len;
      // An overlong title would start left of the frame; this and the loop's limit keep both
      // corners intact.
      c0 = std::max(c0, left + 1);
      for (int i = 0; i < len && c0 + i < right; ++i)
        Put(row, c0 + i, {static_cast<uint8_t>(s[static_cast<size_t>(i)]), a});
    }
  } else {
    DrawShadow(w.row, w.col, oh, ow, w.shadow);
  }
  for (int r = 1; r <= w.height; ++r)
    for (int c = 1; c <= w.width; ++c) {
      // The window is a view into a larger buffer: with topRow 3, its first line shows buffer row
      // 3. Places past the buffer keep what lies beneath.
      int br = w.topRow + r - 1, bcol = w.leftCol + c - 1;
      if (br < 1 || br > w.rows || bcol < 1 || bcol > w.cols) continue;
      Put(w.row + b + r - 1, w.col + b + c - 1,
          w.buf[static_cast<size_t>((br - 1) * w.cols + bcol - 1)]);
    }
}

void Compositor::PlaceCursor(int row, int col) {
  cursorRow_ = row;
  cursorCol_ = col;
  cursorVisible_ = true;
}

void Compositor::SetDialogCursor(int row, int col) {
  dialogCursor_ = true;
  dialogCursorRow_ = row;
  dialogCursorCol_ = col;
}

void Compositor::HideDialogCursor() { dialogCursor_ = false; }

void Compositor::Finish() {
  // Also turns the cursor on when no layer placed one, so it must run after the layers and before
  // Present.
  if (dialogCursor_) PlaceCursor(dialogCursorRow_, dialogCursorCol_);
}

void Compositor::Present() {
  backend_.Present(screen_, kScreenRows, kScreenCols, cursorRow_, cursorCol_, cursorVisible_);
}

}  // namespace tk
