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
void WindowSink::NewLine() { kit_.NewLine(); }

void CellSink::SetColor(int fg, int bg) {
  if (!plain_) cells_.SetAttr(MakeAttr(fg, bg));
}
void CellSink::Put(std::string_view text) { cells_.Chars(text); }
void CellSink::EndLine() {
  SetColor(7, 0);
  cells_.Text("\r\n");
}
void CellSink::NewLine() { cells_.Text("\r\n"); }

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

// The text without its trailing blanks, as a view of it: rows are drawn without a copy.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  const size_t e = text.find_last_not_of(' ');
  return e == std::string_view::npos ? text.substr(0, 0) : text.substr(0, e + 1);
}

// Nothing but blanks and NULs: the text line is empty as the operator means it (CleanText).
bool BlankText(std::string_view text) {
  return text.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

enum class Mode { None, Fill, Bracket };

// What drawing a row carries from column to column, and from one line of the row to the next:
// a field left open at the end of a line goes on in the next one.
struct RowState {
  std::string lineText;       // the text line framed by blanks, or "" for a blank line
  Mode mode = Mode::None;     // the field open at the column
  std::string field;          // what the open field shows, one character a column
  int next = 1;               // the field's next character (1-based)
  int fillEnd = 0;            // the last column of a fill field
  bool textCurrent = false;   // the text colour is in force, not the fill colour
  int leftStart = 0, centreStart = 0, rightStart = 0;  // where a bracketed field starts
};

// Draws the lines of one row of a design into a sink. Each marker code has its helper; each
// returns how many bytes of the marker list it took.
class RowDrawer {
 public:
  RowDrawer(const Bulletin& bulletin, BoxSink& sink, const BoxColors& colors, int fillChar)
      : bulletin_(bulletin),
        sink_(sink),
        text_(PairOf(colors.text)),
        fill_(PairOf(colors.fill)),
        border_(PairOf(colors.border)),
        shadow_(PairOf(colors.shadow)),
        fillByte_(static_cast<char>(fillChar & 255)) {}

  RowState state;

  // One line of width columns after pattern. The position bytes come from the line's own list
  // (positions); the code and the end byte always come from the row's markers, also on
  // continuation lines.
  void Line(std::string_view pattern, const std::string& positions, const std::string& markers,
            int width) {
    int m = 1;
    for (int column = 1; column <= width; ++column) {
      bool hasCh = column <= static_cast<int>(pattern.size());
      char ch = hasCh ? pattern[static_cast<size_t>(column - 1)] : 0;
      if (ByteAt(positions, m) == 128 + column)
        m += Marker(ByteAt(markers, m + 1), column, ByteAt(markers, m + 2) - 128);
      // A field with no character left for this column (a fill field narrower than one
      // column or running on past its content, a bracketed field without text) shows the
      // template's character in the colour in force and closes after it.
      bool exhausted = false;
      if (state.mode == Mode::Fill)
        exhausted = !FillCharacter(ch, hasCh);
      else if (state.mode == Mode::Bracket)
        BracketCharacter(column, ch, hasCh);
      if (hasCh) sink_.Put(std::string_view(&ch, 1));
      if (state.mode == Mode::Fill && (column == state.fillEnd || exhausted)) CloseField();
      if (state.mode == Mode::Bracket && state.next > static_cast<int>(state.field.size()))
        CloseField();
    }
    sink_.EndLine();
  }

 private:
  void Set(const Pair& p) { sink_.SetColor(p.fg, p.bg); }

  int Marker(int code, int column, int end) {
    switch (code) {
      case '0': return Colour(Pair{7, 0});
      case '1': return Colour(border_);
      case '2': return Colour(shadow_);
      case '3': return Colour(fill_);
      case '`': return OpenBracketField(column, end);
      case '~': return OpenFillField(column, end);
      default: return 0;  // an unknown code blocks the rest of the list
    }
  }

  // Codes 0-3: a colour from here on.
  int Colour(const Pair& p) {
    Set(p);
    return 2;
  }

  // Code `: the text line in brackets, placed by the footer's alignment within column-end.
  int OpenBracketField(int column, int end) {
    const std::string& J = state.lineText;
    const int len = static_cast<int>(J.size());
    state.field.clear();
    if (!J.empty()) {
      state.field.push_back('[');
      state.field.append(J);
      state.field.push_back(']');
    }
    state.leftStart = 6;
    state.centreStart = (end - len - column + 1) / 2 + 2;
    state.rightStart = end - len - 4;
    state.next = 1;
    state.mode = Mode::Bracket;
    state.textCurrent = true;
    return 3;
  }

  // Code ~: column-end filled with the fill character, the text line placed in it by the
  // header's alignment.
  int OpenFillField(int column, int end) {
    const std::string& J = state.lineText;
    state.fillEnd = end;
    const int width = end - column + 1;
    const int len = static_cast<int>(J.size());
    state.field.assign(width > 0 ? static_cast<size_t>(width) : 0, fillByte_);
    int p = 0;
    switch (bulletin_.Header.Alignment) {
      case 1: p = 6; break;
      case 2: p = std::max((width - len) / 2 + 2, 1); break;
      case 3: p = std::max(width - len - 4, 1); break;
      default: break;
    }
    for (int q = 0; p > 0 && q < len && p + q <= width; ++q)
      state.field[static_cast<size_t>(p + q - 1)] = J[static_cast<size_t>(q)];
    state.next = 1;
    state.mode = Mode::Fill;
    state.textCurrent = true;
    return 3;
  }

  // The fill field's character for this column, in the fill or the text colour; false when the
  // field has none left.
  bool FillCharacter(char& ch, bool& hasCh) {
    if (state.next > static_cast<int>(state.field.size())) return false;
    ch = state.field[static_cast<size_t>(state.next - 1)];
    hasCh = true;
    ++state.next;
    const bool isFill = ch == fillByte_;
    if (sink_.PerCharacterColors()) {
      Set(isFill ? fill_ : text_);
      state.textCurrent = !isFill;
    } else if (isFill && state.textCurrent) {
      Set(fill_);
      state.textCurrent = false;
    } else if (!isFill && !state.textCurrent) {
      Set(text_);
      state.textCurrent = true;
    }
    return true;
  }

  // The bracketed field's character once it has started, the brackets in the fill colour.
  void BracketCharacter(int column, char& ch, bool& hasCh) {
    // With an alignment other than 1-3 the field never starts.
    const int a = bulletin_.Footer.Alignment;
    const bool started = (a == 1 && column >= state.leftStart) ||
                         (a == 2 && column >= state.centreStart) ||
                         (a == 3 && column >= state.rightStart);
    if (!started || state.next > static_cast<int>(state.field.size())) return;
    ch = state.field[static_cast<size_t>(state.next - 1)];
    hasCh = true;
    const bool frame = ch == '[' || ch == ']';
    if (sink_.PerCharacterColors()) {
      Set(frame ? fill_ : text_);
      state.textCurrent = !frame;
    } else if (ch == '[' || (ch == ']' && state.textCurrent)) {
      Set(fill_);
      state.textCurrent = false;
    } else {
      Set(text_);
      state.textCurrent = true;
    }
    ++state.next;
  }

  void CloseField() {
    state.mode = Mode::None;
    Set(border_);
  }

  const Bulletin& bulletin_;
  BoxSink& sink_;
  const Pair text_, fill_, border_, shadow_;
  const char fillByte_;
};

}  // namespace

void DrawRow(const Bulletin& bulletin, BoxSink& sink, const DesignRecord& record, int k,
             const BoxColors& colors, int fillChar, const std::array<std::string, 5>& lines) {
  if (k < 1 || k > 5) return;
  const int kind = record.RowKind[static_cast<size_t>(k - 1)];
  if (kind == 0) return;
  const std::string_view pattern =
      WithoutTrailingBlanks(record.Template[static_cast<size_t>(k - 1)]);
  const int width = static_cast<int>(pattern.size());
  const std::string& markers = record.Markers[static_cast<size_t>(k - 1)];
  // Row 6 of a design continues a row of text lines; -1 has the row go on with its own.
  const int continuation = record.RowKind[5];
  const std::string_view nextPattern =
      continuation == -1 ? pattern : WithoutTrailingBlanks(record.Template[5]);
  const std::string& nextMarkers = continuation == -1 ? markers : record.Markers[5];

  RowDrawer row(bulletin, sink, colors, fillChar);
  for (int line = 1;;) {
    if (kind == 2) {
      if (line == 6) return;
      std::string& J = row.state.lineText;
      J.assign(1, ' ');
      J.append(WithoutTrailingBlanks(lines[static_cast<size_t>(line - 1)]));
      J.push_back(' ');
      if (line > 1 && continuation == 0) return;
      if (BlankText(J)) {
        if (line > 1) return;
        J.clear();
      }
      ++line;
    }
    const bool continued = line > 2;
    row.Line(continued ? nextPattern : pattern, continued ? nextMarkers : markers, markers, width);
    // Kind 1, and any kind this renderer does not know, draws its one line only.
    if (kind != 2) return;
  }
}

void DrawBox(const Bulletin& bulletin, BoxSink& sink, const DesignRecord& record,
             const BoxColors& colors, int fillChar, const std::array<std::string, 5>& lines) {
  for (int k = 1; k <= 5; ++k) DrawRow(bulletin, sink, record, k, colors, fillChar, lines);
}

}  // namespace tk
