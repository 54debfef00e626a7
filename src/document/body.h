// The body work file TESSERA2.DTA, which holds the body of the current bulletin.
#pragma once
#include "document/bodylines.h"
#include "document/program.h"

namespace tk {

// An absent body work file is an empty body: the readers create it empty first.
void CreateBodyIfAbsent();
void DeleteBodyFile();

// The body of the current bulletin: TESSERA2.DTA for the interactive program (created empty
// when absent), the run's private file in automatic mode (empty before anything was loaded).
InFile OpenBody(Program& program, int location);
// A new body is written into the file StartBody gives and takes the old one's place only when
// CommitBody is reached, so a failed write leaves the body as it was.
OutFile StartBody(Program& program, int location);
void CommitBody(Program& program, OutFile& body);
// Automatic mode: the body is the rest of in from offset on (in has read nothing past it),
// read there by every later pass; a file with other hard links is copied into the run's own
// file instead. name is used in messages.
void HoldBody(Program& program, InFile& in, long long offset, std::string name, int location);
// Automatic mode: the body is the plain file from, read where it is, and a load of the bulletin
// file no longer replaces it; false, with the body unchanged, when from cannot be opened.
bool TakeBodyFrom(Program& program, const std::string& from, int location);

// Writes every line of the body, each followed by CR LF, to out. With dropEmptyLastLine an
// empty line that is the last line of the body is left out. readLocation names the caller for a
// failed read. In automatic mode, lines a save has kept (PrivateBody::KeepLines) are copied
// from where it wrote them.
CopiedLines CopyBodyLines(Program& program, OutFile& out, bool dropEmptyLastLine, int readLocation);

}  // namespace tk
