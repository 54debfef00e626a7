#include "document/bodylines.h"

#include <cstring>
#include <memory>

namespace tk {

namespace {

constexpr size_t kBlock = 1 << 16;
// Every input byte a line end (LF-only empty lines) doubles a block: CR LF for each.
constexpr size_t kOutBlock = 2 * kBlock + 2;

}  // namespace

bool CopyLines(InFile& in, OutFile& out, bool dropEmptyLastLine) {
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
  return written > 0;
}

}  // namespace tk
