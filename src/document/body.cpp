#include "document/body.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "document/bodylines.h"
#include "services/cp437.h"


namespace tk {

void CreateBodyIfAbsent() {
  if (FileExists(kBodyFile)) return;
  OutFile created(kBodyFile, OutFile::Mode::Append, loc::kBodyCreate);
  created.Commit();
}

void DeleteBodyFile() { DeleteFile(kBodyFile, loc::kBodyDelete); }

PrivateBody::~PrivateBody() {
  if (fd_ >= 0) ::close(fd_);
  ForgetLines();
}

void PrivateBody::ForgetLines() {
  if (linesFd_ >= 0) ::close(linesFd_);
  linesFd_ = -1;
}

void PrivateBody::KeepLines(int fd, long long offset, long long length, bool droppedEmptyLine,
                            std::string name) {
  // The same body, its lines made CR LF: the bytes that start codes are the ones it had.
  ForgetLines();
  linesFd_ = fd;
  linesOffset_ = offset;
  linesLength_ = length;
  linesDropped_ = droppedEmptyLine;
  linesName_ = std::move(name);
}

void PrivateBody::Replace(int fd) {
  ForgetLines();
  leads_ = -1;
  unlooked_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  offset_ = 0;
  own_ = true;
  name_ = kBodyFile;
}

void PrivateBody::Borrow(int fd, long long offset, long long size, bool fromCommandLine,
                         std::string name) {
  ForgetLines();
  leads_ = -1;
  unlooked_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  offset_ = offset;
  size_ = size;
  own_ = false;
  fromCommandLine_ = fromCommandLine;
  name_ = std::move(name);
}

namespace {

// A file with more than one name is rewritten in place by a save through any of them (so that
// every name sees the new text), and a held descriptor would then read the new text instead
// of the body. Such a file is not read where it is.
bool MayBeRewrittenInPlace(int fd) {
  struct stat st;
  return ::fstat(fd, &st) != 0 || st.st_nlink > 1;
}

int Duplicate(int fd, const std::string& name, int location) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) ThrowFileError(location, name, errno);
  return copy;
}

// A body read to its end from a file another program may change (the /T file, the loaded
// bulletin file) that was size bytes long when it was opened: a file cut short or grown while
// it was read would give a part of one text, or two texts, so the read fails.
void CheckReadWhole(const InFile& in, long long size, const std::string& name, int location) {
  if (in.Position() != size || in.Size() != size)
    throw FileError(kErrDeviceIO, location, name, "changed size while it was read");
}

// Copies the rest of in (size bytes long when it was opened) into a new body of the run's own.
void KeepPrivately(Program& program, InFile& in, long long size, const std::string& name,
                   int location) {
  const bool unlooked = program.run.privateBody.unlooked();
  OutFile body = StartBody(program, location);
  const auto buf = std::make_unique_for_overwrite<char[]>(1 << 16);
  while (size_t n = in.Read(buf.get(), 1 << 16)) body.Write(std::string_view(buf.get(), n));
  CheckReadWhole(in, size, name, location);
  CommitBody(program, body);
  // The same bytes: a look still owed is owed by the copy.
  if (unlooked) program.run.privateBody.NoteUnlooked();
}

}  // namespace

void HoldBody(Program& program, InFile& in, long long offset, std::string name, int location) {
  const long long size = in.Size();
  if (MayBeRewrittenInPlace(in.Descriptor())) {
    KeepPrivately(program, in, size, name, location);
    return;
  }
  program.run.privateBody.Borrow(Duplicate(in.Descriptor(), name, location), offset, size, false,
                             std::move(name));
}

namespace {

void ReportUnmapped(Program& program, const ConvertedText& converted) {
  if (converted.unmapped > 0)
    program.MessageLine(UnmappedMessage(converted.unmapped, converted.firstUnmappedLine));
}

// The run's body, converted from UTF-8 in place of itself.
void ConvertBody(Program& program, int location) {
  InFile raw = OpenBody(program, location);
  OutFile body = StartBody(program, location);
  const ConvertedText converted = CopyUtf8AsCp437(raw, body);
  CommitBody(program, body);
  ReportUnmapped(program, converted);
}

// Standard input, taken in whole as the run's own body (a pipe cannot be read twice), then
// converted when it reads as UTF-8.
bool TakeBodyFromInput(Program& program, int location) {
  if (::isatty(0)) return false;
  const TextCharset forced = CharsetFromEnvironment();
  OutFile body = StartBody(program, location);
  Utf8Check check;
  const auto buf = std::make_unique_for_overwrite<char[]>(1 << 18);
  for (;;) {
    const ssize_t n = ::read(0, buf.get(), 1 << 18);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    const std::string_view block(buf.get(), static_cast<size_t>(n));
    if (forced == TextCharset::Detect && !check.invalid()) check.Feed(block);
    body.Write(block);
  }
  CommitBody(program, body);
  program.run.privateBody.KeepOverLoad();
  if (forced == TextCharset::Utf8 || (forced == TextCharset::Detect && check.ReadsAsUtf8()))
    ConvertBody(program, location);
  return true;
}

// The body as it lies, for a reader that looks at it as it copies it (or has looked already).
InFile OpenBodyAsIs(Program& program, int location) {
  PrivateBody& body = program.run.privateBody;
  if (!body.held()) {
    OutFile empty = StartBody(program, location);
    CommitBody(program, empty);
  }
  if (!body.own() && MayBeRewrittenInPlace(body.fd())) {
    // Given another name since it was opened: taken in now, before a save can change it.
    InFile held = InFile::Adopt(Duplicate(body.fd(), body.name(), location), body.name(),
                                location, body.offset());
    KeepPrivately(program, held, body.size(), body.name(), location);
  }
  return InFile::Adopt(Duplicate(body.fd(), body.name(), location), body.name(), location,
                       body.offset());
}

// What a look at a /T body found, taken into the run: the leads noted for the display file, or,
// for a text that reads as UTF-8, the body converted into a file of the run's own.
void SettleLook(Program& program, const TextLook& look, int location) {
  PrivateBody& body = program.run.privateBody;
  if (!look.utf8) {
    body.NoteLeads(look.leads);
    return;
  }
  // Converted code page 437 can hold leads the UTF-8 did not (U+2190 becomes ESC): the
  // converted body's own are noted by the copy that reads it next.
  const std::string name = body.name();
  const long long size = body.size();
  const bool borrowed = !body.own();
  InFile text = InFile::Adopt(Duplicate(body.fd(), name, location), name, location, body.offset());
  OutFile converted = StartBody(program, location);
  const ConvertedText result = CopyUtf8AsCp437(text, converted);
  if (borrowed) CheckReadWhole(text, size, name, location);
  CommitBody(program, converted);
  body.KeepOverLoad();
  ReportUnmapped(program, result);
}

// The look at a /T body that was put off, made now by itself, for a reader that needs it first.
void LookNow(Program& program, int location) {
  if (!program.run.privateBody.unlooked()) return;
  InFile in = OpenBodyAsIs(program, location);
  const TextLook look = LookAtText(in);
  SettleLook(program, look, location);
}

}  // namespace

bool TakeBodyFrom(Program& program, const std::string& from, int location) {
  try {
    if (from == "-") return TakeBodyFromInput(program, location);
    InFile in(from, location);
    const long long size = in.Size();
    // The file is read where it is. Whether it reads as UTF-8 and which codes it holds are
    // seen by the first pass that reads it (the save's copy, which starts again should the
    // text be UTF-8), so a body of code page 437 bytes or plain ASCII is read once.
    program.run.privateBody.Borrow(Duplicate(in.Descriptor(), from, location), 0, size, true, from);
    program.run.privateBody.NoteUnlooked();
    if (CharsetFromEnvironment() == TextCharset::Utf8) LookNow(program, location);
    return true;
  } catch (const FileError&) {
    return false;
  }
}

InFile OpenBody(Program& program, int location) {
  if (program.automatic()) {
    LookNow(program, location);
    return OpenBodyAsIs(program, location);
  }
  CreateBodyIfAbsent();
  return InFile(kBodyFile, location);
}

OutFile StartBody(Program& program, int location) {
  if (program.automatic()) return OutFile(kBodyFile, OutFile::Mode::Private, location);
  return OutFile(kBodyFile, OutFile::Mode::Replace, location);
}

void CommitBody(Program& program, OutFile& body) {
  body.Commit();
  if (program.automatic()) program.run.privateBody.Replace(body.ReleaseDescriptor());
}


void WriteEditCopy() {
  CreateBodyIfAbsent();
  InFile in(kBodyFile, loc::kEditCopy);
  OutFile copy(kEditCopyFile, OutFile::Mode::Replace, loc::kEditCopy);
  const auto buf = std::make_unique_for_overwrite<char[]>(1 << 16);
  while (size_t n = in.Read(buf.get(), 1 << 16)) copy.Write(Cp437ToUtf8Text(std::string_view(buf.get(), n)));
  copy.Commit();
}

ConvertedText TakeBackEditCopy() {
  ConvertedText converted;
  {
    InFile look(kEditCopyFile, loc::kEditCopy);
    const bool utf8 = ReadsAsUtf8(look);
    InFile in(kEditCopyFile, loc::kEditCopy);
    OutFile body(kBodyFile, OutFile::Mode::Replace, loc::kEditCopy);
    if (utf8) {
      converted = CopyUtf8AsCp437(in, body);
    } else {
      const auto buf = std::make_unique_for_overwrite<char[]>(1 << 16);
      while (size_t n = in.Read(buf.get(), 1 << 16)) body.Write(std::string_view(buf.get(), n));
    }
    body.Commit();
  }
  DeleteFile(kEditCopyFile, loc::kEditCopy);
  return converted;
}

CopiedLines CopyBodyLines(Program& program, OutFile& out, bool dropEmptyLastLine, int readLocation,
                          bool* bodyChanged, AlsoCopy* also) {
  PrivateBody& body = program.run.privateBody;
  if (bodyChanged) *bodyChanged = false;
  if (program.automatic() && body.linesKept()) {
    // The lines a save of this run has already made: copied as they are.
    if (also) also->failed = true;
    out.CopyFrom(body.linesFd(), body.linesOffset(), body.linesLength(), body.linesName(),
                 readLocation);
    CopiedLines copied{body.linesLength(), body.linesDroppedEmptyLine()};
    if (copied.droppedEmptyLine && !dropEmptyLastLine) {
      out.Write("\r\n");
      copied.bytes += 2;
      copied.droppedEmptyLine = false;
    }
    return copied;
  }
  if (program.automatic() && bodyChanged) {
    // A save's copy looks at the text as it goes: the code leads the display file asks about
    // are noted, and a /T text nobody has looked at yet is seen to be UTF-8 or not. A UTF-8
    // text is converted, and what was copied of it is not the body.
    const bool unlooked = body.unlooked();
    InFile in = unlooked ? OpenBodyAsIs(program, readLocation) : OpenBody(program, readLocation);
    TextLooker look;
    const CopiedLines copied = CopyLines(in, out, dropEmptyLastLine, &look, also);
    if (!body.own()) CheckReadWhole(in, body.size(), body.name(), readLocation);
    const TextLook found = look.Result();
    if (!unlooked) {
      body.NoteLeads(found.leads);
    } else {
      SettleLook(program, found, readLocation);
      *bodyChanged = found.utf8;
      if (found.utf8 && also) also->failed = true;
    }
    return copied;
  }
  if (also) also->failed = true;
  InFile in = OpenBody(program, readLocation);
  const CopiedLines copied = CopyLines(in, out, dropEmptyLastLine);
  if (program.automatic() && !body.own())
    CheckReadWhole(in, body.size(), body.name(), readLocation);
  return copied;
}

}  // namespace tk
