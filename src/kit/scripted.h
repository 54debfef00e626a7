// The scripted backend: a queue of input events in, the virtual screen out. For tests.
#pragma once
#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace tk {

// The script has run out. A test that drives the program learns so from this; the program
// itself sees only an input that stopped.
class ScriptExhausted : public InputStopped, public std::exception {
 public:
  const char* what() const noexcept override { return "the script has no more input"; }
};

class ScriptedBackend : public Backend {
 public:
  void Present(const std::vector<Cell>& cells, int rows, int cols, int cursorRow, int cursorCol,
               bool cursorVisible) override;
  // Throws ScriptExhausted when the queue is empty, so a test never hangs.
  bool Poll(InputEvent& event, int timeoutMs) override;
  void Beep() override { ++beeps; }
  void Suspend() override { ++suspends; }
  void Resume() override {}
  void ShowPlain(const std::string& line, bool clearFirst) override {
    if (clearFirst) plain.clear();
    plain.push_back(line);
  }
  void WaitForKey() override { ++keyWaits; }
  bool MouseAvailable() override { return mouse; }
  std::time_t Now() override { return now; }

  // ---- script
  ScriptedBackend& Push(Key k);
  ScriptedBackend& Type(const std::string& text);  // one key per byte
  ScriptedBackend& Click(int row, int col);
  ScriptedBackend& RightClick(int row = 1, int col = 1);
  // Press at one place, move with the button held, release at the other.
  ScriptedBackend& Drag(int fromRow, int fromCol, int toRow, int toCol);
  ScriptedBackend& Tick();  // one idle tick
  size_t Pending() const { return queue_.size(); }

  // ---- screen as last presented
  std::string RowText(int row) const;  // CP437 bytes of screen row (1-based)
  std::string RowUtf8(int row) const;
  Cell At(int row, int col) const;
  std::string Text(int row, int col, int len) const;
  std::string Dump() const;  // the whole screen in UTF-8, one line a row
  bool Contains(const std::string& cp437) const;

  // Runs when the script is used up, before ScriptExhausted leaves: whatever waits for the input
  // is still open then (a window closes as the exception passes it). Input it pushes goes on.
  std::function<void()> onExhausted;
  int beeps = 0;
  int suspends = 0;
  std::vector<std::string> plain;  // the plain screen while suspended, a line each
  int keyWaits = 0;
  int presents = 0;
  bool mouse = true;
  std::time_t now = 1766264400;  // a fixed moment, so screens are repeatable
  int cursorRow = 0, cursorCol = 0;
  bool cursorVisible = false;

 private:
  std::deque<InputEvent> queue_;
  std::vector<Cell> cells_ = std::vector<Cell>(kScreenRows * kScreenCols);
};

}  // namespace tk
