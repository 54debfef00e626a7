// The help file: the screen table and the run-length decoder of a stored screen, shown as a
// window. Every screen the table yields is decoded; the screen is composed once with the
// decoded ones on it.
#include "kit/apifile.h"
#include "kit_harness.h"
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  auto count = tk::HelpScreenCount(file);
  if (!count) return 0;
  tk::Kit* kit = nullptr;
  for (int topic : {0, 1, 2, *count, -1, 32767}) {
    auto screen = tk::ReadStoredScreen(file, topic);
    if (!screen) continue;
    if (!kit) kit = &tk::fuzz::KitHarness::Get().Fresh();
    kit->ShowScreen(*screen, 2);
  }
  if (kit) kit->Composed();
  return 0;
}
