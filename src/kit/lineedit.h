// The one line editor under both the form's entry fields and InputLine (as Turbo Vision's
// TInputLine serves its dialogs and forms): a line of fixed width whose trailing blanks are free
// room. The form adds its pictures on top; InputLine takes the line as it is.
#pragma once
#include <string>

namespace tk::lineedit {

// Insert or overwrite: one mode for every line editor on the screen, as Ins toggles it for the
// form's fields and InputLine alike. The kit holds it; the rooms that edit lines share it.
struct Mode {
  bool insert = false;
};

// Puts c at pos: in insert mode the rest moves one to the right, else c replaces what stood
// there. False, and the line unchanged, when inserting would push a character out at the end.
bool Put(std::string& line, int pos, char c, bool insert);
// Takes the character at pos out; the rest moves left and a blank comes in at the end.
void Erase(std::string& line, int pos);
// The length of the line without its trailing blanks.
int TextLength(const std::string& line);

}  // namespace tk::lineedit
