// File services: the one name resolver, reading, atomic and appending writes, private
// unnamed files, the fault seam.
#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/errors.h"

namespace tk {

// A failed file operation: which file, why, the trap's error number and the place
// in the program (the location numbers of kit/errors.h).
class FileError : public std::runtime_error {
 public:
  FileError(int number, int location, std::string file, std::string reason);
  int number;
  int location;
  std::string file;
  std::string reason;
};

// Maps an errno value to the trap's error number.
int ErrorNumberFromErrno(int err);
[[noreturn]] void ThrowFileError(int location, const std::string& file, int err);

// The one name resolver. Takes a DOS name ("\" or "/" separated, trailing blanks of
// base name and extension not part of the name) and gives the path to use: each
// component that does not exist under its exact spelling matches an entry of the
// same name in another letter case; what matches nothing is kept as given.
std::string ResolveName(std::string_view dosName);
// The same, with what the resolver learnt on the way: found when the resolved path was seen to
// exist, st then holding what lstat said of it.
struct Resolution {
  std::string path;
  bool found = false;
  struct stat st {};
  // When not found: the errno of the lstat of path itself, when the resolver made it (0: it
  // made none, path being another spelling than the name as given).
  int missing = 0;
};
Resolution ResolveFile(std::string_view dosName);
// What the resolver asks in place of a listing of the current folder ("."), for a name missing
// under its own spelling: true with the entry that matches it in another letter case (empty:
// none), or false when only a listing can tell. Unset (the default), the folder is listed.
using FolderLookup = std::function<bool(const std::string& name, std::string& found)>;
void SetFolderLookup(FolderLookup lookup);

// Only plain files are read or written under the program's names: a pipe, device, socket or
// folder is refused with kErrPathAccess and a reason that says what it is, and opening one
// never waits (a pipe without a writer would hold up an automatic run for good).
// Writes all of [p, p + n) to fd, going on after an interrupted write; 0 or the errno of the
// failed write. Only write(2) is called, so a signal handler may use it too.
int WriteAll(int fd, const char* p, size_t n);

// The kernel's rule for links in sticky folders, applied to every link under one of the
// program's names: a link is followed when it belongs to the user who follows it or to the
// owner of the folder it is in. Any other could have been put there to turn a write elsewhere.
bool MayFollowLink(unsigned linkOwner, unsigned folderOwner, unsigned follower);

bool FileExists(std::string_view name);
// The same for a name the caller has resolved already (resolved is ResolveFile(name)).
bool FileExists(const Resolution& resolved);
// The first CR or LF of [p, stop), or stop when there is none.
const char* FindLineEnd(const char* p, const char* stop);
// Cuts the next line off text as InFile::ReadLine reads it from a file: without its end (CR LF,
// LF or CR), a last line without an end only when it is not empty; false when text is empty.
bool CutLine(std::string_view& text, std::string_view& line);
// Deletes the file (or the link's own name) when it exists; a failure other than absence
// throws, and so does a name that is a pipe, device, socket or folder.
void DeleteFile(std::string_view name, int location);
// Copies from to to (to replaced as by a save); false when from cannot be read or is not a
// plain file.
bool CopyFile(std::string_view from, std::string_view to, int location);

struct FileNameParts {
  std::string drive, directory, base, extension;  // extension includes its "."
};
FileNameParts SplitFileName(std::string_view path);

// Removes the hidden names that saves in progress have given their temporary files. Safe in a
// signal handler: it only calls unlink() over a fixed table, so a run ended by a signal leaves
// none of them behind. A temporary file has such a name only for a short moment (between
// linking it in and renaming it over the target), or, on a file system without unnamed files,
// from its creation to its rename.
void RemovePendingTemporaryFiles() noexcept;

// Kinds of file operation, for the fault seam. Sync is the flush of a file or a folder to the
// disk; for the temporary file of a save, Open is consulted with the folder it is made in.
enum class FileOp { Open, Read, Write, Flush, Sync, Rename, Delete };
// The fault seam: a hook that may make any file operation fail with the errno it returns
// (0 lets the operation go on). Tests set it; the program never does.
using FaultHook = std::function<int(FileOp op, const std::string& path)>;
void SetFaultHook(FaultHook hook);
int InjectedFault(FileOp op, const std::string& path);

// A file open for reading, closed by its destructor.
class InFile {
 public:
  InFile() = default;
  // Opens name for reading; throws FileError when it cannot be opened.
  InFile(std::string_view name, int location);
  // The same for a name the caller has resolved already (resolved is ResolveFile(name)).
  InFile(std::string_view name, const Resolution& resolved, int location);
  // Reads from fd, which the InFile then owns, from byte offset on (so a caller may adopt
  // dup(fd) of the same file again); name is used in messages. Throws FileError when fd is not
  // open; a descriptor that cannot be read from there fails at the first read.
  static InFile Adopt(int fd, std::string name, int location, long long offset = 0);
  InFile(InFile&&) noexcept;
  InFile& operator=(InFile&&) noexcept;
  ~InFile();
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  // Reads one line without its end (CR LF, LF or CR); false at end of file.
  // A last line without line end counts as a line when it is not empty.
  bool ReadLine(std::string& line);
  // Reads up to n bytes; returns the count read (0 at end).
  size_t Read(char* buf, size_t n);
  // Reads exactly n bytes or throws kErrPastEnd.
  void ReadExact(char* buf, size_t n);
  // Reads exactly n bytes from byte offset on, wherever the stream stands (which it leaves
  // where it was), or throws kErrPastEnd: a record of a large file without the bytes before it.
  void ReadExactAt(char* buf, size_t n, long long offset);
  // Reads up to n bytes from byte offset on, as ReadExactAt does; the bytes read, fewer only
  // where the file ends.
  size_t ReadAt(char* buf, size_t n, long long offset);
  long long Size() const;
  // The size of a buffer to read the rest of the file by: most, or the rest when that is shorter
  // (a page at least). A file that grows meanwhile is still read whole, in more pieces.
  size_t BlockFor(size_t most) const;
  // The byte offset in the file just past what was handed out so far.
  long long Position() const;
  // The open file's descriptor (still the InFile's own), -1 when none is open. The InFile reads
  // at offsets of its own (pread): the descriptor's file offset is never moved.
  int Descriptor() const;
  const std::string& path() const { return path_; }

 private:
  friend bool CopyFile(std::string_view, std::string_view, int);
  // Reads up to n bytes at offset_ in one call and moves on; 0 at the end, which then stays.
  size_t ReadOnce(char* buf, size_t n);
  // Refills buf_ from the file; false at its end.
  bool Fill();
  int fd_ = -1;
  long long offset_ = 0;  // where the next read from the file starts
  bool atEnd_ = false;
  // Lines are cut out of this buffer a block at a time; Read takes what it still holds first.
  std::unique_ptr<char[]> buf_;
  size_t pos_ = 0, end_ = 0;
  std::string path_;
  std::string name_;
  int location_ = 0;
};

// A file being written.
//
// Replace writes an unnamed temporary file in the target's folder; Commit puts it on the disk,
// links it in under a hidden name, renames that over the target and puts the folder on the
// disk, so a failed or killed save leaves the old file whole and nothing beside it. The new
// file keeps the old one's owner, group and mode where the process may set them; a target
// with other hard links is instead rewritten in place once the new text is safe in the
// temporary file, so that every link sees it. A link is followed to the file it names.
//
// Append adds to the end of the file in place (created when absent).
//
// Private is an unnamed file that is never linked anywhere (in the current folder, else in
// $TMPDIR or /tmp): Commit flushes it and ReleaseDescriptor hands it over.
class OutFile {
 public:
  enum class Mode { Replace, Append, Private };
  OutFile() = default;
  OutFile(std::string_view name, Mode mode, int location);
  // The same for a name the caller has resolved already (resolved is ResolveFile(name)): a name
  // that is not there yet costs a listing of its folder at each resolution.
  OutFile(std::string_view name, const Resolution& resolved, Mode mode, int location);
  // Appends to a descriptor the caller opened and hands over (closed with the file); name is
  // the file's name in messages.
  OutFile(int fd, std::string_view name, int location);
  OutFile(OutFile&&) noexcept;
  OutFile& operator=(OutFile&&) noexcept;
  ~OutFile();  // removes an uncommitted temporary file
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  // Small pieces are gathered in the file's buffer; a piece of 16 KB or more goes to the file in
  // one call of its own, after what the buffer holds.
  void Write(std::string_view bytes);
  void WriteLine(std::string_view line) { Write(line); Write("\r\n"); }
  // Pushes what was written so far to the file (the log flushes after every line).
  void Flush();
  // Flushes (and for Replace puts the file in place); throws on failure.
  void Commit();
  // Takes an exclusive lock on the open file (meant for the log, which the automatic runs of
  // one folder share), waiting for it up to timeoutMs (the wait is woken by SIGALRM from the
  // real-time timer, which it borrows for the time); false when another holder kept it that
  // long. The lock lasts until the file is closed.
  bool LockExclusive(int timeoutMs);
  // A private file's descriptor, which the caller then owns (the file is committed first if it
  // was not); -1 once it has been handed over.
  int ReleaseDescriptor();
  // Adds length bytes of the open file from, starting at its byte offset, to what was written,
  // copied inside the kernel where it can (else read and written a block at a time). fromName
  // and readLocation name a failed read of from; a from that ends early is kErrPastEnd.
  void CopyFrom(int from, long long offset, long long length, const std::string& fromName,
                int readLocation);
  // A new descriptor of the file being replaced, open for reading, which the caller owns: after
  // Commit it still reads the new text (the renamed file, or for a target with other hard links
  // the complete temporary file whose text was written over it). -1 in the other modes.
  int DuplicateDescriptor() const;
  const std::string& path() const { return path_; }

 private:
  friend bool CopyFile(std::string_view, std::string_view, int);
  // seen is what the resolver saw of path_ when it is a plain file, else null.
  void OpenReplacement(const struct stat* seen);
  void OpenPrivate();
  int RewriteTarget();
  int SyncFolder();
  void Abandon() noexcept;
  // Writes what the buffer holds; 0 or the errno of the failed write.
  int Drain();
  // Counts n bytes passed to the file, starting the writeback of a saved file as they grow.
  void Wrote(size_t n);
  // Abandons the file and throws the failure err of an operation on it.
  [[noreturn]] void Fail(int err);
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;  // bytes written but not yet passed to the file
  size_t held_ = 0;
  long long written_ = 0;        // bytes passed to the file descriptor
  long long writebackFrom_ = 0;  // where the writeback not yet started begins
  Mode mode_ = Mode::Replace;
  std::string path_;    // final path
  std::string folder_;  // the folder of path_ in Replace mode
  std::string temp_;    // the temporary file's hidden name, while it has one
  int pendingSlot_ = -1;         // temp_'s entry in the table of pending names
  bool rewriteTarget_ = false;   // the target has other hard links: written over in place
  int privateFd_ = -1;           // a committed private file, until it is handed over
  std::string name_;  // name as the program gave it, for messages
  int location_ = 0;
};

}  // namespace tk
