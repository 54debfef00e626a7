/*
 * Plays queued input to the program and keeps the screen it presents for tests to read. Poll hands
 * out events in the order they were pushed, and the pushing methods return the backend itself so
 * that calls can be chained. The reading methods all go through At, with rows and columns from 1,
 * and see only the last presented cells.
 */
#include "kit/scripted.h"

#include "services/cp437.h"

namespace tk {

void ScriptedBackend::Present(const std::vector<Cell>& cells, int, int, int cr, int cc, bool cv) {
  cells_ = cells;
  cursorRow = cr;
  cursorCol = cc;
  cursorVisible = cv;
  ++presents;
}

bool ScriptedBackend::Poll(InputEvent& event, int) {
  // The callback may push more input, so the queue is tested again before the throw.
  if (queue_.empty() && onExhausted) onExhausted();
  if (queue_.empty()) throw ScriptExhausted();
  event = queue_.front();
  queue_.pop_front();
  // A tick leaves the queue like other events but is answered with false, as if no input had come.
  return event.type != InputEvent::Type::Tick;
}

ScriptedBackend& ScriptedBackend::Push(Key k) {
  InputEvent e;
  e.key = k;
  queue_.push_back(e);
  return *this;
}

ScriptedBackend& ScriptedBackend::Type(const std::string& text) {
  for (char c : text) Push(keys::Ascii(c));
  return *this;
}

ScriptedBackend& ScriptedBackend::Click(int row, int col) {
  InputEvent e;
  e.type = InputEvent::Type::MouseLeft;
  e.row = row;
  e.col = col;
  queue_.push_back(e);
  // The same event is pushed again, so the release keeps the position of the press.
  e.type = InputEvent::Type::MouseRelease;
  queue_.push_back(e);
  return *this;
}

ScriptedBackend& ScriptedBackend::Drag(int fromRow, int fromCol, int toRow, int toCol) {
  InputEvent e;
  e.type = InputEvent::Type::MouseLeft;
  e.row = fromRow;
  e.col = fromCol;
  queue_.push_back(e);
  e.type = InputEvent::Type::MouseDrag;
  e.row = toRow;
  e.col = toCol;
  queue_.push_back(e);
  e.type = InputEvent::Type::MouseRelease;
  queue_.push_back(e);
  return *this;
}

ScriptedBackend& ScriptedBackend::RightClick(int row, int col) {
  InputEvent e;
  e.type = InputEvent::Type::MouseRight;
  e.row = row;
  e.col = col;
  queue_.push_back(e);
  return *this;
}

ScriptedBackend& ScriptedBackend::Tick() {
  InputEvent e;
  e.type = InputEvent::Type::Tick;
  queue_.push_back(e);
  return *this;
}

Cell ScriptedBackend::At(int row, int col) const {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return Cell{};
  return cells_[static_cast<size_t>((row - 1) * kScreenCols + col - 1)];
}

std::string ScriptedBackend::RowText(int row) const { return Text(row, 1, kScreenCols); }

std::string ScriptedBackend::Text(int row, int col, int len) const {
  std::string s;
  // Text stops at the right edge, so the result can be shorter than len.
  for (int c = col; c < col + len && c <= kScreenCols; ++c) s += static_cast<char>(At(row, c).ch);
  return s;
}

std::string ScriptedBackend::RowUtf8(int row) const { return Cp437ToUtf8(RowText(row)); }

std::string ScriptedBackend::Dump() const {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) out += RowUtf8(r) + "\n";
  return out;
}

bool ScriptedBackend::Contains(const std::string& cp437) const {
  for (int r = 1; r <= kScreenRows; ++r)
    if (RowText(r).find(cp437) != std::string::npos) return true;
  return false;
}

}  // namespace tk
