// Readers of TESSERA2.API and TESSERA2.HLP. Both files are read from memory, and every read
// is checked against the end of the file: a count, position or run that points outside the
// file makes the read fail as a whole, so a truncated or damaged file never yields half a record.
#include "kit/apifile.h"

#include <algorithm>

#include "services/bytes.h"
#include "services/datafiles.h"
#include "services/files.h"

namespace tk {

// Turns the bytes of the form, menu and help files into records. ReadKitFile loads a whole file,
// and the other readers work on that vector alone. For the form file, EntryBody finds an entry
// through FindApiEntry and the count table, and the form, menu and look readers decode from the
// offset it returns. ReadStoredScreen takes its place from HelpScreenPosition and unpacks two
// planes into cells. Stored positions are 1-based, so one is subtracted before they index the
// vector.
Result<std::vector<uint8_t>> ReadKitFile(const std::string& name) {
  std::vector<uint8_t> data;
  try {
    InFile in(DataFilePath(name), loc::kNone);
    char buf[65536];
    for (;;) {
      size_t n = in.Read(buf, sizeof buf);
      if (n == 0) break;
      data.insert(data.end(), buf, buf + n);
    }
  } catch (const FileError& e) {
    // Bytes gathered before the error are dropped, so a read that fails midway never passes for a
    // shorter file.
    return Failure{e.number, e.file + ": " + e.reason};
  }
  if (data.empty()) return Failure{kErrPastEnd, name + ": the file is empty"};
  return data;
}

namespace {

constexpr size_t kSectionCountAt = 84;
constexpr size_t kHelpCountAt = 80;
constexpr size_t kHelpTableAt = 82;

const Failure kNoHeader{kErrFileNotFound, "the file has no header"};
const Failure kNoEntry{kErrBadRecord, "no such entry, or one that runs outside the file"};

// The entry's byte offset, after its skipped leading int16.
Result<size_t> EntryBody(const std::vector<uint8_t>& file, int section, int entry) {
  if (file.size() < kSectionCountAt + 2) return kNoHeader;
  std::optional<uint32_t> pos = FindApiEntry(file, section, entry);
  // FindApiEntry returns no position below 1, so the subtraction cannot wrap. Position 200 becomes
  // offset 201: 199 from zero, plus the two skipped bytes.
  if (!pos || *pos - 1 + 2 > file.size()) return kNoEntry;
  return static_cast<size_t>(*pos - 1 + 2);
}

MenuItemRecord ReadMenuItem(ByteReader& c) {
  MenuItemRecord item;
  item.kind = c.U8();
  item.helpTopic = c.I16();
  item.hot = c.U8();
  int16_t length = c.I16();
  // A negative length would turn into a huge size in the cast below. Invalidating the reader lets
  // ReadMenuSet's check after its loop refuse the whole set.
  if (length < 0) {
    c.Invalidate();
    return item;
  }
  item.text = c.Text(static_cast<size_t>(length));
  return item;
}

}  // namespace

// Type 10 lies in the gap between the two ranges and is refused, as are 0 and anything above 32.
bool ValidDataType(int type) { return (type >= 1 && type <= 9) || (type >= 11 && type <= 32); }

Failure UnknownDataType() { return {kErrTypeMismatch, "TYPE Error"}; }

std::vector<int> ApiSectionCounts(const std::vector<uint8_t>& file) {
  ByteReader c(file, kSectionCountAt);
  int16_t sections = c.I16();
  if (!c.ok() || sections < 0) return {};
  std::vector<int> counts;
  for (int s = 0; s < sections; ++s) {
    int16_t n = c.I16();
    // One bad count discards them all, because the place of each later section depends on every
    // count before it.
    if (!c.ok() || n < 0) return {};
    counts.push_back(n);
  }
  return counts;
}

std::optional<uint32_t> FindApiEntry(const std::vector<uint8_t>& file, int section, int entry) {
  if (entry < 1 || section < 1) return std::nullopt;
  std::vector<int> counts = ApiSectionCounts(file);
  if (section > static_cast<int>(counts.size())) return std::nullopt;
  if (entry > counts[static_cast<size_t>(section - 1)]) return std::nullopt;
  // The position tables follow the counts, two bytes per entry. With counts 8, 3 and 1 they start
  // at 84 + 2 + 6 = 92, section 2 starts at 92 + 16 = 108, and its entry 3 is at 112.
  size_t table = kSectionCountAt + 2 + 2 * counts.size();
  for (int s = 0; s < section - 1; ++s) table += 2 * static_cast<size_t>(counts[static_cast<size_t>(s)]);
  ByteReader c(file, table + 2 * static_cast<size_t>(entry - 1));
  uint16_t pos = c.U16();
  // Zero cannot be a 1-based position, and refusing it protects the callers that subtract one.
  if (!c.ok() || pos == 0 || pos > file.size()) return std::nullopt;
  return pos;
}

Result<FormRecord> ReadFormEntry(const std::vector<uint8_t>& file, int form) {
  const Result<size_t> body = EntryBody(file, 1, form);
  if (!body.ok()) return body.error();
  ByteReader c(file, body.value());
  int16_t count = c.I16();
  // The room for all items is checked once here, so the loop needs no check of its own: 3 items
  // need 165 bytes.
  if (!c.ok() || count < 0 || !c.Has(static_cast<size_t>(count) * kFormItemSize)) return kNoEntry;
  FormRecord rec;
  rec.items.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    FormItemRecord it;
    // The reads must stay in stored order, since each starts where the last one ended. They add up
    // to kFormItemSize: 20 + 1 + 17 values of 2 bytes = 55.
    it.caption = c.Text(20);
    it.hot = c.U8();
    it.row = c.I16();
    it.col = c.I16();
    it.width = c.I16();
    it.decimals = c.I16();
    it.attr = c.I16();
    it.focusAttr = c.I16();
    it.helpTopic = c.I16();
    it.group = c.I16();
    it.kind = c.I16();
    it.dataType = c.I16();
    it.firstLine = c.I16();
    it.itemNumber = c.I16();
    it.window = c.I16();
    it.state = c.I16();
    it.redisplay = c.I16();
    it.offset = c.I16();
    it.length = c.I16();
    if (!ValidDataType(it.dataType)) return UnknownDataType();
    rec.items.push_back(std::move(it));
  }
  return rec;
}

Result<std::vector<MenuRecord>> ReadMenuSet(const std::vector<uint8_t>& file, int set) {
  const Result<size_t> body = EntryBody(file, 2, set);
  if (!body.ok()) return body.error();
  ByteReader c(file, body.value());
  int16_t menus = c.I16();
  if (!c.ok() || menus < 1 || menus > kMaxMenus) return kNoEntry;
  std::vector<MenuRecord> out(static_cast<size_t>(menus));
  for (MenuRecord& m : out) {
    int16_t n = c.I16();
    m.width = c.I16();
    // The title is not part of this count, so a menu with 0 entries is valid and still has its
    // title read below.
    if (!c.ok() || n < 0 || n > kMaxMenuEntries) return kNoEntry;
    m.title = ReadMenuItem(c);
    for (int i = 0; i < n; ++i) m.entries.push_back(ReadMenuItem(c));
    if (!c.ok()) return kNoEntry;
  }
  return out;
}

Result<MenuLook> ReadMenuLook(const std::vector<uint8_t>& file, int entry) {
  const Result<size_t> body = EntryBody(file, 5, entry);
  if (!body.ok()) return body.error();
  ByteReader c(file, body.value());
  MenuLook look;
  for (int16_t& v : look.v) v = c.I16();
  if (!c.ok()) return kNoEntry;
  return look;
}

std::optional<int> HelpScreenCount(const std::vector<uint8_t>& file) {
  ByteReader c(file, kHelpCountAt);
  int16_t n = c.I16();
  if (!c.ok() || n < 0) return std::nullopt;
  return n;
}

std::optional<uint32_t> HelpScreenPosition(const std::vector<uint8_t>& file, int topic) {
  std::optional<int> n = HelpScreenCount(file);
  // A count whose table does not fit in the file marks a damaged file.
  if (!n || *n == 0 || kHelpTableAt + 4 * static_cast<size_t>(*n) > file.size()) return std::nullopt;
  // A count of 0 was refused above, so screen 0 has a table slot to fall back on.
  if (topic < 0 || topic >= *n) topic = 0;
  ByteReader c(file, kHelpTableAt + 4 * static_cast<size_t>(topic));
  int32_t pos = c.I32();
  if (!c.ok() || pos < 1 || static_cast<uint32_t>(pos) > file.size()) return std::nullopt;
  return static_cast<uint32_t>(pos);
}

std::optional<StoredScreen> ReadStoredScreen(const std::vector<uint8_t>& file, int topic) {
  std::optional<uint32_t> pos = HelpScreenPosition(file, topic);
  if (!pos) return std::nullopt;
  ByteReader c(file, *pos - 1);
  StoredScreen s;
  s.flags = c.U16();
  s.attr = c.I16();
  // The two bytes must still be stepped over, or row and all that follows would be read from the
  // wrong place.
  c.U16();  // not read
  s.row = c.U8();
  s.col = c.U8();
  s.height = c.U8();
  s.width = c.U8();
  s.rows = c.U8();
  s.cols = c.U8();
  uint16_t attrLength = c.U16();
  uint16_t charLength = c.U16();
  s.options = c.U16();
  s.titlePlace = c.U8();
  uint8_t titleLength = c.U8();
  s.title = c.Text(titleLength);
  // Both planes are known to fit from here on, which is what allows decode to index the file
  // directly.
  if (!c.ok() || !c.Has(static_cast<size_t>(attrLength) + charLength)) return std::nullopt;

  // Cells beyond what the planes set keep a blank in the window's attribute.
  const size_t cells = static_cast<size_t>(s.rows) * static_cast<size_t>(s.cols);
  s.cells.assign(cells, Cell{' ', static_cast<uint8_t>(s.attr & 0xFF)});
  // Decodes one run-length plane; runs past the buffer's end are clipped, a run cut off by
  // the plane's end is dropped.
  auto decode = [&](size_t start, size_t length, uint8_t escape, bool attrPlane) {
    size_t i = start, end = start + length, cell = 0;
    auto put = [&](uint8_t v) {
      // The cell number goes on rising past the buffer while the writes stop, so surplus bytes are
      // consumed without effect.
      if (cell < cells) (attrPlane ? s.cells[cell].attr : s.cells[cell].ch) = v;
      ++cell;
    };
    while (i < end) {
      uint8_t b = file[i++];
      if (b != escape) {
        put(b);
        continue;
      }
      // A run needs three bytes after its escape: the value and a two-byte count.
      if (end - i < 3) break;
      ByteReader run(file, i);
      const uint8_t value = run.U8();
      size_t count = run.U16();
      i += 3;
      // With 80 cells and 70 already set, a run of 30 is cut to 10. The min keeps the unsigned
      // subtraction from wrapping once single bytes have carried cell past the end.
      if (count > cells - std::min(cell, cells)) count = cells - std::min(cell, cells);
      for (size_t k = 0; k < count; ++k) put(value);
    }
  };
  // The attribute plane comes first, directly after the title. Decoding does not move the reader,
  // so the character plane's start is found by adding attrLength.
  decode(c.at(), attrLength, kAttrEscape, true);
  decode(c.at() + attrLength, charLength, kCharEscape, false);
  return s;
}

}  // namespace tk
