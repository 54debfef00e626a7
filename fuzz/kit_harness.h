// One scripted kit for the whole fuzzing process. Building a kit costs more than most inputs
// do, so it is built once and lent to one input at a time: a Lease hands it out in its
// start-up state and, when the input is done, puts it back there: the windows (and the forms
// they hold) cleared as KitInit clears them at start-up, the script emptied and the backend's
// counters zeroed. What a target does with the kit during a lease is then all that an input
// can have changed.
//
// The kit is put back at the end of the input rather than at the start of the next one, so
// that everything an input allocated in the kit is freed within that input. libFuzzer counts
// the allocations and frees of every input; an input that leaves more allocations than frees
// is run a second time under a leak check (and after a thousand such inputs the check is
// switched off for the rest of the run). Freed within the input, a kept kit costs neither, and
// a leak of the code under test still shows.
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
  ScriptedBackend backend;
  Kit kit{backend};

 private:
  friend class KitLease;
  KitHarness() { kit.KitInit(); }
  void Reset() {
    InputEvent left;
    while (backend.Pending() > 0) backend.Poll(left, 0);
    backend.onExhausted = nullptr;
    backend.beeps = backend.suspends = backend.keyWaits = backend.presents = 0;
    backend.plain.clear();
    kit.KitInit();
  }
};

// The kit for the length of one input. Whatever still uses the kit while it is destroyed must
// be declared after the lease, so that it is gone before the kit is reset (a Program only
// holds a reference to the kit and may come before).
class KitLease {
 public:
  KitLease() : harness_(KitHarness::Get()) {}
  ~KitLease() { harness_.Reset(); }
  KitLease(const KitLease&) = delete;
  KitLease& operator=(const KitLease&) = delete;
  Kit& kit() { return harness_.kit; }
  ScriptedBackend& backend() { return harness_.backend; }

 private:
  KitHarness& harness_;
};

}  // namespace tk::fuzz
