#include "render/cellgrid.h"

#include <algorithm>

namespace tk {

namespace {

constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr size_t kUnfinished = static_cast<size_t>(-1);

}  // namespace

void CellWriter::Text(std::string_view piece) {
  std::string joined;
  std::string_view text = piece;
  if (!pending_.empty()) {
    joined = std::move(pending_);
    pending_.clear();
    joined.append(piece);
    text = joined;
  }
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B) {
      const size_t end = i + 1 < text.size() ? (text[i + 1] == '[' ? Sequence(text, i + 2) : 0)
                                             : kUnfinished;
      if (end == kUnfinished) {
        // The next piece may finish it.
        pending_.assign(text.substr(i));
        return;
      }
      if (end != 0) {
        i = end;
        continue;
      }
    }
    if (c == '\r') col_ = 0;
    else if (c == '\n') NextRow();
    else Put(c);
    ++i;
  }
}

void CellWriter::Chars(std::string_view text) {
  EndPending();
  for (unsigned char c : text) Put(c);
}

void CellWriter::SetAttr(int attr) {
  attr &= 255;
  if (attr == setAttr_) return;
  EndPending();
  setAttr_ = attr;
  attr_ = static_cast<uint8_t>(attr);
}

CellGrid CellWriter::Take() {
  EndPending();
  // The last row counts once something stands on it.
  grid_.neededRows = row_ + (col_ > 0 ? 1 : 0);
  if (grid_.neededRows < grid_.rows()) grid_.neededRows = grid_.rows();
  // Empty rows between kept ones (blank lines) are rows too.
  const size_t kept = std::min(grid_.neededRows, maxRows_);
  if (rows_) {
    HandOver(kept);
    return std::move(grid_);
  }
  if (grid_.rows() < kept) grid_.cells.resize(kept * CellGrid::kCols);
  return std::move(grid_);
}

// The index after a complete CSI sequence starting with its parameters at `at`, after
// applying it; 0 when the bytes there are no sequence, kUnfinished when the text ends first.
size_t CellWriter::Sequence(std::string_view text, size_t at) {
  size_t i = at;
  while (i < text.size() && text[i] >= 0x30 && text[i] <= 0x3F) ++i;
  while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2F) ++i;
  if (i >= text.size()) return kUnfinished;
  if (text[i] < 0x40 || text[i] > 0x7E) return 0;
  if (text[i] == 'm') Sgr(text.substr(at, i - at));
  return i + 1;
}

void CellWriter::Sgr(std::string_view params) {
  int fg = attr_ & 15, bg = (attr_ >> 4) & 7;
  bool blink = (attr_ & 128) != 0;
  size_t start = 0;
  for (;;) {
    const size_t semi = params.find(';', start);
    const std::string_view p = params.substr(start, semi == std::string_view::npos ? params.npos : semi - start);
    int n = 0;
    bool number = p.size() <= 3;
    for (char ch : p) {
      if (ch < '0' || ch > '9') number = false;
      else n = n * 10 + (ch - '0');
    }
    if (number) {
      if (n == 0) fg = 7, bg = 0, blink = false;
      else if (n == 1) fg |= 8;
      else if (n == 22) fg &= 7;
      else if (n == 5) blink = true;
      else if (n == 25) blink = false;
      else if (n >= 30 && n <= 37) fg = (fg & 8) | kAnsiToPc[n - 30];
      else if (n == 39) fg = (fg & 8) | 7;
      else if (n >= 40 && n <= 47) bg = kAnsiToPc[n - 40];
      else if (n == 49) bg = 0;
    }
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  attr_ = static_cast<uint8_t>(fg | (bg << 4) | (blink ? 128 : 0));
}

// A sequence left unfinished where a colour or the end came: its ESC shows as the glyph and
// the bytes after it as characters (none of them is a control).
void CellWriter::EndPending() {
  if (pending_.empty()) return;
  const std::string bytes = std::move(pending_);
  pending_.clear();
  for (unsigned char c : bytes) Put(c);
}

void CellWriter::NextRow() {
  ++row_;
  col_ = 0;
}

void CellWriter::Put(unsigned char c) {
  if (col_ == CellGrid::kCols) NextRow();
  if (row_ < maxRows_) {
    // The text never goes back up: the rows before this one are done.
    if (rows_ && row_ > base_) HandOver(row_);
    const size_t row = row_ - base_;
    while (grid_.rows() <= row) grid_.cells.resize(grid_.cells.size() + CellGrid::kCols);
    grid_.cells[row * CellGrid::kCols + static_cast<size_t>(col_)] = Cell{c, attr_};
  }
  ++col_;
}

// Rows base_ to upTo - 1 to the receiver, those the text left empty as blank rows.
void CellWriter::HandOver(size_t upTo) {
  static const std::vector<Cell> blank(CellGrid::kCols);
  for (size_t r = base_; r < upTo; ++r) {
    const size_t i = r - base_;
    rows_(i < grid_.rows() ? &grid_.cells[i * CellGrid::kCols] : blank.data());
  }
  grid_.cells.clear();
  base_ = std::max(base_, upTo);
}

CellGrid ReadAnsiCells(std::string_view text, size_t maxRows) {
  CellWriter writer(maxRows);
  writer.Text(text);
  return writer.Take();
}

namespace {

// The cells of a row AnsiOfCells draws: trailing blanks on black need not be drawn, as the
// picture's ground is black. A blinking blank is kept: with iCE colours its ground is bright black.
int DrawnLength(const CellGrid& grid, size_t r) {
  int last = CellGrid::kCols;
  while (last > 0 && grid.at(r, last - 1).ch == ' ' && (grid.at(r, last - 1).attr & 0xF0) == 0) --last;
  return last;
}

}  // namespace

size_t AnsiDrawnRows(const CellGrid& grid) {
  size_t rows = grid.rows();
  while (rows > 0 && DrawnLength(grid, rows - 1) == 0) --rows;
  return rows;
}

std::string AnsiOfCells(const CellGrid& grid, size_t firstRow, size_t endRow) {
  static constexpr const char* kPcToAnsi = "04261537";
  endRow = std::min(endRow, grid.rows());
  std::string out;
  if (firstRow >= endRow) return out;
  out.reserve((endRow - firstRow) * (CellGrid::kCols + 16));
  int attr = -1;
  for (size_t r = firstRow; r < endRow; ++r) {
    const int last = DrawnLength(grid, r);
    for (int c = 0; c < last; ++c) {
      const Cell cell = grid.at(r, c);
      if (cell.attr != attr) {
        attr = cell.attr;
        out += "\x1b[0;";
        if (attr & 8) out += "1;";
        if (attr & 128) out += "5;";
        out += '3';
        out += kPcToAnsi[attr & 7];
        out += ";4";
        out += kPcToAnsi[(attr >> 4) & 7];
        out += 'm';
      }
      const unsigned char ch = cell.ch;
      const bool control = ch == '\r' || ch == '\n' || ch == 0x1B || ch == '\t' || ch == 0x1A;
      out += control ? ' ' : static_cast<char>(ch);
    }
    if (last < CellGrid::kCols) out += "\r\n";
  }
  return out;
}

}  // namespace tk
