// Bulletin files: version recognition and the fixed part of every version, on raw bytes.
#include <cstdlib>

#include "document/bulletinfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tk::Result<tk::ParsedBulletin> parsed = tk::ParseBulletinBytes(bytes, tk::Bulletin{});
  if (!parsed.ok()) return 0;
  tk::Bulletin& bulletin = parsed.value().bulletin;
  // A loaded name can always be used as a file name in the current folder.
  for (char c : bulletin.Name)
    if (!tk::IsFileNameChar(c)) std::abort();
  // What was loaded is written as version 2.1 and reads back field for field.
  std::string again = tk::SerializeFixedPart(bulletin);
  if (again.size() != tk::kFixedSize21) std::abort();
  // Lines read from a version 1.4 file are shorter; the writer pads them.
  for (auto* box : {&bulletin.Header, &bulletin.Footer})
    for (auto& line : box->Lines) line = tk::PadTo(line, tk::kLineWidth);
  tk::Result<tk::ParsedBulletin> reread = tk::ParseBulletinBytes(again, bulletin);
  if (!reread.ok()) std::abort();
  reread.value().bulletin.Modified = bulletin.Modified;
  if (!(reread.value().bulletin == bulletin) || !reread.value().body.empty()) std::abort();
  return 0;
}
