#include "document/bodylines.h"

#include <vector>

namespace tk {

bool CopyLines(InFile& in, OutFile& out, bool dropEmptyLastLine) {
  std::vector<char> buf(1 << 16);
  bool inLine = false;     // part of the current line is written
  bool heldEmpty = false;  // an empty line waits until a further line shows it was not the last
  bool afterCR = false;    // a LF right after a CR belongs to the same line end
  bool any = false;
  auto endLine = [&] {
    if (heldEmpty) {
      out.Write("\r\n");
      heldEmpty = false;
    }
    if (!inLine && dropEmptyLastLine) {
      heldEmpty = true;
      return;
    }
    out.Write("\r\n");
    inLine = false;
    any = true;
  };
  while (size_t n = in.Read(buf.data(), buf.size())) {
    const char* b = buf.data();
    size_t i = 0;
    size_t kept = 0;  // bytes [kept, i) go out as they came in and are not written yet
    auto writeKept = [&] {
      if (i > kept) out.Write(std::string_view(b + kept, i - kept));
      kept = i;
    };
    while (i < n) {
      const char c = b[i];
      if (c == '\n' || c == '\r') {
        writeKept();
        if (!(c == '\n' && afterCR)) endLine();
        afterCR = c == '\r';
        kept = ++i;
        continue;
      }
      afterCR = false;
      if (heldEmpty) {
        out.Write("\r\n");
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
    writeKept();
  }
  if (inLine) out.Write("\r\n");
  return any;
}

}  // namespace tk
