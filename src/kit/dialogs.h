// The dialogs: message box, pick list, file picker, colour picker and one-line input. Each runs
// in a modal window of its own and answers with its return value; between calls a dialog keeps
// nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/lineedit.h"

namespace tk {

class Compositor;
class InputSource;
class MenuBar;
class WindowStack;

class Dialogs {
 public:
  // The menu bar lends the pick list its colours; the compositor shows the input line's cursor;
  // typing is the insert mode InputLine shares with the form's fields.
  Dialogs(WindowStack& windows, InputSource& input, Compositor& screen, const MenuBar& menus,
          lineedit::Mode& typing);

  // Buttons given as (text, hot letter); returns 1-3, 0 for Esc.
  int MessageBox(int row, int col, int attr, int hotAttr, const std::string& text,
                 const std::string& b1, char h1, const std::string& b2 = "", char h2 = 0,
                 const std::string& b3 = "", char h3 = 0);
  // Offers items in a list; the chosen index (1-based) or -1.
  int PickList(int row, int col, int height, int width, int mode, int selection,
               const std::vector<std::string>& items);
  // The same for count entries that are not held: entry(n) gives the text of entry n (1-based)
  // when the list shows it or typing ahead passes over it. What entry throws ends the list.
  int PickList(int row, int col, int height, int width, int mode, int selection, int count,
               const std::function<std::string(int)>& entry);
  // Returns the chosen path or "".
  std::string PickFile(int row, int col, int attr, int hotAttr, int barAttr,
                       const std::string& path, const std::string& mask, const std::string& title);
  // Edits value (an attribute); true when accepted. purpose, when given, says on the picker's
  // first line what the colour is for.
  bool PickColor(int row, int col, int attr, int16_t& value, const std::string& title, int border,
                 int shadow, const std::string& purpose = "");
  // Edits text in place (its length is the field width); 1 on Enter, 0 on Esc.
  int InputLine(int row, int col, int attr, std::string& text, int mode);

 private:
  WindowStack& windows_;
  InputSource& input_;
  Compositor& screen_;
  const MenuBar& menus_;
  lineedit::Mode& typing_;
};

}  // namespace tk
