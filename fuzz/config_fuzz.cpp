// The configuration file: any bytes, any length.
#include <cstdlib>

#include "document/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tk::Settings settings = tk::ParseSettings(bytes).value();
  std::string written = tk::SerializeSettings(settings);
  if (written.size() != tk::kConfigSize) std::abort();
  // A whole file reads back to the same bytes.
  if (size >= tk::kConfigSize) {
    const tk::Settings reread = tk::ParseSettings(written).value();
    if (tk::SerializeSettings(reread) != written) std::abort();
    if (written != bytes.substr(0, tk::kConfigSize)) std::abort();
  }
  return 0;
}
