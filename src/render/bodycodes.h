// The body's colour codes read the way a board of the chosen code set reads them (previews).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

// Reads body lines in one code style (1 at-sign codes and macros, 2 @X codes and the board's
// @ macros, 3 and 6 ANSI colour sequences, 4 Ctrl-A codes, 5 pipe codes). A code of the set
// changes the colour or, when it is not a colour, vanishes as the board consumes it; codes of
// other sets, and text the set does not read, show as typed. The colour carries from one line
// to the next.
class BodyCodeReader {
 public:
  using Put = std::function<void(std::string_view text)>;
  using SetAttr = std::function<void(int attr)>;
  BodyCodeReader(int style, int attr) : style_(style), attr_(attr & 255) {}
  void Line(std::string_view line, const Put& put, const SetAttr& setAttr);
  int attr() const { return attr_; }
  // A code of the set was read (a colour or one the board consumes), so the colour a board
  // keeps after these lines is not known for certain.
  bool readCode() const { return readCode_; }

 private:
  void AtSign(std::string_view line, const Put& put, const SetAttr& setAttr);
  void AtX(std::string_view line, const Put& put, const SetAttr& setAttr);
  void Ansi(std::string_view line, const Put& put, const SetAttr& setAttr);
  void CtrlA(std::string_view line, const Put& put, const SetAttr& setAttr);
  void Pipe(std::string_view line, const Put& put, const SetAttr& setAttr);
  void Set(int attr, const SetAttr& setAttr);

  int style_;
  int attr_;
  int saved_ = -1;            // @X00 keeps the colour for @XFF
  std::vector<int> pushed_;  // Ctrl-A "+" and "-"
  bool readCode_ = false;
};

// The first byte of every code of the style's set ('@', ESC, Ctrl-A, '|'), or -1: text without
// it holds no code of the set.
int CodeLead(int style);

}  // namespace tk
