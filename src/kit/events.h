// The dispatcher between the terminal and the rooms: it waits for input with the clock running,
// gives each key and click to whoever it belongs (bound keys, the menu bar, the current form,
// the window under the pointer) and composes the screen, in its z-order, before every wait.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "kit/cells.h"

namespace tk {

class Compositor;
class FormEngine;
class MenuBar;
class WindowStack;

// Event codes of GetEvent().
namespace ev {
constexpr int Key = 1, FormButton = 12, Menu = 14, Enter = 15, Esc = 16, Idle = 17, F1 = 18,
              Bound = 19, Left = 101, Right = 102, Up = 103, Down = 104, PgUp = 105, PgDn = 106,
              Home = 107, End = 108, Ins = 109, Del = 110, CtrlHome = 111, CtrlEnd = 112,
              RightButton = 200, WindowClosed = 21;
}

class Dispatcher {
 public:
  Dispatcher(Compositor& screen, WindowStack& windows, MenuBar& menus, FormEngine& forms);

  void SetIdleTicks(int ticks) { idleTicks_ = ticks; }
  // The clock shows hh:mm:ss at row, col (on the base layer) while the loop waits.
  void SetClock(int row, int col, int attr, bool on);
  void BindKey(int code, const std::string& keyString);

  // Waits for the next event for the program (ev::...); menus, forms and window moves take
  // what is theirs on the way.
  int GetEvent();
  // For modal loops of dialogs: the next raw input, keeping the screen and the clock up to date.
  InputEvent NextInput();
  // The code BindKey gave the key of the last ev::Bound.
  int BoundCode() const { return pendingBound_; }
  // The last key GetEvent read.
  Key LastKey() const { return lastKey_; }

  // The layers onto the compositor: the bar, the windows with their forms, the pull-down.
  void Compose();
  void Redraw();

 private:
  // Waits for one input event, keeping the clock running; false on an idle tick.
  bool WaitInput(InputEvent& e);
  int HandleKey(const Key& k);
  int HandleMouse(const InputEvent& e);

  Compositor& screen_;
  WindowStack& windows_;
  MenuBar& menus_;
  FormEngine& forms_;
  int idleTicks_ = 3;
  int idleCount_ = 0;
  struct Clock {
    bool on = false;
    int row = 0, col = 0, attr = 0;
    std::string text;  // as last written, so an unchanged second is not written again
  } clock_;
  std::vector<std::pair<std::string, int>> bindings_;
  int pendingBound_ = 0;
  Key lastKey_;
  bool inDialog_ = false;  // a dialog's modal loop is waiting
  // One mouse, one drag at a time: the window dragged by its top border or resize corner.
  struct Drag {
    int window = 0;
    bool resize = false;
    int row = 0, col = 0;
  } drag_;
};

}  // namespace tk
