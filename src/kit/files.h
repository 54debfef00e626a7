// File services: the one name resolver, reading, atomic and appending writes, the fault seam.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

// Error numbers of the automatic-mode error trap, by kind of failure.
enum ErrorNumber : int {
  kErrBadValue = 5,
  kErrOutOfMemory = 7,
  kErrIndex = 9,
  kErrBadFileNumber = 52,
  kErrFileNotFound = 53,
  kErrBadFileMode = 54,
  kErrFileOpen = 55,
  kErrDeviceIO = 57,
  kErrFileExists = 58,
  kErrDiskFull = 61,
  kErrPastEnd = 62,
  kErrBadFileName = 64,
  kErrTooManyFiles = 67,
  kErrDeviceUnavailable = 68,
  kErrPermission = 70,
  kErrDiskNotReady = 71,
  kErrMedia = 72,
  kErrPathAccess = 75,
  kErrPathNotFound = 76,
};

// A failed file operation: which file, why, the trap's error number and the place
// in the program (the location numbers are listed in the README).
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

// Removes the temporary files of writes still in progress; safe to call from a signal handler.
void RemovePendingTemporaryFiles() noexcept;

bool FileExists(std::string_view name);
// The first CR or LF of [p, stop), or stop when there is none.
const char* FindLineEnd(const char* p, const char* stop);
// Deletes the file when it exists; a failure other than absence throws.
void DeleteFile(std::string_view name, int location);
// Copies from to to (to replaced atomically); false when from cannot be read.
bool CopyFile(std::string_view from, std::string_view to, int location);

struct FileNameParts {
  std::string drive, directory, base, extension;  // extension includes its "."
};
FileNameParts SplitFileName(std::string_view path);

// Kinds of file operation, for the fault seam.
enum class FileOp { Open, Read, Write, Flush, Rename, Delete };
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
  long long Size() const;
  const std::string& path() const { return path_; }

 private:
  friend bool CopyFile(std::string_view, std::string_view, int);
  // Refills buf_ from the file; false at its end.
  bool Fill();
  std::FILE* f_ = nullptr;
  std::unique_ptr<char[]> stdioBuffer_;  // the stream's own buffer, sized by the program
  // Lines are cut out of this buffer a block at a time; Read takes what it still holds first.
  std::vector<char> buf_;
  size_t pos_ = 0, end_ = 0;
  std::string path_;
  std::string name_;
  int location_ = 0;
};

// A file being written. Replace mode writes a temporary file beside the target and
// renames it over the target on Commit, so a failed write leaves the old file whole;
// Append mode adds to the end of the file in place (created when absent).
class OutFile {
 public:
  // InPlace is what Replace becomes for a target that is not a plain file.
  enum class Mode { Replace, Append, InPlace };
  OutFile() = default;
  OutFile(std::string_view name, Mode mode, int location);
  OutFile(OutFile&&) noexcept;
  OutFile& operator=(OutFile&&) noexcept;
  ~OutFile();  // removes an uncommitted temporary file
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  void Write(std::string_view bytes);
  void WriteLine(std::string_view line) { Write(line); Write("\r\n"); }
  // Pushes what was written so far to the file (the log flushes after every line).
  void Flush();
  // TEMPORARY (replaced by the saves branch): an exclusive lock, waiting at most timeoutMs.
  bool LockExclusive(int timeoutMs);
  // Flushes (and for Replace renames into place); throws on failure.
  void Commit();
  const std::string& path() const { return path_; }

 private:
  friend bool CopyFile(std::string_view, std::string_view, int);
  void Abandon() noexcept;
  // Abandons the file and throws the failure err of an operation on it.
  [[noreturn]] void Fail(int err);
  std::FILE* f_ = nullptr;
  std::unique_ptr<char[]> stdioBuffer_;  // the stream's own buffer, sized by the program
  Mode mode_ = Mode::Replace;
  std::string path_;  // final path
  std::string temp_;  // temporary path in Replace mode
  std::string name_;  // name as the program gave it, for messages
  int location_ = 0;
};

}  // namespace tk
