// Menu bar and pull-down menus. (Placeholder until the menu runtime lands.)
#include "kit/kit.h"
#include "kit/menu.h"

namespace tk {

void Kit::SetMenuOptions(int, int) {}
bool Kit::LoadMenu(const std::string&, int, int) { return false; }
void Kit::MenuBarOn() {}
void Kit::MenuBarOff() {}
void Kit::MenuBarCommand(int, const std::string&) {}
int Kit::MenuKey(const Key&) { return -1; }
int Kit::MenuMouse(const InputEvent&) { return -1; }
void Kit::DrawMenus() {}
}  // namespace tk
