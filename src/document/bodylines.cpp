#include "document/bodylines.h"

#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tk {

namespace {

constexpr size_t kBlock = 1 << 18;
// Every input byte a line end (LF-only empty lines) doubles a block: CR LF for each.
constexpr size_t kOutBlock = 2 * kBlock + 2;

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

CopiedLines CopyLines(InFile& in, OutFile& out, bool dropEmptyLastLine) {
  // Both buffers are overwritten before they are read: nothing is zero-filled.
  const auto inBuf = std::make_unique_for_overwrite<char[]>(kBlock);
  const auto outBuf = std::make_unique_for_overwrite<char[]>(kOutBlock);
  bool inLine = false;     // the block before ended inside a line
  bool afterCR = false;    // the block before ended with a CR: a LF first belongs to it
  // The CR LF of an empty line that ended the block before, kept back until more follows: the
  // last line of the input, when it is empty, is dropped with dropEmptyLastLine.
  bool heldEmpty = false;
  long long written = 0;
  while (size_t n = in.Read(inBuf.get(), kBlock)) {
    const char* b = inBuf.get();
    char* o = outBuf.get();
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
    if (heldEmpty && i < n) {
      crlf();
      heldEmpty = false;
    }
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
    if (used == 0) {
      // Every byte of the block goes out as it came in: written from where it was read.
      out.Write(std::string_view(b + kept, n - kept - hold));
      written += static_cast<long long>(n - kept - hold);
      continue;
    }
    keep(n);
    out.Write(std::string_view(o, used - hold));
    written += static_cast<long long>(used - hold);
  }
  if (inLine) {
    out.Write("\r\n");
    written += 2;
  }
  return {written, heldEmpty};
}

}  // namespace tk
