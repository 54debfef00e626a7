#include "document/body.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <vector>

#include "kit/modal.h"

namespace tk {

void CreateBodyIfAbsent() {
  if (FileExists(kBodyFile)) return;
  OutFile created(kBodyFile, OutFile::Mode::Append, kLocBodyCreate);
  created.Commit();
}

void DeleteBodyFile() { DeleteFile(kBodyFile, kLocBodyDelete); }

namespace {

// Copies the lines of in to out, each ending with CR LF (CR LF, LF or a lone CR end a line in
// the input; a last line without an end gets one). The bytes go through a piece at a time, so
// a line of any length needs no more memory than the buffer. With dropEmptyLastLine an empty
// line that is the last line of the input is left out. True when anything was written.
bool CopyLines(InFile& in, OutFile& out, bool dropEmptyLastLine) {
  std::vector<char> buf(1 << 16);
  bool inLine = false;     // part of the current line is written
  bool heldEmpty = false;  // an empty line waits until a further line shows it was not the last
  bool afterCR = false;    // a LF right after a CR belongs to the same line end
  bool any = false;
  auto endLine = [&] {
    if (heldEmpty) {
      out.Write("\r\n");
      heldEmpty = false;
    }
    if (!inLine && dropEmptyLastLine) {
      heldEmpty = true;
      return;
    }
    out.Write("\r\n");
    inLine = false;
    any = true;
  };
  while (size_t n = in.Read(buf.data(), buf.size())) {
    const char* b = buf.data();
    size_t i = 0;
    size_t kept = 0;  // bytes [kept, i) go out as they came in and are not written yet
    auto writeKept = [&] {
      if (i > kept) out.Write(std::string_view(b + kept, i - kept));
      kept = i;
    };
    while (i < n) {
      const char c = b[i];
      if (c == '\n' || c == '\r') {
        writeKept();
        if (!(c == '\n' && afterCR)) endLine();
        afterCR = c == '\r';
        kept = ++i;
        continue;
      }
      afterCR = false;
      if (heldEmpty) {
        out.Write("\r\n");
        heldEmpty = false;
      }
      const size_t j = static_cast<size_t>(FindLineEnd(b + i, b + n) - b);
      any = true;
      if (j + 1 < n && b[j] == '\r' && b[j + 1] == '\n') {
        // A line that already ends with CR LF goes out unchanged, with the lines around it.
        i = j + 2;
        inLine = false;
        continue;
      }
      inLine = true;
      i = j;
    }
    writeKept();
  }
  if (inLine) out.Write("\r\n");
  return any;
}

}  // namespace

PrivateBody::~PrivateBody() {
  if (fd_ >= 0) ::close(fd_);
}

void PrivateBody::Replace(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

InFile OpenBody(Program& program, int location) {
  if (program.automatic()) {
    if (!program.privateBody.held()) {
      OutFile empty = StartBody(program, location);
      CommitBody(program, empty);
    }
    int fd = ::dup(program.privateBody.fd());
    if (fd < 0) ThrowFileError(location, kBodyFile, errno);
    return InFile::Adopt(fd, kBodyFile, location);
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
  if (program.automatic()) program.privateBody.Replace(body.ReleaseDescriptor());
}

bool CopyIntoBody(Program& program, const std::string& from, int location) {
  OutFile out = StartBody(program, location);
  if (!CopyFile(from, out, location)) return false;
  CommitBody(program, out);
  return true;
}

void CopyBodyLines(Program& program, OutFile& out, bool dropEmptyLastLine, int readLocation) {
  InFile in = OpenBody(program, readLocation);
  CopyLines(in, out, dropEmptyLastLine);
}

namespace {

// True when both names lead to one existing file (links and other spellings included).
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(ResolveName(a).c_str(), &sa) != 0 || ::stat(ResolveName(b).c_str(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void ImportBody(Program& program) {
  Kit& kit = program.kit;
  std::string text(46, ' ');
  {
    ModalWindow prompt(kit, 4, 60, MakeAttr(0, 7), 1, 1, 1, wopt::CloseBoxCloses);
    if (!prompt) return;
    kit.SelectWindow(prompt.handle());
    kit.PrintAtWindowColor(1, 2, "Enter filename to import ");
    kit.ShowWindow(prompt.handle(), 10, 10, 25, 80);
    if (kit.InputLine(12, 12, MakeAttr(7, 0), text, 0) != 1) return;
  }
  ImportFile(program, text);
}

void ImportFile(Program& program, const std::string& typed) {
  std::string name = CleanText(typed);
  if (name.empty()) return;
  if (!FileExists(name)) {
    program.MessageLine("File " + name + " Not Found!");
    return;
  }
  if (SameFile(name, kBodyFile)) {
    program.MessageLine("File " + name + " Is The Body Itself - Not Imported!");
    return;
  }
  InFile in(name, kLocImportRead);
  // The body is rewritten whole beside the old one and put in its place at the end, so a
  // failed import leaves the body exactly as it was.
  OutFile out(kBodyFile, OutFile::Mode::Replace, kLocImportAppend);
  if (FileExists(kBodyFile)) {
    InFile old(kBodyFile, kLocImportAppend);
    std::vector<char> buf(1 << 16);
    while (size_t n = old.Read(buf.data(), buf.size())) out.Write(std::string_view(buf.data(), n));
  }
  bool any = CopyLines(in, out, false);
  out.Commit();
  if (any) program.bulletin.Modified = 1;
  program.MessageLine("File " + name + " Succesfully Imported!");
}

}  // namespace tk
