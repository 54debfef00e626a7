#include "document/body.h"

#include <unistd.h>

#include <cerrno>

#include "document/bodylines.h"


namespace tk {

void CreateBodyIfAbsent() {
  if (FileExists(kBodyFile)) return;
  OutFile created(kBodyFile, OutFile::Mode::Append, kLocBodyCreate);
  created.Commit();
}

void DeleteBodyFile() { DeleteFile(kBodyFile, kLocBodyDelete); }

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

}  // namespace tk
