// The cells of a display text as an 80-column screen shows them, read once and shared by the
// exports (the page, the picture) and the tests that check them.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kit/cells.h"

namespace tk {

struct CellGrid {
  static constexpr int kCols = kScreenCols;
  std::vector<Cell> cells;  // rows() * kCols, row by row
  // Rows the text needed in all; more than rows() when the reader stopped at its limit.
  size_t neededRows = 0;
  size_t rows() const { return cells.size() / kCols; }
  bool cut() const { return neededRows > rows(); }
  const Cell& at(size_t row, int col) const { return cells[row * kCols + static_cast<size_t>(col)]; }
};

// Reads ANSI display text in code page 437 (code style 3) into cells. SGR sequences set the
// colour (0 reset, 1 bright, 5 blink, 22 and 25 their ends, 30-37, 39, 40-47, 49); any other
// complete CSI sequence is consumed as a terminal consumes it, and an ESC that starts no
// sequence shows as its glyph, as the preview shows it. CR returns to column 1, LF goes to
// the next row; every other byte is a character. A character written past column 80 goes
// to the next row first, so a line of exactly 80 characters and its CR LF make one row.
// Rows past maxRows are counted, not kept.
CellGrid ReadAnsiCells(std::string_view text, size_t maxRows = static_cast<size_t>(-1));

// ANSI text that draws the grid in an 80-column renderer that wraps at column 80 itself: a
// full row ends without CR LF. Bytes a renderer takes as controls (CR, LF, ESC, TAB, SUB)
// are drawn as blanks.
std::string AnsiOfCells(const CellGrid& grid);

}  // namespace tk
