// The menu set and the menu bar's appearance record of the form file, loaded into the kit's bar.
#include "kit/apifile.h"
#include "kit/kit.h"
#include "kit/scripted.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  tk::ApiError error = tk::ApiError::None;
  auto look = tk::ReadMenuLook(file, error);
  auto menus = tk::ReadMenuSet(file, 1, error);
  if (!menus) return 0;
  tk::ScriptedBackend backend;
  tk::Kit kit(backend);
  kit.LoadMenuRecords(look ? *look : tk::MenuLook{}, *menus);
  kit.MenuBarOn();
  kit.Composed();
  for (size_t m = 1; m <= menus->size() && m <= 3; ++m) {
    try {
      kit.MenuBarCommand(static_cast<int>(m) * 100 + 1, tk::MenuVerb::Open);
    } catch (const tk::ScriptExhausted&) {
    }
    kit.Composed();
  }
  return 0;
}
