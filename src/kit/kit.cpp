#include "kit/kit.h"

#include <algorithm>
#include <cstdio>

#include "kit/bytes.h"
#include "kit/datafiles.h"
#include "kit/files.h"
#include "kit/menu.h"
#include "kit/modal.h"

namespace tk {

namespace scan {
namespace {
constexpr const char* kAltRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr uint8_t kAltStart[] = {16, 30, 44};
}  // namespace
uint8_t AltLetter(char letter) {
  const char u = UpperChar(letter);
  for (int r = 0; r < 3; ++r)
    for (int i = 0; kAltRows[r][i]; ++i)
      if (kAltRows[r][i] == u) return static_cast<uint8_t>(kAltStart[r] + i);
  return 0;
}
char LetterOfAlt(uint8_t code) {
  for (int r = 0; r < 3; ++r)
    for (int i = 0; kAltRows[r][i]; ++i)
      if (kAltStart[r] + i == code) return kAltRows[r][i];
  return 0;
}
}  // namespace scan

namespace {
// Border characters: top-left, top, top-right, side, bottom-left, bottom-right, left side, bottom.
struct BorderChars {
  uint8_t tl, t, tr, l, r, bl, b, br;
};
BorderChars BorderStyle(int style) {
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

Kit::Kit(Backend& backend) : backend_(backend), menu_(std::make_unique<MenuState>()) {
  base_.assign(kScreenRows * kScreenCols, Cell{' ', 7});
  screen_ = base_;
  // The kit's pictures of data types 11-32 (the program sets 18 itself at start-up).
  const char* standard[] = {"NNNNNNNN", "NNN", "99/99/9999", "99:99:99", "A", "9", "99", "L",
                            "999", "#####", "XXXXXXXX"};
  for (int n = 11; n <= 32; ++n)
    pictures_[static_cast<size_t>(n)] = n - 11 < 11 ? standard[n - 11] : std::string(12, 'X');
}

Kit::~Kit() = default;

void Kit::KitInit() {
  base_.assign(kScreenRows * kScreenCols, Cell{' ', 7});
  for (auto& w : windows_) w = Window{};
  stack_.clear();
  current_ = 0;
}

void Kit::SetClock(int /*where*/, int row, int col, int attr, bool on) {
  clock_.on = on;
  if (on) {
    clock_.row = row;
    clock_.col = col;
    clock_.attr = attr;
    clockText_.clear();
  }
}

bool Kit::MouseReset() { return backend_.MouseAvailable(); }

// ------------------------------------------------------------------ windows

int Kit::FreeWindowHandle() const {
  for (int h = 1; h <= 30; ++h)
    if (!windows_[h].open) return h;
  return 0;
}

int Kit::OpenFreeWindow(int rows, int cols, int attr, int border, int shadow, int effect,
                        int options) {
  const int h = FreeWindowHandle();
  if (h != 0) OpenWindow(h, rows, cols, attr, border, shadow, effect, options);
  return h;
}

Window* Kit::GetWindow(int h) {
  if (h < 1 || h > 30 || !windows_[h].open) return nullptr;
  return &windows_[h];
}

void Kit::OpenWindow(int h, int rows, int cols, int attr, int border, int shadow, int effect,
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

void Kit::ShowWindow(int h, int row, int col, int height, int width) {
  Window* w = GetWindow(h);
  if (!w) return;
  w->height = (height <= 0 || height > w->rows) ? w->rows : height;
  w->width = (width <= 0 || width > w->cols) ? w->cols : width;
  int b = w->bordered() ? 1 : 0;
  w->height = std::min(w->height, kScreenRows - 2 * b);
  w->width = std::min(w->width, kScreenCols - 2 * b);
  int oh = w->height + 2 * b, ow = w->width + 2 * b;
  w->row = row <= 0 ? (kScreenRows - oh) / 2 + 1 : std::min(row, kScreenRows - oh + 1);
  w->col = col <= 0 ? (kScreenCols - ow) / 2 + 1 : std::min(col, kScreenCols - ow + 1);
  w->shown = true;
  stack_.erase(std::remove(stack_.begin(), stack_.end(), h), stack_.end());
  stack_.push_back(h);
  current_ = h;
}

void Kit::SelectWindow(int h) {
  if (!GetWindow(h)) return;
  current_ = h;
}

void Kit::CloseWindow(int h) {
  Window* w = GetWindow(h);
  if (!w) return;
  *w = Window{};
  stack_.erase(std::remove(stack_.begin(), stack_.end(), h), stack_.end());
  if (current_ == h) current_ = stack_.empty() ? 0 : stack_.back();
}

void Kit::SetWindowTitle(int place, const std::string& text) {
  Window* w = GetWindow(current_);
  if (!w || place < 1 || place > 6) return;
  w->titles[static_cast<size_t>(place)] = text.substr(0, 20);
}

void Kit::RedrawScreen() {
  Compose();
  Present();
}

void Kit::PrintAt(int row, int col, int attr, const std::string& text) {
  Window* w = GetWindow(current_);
  if (!w || row < 1 || row > w->rows) return;
  for (size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c < 1) continue;
    if (c > w->cols) break;
    w->at(row, c) = Cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)};
  }
}

void Kit::PrintAtWindowColor(int row, int col, const std::string& text) {
  if (Window* w = GetWindow(current_)) PrintAt(row, col, w->color, text);
}

void Kit::HomeCursor() {
  Window* w = GetWindow(current_);
  if (!w) return;
  std::fill(w->buf.begin(), w->buf.end(), Cell{' ', static_cast<uint8_t>(w->color)});
  w->curRow = 1;
  w->curCol = 1;
  w->topRow = 1;
}

void Kit::SetWindowColor(int fg, int bg) { SetWindowAttr(MakeAttr(fg, bg)); }

void Kit::SetWindowAttr(int attr) {
  if (Window* w = GetWindow(current_)) w->color = attr & 255;
}

void Kit::LocateCursor(int row, int col) {
  Window* w = GetWindow(current_);
  if (!w) return;
  if (row < 1 || row > w->rows || col < 1 || col > w->cols) {
    Tone();
    return;
  }
  w->curRow = row;
  w->curCol = col;
}

namespace {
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

void Kit::PrintAtCursor(const std::string& text) {
  Window* w = GetWindow(current_);
  if (!w) return;
  // The line wraps when a character needs the space, so a text that ends exactly at the last
  // column does not scroll the window before anything follows it.
  for (char ch : text) {
    if (w->curCol > w->cols) AdvanceRow(*w);
    w->at(w->curRow, w->curCol) = Cell{static_cast<uint8_t>(ch), static_cast<uint8_t>(w->color)};
    ++w->curCol;
  }
}

void Kit::NewLine() {
  if (Window* w = GetWindow(current_)) AdvanceRow(*w);
}

void Kit::MoveWindow(int h, int dRow, int dCol) {
  Window* w = GetWindow(h);
  if (!w || !w->shown) return;
  int b = w->bordered() ? 1 : 0;
  int oh = w->height + 2 * b, ow = w->width + 2 * b;
  w->row = std::clamp(w->row + dRow, 1, kScreenRows - oh + 1);
  w->col = std::clamp(w->col + dCol, 1, kScreenCols - ow + 1);
}

void Kit::ResizeWindow(int h, int dRows, int dCols) {
  Window* w = GetWindow(h);
  if (!w || !w->shown) return;
  int b = w->bordered() ? 1 : 0;
  w->height = std::clamp(w->height + dRows, 1, std::min(w->rows, kScreenRows - w->row + 1 - 2 * b));
  w->width = std::clamp(w->width + dCols, 1, std::min(w->cols, kScreenCols - w->col + 1 - 2 * b));
}

// ------------------------------------------------------------------ screen

void Kit::FillRect(int row, int col, int rows, int cols, int attr, uint8_t ch) {
  for (int r = row; r < row + rows; ++r)
    for (int c = col; c < col + cols; ++c)
      if (r >= 1 && r <= kScreenRows && c >= 1 && c <= kScreenCols)
        base_[static_cast<size_t>((r - 1) * kScreenCols + c - 1)] =
            Cell{ch, static_cast<uint8_t>(attr)};
}

void Kit::WriteDirect(int row, int col, int attr, const std::string& text) {
  if (row < 1 || row > kScreenRows) return;
  for (size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c < 1 || c > kScreenCols) continue;
    base_[static_cast<size_t>((row - 1) * kScreenCols + c - 1)] =
        Cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)};
  }
}

void Kit::ClearScreen(int attr) {
  std::fill(base_.begin(), base_.end(), Cell{' ', static_cast<uint8_t>(attr)});
  for (int h : stack_) windows_[h].shown = false;
  stack_.clear();
  Compose();
  Present();
}

const std::vector<Cell>& Kit::Composed() {
  Compose();
  return screen_;
}

void Kit::PutScreen(int row, int col, Cell c) {
  if (row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols)
    screen_[static_cast<size_t>((row - 1) * kScreenCols + col - 1)] = c;
}

void Kit::DrawShadow(int top, int left, int oh, int ow, int shadow) {
  // Two columns to the right and one row below (shadow 1), or towards the other corners (2-4).
  if (shadow <= 0) return;
  int dr = (shadow == 3 || shadow == 4) ? -1 : 1;
  int dc = (shadow == 2 || shadow == 4) ? -2 : 2;
  for (int r = 0; r < oh; ++r)
    for (int c = 0; c < ow; ++c) {
      int sr = top + r + dr, sc = left + c + dc;
      bool inside = (r + dr >= 0 && r + dr < oh && c + dc >= 0 && c + dc < ow);
      if (inside || sr < 1 || sr > kScreenRows || sc < 1 || sc > kScreenCols) continue;
      Cell& cell = screen_[static_cast<size_t>((sr - 1) * kScreenCols + sc - 1)];
      if (shadowChar_ >= 0) cell.ch = static_cast<uint8_t>(shadowChar_);
      cell.attr = static_cast<uint8_t>(shadowAttr_);
    }
}

void Kit::DrawFrame(int top, int left, int oh, int ow, int attr, int border, int shadow) {
  DrawShadow(top, left, oh, ow, shadow);
  uint8_t a = static_cast<uint8_t>(attr);
  BorderChars bc = border == 0 ? BorderChars{32, 32, 32, 32, 32, 32, 32, 32} : BorderStyle(border);
  int bottom = top + oh - 1, right = left + ow - 1;
  for (int c = left + 1; c < right; ++c) {
    PutScreen(top, c, {bc.t, a});
    PutScreen(bottom, c, {bc.b, a});
  }
  for (int r = top + 1; r < bottom; ++r) {
    PutScreen(r, left, {bc.l, a});
    PutScreen(r, right, {bc.r, a});
  }
  PutScreen(top, left, {bc.tl, a});
  PutScreen(top, right, {bc.tr, a});
  PutScreen(bottom, left, {bc.bl, a});
  PutScreen(bottom, right, {bc.br, a});
}

void Kit::DrawWindow(const Window& w) {
  int b = w.bordered() ? 1 : 0;
  int oh = w.height + 2 * b, ow = w.width + 2 * b;
  uint8_t a = static_cast<uint8_t>(w.attr);
  if (b) {
    DrawFrame(w.row, w.col, oh, ow, w.attr, w.border, w.shadow);
    int top = w.row, bottom = w.row + oh - 1, left = w.col, right = w.col + ow - 1;
    int firstCol = left + 2;
    if (w.options & wopt::CloseBox) {
      PutScreen(top, left + 1, {'[', a});
      PutScreen(top, left + 2, {254, a});
      PutScreen(top, left + 3, {']', a});
      firstCol = left + 5;
    }
    for (int place = 1; place <= 6; ++place) {
      const std::string& t = w.titles[static_cast<size_t>(place)];
      if (t.empty()) continue;
      std::string s = " " + t + " ";
      int len = static_cast<int>(s.size());
      int row = place <= 3 ? top : bottom;
      int kind = (place - 1) % 3;
      int c0 = kind == 0 ? firstCol : kind == 1 ? left + (ow - len) / 2 : right - 1 - len;
      c0 = std::max(c0, left + 1);
      for (int i = 0; i < len && c0 + i < right; ++i)
        PutScreen(row, c0 + i, {static_cast<uint8_t>(s[static_cast<size_t>(i)]), a});
    }
  } else {
    DrawShadow(w.row, w.col, oh, ow, w.shadow);
  }
  for (int r = 1; r <= w.height; ++r)
    for (int c = 1; c <= w.width; ++c) {
      int br = w.topRow + r - 1, bcol = w.leftCol + c - 1;
      if (br < 1 || br > w.rows || bcol < 1 || bcol > w.cols) continue;
      PutScreen(w.row + b + r - 1, w.col + b + c - 1,
                w.buf[static_cast<size_t>((br - 1) * w.cols + bcol - 1)]);
    }
}

void Kit::Compose() {
  screen_ = base_;
  cursorVisible_ = false;
  // A switched-off bar stays visible beneath the windows; a live one is drawn above them,
  // except while a dialog or help page waits: those stand in front of an open pull-down.
  DrawMenuBar();
  if (inDialog_) DrawMenus();
  for (int h : stack_) {
    Window& w = windows_[h];
    if (w.hasForm()) DrawForm(w);
    DrawWindow(w);
  }
  if (!inDialog_) DrawMenus();
  if (dialogCursor_) {
    cursorRow_ = dialogCursorRow_;
    cursorCol_ = dialogCursorCol_;
    cursorVisible_ = true;
  }
}

void Kit::Present() {
  backend_.Present(screen_, kScreenRows, kScreenCols, cursorRow_, cursorCol_, cursorVisible_);
}

// ------------------------------------------------------------------ events

void Kit::BindKey(int code, const std::string& keyString) {
  for (auto& b : bindings_)
    if (b.first == keyString) {
      b.second = code;
      return;
    }
  bindings_.emplace_back(keyString, code);
}

bool Kit::WaitInput(InputEvent& e) {
  if (clock_.on) {
    std::time_t now = backend_.Now();
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (clockText_ != buf) {
      clockText_ = buf;
      WriteDirect(clock_.row, clock_.col, clock_.attr, clockText_);
    }
  }
  Compose();
  Present();
  return backend_.Poll(e, 55);
}

InputEvent Kit::NextInput() {
  InputEvent e;
  inDialog_ = true;
  try {
    while (!WaitInput(e)) {
    }
  } catch (...) {
    inDialog_ = false;
    throw;
  }
  inDialog_ = false;
  return e;
}

int Kit::LastMenuCode() const { return menu_->lastCode; }

const std::string& Kit::Picture(int type) const {
  static const std::string none;
  return type >= 11 && type <= 32 ? pictures_[static_cast<size_t>(type)] : none;
}

void Kit::SetPicture(int type, const std::string& picture) {
  if (type >= 11 && type <= 32) pictures_[static_cast<size_t>(type)] = picture;
}

int Kit::GetEvent() {
  for (;;) {
    InputEvent e;
    if (!WaitInput(e)) {
      if (++idleCount_ >= std::max(1, idleTicks_)) {
        idleCount_ = 0;
        return ev::Idle;
      }
      continue;
    }
    int r = 0;
    switch (e.type) {
      case InputEvent::Type::Key: r = HandleKey(e.key); break;
      case InputEvent::Type::Resize: r = 0; break;
      case InputEvent::Type::Tick: r = 0; break;
      default: r = HandleMouse(e); break;
    }
    if (r > 0) {
      FlushForm();  // the program sees what was typed before it acts on the event
      return r;
    }
  }
}

namespace {
int DefaultKeyEvent(const Key& k) {
  if (!k.extended()) {
    if (k.ascii == '\r') return ev::Enter;
    if (k.ascii == 27) return ev::Esc;
    return ev::Key;
  }
  switch (k.scan) {
    case scan::F1: return ev::F1;
    case scan::Left: return ev::Left;
    case scan::Right: return ev::Right;
    case scan::Up: return ev::Up;
    case scan::Down: return ev::Down;
    case scan::PgUp: return ev::PgUp;
    case scan::PgDn: return ev::PgDn;
    case scan::Home: return ev::Home;
    case scan::End: return ev::End;
    case scan::Ins: return ev::Ins;
    case scan::Del: return ev::Del;
    case scan::CtrlHome: return ev::CtrlHome;
    case scan::CtrlEnd: return ev::CtrlEnd;
    default: return ev::Key;
  }
}
}  // namespace

int Kit::HandleKey(const Key& k) {
  lastKey_ = k;
  std::string s = k.str();
  for (const auto& b : bindings_)
    if (b.first == s) {
      pendingBound_ = b.second;
      return ev::Bound;
    }
  int r = MenuKey(k);
  if (r >= 0) return r;
  if (Window* w = GetWindow(current_); w && w->hasForm()) {
    r = FormKey(*w, k);
    if (r >= 0) return r;
  }
  // Ctrl+arrows move the current window, Ctrl+Home/End... are left to forms; Alt+arrows resize.
  if (Window* w = GetWindow(current_); w && k.extended()) {
    if (w->options & wopt::Movable) {
      switch (k.scan) {
        case scan::CtrlLeft: MoveWindow(current_, 0, -1); return 0;
        case scan::CtrlRight: MoveWindow(current_, 0, 1); return 0;
        case scan::CtrlUp: MoveWindow(current_, -1, 0); return 0;
        case scan::CtrlDown: MoveWindow(current_, 1, 0); return 0;
        default: break;
      }
    }
  }
  return DefaultKeyEvent(k);
}

namespace {
struct Drag {
  int window = 0;
  bool resize = false;
  int row = 0, col = 0;
};
Drag g_drag;  // one mouse, one drag at a time
}  // namespace

int Kit::HandleMouse(const InputEvent& e) {
  using T = InputEvent::Type;
  if (e.type == T::MouseRight) return ev::RightButton;
  if (e.type == T::MouseDrag) {
    if (g_drag.window) {
      int dr = e.row - g_drag.row, dc = e.col - g_drag.col;
      if (g_drag.resize)
        ResizeWindow(g_drag.window, dr, dc);
      else
        MoveWindow(g_drag.window, dr, dc);
      g_drag.row = e.row;
      g_drag.col = e.col;
    }
    return 0;
  }
  if (e.type == T::MouseRelease) {
    g_drag = Drag{};
    return 0;
  }
  int r = MenuMouse(e);
  if (r >= 0) return r;
  // The topmost shown window under the pointer.
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    Window& w = windows_[*it];
    int b = w.bordered() ? 1 : 0;
    int oh = w.height + 2 * b, ow = w.width + 2 * b;
    if (e.row < w.row || e.row >= w.row + oh || e.col < w.col || e.col >= w.col + ow) continue;
    if (b && e.row == w.row && (w.options & wopt::CloseBox) && e.col >= w.col + 1 &&
        e.col <= w.col + 3) {
      return (w.options & wopt::CloseBoxCloses) ? ev::Esc : 0;
    }
    if (b && (w.options & wopt::Resizable) && e.row == w.row + oh - 1 && e.col == w.col + ow - 1) {
      g_drag = Drag{*it, true, e.row, e.col};
      return 0;
    }
    if (b && (w.options & wopt::Movable) && e.row == w.row) {
      g_drag = Drag{*it, false, e.row, e.col};
      return 0;
    }
    if (w.hasForm()) {
      int fr = FormMouse(w, e);
      if (fr >= 0) return fr;
    }
    return 0;
  }
  return 0;
}

// ------------------------------------------------------------------ message box

int Kit::MessageBox(int row, int col, int attr, int hotAttr, const std::string& text,
                    const std::string& b1, char h1, const std::string& b2, char h2,
                    const std::string& b3, char h3) {
  std::vector<std::pair<std::string, char>> buttons;
  if (!b1.empty()) buttons.emplace_back(b1, h1);
  if (!b2.empty()) buttons.emplace_back(b2, h2);
  if (!b3.empty()) buttons.emplace_back(b3, h3);
  int buttonsWidth = 0;
  for (auto& b : buttons) buttonsWidth += static_cast<int>(b.first.size()) + 6;
  int width = std::max(static_cast<int>(text.size()) + 4, buttonsWidth + 2);
  width = std::min(width, 76);
  ModalWindow box(*this, 5, width, attr, 1, 1, 1, 0);
  if (!box) return 0;
  ShowWindow(box.handle(), row, col, 5, width);
  int selected = 0;
  int result = 0;
  std::vector<int> starts(buttons.size());
  auto draw = [&] {
    Window& w = box.window();
    std::fill(w.buf.begin(), w.buf.end(), Cell{' ', static_cast<uint8_t>(attr)});
    PrintAt(2, std::max(1, (width - static_cast<int>(text.size())) / 2 + 1), attr, text);
    int c = (width - buttonsWidth) / 2 + 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
      starts[i] = c;
      std::string label = "< " + buttons[i].first + " >";
      int a = static_cast<int>(i) == selected ? ((attr & 0x0F) << 4) | ((attr >> 4) & 0x07) : attr;
      PrintAt(4, c, a, label);
      size_t hot = buttons[i].first.find(buttons[i].second);
      if (hot != std::string::npos)
        PrintAt(4, c + 2 + static_cast<int>(hot), hotAttr, std::string(1, buttons[i].first[hot]));
      c += static_cast<int>(label.size()) + 2;
    }
  };
  auto answer = [&](int button) {
    result = button;
    return Outcome::Close;
  };
  box.Run(draw, [&](const InputEvent& e) {
    const int count = static_cast<int>(buttons.size());
    if (e.type == InputEvent::Type::Key) {
      const Key& k = e.key;
      if (k.ascii == 27) return answer(0);
      if (k.ascii == '\r') return answer(selected + 1);
      if (k.ascii == '\t' || (k.extended() && k.scan == scan::Right)) {
        selected = (selected + 1) % count;
        return Outcome::Handled;
      }
      if (k.extended() && (k.scan == scan::ShiftTab || k.scan == scan::Left)) {
        selected = (selected + count - 1) % count;
        return Outcome::Handled;
      }
      if (!k.extended()) {
        const char u = UpperChar(static_cast<char>(k.ascii));
        int chosen = 0;
        for (size_t i = 0; i < buttons.size(); ++i) {
          const char hu = UpperChar(buttons[i].second);
          if (hu && hu == u) chosen = static_cast<int>(i) + 1;
        }
        if (chosen) return answer(chosen);
      }
      return Outcome::Ignored;
    }
    if (e.type == InputEvent::Type::MouseLeft) {
      Window& w = box.window();
      int r = e.row - w.row, cc = e.col - w.col;
      int chosen = 0;
      for (size_t i = 0; i < buttons.size(); ++i)
        if (r == 4 && cc >= starts[i] && cc < starts[i] + static_cast<int>(buttons[i].first.size()) + 4)
          chosen = static_cast<int>(i) + 1;
      return chosen ? answer(chosen) : Outcome::Ignored;
    }
    if (e.type == InputEvent::Type::MouseRight) return answer(0);
    return Outcome::Ignored;
  });
  return result;
}

std::vector<uint8_t> ReadKitFile(const std::string& name) {
  std::vector<uint8_t> data;
  try {
    InFile in(DataFilePath(name), 0);
    char buf[65536];
    for (;;) {
      size_t n = in.Read(buf, sizeof buf);
      if (n == 0) break;
      data.insert(data.end(), buf, buf + n);
    }
  } catch (const FileError&) {
    data.clear();
  }
  return data;
}

}  // namespace tk
