// Data-entry forms. (Placeholder until the form runtime lands.)
#include "kit/kit.h"

namespace tk {
bool Kit::LoadForm(const std::string&, int, int) { return false; }
// Keeps the caller's pointer rather than a copy of the data, so the memory must stay alive for as
// long as the window uses it; a number without a window is ignored.
void Kit::BindFormData(int window, void* block, size_t size) {
  if (Window* w = GetWindow(window)) {
    w->block = static_cast<uint8_t*>(block);
    w->blockSize = size;
  }
}
void Kit::GotoField(int) {}
void Kit::ShowFormFields() {}
int Kit::CurrentField() const { return 0; }
int Kit::FormKey(Window&, const Key&) { return -1; }
int Kit::FormMouse(Window&, const InputEvent&) { return -1; }
void Kit::DrawForm(Window&) {}
void Kit::StoreField(Window&, FormItem&) {}
}  // namespace tk
