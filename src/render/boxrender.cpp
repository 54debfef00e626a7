#include "render/boxrender.h"

#include <algorithm>

#include "document/bulletin.h"
#include "kit/cells.h"
#include "render/colorcode.h"

namespace tk {

BoxColors ColorsOf(const BoxSettings& box) {
  return {box.TextColor, box.FillColor, box.BorderColor, box.ShadowColor};
}

void FileSink::SetColor(int fg, int bg) { out_.Write(ColorCode(program_, fg, bg)); }
void FileSink::Put(std::string_view text) { out_.Write(text); }
void FileSink::EndLine() {
  out_.Write(ColorCode(program_, 7, 0));
  out_.Write("\r\n");
}

void WindowSink::SetColor(int fg, int bg) { kit_.SetWindowColor(fg, bg); }
void WindowSink::Put(std::string_view text) { kit_.PrintAtCursor(std::string(text)); }
void WindowSink::EndLine() {
  kit_.SetWindowColor(7, 0);
  kit_.NewLine();
}

namespace {

struct Pair {
  int fg = 7, bg = 0;
};

Pair PairOf(int attr) {
  Pair p;
  SplitAttr(attr & 255, p.fg, p.bg);
  return p;
}

// Byte n (1-based) of a marker string; bytes past its end, or past the 20 a record holds,
// read as 0 and match nothing.
int ByteAt(const std::string& s, int n) {
  if (n < 1 || n > 20 || n > static_cast<int>(s.size())) return 0;
  return static_cast<unsigned char>(s[static_cast<size_t>(n - 1)]);
}

enum class Mode { None, Fill, Bracket };

}  // namespace

void DrawRow(const Bulletin& bulletin, BoxSink& sink, const DesignRecord& record, int k,
             const BoxColors& colors, int fillChar, const std::array<std::string, 5>& lines) {
  if (k < 1 || k > 5) return;
  const int kind = record.RowKind[static_cast<size_t>(k - 1)];
  if (kind == 0) return;
  const Pair text = PairOf(colors.text), fill = PairOf(colors.fill),
             border = PairOf(colors.border), shadow = PairOf(colors.shadow);
  auto set = [&](const Pair& p) { sink.SetColor(p.fg, p.bg); };
  const char fillByte = static_cast<char>(fillChar & 255);

  const std::string T = TrimRight(record.Template[static_cast<size_t>(k - 1)]);
  const int W = static_cast<int>(T.size());
  const std::string& M = record.Markers[static_cast<size_t>(k - 1)];
  const int continuation = record.RowKind[5];
  const std::string C = continuation == -1 ? T : TrimRight(record.Template[5]);
  const std::string& CM = continuation == -1 ? M : record.Markers[5];

  // Row state: it carries from one line of the row to the next, so a field left open at
  // the end of a line goes on in the next one.
  int i = 1;
  std::string J;
  Mode mode = Mode::None;
  std::string F;
  int j = 1, E = 0;
  bool textCurrent = false;
  int Lstart = 0, Cstart = 0, Rstart = 0;

  for (;;) {
    if (kind == 2) {
      if (i == 6) return;
      J.assign(1, ' ');
      J.append(TrimRight(lines[static_cast<size_t>(i - 1)]));
      J.push_back(' ');
      if (i > 1 && continuation == 0) return;
      if (CleanText(J).empty()) {
        if (i > 1) return;
        J.clear();
      }
      ++i;
    }
    const std::string& P = i > 2 ? C : T;
    const std::string& PM = i > 2 ? CM : M;
    int m = 1;

    for (int S = 1; S <= W; ++S) {
      bool hasCh = S <= static_cast<int>(P.size());
      char ch = hasCh ? P[static_cast<size_t>(S - 1)] : 0;

      // The position byte comes from the line's own list; the code and the end byte
      // always come from the row's marker string, also on continuation lines.
      if (ByteAt(PM, m) == 128 + S) {
        const int code = ByteAt(M, m + 1);
        const int end = ByteAt(M, m + 2) - 128;
        switch (code) {
          case '0': set(Pair{7, 0}); m += 2; break;
          case '1': set(border); m += 2; break;
          case '2': set(shadow); m += 2; break;
          case '3': set(fill); m += 2; break;
          case '`': {
            const int len = static_cast<int>(J.size());
            F.clear();
            if (!J.empty()) {
              F.push_back('[');
              F.append(J);
              F.push_back(']');
            }
            Lstart = 6;
            Cstart = (end - len - S + 1) / 2 + 2;
            Rstart = end - len - 4;
            j = 1;
            mode = Mode::Bracket;
            textCurrent = true;
            m += 3;
            break;
          }
          case '~': {
            E = end;
            const int width = E - S + 1;
            const int len = static_cast<int>(J.size());
            F = std::string(width > 0 ? static_cast<size_t>(width) : 0, fillByte);
            int p = 0;
            switch (bulletin.Header.Alignment) {
              case 1: p = 6; break;
              case 2: p = std::max((width - len) / 2 + 2, 1); break;
              case 3: p = std::max(width - len - 4, 1); break;
              default: break;
            }
            for (int q = 0; p > 0 && q < len && p + q <= width; ++q)
              F[static_cast<size_t>(p + q - 1)] = J[static_cast<size_t>(q)];
            j = 1;
            mode = Mode::Fill;
            textCurrent = true;
            m += 3;
            break;
          }
          default:
            break;  // an unknown code blocks the rest of the list
        }
      }

      // A field with no character left for this column (a fill field narrower than one
      // column or running on past its content, a bracketed field without text) shows the
      // template's character in the colour in force and closes after it.
      bool exhausted = false;
      if (mode == Mode::Fill) {
        if (j > static_cast<int>(F.size())) {
          exhausted = true;
        } else {
          ch = F[static_cast<size_t>(j - 1)];
          hasCh = true;
          ++j;
          const bool isFill = ch == fillByte;
          if (sink.PerCharacterColors()) {
            set(isFill ? fill : text);
            textCurrent = !isFill;
          } else if (isFill && textCurrent) {
            set(fill);
            textCurrent = false;
          } else if (!isFill && !textCurrent) {
            set(text);
            textCurrent = true;
          }
        }
      } else if (mode == Mode::Bracket) {
        // With an alignment other than 1-3 the field never starts.
        const int a = bulletin.Footer.Alignment;
        const bool started = (a == 1 && S >= Lstart) || (a == 2 && S >= Cstart) ||
                             (a == 3 && S >= Rstart);
        if (started && j <= static_cast<int>(F.size())) {
          ch = F[static_cast<size_t>(j - 1)];
          hasCh = true;
          const bool frame = ch == '[' || ch == ']';
          if (sink.PerCharacterColors()) {
            set(frame ? fill : text);
            textCurrent = !frame;
          } else if (ch == '[' || (ch == ']' && textCurrent)) {
            set(fill);
            textCurrent = false;
          } else {
            set(text);
            textCurrent = true;
          }
          ++j;
        }
      }

      if (hasCh) sink.Put(std::string_view(&ch, 1));

      if (mode == Mode::Fill && (S == E || exhausted)) {
        mode = Mode::None;
        set(border);
      }
      if (mode == Mode::Bracket && j > static_cast<int>(F.size())) {
        mode = Mode::None;
        set(border);
      }
    }
    sink.EndLine();
    // Kind 1, and any kind this renderer does not know, draws its one line only.
    if (kind != 2) return;
  }
}

void DrawBox(const Bulletin& bulletin, BoxSink& sink, const DesignRecord& record,
             const BoxColors& colors, int fillChar, const std::array<std::string, 5>& lines) {
  for (int k = 1; k <= 5; ++k) DrawRow(bulletin, sink, record, k, colors, fillChar, lines);
}

}  // namespace tk
