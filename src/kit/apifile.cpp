// Readers of TESSERA2.API and TESSERA2.HLP. (Placeholder until the readers land.)
#include "kit/apifile.h"

namespace tk {
std::optional<uint32_t> FindApiEntry(const std::vector<uint8_t>&, int, int) { return std::nullopt; }
std::optional<FormRecord> ReadFormEntry(const std::vector<uint8_t>&, int, ApiError& error, bool&) {
  error = ApiError::Entry;
  return std::nullopt;
}
std::optional<std::vector<MenuRecord>> ReadMenuSet(const std::vector<uint8_t>&, int, ApiError& error) {
  error = ApiError::Entry;
  return std::nullopt;
}
std::optional<MenuLook> ReadMenuLook(const std::vector<uint8_t>&, ApiError& error) {
  error = ApiError::Entry;
  return std::nullopt;
}
std::optional<int> HelpScreenCount(const std::vector<uint8_t>&) { return std::nullopt; }
std::optional<StoredScreen> ReadStoredScreen(const std::vector<uint8_t>&, int) { return std::nullopt; }
}  // namespace tk
