// The help file: the screen table and the run-length decoder of a stored screen, shown as a window.
#include "kit/apifile.h"
#include "kit/kit.h"
#include "kit/scripted.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  auto count = tk::HelpScreenCount(file);
  if (!count) return 0;
  tk::ScriptedBackend backend;
  tk::Kit kit(backend);
  for (int topic : {0, 1, 2, *count, -1, 32767}) {
    auto screen = tk::ReadStoredScreen(file, topic);
    if (!screen) continue;
    int h = kit.ShowScreen(*screen, 2);
    kit.Composed();
    if (h) kit.CloseWindow(h);
  }
  return 0;
}
