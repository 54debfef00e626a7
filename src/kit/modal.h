// The one modal window of the kit: a window that lives as long as the scope holding it, and the
// loop that feeds it input until its handler says it is done.
#pragma once
#include <functional>

#include "kit/cells.h"
#include "kit/windows.h"

namespace tk {

class Kit;

// Where a modal window's loop takes its input: raw input for a dialog, or the kit's events,
// which give the menus, the forms and the bound keys their say first. The kit front is one;
// the rooms that run dialogs get it by this narrow name and so never see the dispatcher's rooms.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // The next input, keeping the screen and the clock up to date.
  virtual InputEvent NextInput() = 0;
  // The next event for the program (ev::...).
  virtual int GetEvent() = 0;
  // The windows a modal window opens among.
  virtual WindowStack& Windows() = 0;
};

// What a modal window's handler made of one input (htop's handlers answer the same way).
enum class Outcome {
  Handled,  // taken; the window is drawn again before the next input
  Ignored,  // not the window's business; nothing changed, nothing to draw
  Redraw,   // taken, and what the window shows has to be rebuilt
  Close,    // the window is done; the loop returns
};

// Opens a window on a free handle, or takes over one that is already open, and closes it again
// however the scope is left: a key that ends the program or a failed file throws through here,
// and a window left open would stand over everything that follows. The window that was current
// before is current again afterwards when it is still open.
class ModalWindow {
 public:
  // What the window is: its buffer size, attribute, frame and options (wopt::...). A window
  // opened by someone else (a form's or a help page's stored screen) is taken over instead with
  // adopt, its handle, and previous, the window to select again afterwards (0: the topmost
  // shown one becomes current). No size and nothing to adopt: no window.
  struct Options {
    int rows = 0, cols = 0;
    int attr = 7;
    int border = 0, shadow = 0, effect = 0;
    int options = 0;
    int adopt = 0;
    int previous = 0;
  };
  // input gives the window stack and, in the loops, the input.
  ModalWindow(InputSource& input, const Options& options);
  ~ModalWindow();
  ModalWindow(const ModalWindow&) = delete;
  ModalWindow& operator=(const ModalWindow&) = delete;

  // False when every handle was in use and no window opened.
  explicit operator bool() const { return handle_ != 0; }
  int handle() const { return handle_; }
  // The window itself; only while it is open.
  Window& window();

  // The loop of a dialog: draw, then one raw input for handle, until it answers Close.
  void Run(const std::function<void()>& draw,
           const std::function<Outcome(const InputEvent&)>& handle);
  // The loop of a window with a form or a view: the kit's events (its menus, forms and bound
  // keys have their say first) for handle; draw follows a Redraw.
  void RunEvents(const std::function<Outcome(int event)>& handle,
                 const std::function<void()>& draw = {});

 private:
  WindowStack& windows_;
  InputSource& input_;
  int handle_ = 0;
  int previous_ = 0;
};

}  // namespace tk
