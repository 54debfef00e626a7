// The preview's body scan: at-sign codes and macros in body lines, shown in a window.
#include "fuzz_support.h"
#include "kit/scripted.h"
#include "render/preview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tk::ScriptedBackend backend;
  tk::Kit kit(backend);
  int h = kit.FreeWindowHandle();
  kit.OpenWindow(h, 25, 80, 7, 0, 0, 0, 0);
  kit.SelectWindow(h);
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Each line end starts a new body line, as the body work file is read.
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\n') {
      tk::ShowBodyLine(kit, bytes.substr(start, i - start));
      kit.NewLine();
      start = i + 1;
    }
  }
  kit.ShowWindow(h, 0, 0, 25, 80);
  kit.Composed();
  return 0;
}
