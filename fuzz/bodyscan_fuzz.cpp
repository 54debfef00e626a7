// The body scan: the colour codes of every code set, read line by line as the preview and the
// output writer read them. Every input goes through the code reader of each code set without
// the kit; the first byte picks one code set for the preview too, which shows the body work
// file through the window sink. The preview composes the whole screen, which costs ten times
// what the scan does, so it runs for one input in four (the first byte decides, so a found
// input is repeatable and the fuzzer still learns its way into the preview).
#include <cstdlib>

#include "document/designlib.h"
#include "fuzz_support.h"
#include "services/files.h"
#include "kit_harness.h"
#include "render/bodycodes.h"
#include "render/preview.h"

namespace {

void Scan(std::string_view body, int style) {
  tk::BodyCodeReader reader(style, 7);
  auto put = [](std::string_view) {};
  auto setAttr = [](int attr) {
    if (attr < 0 || attr > 255) std::abort();
  };
  const char* p = body.data();
  const char* stop = p + body.size();
  while (p != stop) {
    const char* end = tk::FindLineEnd(p, stop);
    reader.Line(std::string_view(p, static_cast<size_t>(end - p)), put, setAttr);
    if (end != stop && *end == '\r') ++end;
    if (end != stop && *end == '\n') ++end;
    p = end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    tk::fuzz::EnterPrivateFolder();
    tk::fuzz::WriteWhole(tk::kLibraryFile, "");
    return true;
  }();
  (void)ready;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  for (int style = 0; style <= 6; ++style) Scan(body, style);
  const int first = size ? data[0] : 0;
  if ((first / 6) % 4 != 0) return 0;
  tk::fuzz::WriteWhole(tk::kBodyFile, body);
  tk::fuzz::KitLease lease;
  tk::App program(lease.kit());
  program.doc.settings.CodeStyle = static_cast<int16_t>(1 + first % 6);
  lease.backend().Push(tk::keys::Enter());
  try {
    tk::PreviewBulletin(program);
  } catch (const tk::ScriptExhausted&) {
  }
  return 0;
}
