// The commands that put a bulletin's files to the operator: New, Load with its picker, Save As
// and Import, and form 1, which New and Save As share.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "document/blocks.h"
#include "render/session.h"
#include "services/result.h"

namespace tk {

// NewBulletin (File, New; Ctrl+N): asks for the name and options of a new bulletin.
void NewBulletin(App& program);

// LoadBulletin (File, Load; Ctrl+L): loads the bulletin file fileName; with an empty name asks for one
// with the file picker (after the question when the bulletin was modified). A failed load
// leaves the bulletin and the body work file exactly as they were, reports why and fails with
// the error trap's number: 53 file not found, 62 a file that ends early, 5 an unknown version,
// 64 a name without ".TK", or the number of the failed file operation. Succeeds when loaded,
// cancelled or when nothing was done.
Result<> LoadBulletin(App& program, const std::string& fileName);

// SaveBulletinAs (File, Save as): the save-as form; on acceptance, once an existing file may be overwritten,
// takes the name and options and saves and generates through the output writer.
void SaveBulletinAs(App& program);
// SaveBulletin (File, Save; Ctrl+S): saves and generates the bulletin; one that was never named
// (no New, Load or Save As yet) is asked for its name through Save As instead.
void SaveBulletin(App& program);

// ImportBody (Text, Import file): asks for a file name and appends the lines of that file to the body.
void ImportBody(App& program);
// The import itself, of the file name (blanks around it removed): appends its lines and
// reports; a missing file or the body work file itself is refused with a message.
void ImportFile(App& program, const std::string& name);

// Runs form 1 over stored screen 1 with the title given: fill fills the block; when the
// operator accepts a usable name, accepted runs with the block before the window closes.
// F1 or the right mouse button on the output-directory item (item 3) offers the pick list of
// output directories; on any other item they show its help. True when accepted.
bool RunBulletinForm(App& program, const std::string& title,
                     const std::function<void(FormBlock&)>& fill,
                     const std::function<void(FormBlock&)>& accepted);

// Copies the name field and the options of form 1's block into the bulletin.
void TakeNameBlock(Bulletin& bulletin, const FormBlock& block);

// Why a name field cannot be used: it is blank or holds characters that cannot stand in a
// plain file name. Nothing when the name may be used.
std::optional<std::string> CheckBulletinName(const std::string& nameField);

}  // namespace tk
