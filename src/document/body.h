// The body work file TESSERA2.DTA, which holds the body of the current bulletin.
#pragma once
#include "document/bodylines.h"
#include "document/program.h"

namespace tk {

// The sysop's UTF-8 editor edits this copy of the body, never the body work file itself, which
// keeps its code page 437 text until the copy comes back. One found at a start is kept under
// kKeptEditCopyFile.
constexpr const char* kEditCopyFile = "TESSERA2.UTF";
constexpr const char* kKeptEditCopyFile = "TESSERA2.USV";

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
// Automatic mode: the body is the plain file from ("-": standard input), and a load of the
// bulletin file no longer replaces it; false, with the body unchanged, when from cannot be
// opened. A file of code page 437 bytes is read where it is; one read as UTF-8 (ReadsAsUtf8) is
// taken into a file of the run's own as code page 437, once the first read of it has seen so,
// and standard input is always taken in, a block at a time. Characters without a code page 437
// form are reported as a message line.
bool TakeBodyFrom(Program& program, const std::string& from, int location);

// The body work file as UTF-8 in the edit copy (bytes below 0x80 as they are), which it
// replaces.
void WriteEditCopy();
// The edit copy, read by the ReadsAsUtf8 rule, in place of the body work file (whole or not at
// all), and removed.
ConvertedText TakeBackEditCopy();

// Writes every line of the body, each followed by CR LF, to out. With dropEmptyLastLine an
// empty line that is the last line of the body is left out. readLocation names the caller for a
// failed read. In automatic mode, lines a save has kept (PrivateBody::KeepLines) are copied
// from where it wrote them. A save gives bodyChanged: its copy then looks at the text, noting
// its code leads, and a /T body nobody has looked at yet that turns out to be UTF-8 is
// converted and *bodyChanged set: what went to out is not the body, and out is to be written
// anew. With also, the lines go to a second file as they are copied (failed set where they did
// not, or were not the body).
CopiedLines CopyBodyLines(Program& program, OutFile& out, bool dropEmptyLastLine, int readLocation,
                          bool* bodyChanged = nullptr, AlsoCopy* also = nullptr);

}  // namespace tk
