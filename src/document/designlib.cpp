#include "document/designlib.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <vector>

#include "document/bulletin.h"
#include "services/bytes.h"
#include "services/datafiles.h"
#include "services/files.h"

namespace tk {
namespace {

constexpr int kKindOffset = 662;

// Reads record r (1-based) at its offset: the one way a record of the library is read.
DesignRecord ReadRecordAt(InFile& in, long long r) {
  std::vector<char> buf(kDesignRecordSize);
  in.ReadExactAt(buf.data(), buf.size(), (r - 1) * kDesignRecordSize);
  return ParseDesignRecord(std::string_view(buf.data(), buf.size())).value();
}

// Records are read for the index this many at a time (about 64 KB), so a library of any size
// costs the same small buffer.
constexpr long long kIndexBatch = 91;

}  // namespace

DesignList::DesignList(std::initializer_list<long long> records) {
  for (long long r : records) Add(r);
}

DesignList DesignList::OfLibrary(std::shared_ptr<DesignLibrary> library, long long records, char leaveOut) {
  DesignList list;
  list.library_ = std::move(library);
  list.records_ = records;
  list.leaveOut_ = leaveOut;
  return list;
}

void DesignList::Add(long long r) {
  if (r <= last_)
    throw std::invalid_argument("design list: record " + std::to_string(r) + " added after record " +
                                std::to_string(last_));
  Append(r);
}

char DesignLibrary::Kind(long long r) const {
  const auto i = static_cast<size_t>(r - 1);
  return " FH"[(kinds_[i / 4] >> (2 * (i % 4))) & 3];
}

void DesignLibrary::ReadKinds(long long count) {
  const auto size = static_cast<size_t>(count * kDesignRecordSize);
  const auto buf = std::make_unique_for_overwrite<char[]>(size);  // the read fills what is looked at
  const size_t got = file.ReadAt(buf.get(), size, known_ * kDesignRecordSize);
  for (long long k = 0; k < count; ++k, ++known_) {
    const size_t kindAt = static_cast<size_t>(k * kDesignRecordSize + kKindOffset);
    const char kind = kindAt < got ? UpperChar(buf[kindAt]) : ' ';
    const unsigned code = kind == 'F' ? 1 : kind == 'H' ? 2 : 0;
    const auto i = static_cast<size_t>(known_);
    if (i % 4 == 0) kinds_.push_back(0);
    kinds_.back() = static_cast<uint8_t>(kinds_.back() | code << (2 * (i % 4)));
  }
}

void DesignList::Find(int position) const {
  if (count_ >= position || read_ >= records_) return;
  while (count_ < position && read_ < records_) {
    // What the other list of the file has not read yet is read here, for both.
    if (read_ >= library_->known()) library_->ReadKinds(std::min(kIndexBatch, records_ - library_->known()));
    const long long upTo = std::min(records_, library_->known());
    for (; read_ < upTo; ++read_)
      if (library_->Kind(read_ + 1) != leaveOut_) Append(read_ + 1);
  }
}

void DesignList::Append(long long r) const {
  const auto w = static_cast<size_t>((r - 1) / 64);
  while (words_.size() <= w) {
    words_.push_back(0);
    before_.push_back(count_);
  }
  words_[w] |= uint64_t{1} << ((r - 1) % 64);
  last_ = r;
  ++count_;
}

// The word that holds the entry is the last one with fewer entries before it than the position:
// a word without entries has as many before it as the next, and the last word always has one.
long long DesignList::RecordAt(int position) const {
  if (position < 1) return 0;
  Find(position);
  if (position > count_) return 0;
  const auto w = static_cast<size_t>(std::upper_bound(before_.begin(), before_.end(), position - 1) -
                                     before_.begin() - 1);
  uint64_t bits = words_[w];
  for (int skip = position - before_[w] - 1; skip > 0; --skip) bits &= bits - 1;
  return 64 * static_cast<long long>(w) + std::countr_zero(bits) + 1;
}

DesignDescriptions::DesignDescriptions(const DesignList& list)
    : list_(list), in_(OpenDataFile(kLibraryFile, loc::kLibraryDescriptions)) {}

std::string DesignDescriptions::At(int position) {
  const long long r = list_.RecordAt(position);
  if (r == 0)
    throw std::out_of_range("design position " + std::to_string(position) + " of a list of " +
                            std::to_string(list_.count()));
  return ReadRecordAt(in_, r).Description;
}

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

// A record whose kind letter, in upper case, is 'F' is left out of the header index, one that is
// 'H' out of the footer index, and any other record is in both. Only the size is read here:
// every record is in one list at least, so a library holds a design when it holds a record.
Result<> BuildDesignIndex(DesignList& header, DesignList& footer) {
  return BuildDesignIndex(OpenDataFile(kLibraryFile, loc::kLibraryIndex), header, footer);
}

Result<> BuildDesignIndex(InFile opened, DesignList& header, DesignList& footer) {
  auto library = std::make_shared<DesignLibrary>(std::move(opened));
  const long long size = library->file.Size();
  if (size % kDesignRecordSize != 0) return Failure{kErrBadValue, "Corrupt Header File"};
  const long long n = size / kDesignRecordSize;
  header = DesignList::OfLibrary(library, n, 'F');
  footer = DesignList::OfLibrary(library, n, 'H');
  // With no design at all every box would be drawn empty and every stored design number
  // rewritten: that library is as unusable as a damaged one.
  if (n == 0) return Failure{kErrBadValue, std::string(kLibraryFile) + " Holds No Designs!"};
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
  // The library the list was read from, held open since start-up, else opened here. The held
  // one is taken to have the records it had when it was opened; only when a read finds fewer is
  // its size asked again, and the lookup made for what it holds now.
  InFile own;
  if (!list.library()) own = OpenDataFile(kLibraryFile, loc::kLibraryLookup);
  InFile& in = list.library() ? *list.library() : own;
  const int16_t asked = designNumber;
  auto look = [&](long long n) {
    designNumber = asked;
    long long r = list.RecordAt(designNumber);
    if (r < 1 || r > n) {
      designNumber = static_cast<int16_t>(fallbackPosition);
      r = list.RecordAt(fallbackPosition);
      if (r < 1 || r > n) r = 2;
    }
    if (r > n) return EmptyDesign();
    // Only the record asked for is read, and record 2 only when r is of the other kind.
    DesignRecord found = ReadRecordAt(in, r);
    const char other = UpperChar(kind) == 'F' ? 'H' : 'F';
    if (UpperChar(found.Kind) != other) return found;
    return n >= 2 ? ReadRecordAt(in, 2) : EmptyDesign();
  };
  try {
    if (!list.library()) return look(in.Size() / kDesignRecordSize);
    try {
      return look(list.records());
    } catch (const FileError&) {
      const long long n = in.Size() / kDesignRecordSize;
      if (n >= list.records()) throw;
      return look(n);
    }
  } catch (FileError& e) {
    e.location = loc::kLibraryLookup;  // the lookup's read, whichever opening of the file it used
    throw;
  }
}

std::vector<DesignRecord> ReadDesignFile(std::string_view name) {
  InFile in(name, loc::kLibraryRead);
  const long long n = in.Size() / kDesignRecordSize;
  std::vector<DesignRecord> out;
  for (long long r = 1; r <= n; ++r) out.push_back(ReadRecordAt(in, r));
  return out;
}

}  // namespace tk
