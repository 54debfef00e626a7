// The new-bulletin command and form 1, which new bulletin and save-as share.
#pragma once
#include <functional>
#include <string>

#include "document/blocks.h"
#include "document/program.h"

namespace tk {

// Menu code 101 and Ctrl+N: asks for the name and options of a new bulletin.
void NewBulletin(Program& program);

// Runs form 1 over stored screen 1 with the title given: fill fills the block; when the
// operator accepts a usable name, accepted runs with the block before the window closes.
// F1 or the right mouse button on the output-directory item (item 3) offers the pick list of
// output directories; on any other item they show its help. True when accepted.
bool RunBulletinForm(Program& program, const std::string& title,
                     const std::function<void(FormBlock&)>& fill,
                     const std::function<void(FormBlock&)>& accepted);

// Copies the name field and the options of form 1's block into the bulletin.
void TakeNameBlock(Bulletin& bulletin, const FormBlock& block);

// Refuses, with a message, a name field that is blank or holds characters that cannot stand
// in a plain file name; true when the name may be used.
bool CheckBulletinName(Program& program, const std::string& nameField);

}  // namespace tk
