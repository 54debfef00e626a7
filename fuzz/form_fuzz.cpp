// The form file: the entry tables, a form entry's item records, and the kit's form loader
// showing the items over a bound block. Each form gets a window of its own, and the items of
// all of them are drawn into their windows, bottom to top, as composing the screen draws them.
// The whole screen is composed with them for one input in eight (OneInEight): the windows'
// places and sizes are fixed (the form engine never scrolls a window), so composing only adds
// copying the windows' cells, frames and shadows, and that was a quarter of every input's
// time.
#include <array>
#include <optional>

#include "fuzz_support.h"
#include "kit/apifile.h"
#include "kit/kitprobe.h"
#include "kit_harness.h"
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  for (int section : {0, 1, 2, 5, 40000})
    for (int entry : {-1, 0, 1, 2, 65535}) tk::FindApiEntry(file, section, entry);
  static std::array<uint8_t, 64> block;
  block.fill(0);
  // The kit is taken only once a form was read (most inputs are refused before).
  std::optional<tk::fuzz::KitLease> lease;
  tk::Kit* kit = nullptr;
  for (int form = 1; form <= 3; ++form) {
    const tk::Result<tk::FormRecord> rec = tk::ReadFormEntry(file, form);
    if (!rec.ok()) continue;
    if (!kit) kit = &lease.emplace().kit();
    int h = tk::KitProbe(*kit).FreeWindowHandle();
    tk::KitProbe(*kit).OpenWindow(h, 20, 70, 7, 1, 1, 0, 0);
    kit->BindFormData(h, block.data(), block.size());
    static_cast<void>(tk::KitProbe(*kit).LoadFormRecords(h, rec.value().items));
    kit->ShowWindow(h, form, form, 20, 70);
    kit->SelectWindow(h);
    tk::KitProbe(*kit).forms().RefreshFocused();
    kit->GotoField(1);
  }
  if (!kit) return 0;
  if (tk::fuzz::OneInEight(size)) {
    tk::KitProbe(*kit).Composed();
    return 0;
  }
  for (int h : tk::KitProbe(*kit).windows().Shown()) {
    tk::Window* w = tk::KitProbe(*kit).GetWindow(h);
    if (w && w->hasForm()) tk::KitProbe(*kit).forms().Draw(*w);
  }
  return 0;
}
