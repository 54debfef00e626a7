/*
 * Turns raw terminal input into the event codes the program acts on, and composes the screen
 * before each wait. GetEvent loops over WaitInput, passes keys to HandleKey and mouse events to
 * HandleMouse, and returns once a handler gives a code above 0; a 0 means the input was used up
 * and the loop waits again. The menu bar and the forms answer with a negative number for input
 * that is not theirs, which lets the next taker try. NextInput shares the same wait but hands the
 * event back unrouted, and its inDialog_ flag changes the layer order in Compose.
 */
#include "kit/events.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "kit/compositor.h"
#include "kit/formengine.h"
#include "kit/menubar.h"
#include "kit/windows.h"

namespace tk {

Dispatcher::Dispatcher(Compositor& screen, WindowStack& windows, MenuBar& menus, FormEngine& forms)
    : screen_(screen), windows_(windows), menus_(menus), forms_(forms) {}

void Dispatcher::SetClock(int row, int col, int attr, bool on) {
  clock_.on = on;
  if (on) {
    clock_.row = row;
    clock_.col = col;
    clock_.attr = attr;
    // Forgetting the last text makes the next wait write the clock at its new place even within
    // the same second.
    clock_.text.clear();
  }
}

// A key string is held once: binding it again replaces its code, so the first match in HandleKey
// is the only one.
void Dispatcher::BindKey(int code, const std::string& keyString) {
  for (auto& b : bindings_)
    if (b.first == keyString) {
      b.second = code;
      return;
    }
  bindings_.emplace_back(keyString, code);
}

void Dispatcher::Compose() {
  screen_.Begin();
  // A switched-off bar stays visible beneath the windows; a live one is drawn above them,
  // except while a dialog or help page waits: those stand in front of an open pull-down.
  menus_.DrawBar();
  if (inDialog_) menus_.DrawMenus();
  // Shown() runs from the bottom window to the top one, so later windows cover earlier ones;
  // HandleMouse walks the same list backwards.
  for (int h : windows_.Shown()) {
    Window& w = *windows_.Get(h);
    if (w.hasForm()) forms_.Draw(w);
    screen_.DrawWindow(w);
  }
  if (!inDialog_) menus_.DrawMenus();
  screen_.Finish();
}

void Dispatcher::Redraw() {
  Compose();
  screen_.Present();
}

bool Dispatcher::WaitInput(InputEvent& e) {
  if (clock_.on) {
    std::time_t now = screen_.backend().Now();
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    // Waits within 09:05:07 find the same text and skip the write. The clock is written before
    // Redraw so that a new second shows in this very pass.
    if (clock_.text != buf) {
      clock_.text = buf;
      screen_.WriteDirect(clock_.row, clock_.col, clock_.attr, clock_.text);
    }
  }
  Redraw();
  return screen_.backend().Poll(e, 55);
}

InputEvent Dispatcher::NextInput() {
  InputEvent e;
  inDialog_ = true;
  try {
    while (!WaitInput(e)) {
    }
  } catch (...) {
    // Without this reset an exception would leave the flag set, and later composes would draw the
    // pull-down beneath the windows.
    inDialog_ = false;
    throw;
  }
  inDialog_ = false;
  return e;
}

int Dispatcher::GetEvent() {
  for (;;) {
    InputEvent e;
    if (!WaitInput(e)) {
      // Input does not reset the count, so empty waits add up across events and calls: with
      // idleTicks_ at 3 the third one reports Idle. A setting of 0 or less acts as 1.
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
      forms_.Flush();  // the program sees what was typed before it acts on the event
      return r;
    }
  }
}

namespace {
// Names a key that nobody took; for a plain ev::Key the program finds the key itself in LastKey.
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

// Bound keys come first, so neither menus nor forms see them; then the menu bar, the current form,
// window moves and the default code get their turn.
int Dispatcher::HandleKey(const Key& k) {
  lastKey_ = k;
  std::string s = k.str();
  for (const auto& b : bindings_)
    if (b.first == s) {
      pendingBound_ = b.second;
      return ev::Bound;
    }
  int r = menus_.HandleKey(k);
  if (r >= 0) return r;
  const int current = windows_.Current();
  if (Window* w = windows_.Get(current); w && w->hasForm()) {
    r = forms_.HandleKey(*w, k);
    if (r >= 0) return r;
  }
  // Ctrl+arrows move the current window, Ctrl+Home/End... are left to forms; Alt+arrows resize.
  if (Window* w = windows_.Get(current); w && k.extended()) {
    // A window that is not movable lets Ctrl+arrows fall through to DefaultKeyEvent, which reports
    // them as ev::Key.
    if (w->options & wopt::Movable) {
      switch (k.scan) {
        case scan::CtrlLeft: windows_.Move(current, 0, -1); return 0;
        case scan::CtrlRight: windows_.Move(current, 0, 1); return 0;
        case scan::CtrlUp: windows_.Move(current, -1, 0); return 0;
        case scan::CtrlDown: windows_.Move(current, 1, 0); return 0;
        default: break;
      }
    }
  }
  return DefaultKeyEvent(k);
}

namespace {
// Whether the window's frame covers the screen cell.
bool Covers(const Window& w, int row, int col) {
  // Height and width exclude the border: a bordered window at row 5 with height 10 covers rows 5
  // to 16.
  int b = w.bordered() ? 1 : 0;
  int oh = w.height + 2 * b, ow = w.width + 2 * b;
  return row >= w.row && row < w.row + oh && col >= w.col && col < w.col + ow;
}
}  // namespace

int Dispatcher::HandleMouse(const InputEvent& e) {
  using T = InputEvent::Type;
  if (e.type == T::MouseRight) {
    // The program acts on the focused item (a colour field opens its picker): the item under
    // the pointer takes the focus first, so the pick lands where the sysop clicked.
    if (Window* w = windows_.Get(windows_.Current()); w && w->hasForm() && Covers(*w, e.row, e.col))
      forms_.HandleMouse(*w, e);
    return ev::RightButton;
  }
  if (e.type == T::MouseDrag) {
    if (drag_.window) {
      // Steps count from the last pointer place: a drag from column 10 to 13 moves by 3, and on to
      // 14 by 1 more.
      int dr = e.row - drag_.row, dc = e.col - drag_.col;
      if (drag_.resize)
        windows_.Resize(drag_.window, dr, dc);
      else
        windows_.Move(drag_.window, dr, dc);
      drag_.row = e.row;
      drag_.col = e.col;
    }
    return 0;
  }
  if (e.type == T::MouseRelease) {
    drag_ = Drag{};
    return 0;
  }
  int r = menus_.HandleMouse(e);
  if (r >= 0) return r;
  // The topmost shown window under the pointer.
  const std::vector<int>& shown = windows_.Shown();
  // The first window hit ends the search, so a click never reaches a window beneath it.
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    Window& w = *windows_.Get(*it);
    if (!Covers(w, e.row, e.col)) continue;
    int b = w.bordered() ? 1 : 0;
    int oh = w.height + 2 * b, ow = w.width + 2 * b;
    // The close box takes three cells of the top border, columns 11 to 13 for a window at column
    // 10. It is tested before the move drag, which would otherwise claim the whole row.
    if (b && e.row == w.row && (w.options & wopt::CloseBox) && e.col >= w.col + 1 &&
        e.col <= w.col + 3) {
      return (w.options & wopt::CloseBoxCloses) ? ev::Esc : 0;
    }
    if (b && (w.options & wopt::Resizable) && e.row == w.row + oh - 1 && e.col == w.col + ow - 1) {
      drag_ = Drag{*it, true, e.row, e.col};
      return 0;
    }
    if (b && (w.options & wopt::Movable) && e.row == w.row) {
      drag_ = Drag{*it, false, e.row, e.col};
      return 0;
    }
    if (w.hasForm()) {
      int fr = forms_.HandleMouse(w, e);
      if (fr >= 0) return fr;
    }
    return 0;
  }
  return 0;
}

}  // namespace tk
