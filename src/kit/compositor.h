// The screen room: the base layer the program writes on directly, and the composed screen the
// backend is shown. Windows, the menu bar and the forms draw into it through the calls below;
// the order they are drawn in is the dispatcher's business, not this room's.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "kit/cells.h"

namespace tk {

class Window;

// What a terminal (or the scripted test screen) provides to the kit.
class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the composed screen (rows x cols cells, row order) with the cursor.
  virtual void Present(const std::vector<Cell>& cells, int rows, int cols, int cursorRow,
                       int cursorCol, bool cursorVisible) = 0;
  // Waits up to timeoutMs for input; false when the time ran out.
  virtual bool Poll(InputEvent& event, int timeoutMs) = 0;
  virtual void Beep() = 0;
  // Hands the terminal to an outside program and takes it back.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // While suspended: writes a line on the plain screen (after clearing it when asked), and
  // waits for one key there, so the output of an outside program stays until it is read.
  virtual void ShowPlain(const std::string& /*line*/, bool /*clearFirst*/) {}
  virtual void WaitForKey() {}
  virtual bool MouseAvailable() = 0;
  virtual std::time_t Now() = 0;
};

// Thrown by a backend's Poll when it has no further input to give. It is no failure of the
// command that waited, so no command handler takes it: it passes up to whoever drives the input.
struct InputStopped {};

// The terminal's input has ended for good: the line hung up without the signal reaching the
// program, or the input is at its end. Nobody is left to answer, so the program ends in order
// instead of waiting on input that cannot come.
struct InputEnded : InputStopped {};

class Compositor {
 public:
  explicit Compositor(Backend& backend);
  Backend& backend() { return backend_; }

  // Shadows take attribute attr; charMode -1 keeps the characters beneath.
  void SetShadowStyle(int attr, int charMode);

  // ---- the base layer, beneath every window
  void FillRect(int row, int col, int rows, int cols, int attr, uint8_t ch);
  void WriteDirect(int row, int col, int attr, const std::string& text);
  void ClearBase(int attr);

  // ---- composing: Begin, the layers bottom to top, Finish, then Present
  void Begin();
  void Put(int row, int col, Cell c);
  // A frame of oh x ow cells at top/left in attr: border style (0 none) and shadow.
  void DrawFrame(int top, int left, int oh, int ow, int attr, int border, int shadow);
  void DrawShadow(int top, int left, int oh, int ow, int shadow);
  void DrawWindow(const Window& w);
  // The cursor of the focused entry field, placed while the forms are drawn.
  void PlaceCursor(int row, int col);
  // A dialog's cursor (screen row and column) stands over whatever the layers placed.
  void SetDialogCursor(int row, int col);
  void HideDialogCursor();
  void Finish();
  void Present();
  // The composed screen, as the backend last got it (or as the last Finish left it).
  const std::vector<Cell>& Cells() const { return screen_; }

 private:
  Backend& backend_;
  std::vector<Cell> base_;
  std::vector<Cell> screen_;
  int shadowAttr_ = 8, shadowChar_ = -1;
  int cursorRow_ = 0, cursorCol_ = 0;
  bool cursorVisible_ = false;
  bool dialogCursor_ = false;
  int dialogCursorRow_ = 0, dialogCursorCol_ = 0;
};

}  // namespace tk
