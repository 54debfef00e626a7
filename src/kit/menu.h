// The menu bar's run-time state (kit internal).
#pragma once
#include <vector>

#include "kit/apifile.h"
#include "kit/kit.h"

namespace tk {

struct Kit::MenuState {
  MenuLook look;
  std::vector<MenuRecord> menus;
  bool on = false;
  int open = 0;      // the menu whose pull-down is open (1-based), 0 none
  int selected = 1;  // the title shown selected while no pull-down is open
  int entry = 0;     // the highlighted entry of the open pull-down, 0 none
  int hotChoosesAtOnce = 1;
  int keepOpen = 0;
  int lastCode = 0;  // menu * 100 + entry of the entry chosen last
};

}  // namespace tk
