// The form file: the entry tables, a form entry's item records, and the kit's form loader
// showing the items over a bound block. Each form gets a window of its own and the screen is
// composed once with all of them on it, as a stack of forms is shown.
#include <array>
#include "kit/apifile.h"
#include "kit_harness.h"
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  for (int section : {0, 1, 2, 5, 40000})
    for (int entry : {-1, 0, 1, 2, 65535}) tk::FindApiEntry(file, section, entry);
  static std::array<uint8_t, 64> block;
  block.fill(0);
  tk::Kit* kit = nullptr;
  for (int form = 1; form <= 3; ++form) {
    tk::ApiError error = tk::ApiError::None;
    bool typeError = false;
    auto rec = tk::ReadFormEntry(file, form, error, typeError);
    if (!rec || typeError) continue;
    if (!kit) kit = &tk::fuzz::KitHarness::Get().Fresh();
    int h = kit->FreeWindowHandle();
    kit->OpenWindow(h, 20, 70, 7, 1, 1, 0, 0);
    kit->BindFormData(h, block.data(), block.size());
    kit->LoadFormRecords(h, rec->items);
    kit->ShowWindow(h, form, form, 20, 70);
    kit->SelectWindow(h);
    kit->forms().RefreshFocused();
    kit->GotoField(1);
  }
  if (kit) kit->Composed();
  return 0;
}
