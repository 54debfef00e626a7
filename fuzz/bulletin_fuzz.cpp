// Bulletin files: version recognition and the fixed part of every version, on raw bytes.
#include <cstdlib>

#include "document/bulletinfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tk::Bulletin bulletin;
  std::string body;
  if (tk::ParseBulletinBytes(bytes, bulletin, body) != tk::ParseResult::Loaded) return 0;
  // A loaded name can always be used as a file name in the current folder.
  for (char c : bulletin.Name)
    if (!tk::IsFileNameChar(c)) std::abort();
  // What was loaded is written as version 2.1 and reads back field for field.
  std::string again = tk::SerializeFixedPart(bulletin);
  if (again.size() != tk::kFixedSize21) std::abort();
  // Lines read from a version 1.4 file are shorter; the writer pads them.
  for (auto* box : {&bulletin.Header, &bulletin.Footer})
    for (auto& line : box->Lines) line = tk::PadTo(line, tk::kLineWidth);
  tk::Bulletin reread = bulletin;
  std::string rebody;
  if (tk::ParseBulletinBytes(again, reread, rebody) != tk::ParseResult::Loaded) std::abort();
  reread.Modified = bulletin.Modified;
  if (!(reread == bulletin) || !rebody.empty()) std::abort();
  return 0;
}
