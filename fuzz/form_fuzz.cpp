// The form file: the entry tables, a form entry's item records, and the kit's form loader
// showing the items over a bound block.
#include <array>

#include "kit/apifile.h"
#include "kit/kit.h"
#include "kit/scripted.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  for (int section : {0, 1, 2, 5, 40000})
    for (int entry : {-1, 0, 1, 2, 65535}) tk::FindApiEntry(file, section, entry);
  tk::ScriptedBackend backend;
  tk::Kit kit(backend);
  int h = kit.FreeWindowHandle();
  kit.OpenWindow(h, 20, 70, 7, 1, 1, 0, 0);
  std::array<uint8_t, 64> block{};
  kit.BindFormData(h, block.data(), block.size());
  for (int form = 1; form <= 3; ++form) {
    tk::ApiError error = tk::ApiError::None;
    bool typeError = false;
    auto rec = tk::ReadFormEntry(file, form, error, typeError);
    if (!rec || typeError) continue;
    kit.LoadFormRecords(h, rec->items);
    kit.ShowWindow(h, 1, 1, 20, 70);
    kit.SelectWindow(h);
    kit.ShowFormFields();
    kit.GotoField(1);
    kit.Composed();
  }
  return 0;
}
