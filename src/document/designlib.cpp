#include "document/designlib.h"

#include <algorithm>
#include <vector>

#include "document/bulletin.h"
#include "kit/bytes.h"
#include "kit/datafiles.h"
#include "kit/files.h"

namespace tk {
namespace {

constexpr int kDescriptionOffset = 0;
constexpr int kKindOffset = 662;

// Location numbers of the library's file operations (the README, "Location numbers").
constexpr int kLocIndexHeader = 250;
constexpr int kLocIndexFooter = 251;
constexpr int kLocLookup = 252;
constexpr int kLocReadLibrary = 253;

// Reads the next record of a library read from its start.
DesignRecord ReadNextRecord(InFile& in) {
  std::vector<char> buf(kDesignRecordSize);
  in.ReadExact(buf.data(), buf.size());
  return ParseDesignRecord(std::string_view(buf.data(), buf.size())).value();
}

// One index pass: the records whose kind letter, in upper case, is not `excluded`.
// Returns false when the file length is not a whole number of records.
bool BuildList(DesignList& list, char excluded, int location) {
  InFile in(DataFilePath(kLibraryFile), location);
  const long long size = in.Size();
  if (size % kDesignRecordSize != 0) return false;
  const long long n = size / kDesignRecordSize;
  list = DesignList{};
  std::vector<char> buf(kDesignRecordSize);
  for (long long r = 1; r <= n; ++r) {
    in.ReadExact(buf.data(), buf.size());
    if (UpperChar(buf[kKindOffset]) == excluded) continue;
    list.Descriptions.push_back(std::string(buf.data() + kDescriptionOffset, 50));
    list.RecordNumbers.push_back(static_cast<int16_t>(r));
  }
  return true;
}

}  // namespace

DesignRecord EmptyDesign() {
  DesignRecord d;
  d.Description = std::string(50, ' ');
  for (auto& t : d.Template) t = std::string(80, ' ');
  for (auto& m : d.Markers) m = std::string(20, ' ');
  d.RowKind.fill(0);
  d.Kind = ' ';
  return d;
}

// The fields lie in stored order: description, the six templates, six (kind, markers) pairs
// and the kind letter, then the unread bytes.
Result<DesignRecord> ParseDesignRecord(std::string_view bytes) {
  ByteReader r(bytes);
  DesignRecord d;
  d.Description = r.Text(50);
  for (auto& t : d.Template) t = r.Text(80);
  for (int k = 0; k < 6; ++k) {
    d.RowKind[k] = r.I16();
    d.Markers[k] = r.Text(20);
  }
  d.Kind = r.Char();
  if (!r.ok() || bytes.size() < kDesignRecordSize)
    return Failure{kErrPastEnd, "a design record of " + std::to_string(bytes.size()) + " bytes, not " +
                                    std::to_string(kDesignRecordSize)};
  return d;
}

std::string SerializeDesignRecord(const DesignRecord& record) {
  ByteWriter out;
  out.Padded(record.Description, 50);
  for (const auto& t : record.Template) out.Padded(t, 80);
  for (int k = 0; k < 6; ++k) out.I16(record.RowKind[k]).Padded(record.Markers[k], 20);
  out.Char(record.Kind);
  return PadTo(out.Take(), kDesignRecordSize);
}

Result<> BuildDesignIndex(DesignList& header, DesignList& footer) {
  if (!BuildList(header, 'F', kLocIndexHeader)) return Failure{kErrBadValue, "Corrupt Header File"};
  if (!BuildList(footer, 'H', kLocIndexFooter)) return Failure{kErrBadValue, "Corrupt Footer File"};
  // With no design at all every box would be drawn empty and every stored design number
  // rewritten: that library is as unusable as a damaged one.
  if (header.count() == 0 && footer.count() == 0)
    return Failure{kErrBadValue, std::string(kLibraryFile) + " Holds No Designs!"};
  return {};
}

// A position outside the list counts like an entry whose record number lies outside the
// file: the box falls back to `fallbackPosition`. When the list has no such position
// either (a library with one design of the kind, or none), or the entry found there lies
// outside the file, the lookup takes record 2 of the file, as it does for a record of the
// other kind; a library without a record 2 gives an empty design, whose rows are all
// kind 0, so the box draws no lines at all.
DesignRecord LookupDesign(const DesignList& list, char kind, int16_t& designNumber,
                          int fallbackPosition) {
  InFile in(DataFilePath(kLibraryFile), kLocLookup);
  const long long n = in.Size() / kDesignRecordSize;
  auto recordAt = [&](int position) -> long long {
    if (position < 1 || position > list.count()) return 0;
    return list.RecordNumbers[static_cast<size_t>(position - 1)];
  };
  long long r = recordAt(designNumber);
  if (r < 1 || r > n) {
    designNumber = static_cast<int16_t>(fallbackPosition);
    r = recordAt(fallbackPosition);
    if (r < 1 || r > n) r = 2;
  }
  if (r > n) return EmptyDesign();
  // The file is read in order; record 2 is kept on the way in case r is of the other kind.
  DesignRecord found, second = EmptyDesign();
  for (long long q = 1; q <= std::max(r, 2LL) && q <= n; ++q) {
    DesignRecord d = ReadNextRecord(in);
    if (q == 2) second = d;
    if (q == r) found = std::move(d);
  }
  const char other = UpperChar(kind) == 'F' ? 'H' : 'F';
  return UpperChar(found.Kind) == other ? second : found;
}

std::vector<DesignRecord> ReadDesignFile(std::string_view name) {
  InFile in(name, kLocReadLibrary);
  const long long n = in.Size() / kDesignRecordSize;
  std::vector<DesignRecord> out;
  for (long long r = 1; r <= n; ++r) out.push_back(ReadNextRecord(in));
  return out;
}

}  // namespace tk
