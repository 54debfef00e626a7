// The help file: the screen table and the run-length decoder of a stored screen, shown as a
// window. The places of the screens of topics 0, 1, 2, the count, -1 and 32767 are looked up;
// a topic outside the table gets the screen of topic 0, so the last three (and 1 and 2 in a
// table shorter than that) name a screen already named. Each stored screen named is decoded
// once and shown in a window of its own (the decoder is a pure function of the file and the
// screen's place, and the same window shown again on top of itself draws the same cells); the
// screen is composed once with all of them on it.
#include <array>
#include <optional>

#include "kit/apifile.h"
#include "kit/kitprobe.h"
#include "kit_harness.h"
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  auto count = tk::HelpScreenCount(file);
  if (!count) return 0;
  const std::array<int, 6> topics{0, 1, 2, *count, -1, 32767};
  std::array<std::optional<uint32_t>, 6> places;
  std::optional<tk::fuzz::KitLease> lease;
  for (size_t t = 0; t < topics.size(); ++t) {
    places[t] = tk::HelpScreenPosition(file, topics[t]);
    if (!places[t]) continue;
    bool named = false;
    for (size_t u = 0; u < t; ++u) named = named || places[u] == places[t];
    if (named) continue;
    auto screen = tk::ReadStoredScreen(file, topics[t]);
    if (!screen) continue;
    if (!lease) lease.emplace();
    tk::KitProbe(lease->kit()).ShowScreen(*screen, 2);
  }
  if (lease) tk::KitProbe(lease->kit()).Composed();
  return 0;
}
