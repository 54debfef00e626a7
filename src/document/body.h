// The body work file TESSERA2.DTA, which holds the body of the current bulletin, and import.
#pragma once
#include "document/program.h"

namespace tk {

// Location numbers of the body work file's work.
constexpr int kLocBodyCreate = 150;    // creating an absent body work file
constexpr int kLocBodyDelete = 151;    // deleting it for a new bulletin
constexpr int kLocImportRead = 152;    // reading the file to import
constexpr int kLocImportAppend = 153;  // rewriting the body work file with the imported lines

// An absent body work file is an empty body: the readers create it empty first.
void CreateBodyIfAbsent();
void DeleteBodyFile();

// Writes every line of the body work file (created empty when absent), each followed by
// CR LF, to out, one line at a time. With dropEmptyLastLine an empty line that is the last
// line of the file is left out. readLocation names the caller for a failed read.
void CopyBodyLines(OutFile& out, bool dropEmptyLastLine, int readLocation);

// Menu code 404: asks for a file name and appends the lines of that file to the body.
void ImportBody(Program& program);
// The import itself, of the file name (blanks around it removed): appends its lines and
// reports; a missing file or the body work file itself is refused with a message.
void ImportFile(Program& program, const std::string& name);

}  // namespace tk
