#include "document/designlib.h"

#include <algorithm>
#include <vector>

#include "document/bulletin.h"
#include "kit/files.h"

namespace tk {
namespace {

constexpr int kDescriptionOffset = 0;
constexpr int kTemplateOffset = 50;
constexpr int kRowOffset = 530;  // six (kind, markers) pairs of 22 bytes
constexpr int kRowStride = 22;
constexpr int kKindOffset = 662;

// Location numbers of the library's file operations (the README, "Location numbers").
constexpr int kLocIndexHeader = 250;
constexpr int kLocIndexFooter = 251;
constexpr int kLocLookup = 252;
constexpr int kLocReadLibrary = 253;

std::string Field(const uint8_t* bytes, int offset, int size) {
  return std::string(reinterpret_cast<const char*>(bytes) + offset, static_cast<size_t>(size));
}

int16_t ReadInt16(const uint8_t* bytes, int offset) {
  return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void PutInt16(std::string& out, int offset, int16_t value) {
  const auto u = static_cast<uint16_t>(value);
  out[static_cast<size_t>(offset)] = static_cast<char>(u & 0xFF);
  out[static_cast<size_t>(offset) + 1] = static_cast<char>(u >> 8);
}

void PutField(std::string& out, int offset, const std::string& text, size_t width) {
  out.replace(static_cast<size_t>(offset), width, PadTo(text, width));
}

// Reads the next record of a library read from its start.
DesignRecord ReadNextRecord(InFile& in) {
  std::vector<char> buf(kDesignRecordSize);
  in.ReadExact(buf.data(), buf.size());
  return ParseDesignRecord(reinterpret_cast<const uint8_t*>(buf.data()));
}

// One index pass: the records whose kind letter, in upper case, is not `excluded`.
// Returns false when the file length is not a whole number of records.
bool BuildList(DesignList& list, char excluded, int location) {
  InFile in(kLibraryFile, location);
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

DesignRecord ParseDesignRecord(const uint8_t* bytes) {
  DesignRecord d;
  d.Description = Field(bytes, kDescriptionOffset, 50);
  for (int t = 0; t < 6; ++t) d.Template[t] = Field(bytes, kTemplateOffset + 80 * t, 80);
  for (int k = 0; k < 6; ++k) {
    d.RowKind[k] = ReadInt16(bytes, kRowOffset + kRowStride * k);
    d.Markers[k] = Field(bytes, kRowOffset + kRowStride * k + 2, 20);
  }
  d.Kind = static_cast<char>(bytes[kKindOffset]);
  return d;
}

std::string SerializeDesignRecord(const DesignRecord& record) {
  std::string out(kDesignRecordSize, ' ');
  PutField(out, kDescriptionOffset, record.Description, 50);
  for (int t = 0; t < 6; ++t) PutField(out, kTemplateOffset + 80 * t, record.Template[t], 80);
  for (int k = 0; k < 6; ++k) {
    PutInt16(out, kRowOffset + kRowStride * k, record.RowKind[k]);
    PutField(out, kRowOffset + kRowStride * k + 2, record.Markers[k], 20);
  }
  out[kKindOffset] = record.Kind;
  return out;
}

std::string BuildDesignIndex(DesignList& header, DesignList& footer) {
  if (!BuildList(header, 'F', kLocIndexHeader)) return "Corrupt Header File";
  if (!BuildList(footer, 'H', kLocIndexFooter)) return "Corrupt Footer File";
  // With no design at all every box would be drawn empty and every stored design number
  // rewritten: that library is as unusable as a damaged one.
  if (header.count() == 0 && footer.count() == 0) return std::string(kLibraryFile) + " Holds No Designs!";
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
  InFile in(kLibraryFile, kLocLookup);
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
