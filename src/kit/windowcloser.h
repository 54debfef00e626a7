// Closes a window when the command that opened it leaves, whichever way it leaves: an
// exception passing through must not leave the window over the screen.
#pragma once
#include "kit/kit.h"

namespace tk {

struct WindowCloser {
  Kit& kit;
  int window;
  ~WindowCloser() { kit.CloseWindow(window); }
};

}  // namespace tk
