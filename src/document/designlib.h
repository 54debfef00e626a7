// The design library TESSERA2.TDL: 714-byte design records, the two indexes and the lookup.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/result.h"

namespace tk {

constexpr int kDesignRecordSize = 714;
constexpr const char* kLibraryFile = "TESSERA2.TDL";

struct DesignRecord {
  std::string Description;              // 50 bytes as stored
  std::array<std::string, 6> Template;  // 80 bytes each as stored; [5] is the continuation
  std::array<int16_t, 6> RowKind{};
  std::array<std::string, 6> Markers;   // 20 bytes each as stored
  char Kind = ' ';
};

// Index of one kind: positions 1..count.
struct DesignList {
  std::vector<std::string> Descriptions;  // [0] is position 1
  std::vector<int16_t> RecordNumbers;
  int count() const { return static_cast<int>(RecordNumbers.size()); }
};

}  // namespace tk

namespace tk {

// Reads one record from its 714 bytes; fewer bytes are no record (kErrPastEnd).
Result<DesignRecord> ParseDesignRecord(std::string_view bytes);
// The 714 bytes of a record (the 51 unread bytes as blanks).
std::string SerializeDesignRecord(const DesignRecord& record);

// Builds both indexes from the library file. Fails with the message that ends start-up:
// "Corrupt Header File" / "Corrupt Footer File", or "TESSERA2.TDL Holds No Designs!" for a
// library without a single design. A library that cannot be read throws FileError.
Result<> BuildDesignIndex(DesignList& header, DesignList& footer);

// Looks a design up by position in its list (kind 'H' or 'F'); the fall-back position
// (2 for drawing, 1 for the browsers) is written back into designNumber when the entry
// points outside the library or the list. A record of the other kind is replaced by
// record 2 of the file; when there is no record to fall back on, the result is
// EmptyDesign(), which draws nothing.
DesignRecord LookupDesign(const DesignList& list, char kind, int16_t& designNumber,
                          int fallbackPosition);

// A design whose rows are all kind 0, with every text field blank.
DesignRecord EmptyDesign();

// Every record of a library file, in record order (for the dumper and the tests);
// bytes after the last whole record are not read.
std::vector<DesignRecord> ReadDesignFile(std::string_view name);

}  // namespace tk
