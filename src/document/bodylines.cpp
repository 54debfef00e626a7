#include "document/bodylines.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "services/cp437.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tk {

namespace {

constexpr size_t kBlock = 1 << 18;

constexpr size_t kChunk = 16;
constexpr char kSixteenEnds[] = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
static_assert(sizeof kSixteenEnds == 2 * kChunk + 1);

#if defined(__SSE2__)
// The CR and LF bytes of the 16 bytes at p, one bit each.
inline void LineEndBits(const char* p, unsigned& cr, unsigned& lf) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
  lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
}
constexpr bool kChunks = true;
#else
inline void LineEndBits(const char*, unsigned& cr, unsigned& lf) { cr = lf = ~0u; }
constexpr bool kChunks = false;
#endif

}  // namespace

void AlsoCopy::Write(std::string_view bytes) {
  if (!out || failed) return;
  try {
    out->Write(bytes);
  } catch (const FileError&) {
    failed = true;  // the file gave itself up
  }
}

CopiedLines CopyLines(InFile& in, OutFile& out, bool dropEmptyLastLine, TextLooker* look,
                      AlsoCopy* also) {
  // Both buffers are overwritten before they are read: nothing is zero-filled. Each has room
  // for a CR LF in front of its block: the end of an empty line held back from the block before
  // goes out with the block that follows, in the same call. A short text gets short buffers
  // (a text that grows meanwhile is read in more blocks).
  const size_t block = in.BlockFor(kBlock);
  const auto inBuf = std::make_unique_for_overwrite<char[]>(2 + block);
  // Every input byte a line end (LF-only empty lines) doubles a block: CR LF for each.
  const auto outBuf = std::make_unique_for_overwrite<char[]>(2 + 2 * block + 2);
  bool inLine = false;     // the block before ended inside a line
  bool afterCR = false;    // the block before ended with a CR: a LF first belongs to it
  // The CR LF of an empty line that ended the block before, kept back until more follows: the
  // last line of the input, when it is empty, is dropped with dropEmptyLastLine.
  bool heldEmpty = false;
  long long written = 0;
  while (size_t n = in.Read(inBuf.get() + 2, block)) {
    char* b = inBuf.get() + 2;
    if (look) look->Feed(b, n);
    char* o = outBuf.get() + 2;
    size_t used = 0;  // bytes of outBuf built for this block
    size_t kept = 0;  // bytes [kept, i) go out as they came in and are not yet in outBuf
    size_t i = 0;
    auto keep = [&](size_t to) {
      if (to > kept) {
        std::memcpy(o + used, b + kept, to - kept);
        used += to - kept;
      }
    };
    auto crlf = [&] {
      o[used] = '\r';
      o[used + 1] = '\n';
      used += 2;
    };
    if (afterCR && b[0] == '\n') i = kept = 1;
    afterCR = false;
    const bool lead = heldEmpty && i < n;  // the held CR LF goes out in front of this block
    if (lead) heldEmpty = false;
    bool lastEmpty = false;  // the block ends right after the end of an empty line
    while (i < n) {
      // Sixteen bytes at a time while they hold no lone CR and do not end with a CR: lines
      // that end with CR LF are passed over, and each LF of its own gets its CR. The bytes
      // after them (at least one) go through the line-by-line steps below, which decide how
      // the block ends.
      while (kChunks && i + kChunk < n) {
        unsigned cr, lf;
        LineEndBits(b + i, cr, lf);
        if ((cr | lf) == 0) {
          inLine = true;
          i += kChunk;
          continue;
        }
        const unsigned crBefore = (cr << 1 | (i > 0 && b[i - 1] == '\r')) & 0xFFFF;
        // A CR must have its LF right after it, inside the sixteen.
        if ((cr & ~(lf >> 1)) != 0) break;
        unsigned lone = lf & ~crBefore;
        if (lone == 0xFFFF) {
          // Sixteen empty lines, each ended by a LF alone.
          keep(i);
          std::memcpy(o + used, kSixteenEnds, 2 * kChunk);
          used += 2 * kChunk;
          kept = i + kChunk;
        }
        for (; lone != 0 && lone != 0xFFFF; lone &= lone - 1) {
          const size_t p = i + static_cast<size_t>(__builtin_ctz(lone));
          keep(p);
          crlf();
          kept = p + 1;
        }
        inLine = b[i + kChunk - 1] != '\n';
        i += kChunk;
      }
      const char c = b[i];
      const size_t j = c == '\r' || c == '\n' ? i : static_cast<size_t>(FindLineEnd(b + i, b + n) - b);
      if (j == n) {
        inLine = true;
        lastEmpty = false;
        break;
      }
      lastEmpty = j == i && !inLine;
      inLine = false;
      if (b[j] == '\r' && j + 1 < n && b[j + 1] == '\n') {
        // A line that already ends with CR LF goes out unchanged, with the lines around it.
        i = j + 2;
        continue;
      }
      // A LF or a lone CR becomes CR LF; a CR that ends the block may have its LF in the next.
      keep(j);
      crlf();
      afterCR = b[j] == '\r' && j + 1 == n;
      i = kept = j + 1;
    }
    const size_t hold = dropEmptyLastLine && lastEmpty ? 2 : 0;
    heldEmpty = hold > 0;
    // Every byte of the block goes out as it came in when nothing was built: it is written from
    // where it was read.
    char* from = used == 0 ? b + kept : o;
    if (used != 0) keep(n);
    size_t length = (used == 0 ? n - kept : used) - hold;
    if (lead) {
      from -= 2;
      from[0] = '\r';
      from[1] = '\n';
      length += 2;
    }
    out.Write(std::string_view(from, length));
    if (also) also->Write(std::string_view(from, length));
    written += static_cast<long long>(length);
  }
  if (inLine) {
    out.Write("\r\n");
    if (also) also->Write("\r\n");
    written += 2;
  }
  return {written, heldEmpty};
}

bool ReadsAsUtf8(InFile& in) {
  const TextCharset forced = CharsetFromEnvironment();
  if (forced != TextCharset::Detect) return forced == TextCharset::Utf8;
  const size_t block = in.BlockFor(kBlock);
  const auto buf = std::make_unique_for_overwrite<char[]>(block);
  Utf8Check check;
  while (size_t n = in.Read(buf.get(), block)) {
    check.Feed(std::string_view(buf.get(), n));
    if (check.invalid()) return false;
  }
  return check.ReadsAsUtf8();
}

ConvertedText CopyUtf8AsCp437(InFile& in, OutFile& out) {
  const size_t block = in.BlockFor(kBlock);
  const auto buf = std::make_unique_for_overwrite<char[]>(block);
  Utf8ToCp437Stream convert;
  std::string converted;
  while (size_t n = in.Read(buf.get(), block)) {
    converted.clear();
    convert.Convert(std::string_view(buf.get(), n), converted);
    out.Write(converted);
  }
  converted.clear();
  convert.Finish(converted);
  out.Write(converted);
  return {convert.unmapped(), convert.firstUnmappedLine()};
}

namespace {

// The code-starting bytes of p[0, n), and whether a byte above 0x7F is among them.
int LeadsOf(const char* p, size_t n, bool& high) {
  int leads = 0;
  size_t i = 0;
#if defined(__SSE2__)
  __m128i esc = _mm_setzero_si128(), ctrlA = esc, at = esc, pipe = esc, top = esc;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    esc = _mm_or_si128(esc, _mm_cmpeq_epi8(v, _mm_set1_epi8('\x1b')));
    ctrlA = _mm_or_si128(ctrlA, _mm_cmpeq_epi8(v, _mm_set1_epi8('\x01')));
    at = _mm_or_si128(at, _mm_cmpeq_epi8(v, _mm_set1_epi8('@')));
    pipe = _mm_or_si128(pipe, _mm_cmpeq_epi8(v, _mm_set1_epi8('|')));
    top = _mm_or_si128(top, v);
  }
  if (_mm_movemask_epi8(esc)) leads |= kLeadEsc;
  if (_mm_movemask_epi8(ctrlA)) leads |= kLeadCtrlA;
  if (_mm_movemask_epi8(at)) leads |= kLeadAt;
  if (_mm_movemask_epi8(pipe)) leads |= kLeadPipe;
  if (_mm_movemask_epi8(top)) high = true;
#endif
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == 0x1B) leads |= kLeadEsc;
    else if (c == 0x01) leads |= kLeadCtrlA;
    else if (c == '@') leads |= kLeadAt;
    else if (c == '|') leads |= kLeadPipe;
    else if (c >= 0x80) high = true;
  }
  return leads;
}

}  // namespace

TextLooker::TextLooker() : forced_(CharsetFromEnvironment()) {}

void TextLooker::Feed(const char* p, size_t n) {
  bool high = false;
  look_.leads |= LeadsOf(p, n, high);
  if (high && forced_ == TextCharset::Detect && !check_.invalid()) check_.Feed(std::string_view(p, n));
}

TextLook TextLooker::Result() const {
  TextLook look = look_;
  look.utf8 = forced_ == TextCharset::Detect ? check_.ReadsAsUtf8() : forced_ == TextCharset::Utf8;
  return look;
}

TextLook LookAtText(InFile& in) {
  // Read, not mapped: a file cut short while it is looked at ends the look early, where a
  // mapping would end the program.
  TextLooker look;
  const size_t block = in.BlockFor(kBlock);
  const auto buf = std::make_unique_for_overwrite<char[]>(block);
  while (size_t n = in.Read(buf.get(), block)) look.Feed(buf.get(), n);
  return look.Result();
}

}  // namespace tk
