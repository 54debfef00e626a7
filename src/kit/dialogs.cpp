// Pick list, file picker, colour picker, one-line input. (Placeholder until the dialogs land.)
#include "kit/kit.h"

namespace tk {
int Kit::PickList(int, int, int, int, int, int, int) { return -1; }
std::string Kit::PickFile(int, int, int, int, int, const std::string&, const std::string&,
                          const std::string&) {
  return "";
}
bool Kit::PickColor(int, int, int, int16_t&, const std::string&, int, int) { return false; }
int Kit::InputLine(int, int, int, std::string&, int) { return 0; }
}  // namespace tk
