// The terminal backend: draws the virtual screen with ncursesw and turns terminal input into kit events.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace tk {

// Thrown by Poll when the sysop quits at the enlarge request, where the kit's own exit question
// cannot be shown: F10 and Esc end with status 0 (with unsaved changes only once the one-line
// question has been answered with Q), Ctrl+C with 130 (128 + SIGINT), as the interrupt the key
// stands for would.
struct QuitAtEnlargeRequest : InputStopped {
  int status = 0;
};

// The enlarge request for a terminal of rows x cols that needs needRows x needCols: the words
// that fit that width, one line, or more where even the short form is too wide, each at most
// cols characters.
std::vector<std::string> EnlargeRequestLines(int needRows, int needCols, int rows, int cols);
// The question F10 or Esc asks at the enlarge request while changes are unsaved, fitted to cols
// as the request is.
std::vector<std::string> UnsavedQuestionLines(int cols);

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal; throws std::runtime_error when the terminal cannot be used.
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void Present(const std::vector<Cell>& cells, int rows, int cols, int cursorRow, int cursorCol,
               bool cursorVisible) override;
  bool Poll(InputEvent& event, int timeoutMs) override;
  void Beep() override;
  void Suspend() override;
  void Resume() override;
  void ShowPlain(const std::string& line, bool clearFirst) override;
  void WaitForKey() override;
  bool MouseAvailable() override;
  std::time_t Now() override;

  // Standard input and output are terminals and TERM names a terminal that can draw a screen.
  static bool TerminalAvailable();
  // Clears the plain screen the program gives back, for the words printed after it ends.
  static void ClearPlainScreen();
  // Says whether anything is unsaved, for the quit at the enlarge request; none set: nothing is.
  void SetUnsavedCheck(std::function<bool()> unsaved);

 private:
  using Clock = std::chrono::steady_clock;
  bool TooSmall() const;
  // Asks an xterm-like terminal to grow to the screen's size; a terminal that cannot ignores it.
  void AskToGrow();
  // Puts back the size the terminal had at start, where the request to grow changed it.
  void RestoreSize();
  // Follows a new terminal size: the enlarge request, or the whole screen drawn again.
  void Relayout();
  void DrawCell(int row, int col, Cell c);
  void DrawAll();
  void PlaceCursor();
  void SetMouseDrag(bool on);
  // One raw code from ncurses, waiting until the deadline; false when none came in time. Throws
  // InputEnded once the terminal has no more input to give.
  bool ReadCode(int& code, Clock::time_point deadline);
  // Called when ncurses had nothing to read: true when that is because the input has ended.
  bool InputGone();
  // Turns one code (and what follows it) into an event; false for input the kit has no use for.
  bool Translate(int code, InputEvent& event);
  bool TranslateMouse(InputEvent& event);
  int AttrOf(uint8_t pcAttr, short& pair) const;
  short PairOf(int fg, int bg) const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<Cell> shown_;  // what the terminal shows of the virtual screen
  std::vector<Cell> last_;   // the screen as the kit last presented it
  int rows_ = kScreenRows, cols_ = kScreenCols;
  int cursorRow_ = 0, cursorCol_ = 0;
  bool cursorVisible_ = false;
  bool small_ = false;
  bool asking_ = false;  // the enlarge request shows the unsaved-changes question
  std::function<bool()> unsaved_;
  bool suspended_ = false;
  bool leftDown_ = false;
  bool mouse_ = false;
  int fgColors_ = 0;  // foreground colours used: 16, 8, or 0 for a terminal without colour
  bool pairsFixed_ = false;
  int emptyReads_ = 0;  // reads in a row that found input announced but got nothing
  int keyCtrlHome_ = 0, keyCtrlEnd_ = 0, keyCtrlLeft_ = 0, keyCtrlRight_ = 0, keyCtrlUp_ = 0,
      keyCtrlDown_ = 0;
};

}  // namespace tk
