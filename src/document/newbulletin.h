// The new-bulletin command and form 1, which new bulletin and save-as share.
#pragma once
#include <string>

#include "document/blocks.h"
#include "document/program.h"

namespace tk {

// Menu code 101 and Ctrl+N: asks for the name and options of a new bulletin.
void NewBulletin(Program& program);

// Runs form 1 in window until its status word is -1 (accept) or -2 (cancel) and returns it.
// F1 or the right mouse button on the output-directory item (item 3) offers the pick list
// of output directories; on any other item they show its help.
int RunBulletinForm(Program& program, int window, FormBlock& block);

// Refuses, with a message, a name field that is blank or holds characters that cannot stand
// in a plain file name; true when the name may be used.
bool CheckBulletinName(Program& program, const std::string& nameField);

// Opens form 1 over stored screen 1 with the title given; the form window, 0 when the
// stored screen could not be shown (then a message says so).
int OpenBulletinForm(Program& program, const std::string& title, FormBlock& block);

// Closes a window when the command leaves, whichever way it leaves.
struct WindowCloser {
  Kit& kit;
  int window;
  ~WindowCloser() { kit.CloseWindow(window); }
};

}  // namespace tk
