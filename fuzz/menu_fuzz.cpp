// The menu set and the menu bar's appearance record of the form file, loaded into the kit's bar.
#include "kit/apifile.h"
#include "kit/kit.h"
#include "kit/kitprobe.h"
#include "kit/scripted.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  const tk::Result<tk::MenuLook> look = tk::ReadMenuLook(file);
  const tk::Result<std::vector<tk::MenuRecord>> menus = tk::ReadMenuSet(file, 1);
  if (!menus.ok()) return 0;
  tk::ScriptedBackend backend;
  tk::Kit kit(backend);
  kit.LoadMenuRecords(look.ok() ? look.value() : tk::MenuLook{}, menus.value());
  kit.MenuBarOn();
  tk::KitProbe(kit).Composed();
  for (size_t m = 1; m <= menus.value().size() && m <= 3; ++m) {
    try {
      kit.MenuBarCommand(static_cast<int>(m) * 100 + 1, tk::MenuVerb::Open);
    } catch (const tk::ScriptExhausted&) {
    }
    tk::KitProbe(kit).Composed();
  }
  return 0;
}
