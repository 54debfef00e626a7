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
  bool inLine = false;     // part of the current line is written
  bool heldEmpty = false;  // an empty line waits until a further line shows it was not the last
  bool afterCR = false;    // a LF right after a CR belongs to the same line end
  bool any = false;
  while (size_t n = in.Read(inBuf.get(), kBlock)) {
    const char* b = inBuf.get();
    char* o = outBuf.get();
    size_t used = 0;  // bytes of outBuf built for this block
    size_t i = 0;
    size_t kept = 0;  // bytes [kept, i) go out as they came in and are not yet in outBuf
    bool rebuilt = false;  // the block's output differs from its input somewhere
    auto keep = [&] {
      if (i > kept) {
        std::memcpy(o + used, b + kept, i - kept);
        used += i - kept;
      }
      kept = i;
    };
    auto crlf = [&] {
      keep();
      o[used] = '\r';
      o[used + 1] = '\n';
      used += 2;
      rebuilt = true;
    };
    while (i < n) {
      const char c = b[i];
      if (c == '\n' || c == '\r') {
        keep();
        if (!(c == '\n' && afterCR)) {
          // The end of a line.
          if (heldEmpty) {
            crlf();
            heldEmpty = false;
          }
          if (!inLine && dropEmptyLastLine) {
            heldEmpty = true;
          } else {
            crlf();
            inLine = false;
            any = true;
          }
        }
        afterCR = c == '\r';
        kept = ++i;
        rebuilt = true;
        continue;
      }
      afterCR = false;
      if (heldEmpty) {
        crlf();
        heldEmpty = false;
      }
      const size_t j = static_cast<size_t>(FindLineEnd(b + i, b + n) - b);
      any = true;
      if (j + 1 < n && b[j] == '\r' && b[j + 1] == '\n') {
        // A line that already ends with CR LF goes out unchanged, with the lines around it.
        i = j + 2;
        inLine = false;
        continue;
      }
      inLine = true;
      i = j;
    }
    if (!rebuilt) {
      // Every byte of the block goes out as it came in: written from where it was read.
      out.Write(std::string_view(b, n));
      continue;
    }
    keep();
    out.Write(std::string_view(o, used));
  }
  if (inLine) out.Write("\r\n");
  return any;
}

}  // namespace tk
