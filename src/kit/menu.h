// The menu bar's run-time state (kit internal).
#pragma once
#include <vector>

#include "kit/apifile.h"
#include "kit/kit.h"

namespace tk {

struct Kit::MenuState {
  MenuLook look;
  std::vector<MenuRecord> menus;
};

}  // namespace tk
