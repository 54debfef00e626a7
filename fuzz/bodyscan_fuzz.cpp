// The preview's body scan: at-sign codes and macros in the body work file, shown by the
// bulletin preview.
#include "document/designlib.h"
#include "fuzz_support.h"
#include "kit/scripted.h"
#include "render/preview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tk::fuzz::EnterPrivateFolder();
  tk::fuzz::WriteWhole(tk::kLibraryFile, "");
  tk::fuzz::WriteWhole(tk::kBodyFile, std::string_view(reinterpret_cast<const char*>(data), size));
  tk::ScriptedBackend backend;
  tk::Kit kit(backend);
  tk::Program program(kit);
  backend.Push(tk::keys::Enter());
  try {
    tk::PreviewBulletin(program);
  } catch (const tk::ScriptExhausted&) {
  }
  kit.Composed();
  return 0;
}
