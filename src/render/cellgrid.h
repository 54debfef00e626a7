// The cells of the bulletin as an 80-column screen shows them, drawn once and shared by the
// exports (the page, the picture) and the tests that check them.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/cells.h"

namespace tk {

struct CellGrid {
  static constexpr int kCols = kScreenCols;
  std::vector<Cell> cells;  // rows() * kCols, row by row
  // Rows the text needed in all; more than rows() when the writer stopped at its limit.
  size_t neededRows = 0;
  size_t rows() const { return cells.size() / kCols; }
  bool cut() const { return neededRows > rows(); }
  const Cell& at(size_t row, int col) const { return cells[row * kCols + static_cast<size_t>(col)]; }
};

// Draws text and colours into cells as a terminal of 80 columns shows a display file, row
// after row from the top. Text is code page 437 as a display file holds it: SGR sequences in
// it set the colour (0 reset, 1 bright, 5 blink, 22 and 25 their ends, 30-37, 39, 40-47, 49);
// any other complete CSI sequence is consumed as a terminal consumes it, also when it runs on
// from one piece of text into the next, and an ESC that starts no sequence shows as its glyph.
// CR returns to column 1, LF goes to the next row; every other byte is a character. A
// character written past column 80 goes to the next row first, so a line of exactly 80
// characters and its CR LF make one row. Rows past maxRows are counted, not kept.
class CellWriter {
 public:
  explicit CellWriter(size_t maxRows = static_cast<size_t>(-1)) : maxRows_(maxRows) {}
  // Hands each row (kCols cells) to rows as soon as the text has gone past it, and keeps none:
  // the memory stays that of one row however long the text. Take then holds no cells, only
  // the rows the text needed; rows past maxRows are counted, not handed over.
  CellWriter(size_t maxRows, std::function<void(const Cell*)> rows)
      : maxRows_(maxRows), rows_(std::move(rows)) {}
  void Text(std::string_view text);
  // Characters as they stand: every byte is drawn as its glyph, an ESC too (the bulletin's
  // text, whose codes the code style's reader has already taken out).
  void Chars(std::string_view text);
  // The colour (attribute) from here on. Setting the colour set last changes nothing, as a
  // colour code repeated is left out of a display file: a colour the text's own sequences
  // changed since then stays.
  void SetAttr(int attr);
  // The cells drawn; the writer is spent.
  CellGrid Take();

 private:
  size_t Sequence(std::string_view text, size_t at);
  void Sgr(std::string_view params);
  void EndPending();
  void NextRow();
  void Put(unsigned char c);
  void HandOver(size_t upTo);

  size_t maxRows_;
  std::function<void(const Cell*)> rows_;
  size_t base_ = 0;  // the text's row that grid_ holds first (rows before it were handed over)
  CellGrid grid_;
  size_t row_ = 0;
  int col_ = 0;
  uint8_t attr_ = 7;
  int setAttr_ = -1;     // the colour SetAttr set last
  std::string pending_;  // the start of a sequence the text has not finished yet
};

// ANSI display text (code style 3) read into cells by the writer above.
CellGrid ReadAnsiCells(std::string_view text, size_t maxRows = static_cast<size_t>(-1));

// ANSI text that draws the grid in an 80-column renderer that wraps at column 80 itself: a
// full row ends without CR LF. Bytes a renderer takes as controls (CR, LF, ESC, TAB, SUB)
// are drawn as blanks. Rows firstRow to endRow - 1 only, when given: their text draws them as
// they stand in the whole, from the top of a picture of their own.
std::string AnsiOfCells(const CellGrid& grid, size_t firstRow = 0,
                        size_t endRow = static_cast<size_t>(-1));

// The rows up to the last one the text of AnsiOfCells draws anything on: an 80-column renderer
// makes its picture that tall (a picture holds at least one row).
size_t AnsiDrawnRows(const CellGrid& grid);

}  // namespace tk
