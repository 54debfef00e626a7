// The design library TESSERA2.TDL: 714-byte design records, the two indexes and the lookup.
#pragma once
#include <array>
#include <initializer_list>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/files.h"
#include "services/result.h"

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

// Index of one kind: positions 1..count, each naming a record of the library file. Only which
// records are in the list is held, a bit for each record of the file and a count for each 64 of
// them, so a library of any size costs next to nothing; the descriptions stay in the file
// (DesignDescriptions reads them where they are needed).
class DesignList {
 public:
  DesignList() = default;
  // A list of the given records, in increasing order (for lists made by hand).
  DesignList(std::initializer_list<long long> records);
  // Appends record r (1-based), which must come after the last one added.
  void Add(long long r);
  int count() const { return count_; }
  // The record at position (1..count), 0 for a position outside the list.
  long long RecordAt(int position) const;

 private:
  std::vector<uint64_t> words_;  // bit k of word w: record 64 w + k + 1 is in the list
  std::vector<int> before_;      // before_[w]: the entries of the words before word w
  long long last_ = 0;           // the last record added
  int count_ = 0;
};

// A bulletin stores a design number in 16 bits: the positions after this one cannot be chosen.
constexpr int kMostDesignPositions = 32767;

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

// The library file held open to read the descriptions of a list's entries one at a time, each
// from its record at its offset. A record that cannot be read throws FileError, which names the
// library and the reason.
class DesignDescriptions {
 public:
  explicit DesignDescriptions(const DesignList& list);  // FileError when the library cannot be opened
  // The description of the entry at position (1..count), 50 bytes as stored; a position outside
  // the list throws std::out_of_range.
  std::string At(int position);

 private:
  const DesignList& list_;
  InFile in_;
};

// Every record of a library file, in record order (for the dumper and the tests);
// bytes after the last whole record are not read.
std::vector<DesignRecord> ReadDesignFile(std::string_view name);

}  // namespace tk
