// One scripted kit for the whole fuzzing process. Building a kit costs more than most inputs
// do, so it is built once and brought back to its start-up state before every input: the
// windows (and the forms they hold) cleared as KitInit clears them at start-up, the script
// emptied and the backend's counters zeroed. What a target does with the kit between two
// resets is then all that an input can have changed.
#pragma once
#include "kit/kit.h"
#include "kit/scripted.h"

namespace tk::fuzz {

class KitHarness {
 public:
  static KitHarness& Get() {
    static KitHarness harness;
    return harness;
  }
  Kit& Fresh() {
    InputEvent left;
    while (backend.Pending() > 0) backend.Poll(left, 0);
    backend.onExhausted = nullptr;
    backend.beeps = backend.suspends = backend.keyWaits = backend.presents = 0;
    backend.plain.clear();
    kit.KitInit();
    return kit;
  }
  ScriptedBackend backend;
  Kit kit{backend};

 private:
  KitHarness() { kit.KitInit(); }
};

}  // namespace tk::fuzz
