// The preview's body scan: the codes of every code set in the body work file, shown by the
// bulletin preview; the first byte also picks the code set, so every input is read in one.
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
  program.settings.CodeStyle = static_cast<int16_t>(size ? 1 + data[0] % 6 : 1);
  backend.Push(tk::keys::Enter());
  try {
    tk::PreviewBulletin(program);
  } catch (const tk::ScriptExhausted&) {
  }
  kit.Composed();
  return 0;
}
