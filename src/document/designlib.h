// The design library TESSERA2.TDL: 714-byte design records, the two indexes and the lookup.
#pragma once
#include <array>
#include <initializer_list>
#include <cstdint>
#include <memory>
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

// An open library file and the kinds of its records read so far, shared by the lists made of it:
// the header and the footer list read the file once between them. A record's kind takes two bits
// (Kind() of record r, 1-based: 'F', 'H' or ' ' for any other letter).
struct DesignLibrary {
  explicit DesignLibrary(InFile opened) : file(std::move(opened)) {}
  long long known() const { return known_; }
  char Kind(long long r) const;
  // Reads the kinds of up to count records after the known ones.
  void ReadKinds(long long count);
  InFile file;

 private:
  std::vector<uint8_t> kinds_;  // four records a byte
  long long known_ = 0;
};

// Index of one kind: positions 1..count, each naming a record of the library file. Only which
// records are in the list is held, a bit for each record of the file and a count for each 64 of
// them, so a library of any size costs next to nothing; the descriptions stay in the file
// (DesignDescriptions reads them where they are needed). A list of a library file is found as
// it is needed: the file is read only as far as the positions asked for (a run that draws two
// designs near the start of a large library reads a block or two of it); count() reads it to
// its end. Such a read that fails throws FileError.
class DesignList {
 public:
  DesignList() = default;
  // A list of the given records, in increasing order (for lists made by hand).
  DesignList(std::initializer_list<long long> records);
  // The records of the open library file (records of 714 bytes) whose kind letter, in upper
  // case, is not leaveOut; records is the count the file had when it was opened (a record gone
  // since is taken as one of any kind, which is read, and fails, when it is drawn).
  static DesignList OfLibrary(std::shared_ptr<DesignLibrary> library, long long records, char leaveOut);
  // Appends record r (1-based), which must come after the last one added.
  void Add(long long r);
  int count() const {
    Find(kAll);
    return count_;
  }
  // The record at position (1..count), 0 for a position outside the list.
  long long RecordAt(int position) const;
  // The open library file of a list of a library file (nullptr for a list made by hand).
  InFile* library() const { return library_ ? &library_->file : nullptr; }
  // The records of that file when it was opened.
  long long records() const { return records_; }

 private:
  static constexpr int kAll = 0x7fffffff;
  // Reads the library until the list has position or the file ends.
  void Find(int position) const;
  void Append(long long r) const;
  mutable std::vector<uint64_t> words_;  // bit k of word w: record 64 w + k + 1 is in the list
  mutable std::vector<int> before_;      // before_[w]: the entries of the words before word w
  mutable long long last_ = 0;           // the last record added
  mutable int count_ = 0;
  // A list of a library file: the file, its records, those read so far, the kind left out.
  std::shared_ptr<DesignLibrary> library_;
  long long records_ = 0;
  mutable long long read_ = 0;
  char leaveOut_ = 0;
};

// A bulletin stores a design number in 16 bits: the positions after this one cannot be chosen.
constexpr int kMostDesignPositions = 32767;

}  // namespace tk

namespace tk {

// Reads one record from its 714 bytes; fewer bytes are no record (kErrPastEnd).
Result<DesignRecord> ParseDesignRecord(std::string_view bytes);
// The 714 bytes of a record (the 51 unread bytes as blanks).
std::string SerializeDesignRecord(const DesignRecord& record);

// Makes both indexes of the library file (read as they are needed, see DesignList). Fails with the message that ends start-up:
// "Corrupt Header File" / "Corrupt Footer File", or "TESSERA2.TDL Holds No Designs!" for a
// library without a single design. A library that cannot be read throws FileError.
Result<> BuildDesignIndex(DesignList& header, DesignList& footer);
// The same for the library file the caller opened (OpenDataFile(kLibraryFile, ...)).
Result<> BuildDesignIndex(InFile library, DesignList& header, DesignList& footer);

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
