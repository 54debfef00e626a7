/*
 * Converts text between code page 437 and UTF-8, and checks whether bytes are well-formed UTF-8.
 * One table of 256 code points serves both directions; the reverse lookups are built from it on
 * first use. Utf8Check and Utf8ToCp437Stream take their input in blocks and keep the state of an
 * unfinished sequence in need_, lo_ and hi_, so a character may be split between two blocks.
 * Finish has to follow the last block given to Convert, or a sequence cut off at the end goes
 * unreported.
 */
#include "services/cp437.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace tk {
namespace {
// Indexed by the code page 437 byte. The bytes below 32 stand here as their picture characters, so
// byte 10 is U+25D9 and not a line feed; bytes 0 and 32 are both the blank.
const char32_t kTable[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};
}  // namespace

char32_t Cp437ToUnicode(unsigned char c) { return kTable[c]; }

// The size of the code point picks one to four bytes, six bits going into each byte after the
// first. U+2550 becomes E2 95 90. The table's own characters need at most three bytes.
std::string Utf8Of(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Sends every byte through the table, control codes included, so a line feed comes out as its
// picture character. Use Cp437ToUtf8Text where line ends must survive. The loop variable is
// unsigned to keep the index from going negative for bytes above 127.
std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) out += Utf8Of(kTable[c]);
  return out;
}

namespace {

const std::unordered_map<char32_t, char>& Reverse() {
  static const std::unordered_map<char32_t, char> reverse = [] {
    std::unordered_map<char32_t, char> m;
    // Counting down would let the lowest byte win if a code point stood in the table twice. Byte 0
    // is left out because the table gives it as a blank, and a blank must come back as 32.
    for (int i = 255; i >= 1; --i) m[kTable[i]] = static_cast<char>(i);
    m[U' '] = ' ';
    return m;
  }();
  return reverse;
}

// The code page 437 byte of a code point of the table, 0 for one not there (every character of
// the table lies below U+2600 or in U+2600-U+266F): a table indexed by the code point itself.
char Cp437ByteOf(char32_t cp) {
  static const std::unique_ptr<char[]> bytes = [] {
    // make_unique fills the array with zeros, which is what marks a code point as absent. Byte 0
    // is never stored, so the mark is unambiguous. Control codes such as U+000A are absent too;
    // Convert copies ASCII before it gets as far as this lookup.
    auto b = std::make_unique<char[]>(0x2700);
    for (int i = 255; i >= 1; --i)
      if (kTable[i] < 0x2700) b[kTable[i]] = static_cast<char>(i);
    b[U' '] = ' ';
    return b;
  }();
  return cp < 0x2700 ? bytes[cp] : 0;
}

// The bytes that may follow a lead byte of UTF-8 as its first continuation (the ranges that
// leave out overlong forms, surrogates and code points past U+10FFFF); false for a byte that
// leads no sequence.
bool LeadByte(unsigned char c, int& need, unsigned char& lo, unsigned char& hi) {
  // The full continuation range, narrowed below for four lead bytes. When the function returns
  // false, need is left alone: both callers come with need_ at 0 and rely on its staying so.
  lo = 0x80;
  hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) need = 1;
  else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return false;
  }
  return true;
}

// The length of the run of bytes below 0x80 at the start of text, eight at a time.
size_t AsciiRun(const char* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    // Copied with memcpy because p + i need not be aligned for a 64-bit read.
    std::memcpy(&w, p + i, 8);
    // Tests the top bit of all eight bytes at once, whatever their order in the word. The byte
    // loop then finds the exact end: with 12 bytes and a high one at 10, the first word passes,
    // and single steps go from 8 to 10.
    if (w & 0x8080808080808080ull) break;
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

}  // namespace

// An unset variable and an unknown value both mean Detect. Letter case does not matter, so "UTF-8"
// is accepted.
TextCharset CharsetFromEnvironment() {
  const char* v = std::getenv("TESSERAK_CHARSET");
  if (!v) return TextCharset::Detect;
  std::string w;
  for (const char* c = v; *c; ++c) w += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c);
  if (w == "cp437") return TextCharset::Cp437;
  if (w == "utf-8" || w == "utf8") return TextCharset::Utf8;
  return TextCharset::Detect;
}

// Once invalid_ is set, later blocks are not looked at. A block that ends inside a sequence leaves
// need_ above 0, and the next call goes on from there.
void Utf8Check::Feed(std::string_view block) {
  const char* p = block.data();
  const size_t n = block.size();
  size_t i = 0;
  while (i < n && !invalid_) {
    if (need_ == 0) {
      i += AsciiRun(p + i, n - i);
      if (i >= n) break;
      // Set for any byte above 127, even one that turns out to be invalid, so it tells pure ASCII
      // from the rest.
      high_ = true;
      if (!LeadByte(static_cast<unsigned char>(p[i]), need_, lo_, hi_)) invalid_ = true;
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < lo_ || c > hi_) {
      invalid_ = true;
      break;
    }
    // The narrowed range applies to the first continuation byte alone; later ones may be anything
    // from 80 to BF.
    lo_ = 0x80;
    hi_ = 0xBF;
    --need_;
    ++i;
  }
}

std::string Cp437ToUtf8Text(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char c : cp437) {
    // ASCII is copied as it is, so line feeds, tabs and the like stay control codes instead of
    // becoming the table's pictures.
    if (c < 0x80) out += static_cast<char>(c);
    else out += Utf8Of(kTable[c]);
  }
  return out;
}

// Stands in for one character that cannot be converted. The line number is kept for the first of
// them and the rest are just counted.
void Utf8ToCp437Stream::Unmapped(std::string& out) {
  out += '?';
  if (unmapped_++ == 0) firstLine_ = line_;
}

// Appends to out, leaving what is already there. ASCII is copied in runs; other characters are
// gathered in cp_ byte by byte, possibly over several calls.
void Utf8ToCp437Stream::Convert(std::string_view block, std::string& out) {
  const char* p = block.data();
  const size_t n = block.size();
  size_t i = 0;
  while (i < n) {
    if (need_ == 0) {
      const size_t run = AsciiRun(p + i, n - i);
      if (run > 0) {
        // A line feed is ASCII, so counting inside these runs catches each one, and line_ is up to
        // date before the next character that may fail.
        line_ += std::count(p + i, p + i + run, '\n');
        out.append(p + i, run);
        i += run;
        started_ = true;
        continue;
      }
      const auto c = static_cast<unsigned char>(p[i++]);
      if (!LeadByte(c, need_, lo_, hi_)) {
        Unmapped(out);
        started_ = true;
        continue;
      }
      // Keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 bytes to come. For E2 95 90
      // cp_ goes 0x2, 0x95, 0x2550, which the table has as byte 205.
      cp_ = need_ == 1 ? (c & 0x1F) : need_ == 2 ? (c & 0x0F) : (c & 0x07);
      continue;
    }
    const auto c = static_cast<unsigned char>(p[i]);
    // The position has not moved yet, so a byte that does not fit is not lost: E2 95 41 gives one
    // ? for the first two bytes and then A.
    if (c < lo_ || c > hi_) {
      // The sequence is broken; the byte that broke it is read afresh.
      need_ = 0;
      Unmapped(out);
      started_ = true;
      continue;
    }
    ++i;
    lo_ = 0x80;
    hi_ = 0xBF;
    cp_ = cp_ << 6 | (c & 0x3F);
    if (--need_ > 0) continue;
    // Read before started_ is set, so U+FEFF is dropped at the very start of the stream alone,
    // even when its three bytes are split between blocks. Further on it has no table entry and
    // becomes ?.
    const bool first = !started_;
    started_ = true;
    if (first && cp_ == 0xFEFF) continue;  // the byte-order mark
    const char byte = Cp437ByteOf(cp_);
    if (byte == 0) Unmapped(out);
    else out += byte;
  }
}

// Reports a sequence that the end of the input cut short as one ?. A second call does nothing,
// since need_ is 0 by then.
void Utf8ToCp437Stream::Finish(std::string& out) {
  if (need_ == 0) return;
  need_ = 0;
  Unmapped(out);
}

std::string UnmappedMessage(long long count, long long firstLine) {
  if (count <= 0) return {};
  return std::to_string(count) + (count == 1 ? " Character Has" : " Characters Have") +
         " No Code Page 437 Form And Became ?: First In Line " + std::to_string(firstLine);
}

// Converts a whole text in one go, with no count of the characters lost. It expects well-formed
// UTF-8: the length is taken from the lead byte's top bits, without the range checks of LeadByte.
std::string Utf8ToCp437(std::string_view text) {
  const auto& reverse = Reverse();
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t cp;
    int len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; len = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; len = 3; }
    else { cp = c & 0x07; len = 4; }
    // The second condition stops at the end of the text when the last sequence is cut short.
    for (int k = 1; k < len && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += len;
    // ASCII bypasses the map, which holds no control codes; a line feed looked up there would turn
    // into ?.
    if (cp < 0x80) { out += static_cast<char>(cp); continue; }
    auto it = reverse.find(cp);
    out += it == reverse.end() ? '?' : it->second;
  }
  return out;
}

}  // namespace tk
