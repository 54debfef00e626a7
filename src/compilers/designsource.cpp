/*
 * Reads the text form of box designs into DesignRecord values and prints such records as text that
 * reads back the same way. ParseDesignSource goes line by line, gathers one design in a Pending
 * and adds it to the result when the next design line or the end of the text closes it. Marker
 * lists have two notations: MarkersFromMask and MaskFromMarkers convert to and from a mask drawn
 * under the template, while CheckMarkerBytes accepts plain hex bytes for lists that no mask can
 * express. Helpers that know no file position throw std::invalid_argument, which the parser turns
 * into a DesignSourceError with file and line.
 */
#include "compilers/designsource.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "document/bulletin.h"
#include "services/bytes.h"
#include "services/cp437.h"

namespace tk {

// The base class is initialised before the members, so the message is built from f and r before
// they are moved from.
DesignSourceError::DesignSourceError(std::string f, int l, std::string r)
    : std::runtime_error(f + ":" + std::to_string(l) + ": " + r),
      file(std::move(f)),
      line(l),
      reason(std::move(r)) {}

namespace {

// The code after a column byte fixes the entry's length: a colour entry takes two bytes (column,
// code), a field entry three (column, code, end column).
bool IsColourCode(char c) { return c >= '0' && c <= '3'; }
bool IsFieldCode(char c) { return c == '~' || c == '`'; }

std::string Column(int c) { return "column " + std::to_string(c); }

// Converts one line of UTF-8 to code page 437; every character must have a CP437 form.
std::string ToCp437(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so two bytes, and 0xE2 >> 4 is 14,
    // so three. Malformed input is not detected here but by the round trip below.
    size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
    if (i + len > utf8.size()) len = utf8.size() - i;
    const std::string_view seq = utf8.substr(i, len);
    const std::string byte = Utf8ToCp437(seq);
    // Converting back must give the same sequence, so a replacement character or a changed form is
    // refused instead of being stored silently. The column reported counts converted characters,
    // not UTF-8 bytes.
    if (byte.size() != 1 || Cp437ToUtf8(byte) != seq) {
      if (lead < 0x20 || lead == 0x7F)
        throw std::invalid_argument("a tab or control character at " +
                                    Column(static_cast<int>(out.size()) + 1) +
                                    "; use blanks and printable characters");
      throw std::invalid_argument("the character \"" + std::string(seq) + "\" at " +
                                  Column(static_cast<int>(out.size()) + 1) +
                                  " has no code-page-437 form");
    }
    out += byte;
    i += len;
  }
  return out;
}

// Checks a marker string given byte by byte: entries in increasing column order, each
// field with an end byte at or after its start. Returns the padded string.
std::string CheckMarkerBytes(const std::string& bytes) {
  if (bytes.size() > static_cast<size_t>(kMarkerBytes))
    throw std::invalid_argument(std::to_string(bytes.size()) + " bytes; a marker string holds " +
                                std::to_string(kMarkerBytes));
  int last = 0;
  size_t m = 0;
  while (m < bytes.size()) {
    const auto pos = static_cast<unsigned char>(bytes[m]);
    // The first blank in a column position ends the list. Bytes after it are not examined but are
    // kept in the result.
    if (pos == ' ') break;
    const int column = pos - 128;
    // Columns are stored with 128 added: byte 0x83 is 131 and means column 3. Bytes up to 0x80
    // give zero or less and are refused.
    if (column < 1)
      throw std::invalid_argument("byte " + std::to_string(m + 1) +
                                  " is neither a column (129-255) nor the blank that ends the list");
    if (column <= last)
      throw std::invalid_argument("columns out of order: an entry at " + Column(column) +
                                  " after one at " + Column(last));
    last = column;
    // A column byte at the very end has no code. Reading it as a blank sends it to the
    // unknown-code error below instead of past the end.
    const char code = m + 1 < bytes.size() ? bytes[m + 1] : ' ';
    if (IsColourCode(code)) {
      m += 2;
    } else if (IsFieldCode(code)) {
      if (m + 2 >= bytes.size())
        throw std::invalid_argument("the field at " + Column(column) + " has no end byte");
      const int end = static_cast<unsigned char>(bytes[m + 2]) - 128;
      // An end equal to the start is accepted, so a field one column wide can be written as bytes,
      // although a mask has no way to draw it.
      if (end < column)
        throw std::invalid_argument("the field at " + Column(column) + " ends before it starts");
      m += 3;
    } else {
      throw std::invalid_argument("the entry at " + Column(column) + " has the unknown code \"" +
                                  std::string(1, code) + "\"");
    }
  }
  std::string padded = bytes;
  padded.resize(kMarkerBytes, ' ');
  return padded;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t b = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > b) words.emplace_back(text.substr(b, i - b));
  }
  return words;
}

// The whole word must be a decimal number in the int16 range: "-1" gives -1, while "1x", "+1" and
// "40000" give nothing. Callers turn the empty result into their own message.
std::optional<int16_t> Number(const std::string& word) {
  int value = 0;
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || p != word.data() + word.size() || value < -32768 || value > 32767)
    return std::nullopt;
  return static_cast<int16_t>(value);
}

// The position of a word is the kind it stands for, both when printing and when ParseDesignSource
// looks the word up.
constexpr std::array<const char*, 3> kRowKindWords = {"off", "once", "text"};

// Kinds without a word are printed as numbers, which the parser also accepts, so unusual records
// keep their value through a print and a parse.
std::string RowKindWord(int16_t kind) {
  if (kind >= 0 && kind <= 2) return kRowKindWords[static_cast<size_t>(kind)];
  return std::to_string(kind);
}

std::string ContinuationWord(int16_t kind) {
  if (kind == 0) return "none";
  if (kind == -1) return "same";
  if (kind == 1) return "own";
  return std::to_string(kind);
}

// One design being read: the record and where its parts were written.
struct Pending {
  // Starting from EmptyDesign means that rows the source never mentions keep the empty record's
  // values.
  DesignRecord rec = EmptyDesign();
  int line = 0;
  // Indexes 0 to 4 are rows 1 to 5 and index 5 is the continuation, as in the record's own arrays.
  std::array<bool, 6> seen{}, drawn{}, masked{}, byBytes{};
  // A width of 0 means no draw line so far; a maskLine of 0 means no mask or bytes line.
  std::array<int, 6> maskLine{}, width{};
  int continuationLine = 0;
};

// The continuation's list gives only the columns; the codes and field ends of its lines
// are read from the text row's own list, so the two must agree entry for entry. A list
// given byte by byte is taken as it is.
void CheckContinuation(const Pending& d, const std::string& file) {
  // Kinds 0 (none) and -1 (same) bring no list of their own, so there is nothing to compare.
  if (d.rec.RowKind[5] == 0 || d.rec.RowKind[5] == -1 || d.byBytes[5]) return;
  const std::string& cm = d.rec.Markers[5];
  for (int k = 0; k < 5; ++k) {
    // Kind 2 is "text"; rows of other kinds are not compared.
    if (d.rec.RowKind[static_cast<size_t>(k)] != 2) continue;
    const std::string& m = d.rec.Markers[static_cast<size_t>(k)];
    size_t i = 0;
    bool same = true;
    while (i < cm.size() && cm[i] != ' ') {
      const char code = i + 1 < cm.size() ? cm[i + 1] : ' ';
      const size_t len = IsFieldCode(code) ? 3 : 2;
      // The comparison starts one byte into the entry and so leaves out the column. A continuation
      // field over columns 1 to 5 (81 7E 85) agrees with a row field over columns 3 to 5 (83 7E
      // 85), since code and end byte are equal.
      if (m.compare(i + 1, len - 1, cm, i + 1, len - 1) != 0) same = false;
      i += len;
    }
    if (!same)
      throw DesignSourceError(
          file, d.maskLine[5] ? d.maskLine[5] : d.continuationLine,
          "the continuation's markers must have the same colours and fields, with the same "
          "field ends, as those of row " + std::to_string(k + 1) +
              ": its lines take them from that row");
  }
}

}  // namespace

// Turns a mask, one character per template column, into a padded marker string. The mask "1 {-}"
// gives a colour at column 1 and a field from 3 to 5: bytes 81 31 83 7E 85, then blanks. Entries
// come out in column order because the mask is scanned from left to right. Throws
// std::invalid_argument naming the column at fault.
std::string MarkersFromMask(std::string_view mask) {
  std::string out;
  // Columns count from 1, so 0 can stand for no open field.
  int open = 0;  // start column of the open field
  char openKind = 0;
  size_t endByte = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    const int c = static_cast<int>(i) + 1;
    const char ch = mask[i];
    if (ch == ' ') {
      if (open) throw std::invalid_argument(Column(c) + ": a blank inside the field from " +
                                            Column(open) + "; mark its columns with '-'");
      continue;
    }
    if (ch == '-') {
      if (!open) throw std::invalid_argument(Column(c) + ": '-' outside a field");
      continue;
    }
    if (IsColourCode(ch)) {
      // Colours are accepted inside an open field too, where they take the place of a '-'. Their
      // entry follows the field's, as its column is greater.
      out += {static_cast<char>(128 + c), ch};
      continue;
    }
    if (ch == '{' || ch == '[') {
      if (open)
        throw std::invalid_argument(Column(c) + ": a field cannot start inside the field from " +
                                    Column(open));
      open = c;
      openKind = ch;
      // The end column is not known yet, so a blank holds its place. Its index is remembered
      // because colours inside the field may append further bytes before the closing bracket fills
      // it in.
      out += {static_cast<char>(128 + c), ch == '{' ? '~' : '`', ' '};
      endByte = out.size() - 1;
      continue;
    }
    if (ch == '}' || ch == ']') {
      const char want = ch == '}' ? '{' : '[';
      if (!open || openKind != want)
        throw std::invalid_argument(Column(c) + ": '" + std::string(1, ch) +
                                    "' ends no field that '" + std::string(1, want) + "' began");
      out[endByte] = static_cast<char>(128 + c);
      open = 0;
      continue;
    }
    throw std::invalid_argument(Column(c) + ": unknown mask character \"" + std::string(1, ch) +
                                "\"; use 0-3, {-} and [-]");
  }
  if (open)
    throw std::invalid_argument("the field from " + Column(open) + " has no end ('" +
                                std::string(1, openKind == '{' ? '}' : ']') + "')");
  // This has to be checked before the resize, which would cut a longer list without notice.
  if (out.size() > static_cast<size_t>(kMarkerBytes))
    throw std::invalid_argument("the mask needs " + std::to_string(out.size()) +
                                " marker bytes; a marker string holds " +
                                std::to_string(kMarkerBytes) +
                                " (ten colours, or six fields)");
  out.resize(kMarkerBytes, ' ');
  return out;
}

// Draws the mask that would produce these markers, or returns nothing when no mask does;
// PrintDesignSource then falls back to hex bytes.
std::optional<std::string> MaskFromMarkers(const std::string& markers) {
  std::string mask;
  auto put = [&](int column, char ch) {
    // The mask grows with blanks only as far as needed, so its length follows the rightmost marked
    // column.
    if (static_cast<int>(mask.size()) < column) mask.resize(static_cast<size_t>(column), ' ');
    mask[static_cast<size_t>(column - 1)] = ch;
  };
  size_t m = 0;
  while (m < markers.size() && markers[m] != ' ') {
    const int column = static_cast<unsigned char>(markers[m]) - 128;
    const char code = m + 1 < markers.size() ? markers[m + 1] : ' ';
    if (column < 1) return std::nullopt;
    if (IsColourCode(code)) {
      put(column, code);
      m += 2;
    } else if (IsFieldCode(code) && m + 2 < markers.size()) {
      const int end = static_cast<unsigned char>(markers[m + 2]) - 128;
      // Opening and closing brackets need two different columns, so a field such as 83 7E 83, from
      // column 3 to 3, has no mask.
      if (end <= column) return std::nullopt;
      put(column, code == '~' ? '{' : '[');
      // Only blank columns are filled, so characters already placed stay. A colour listed later
      // overwrites the '-' put here.
      for (int c = column + 1; c < end; ++c)
        if (c > static_cast<int>(mask.size()) || mask[static_cast<size_t>(c - 1)] == ' ') put(c, '-');
      put(end, code == '~' ? '}' : ']');
      m += 3;
    } else {
      return std::nullopt;
    }
  }
  try {
    // Converting the mask back is the real test. Overlapping fields, entries out of order or bytes
    // after the closing blank either give a different string or make MarkersFromMask throw, and
    // both lead to the empty result.
    if (MarkersFromMask(mask) == PadTo(markers, kMarkerBytes)) return TrimRight(mask);
  } catch (const std::invalid_argument&) {
  }
  return std::nullopt;
}

// Returns the designs in source order and stops at the first fault with a DesignSourceError. Blank
// lines and lines starting with '#' are skipped but still counted, so reported line numbers match
// the file.
std::vector<DesignRecord> ParseDesignSource(const std::vector<std::string>& lines,
                                            const std::string& file) {
  std::vector<DesignRecord> designs;
  std::optional<Pending> d;
  int current = -1;  // row index 0-5 that draw/mask lines belong to
  // The continuation can be checked only when the design is complete, since the rows it must agree
  // with may be written after it.
  auto finish = [&] {
    if (!d) return;
    CheckContinuation(*d, file);
    designs.push_back(d->rec);
  };

  for (size_t n = 0; n < lines.size(); ++n) {
    const int lineNo = static_cast<int>(n) + 1;
    std::string_view line = lines[n];
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    const size_t keyEnd = std::min(line.find_first_of(" \t", first), line.size());
    const std::string key = LowerCase(std::string(line.substr(first, keyEnd - first)));
    // The rest of the line after the one blank that follows the keyword, as written.
    const std::string_view rest = keyEnd < line.size() ? line.substr(keyEnd + 1) : std::string_view();
    const std::vector<std::string> words = Words(rest);
    // Builds the exception without throwing it, so that each use reads "throw fail(...)" and the
    // compiler sees that control ends there.
    auto fail = [&](const std::string& reason) -> DesignSourceError {
      return DesignSourceError(file, lineNo, reason);
    };
    auto wantOneWord = [&] {
      if (words.size() != 1) throw fail("\"" + key + "\" takes one word");
    };

    if (key == "design") {
      finish();
      d.emplace();
      d->line = lineNo;
      current = -1;
      std::string text;
      try {
        text = ToCp437(TrimRight(rest));
      } catch (const std::invalid_argument& e) {
        throw fail(std::string("description: ") + e.what());
      }
      // The length is measured after conversion, so an accented letter of two UTF-8 bytes counts
      // as one character.
      if (text.size() > 50)
        throw fail("the description is " + std::to_string(text.size()) +
                   " characters long; at most 50 fit");
      d->rec.Description = PadTo(text, 50);
      continue;
    }
    if (!d) throw fail("\"" + key + "\" before the first design line");

    if (key == "kind") {
      wantOneWord();
      const std::string w = LowerCase(words[0]);
      // Any other single character is stored as written, without lower-casing. That is how the
      // printer writes kinds that have no word.
      if (w == "header") d->rec.Kind = 'H';
      else if (w == "footer") d->rec.Kind = 'F';
      else if (w == "both") d->rec.Kind = ' ';
      else if (words[0].size() == 1) d->rec.Kind = words[0][0];
      else throw fail("unknown kind \"" + words[0] + "\"; use header, footer or both");
    } else if (key == "row" || key == "continuation") {
      int index = 5;
      std::string kindWord;
      if (key == "row") {
        if (words.size() != 2) throw fail("a row line reads \"row NUMBER KIND\"");
        const auto number = Number(words[0]);
        if (!number || *number < 1 || *number > 5) throw fail("row numbers run from 1 to 5");
        index = *number - 1;
        kindWord = LowerCase(words[1]);
      } else {
        wantOneWord();
        kindWord = LowerCase(words[0]);
        d->continuationLine = lineNo;
      }
      if (d->seen[static_cast<size_t>(index)])
        throw fail((index == 5 ? std::string("the continuation") : "row " + std::to_string(index + 1)) +
                   " appears twice in this design");
      d->seen[static_cast<size_t>(index)] = true;
      std::optional<int16_t> kind;
      if (index < 5) {
        // The words are tried first and a number only when none fits, so "row 2 text" and "row 2
        // 2" store the same kind.
        for (int16_t k = 0; k < 3; ++k)
          if (kindWord == kRowKindWords[static_cast<size_t>(k)]) kind = k;
      } else if (kindWord == "none") kind = 0;
      else if (kindWord == "same") kind = -1;
      else if (kindWord == "own") kind = 1;
      if (!kind) kind = Number(kindWord);
      if (!kind)
        throw fail("unknown " + std::string(index < 5 ? "row kind" : "continuation") + " \"" +
                   kindWord + "\"; use " + (index < 5 ? "off, once, text" : "none, same, own") +
                   " or a number");
      d->rec.RowKind[static_cast<size_t>(index)] = *kind;
      // Later draw, mask and bytes lines belong to this row until the next row, continuation or
      // design line.
      current = index;
    } else if (key == "draw" || key == "mask" || key == "bytes") {
      if (current < 0) throw fail("\"" + key + "\" before any row or continuation line");
      const auto ci = static_cast<size_t>(current);
      const std::string what = current == 5 ? "the continuation" : "row " + std::to_string(current + 1);
      if (key == "draw") {
        if (d->drawn[ci]) throw fail(what + " has a second draw line");
        // The mask is measured against the width of the template, so that width must be known
        // first.
        if (d->masked[ci]) throw fail("the draw line of " + what + " must come before its mask");
        d->drawn[ci] = true;
        std::string text;
        try {
          // Leading blanks count as columns: with three blanks after "draw", one separates and the
          // text starts at column 3. As "draw" and "mask" are equally long, a mask line with the
          // same indent lines up under its template.
          text = TrimRight(ToCp437(rest));
        } catch (const std::invalid_argument& e) {
          throw fail(e.what());
        }
        if (text.size() > static_cast<size_t>(kMaxRowWidth))
          throw fail(what + " is " + std::to_string(text.size()) +
                     " columns wide; a row may be at most " + std::to_string(kMaxRowWidth));
        d->width[ci] = static_cast<int>(text.size());
        d->rec.Template[ci] = PadTo(text, 80);
      } else {
        if (d->masked[ci]) throw fail(what + " has a second mask or bytes line");
        d->masked[ci] = true;
        d->maskLine[ci] = lineNo;
        try {
          if (key == "mask") {
            const std::string mask = TrimRight(rest);
            // Without a draw line the width is still 0, so only an empty mask passes. The bytes
            // form has no such limit.
            if (static_cast<int>(mask.size()) > d->width[ci])
              throw std::invalid_argument("the mask reaches " + Column(static_cast<int>(mask.size())) +
                                          ", past the last column of its template (" +
                                          std::to_string(d->width[ci]) + ")");
            d->rec.Markers[ci] = MarkersFromMask(mask);
          } else {
            std::string bytes;
            for (const std::string& w : words) {
              unsigned value = 0;
              // Each word is one or two hex digits without a prefix: "0x" fails because parsing
              // stops at the x.
              auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), value, 16);
              if (ec != std::errc() || p != w.data() + w.size() || value > 255 || w.size() > 2)
                throw std::invalid_argument("\"" + w + "\" is not a byte in hex");
              bytes.push_back(static_cast<char>(value));
            }
            d->rec.Markers[ci] = CheckMarkerBytes(bytes);
            d->byBytes[ci] = true;
          }
        } catch (const std::invalid_argument& e) {
          // The helpers know only columns and bytes; the row's name and the line are added here.
          throw fail(what + ": " + e.what());
        }
      }
    } else {
      throw fail("unknown line \"" + key +
                 "\"; lines start with design, kind, row, continuation, draw, mask or bytes");
    }
  }
  // No design line follows the last design, so it is closed here.
  finish();
  return designs;
}

// Reports conditions that leave the library usable as data but upset the fall-back to record 2 or
// to position 2 of a list. Nothing is thrown; an empty result means that none was found.
std::vector<std::string> DesignLibraryWarnings(const std::vector<DesignRecord>& designs) {
  std::vector<std::string> warnings;
  if (designs.size() < 2) {
    warnings.push_back("the library has no record 2, which every fall-back draws");
  } else if (const char k = UpperChar(designs[1].Kind); k == 'H' || k == 'F') {
    warnings.push_back(std::string("record 2 is a ") + (k == 'H' ? "header" : "footer") +
                       " design, yet boxes of both kinds fall back to it; make it kind both");
  }
  int headers = 0, footers = 0;
  for (const auto& d : designs) {
    // A design that is neither header nor footer counts in both lists: kinds H, blank and F give
    // two headers and two footers, so neither list is reported.
    headers += UpperChar(d.Kind) != 'F';
    footers += UpperChar(d.Kind) != 'H';
  }
  if (headers < 2)
    warnings.push_back("the header list has " + std::to_string(headers) +
                       " designs; boxes fall back to its position 2");
  if (footers < 2)
    warnings.push_back("the footer list has " + std::to_string(footers) +
                       " designs; boxes fall back to its position 2");
  return warnings;
}

// Writes the records in the syntax ParseDesignSource reads, with text converted back to UTF-8. The
// record numbers are comments, which the parser skips.
std::string PrintDesignSource(const std::vector<DesignRecord>& designs) {
  std::string out;
  for (size_t r = 0; r < designs.size(); ++r) {
    const DesignRecord& d = designs[r];
    if (r) out += "\n";
    out += "# record " + std::to_string(r + 1) + "\n";
    out += "design " + Cp437ToUtf8(TrimRight(d.Description)) + "\n";
    const char kind = d.Kind;
    out += "kind ";
    out += kind == 'H' ? "header" : kind == 'F' ? "footer" : kind == ' ' ? "both" : std::string(1, kind);
    out += "\n";
    for (size_t k = 0; k < 6; ++k) {
      const std::string templ = TrimRight(d.Template[k]);
      const std::string markers = PadTo(d.Markers[k], kMarkerBytes);
      const bool blankMarkers = markers == std::string(kMarkerBytes, ' ');
      // A row with kind 0, no text and no markers says nothing and is left out. Kind 0 with a
      // template or markers is still printed, so that content is not lost.
      if (d.RowKind[k] == 0 && templ.empty() && blankMarkers) continue;
      out += k < 5 ? "row " + std::to_string(k + 1) + " " + RowKindWord(d.RowKind[k])
                   : "continuation " + ContinuationWord(d.RowKind[k]);
      out += "\n";
      if (!templ.empty()) out += "  draw " + Cp437ToUtf8(templ) + "\n";
      if (blankMarkers) continue;
      const auto mask = MaskFromMarkers(markers);
      // A mask wider than the trimmed template would be refused when read back, so such markers
      // are written as bytes.
      if (mask && mask->size() <= templ.size()) {
        out += "  mask " + *mask + "\n";
      } else {
        // The trailing blanks are padding, which CheckMarkerBytes adds again when the line is
        // read.
        std::string used = TrimRight(markers);
        out += "  bytes";
        // The unsigned type keeps bytes from 0x80 up from turning negative. Each prints as a blank
        // and two digits, which with the closing zero fills hex exactly.
        for (unsigned char b : used) {
          char hex[4];
          std::snprintf(hex, sizeof hex, " %02X", b);
          out += hex;
        }
        out += "\n";
      }
    }
  }
  return out;
}

}  // namespace tk
