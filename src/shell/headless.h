// The backend of automatic mode without a terminal: nothing is shown, nothing waits.
#pragma once
#include <ctime>

#include "kit/kit.h"

namespace tk {

class HeadlessBackend : public Backend {
 public:
  void Present(const std::vector<Cell>&, int, int, int, int, bool) override {}
  // Nobody is there to answer: every wait is answered with Esc at once.
  bool Poll(InputEvent& event, int) override {
    event = InputEvent{};
    event.key = keys::Esc();
    return true;
  }
  void Beep() override {}
  void Suspend() override {}
  void Resume() override {}
  bool MouseAvailable() override { return false; }
  std::time_t Now() override { return std::time(nullptr); }
};

}  // namespace tk
