/*
 * Opens, reads, writes, copies and deletes files under DOS-style names and reports failures as
 * FileError, with a number derived from errno. Names become paths through ResolveName, and the
 * file operations ask InjectedFault first, treating a nonzero answer like an errno of the real
 * call. InFile serves blocks and lines from one shared read position. OutFile in Replace mode
 * fills a temporary file that only Commit moves over the target; an object that fails or is
 * destroyed earlier removes it. CopyFile joins the two classes and works on their streams
 * directly.
 */
#include "kit/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tk {

namespace {

FaultHook& Hook() {
  // Built on the first call, so the hook exists even for code that runs during static
  // initialisation.
  static FaultHook hook;
  return hook;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Only a to z are folded; bytes above 127 must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat looks at a link itself, so a link whose target is gone still counts as existing and
  // DeleteFile can remove it.
  return ::lstat(path.c_str(), &st) == 0;
}

// Trailing blanks of the base name and of the extension are no part of a DOS name. "." and
// ".." name folders, not a base name and an extension: cut at their last dot, ".." would
// become ".".
std::string TrimDosComponent(std::string_view comp) {
  std::string c(comp);
  // For ".. " kept is 1 and no character up to it is anything but a dot, so the result is "..". A
  // name of blanks only gives npos and is trimmed to nothing below.
  const size_t kept = c.find_last_not_of(' ');
  if (kept != std::string::npos && kept < 2 && c.find_first_not_of('.') > kept)
    return c.substr(0, kept + 1);
  size_t dot = c.rfind('.');
  // A leading dot starts no extension: ".profile" is trimmed as a whole.
  if (dot == std::string::npos || dot == 0) {
    while (!c.empty() && c.back() == ' ') c.pop_back();
    return c;
  }
  std::string base = c.substr(0, dot), ext = c.substr(dot + 1);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  // "REPORT  .TXT " becomes "REPORT.TXT", and "NAME." loses its dot because the extension is
  // empty.
  return ext.empty() ? base : base + "." + ext;
}

std::string ErrnoText(int err) { return std::strerror(err); }

// Streams get a buffer of their own: given none, the C library picks the file system's block
// size (4 KB), and a large body then goes through in ten times as many system calls.
constexpr size_t kStreamBuffer = 1 << 16;

// setvbuf has to come before the first read or write on the stream. The caller must keep the
// returned buffer until the stream is closed, since stdio goes on using it.
std::unique_ptr<char[]> BufferStream(std::FILE* f) {
  auto buffer = std::make_unique<char[]>(kStreamBuffer);
  std::setvbuf(f, buffer.get(), _IOFBF, kStreamBuffer);
  return buffer;
}

}  // namespace

// The base class is initialised before the members, so the message is built while file_ and
// reason_ still hold their text.
FileError::FileError(int number_, int location_, std::string file_, std::string reason_)
    : std::runtime_error(file_ + ": " + reason_),
      number(number_), location(location_), file(std::move(file_)), reason(std::move(reason_)) {}

int ErrorNumberFromErrno(int err) {
  switch (err) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES: case EPERM: case EROFS: return kErrPermission;
    case ENOSPC: case EDQUOT: return kErrDiskFull;
    case EIO: return kErrDeviceIO;
    case EEXIST: return kErrFileExists;
    case EMFILE: case ENFILE: return kErrTooManyFiles;
    case ENAMETOOLONG: case EINVAL: return kErrBadFileName;
    case EISDIR: case EBUSY: return kErrPathAccess;
    case ENOMEM: return kErrOutOfMemory;
    case ENXIO: case ENODEV: return kErrDeviceUnavailable;
    // An errno without a case of its own is reported as a device error.
    default: return kErrDeviceIO;
  }
}

void ThrowFileError(int location, const std::string& file, int err) {
  int number = ErrorNumberFromErrno(err);
  // A file that cannot be found because its folder is missing is "path not found".
  if (err == ENOENT) {
    // A bare name, or one directly below the root, has no folder to check and stays "file not
    // found".
    std::string path = ResolveName(file);
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !Exists(path.substr(0, slash)))
      number = kErrPathNotFound;
  }
  throw FileError(number, location, file, ErrnoText(err));
}

void SetFaultHook(FaultHook hook) { Hook() = std::move(hook); }

int InjectedFault(FileOp op, const std::string& path) {
  const FaultHook& h = Hook();
  // An empty std::function would throw when called, so no hook means 0 and the operation goes on.
  return h ? h(op, path) : 0;
}

// With data/users.dat on disk, "DATA\Users.Dat" first matches DATA to data by scanning the current
// folder, then finds users.dat by scanning data/. An exact spelling wins without a scan; among
// several entries differing only in case, the first that readdir gives is taken.
std::string ResolveName(std::string_view dosName) {
  std::string name(dosName);
  for (char& c : name)
    if (c == '\\') c = '/';
  std::vector<std::string> comps;
  bool absolute = !name.empty() && name[0] == '/';
  size_t pos = 0;
  while (pos <= name.size()) {
    size_t next = name.find('/', pos);
    if (next == std::string::npos) next = name.size();
    std::string comp = TrimDosComponent(std::string_view(name).substr(pos, next - pos));
    // Empty components are dropped, so doubled and trailing separators vanish: "A\\B\" gives A/B.
    if (!comp.empty()) comps.push_back(comp);
    pos = next + 1;
  }
  std::string out = absolute ? "/" : "";
  bool searching = true;
  for (size_t i = 0; i < comps.size(); ++i) {
    const std::string& comp = comps[i];
    std::string dir = out.empty() ? "." : out;
    std::string chosen = comp;
    if (searching && comp != "." && comp != ".." && !Exists(out + comp)) {
      // If no entry matches, nothing below this component can exist either, so the remaining
      // components are taken as given without further scans.
      searching = false;
      if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
          if (SameIgnoringCase(e->d_name, comp)) {
            chosen = e->d_name;
            searching = true;
            break;
          }
        }
        ::closedir(d);
      }
    }
    out += chosen;
    if (i + 1 < comps.size()) out += "/";
  }
  // Only a name without components gets here, such as an empty or blank one; it is handed back
  // unchanged.
  if (out.empty()) out = name;
  return out;
}

const char* FindLineEnd(const char* p, const char* stop) {
  // The line end is looked for a short window at a time, so a text that uses only one of the
  // two end characters is not searched to its end for the other.
  while (p != stop) {
    size_t window = std::min<size_t>(static_cast<size_t>(stop - p), 256);
    auto* lf = static_cast<const char*>(std::memchr(p, '\n', window));
    // The CR is looked for only in front of the LF found, so one that turns up is the earlier of
    // the two: in "ab\r\ncd" the answer is offset 2.
    auto* cr = static_cast<const char*>(
        std::memchr(p, '\r', lf ? static_cast<size_t>(lf - p) : window));
    if (cr || lf) return cr ? cr : lf;
    p += window;
  }
  return stop;
}

bool FileExists(std::string_view name) {
  struct stat st;
  std::string path = ResolveName(name);
  // stat follows links, so a link to a plain file counts as a file while a folder or device does
  // not.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void DeleteFile(std::string_view name, int location) {
  std::string path = ResolveName(name);
  if (!Exists(path)) return;
  int err = InjectedFault(FileOp::Delete, path);
  if (err == 0 && ::unlink(path.c_str()) != 0) err = errno;
  // The file may vanish between the check and unlink; that is the wanted result, so ENOENT is no
  // failure.
  if (err != 0 && err != ENOENT) ThrowFileError(location, std::string(name), err);
}

// Trouble with the source gives false, trouble with the target throws. The source is opened first,
// so a missing one leaves the target untouched.
bool CopyFile(std::string_view from, std::string_view to, int location) {
  InFile in;
  try {
    in = InFile(from, location);
  } catch (const FileError&) {
    return false;
  }
  OutFile out(to, OutFile::Mode::Replace, location);
  // A plain file is copied inside the kernel, the bytes never passing through the program.
  // Where the kernel cannot copy (another kind of file system, a pipe, a file of the kernel's
  // own that claims no size) or a copy fails, the loop below goes on from where it stopped
  // and names the failure.
  struct stat st;
  const int inFd = fileno(in.f_), outFd = fileno(out.f_);
  if (::fstat(inFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      std::fflush(out.f_) == 0) {
    // The kernel advances done and leaves the source descriptor's own offset alone, while the
    // target's descriptor offset moves along with the data.
    off_t done = 0;
    for (;;) {
      if (InjectedFault(FileOp::Read, in.path_) != 0) return false;
      if (int err = InjectedFault(FileOp::Write, out.path_)) out.Fail(err);
      // Pieces of at most 8 MB let the fault hook be asked again before each one. Both 0 (end) and
      // -1 (failure) leave the loop, and the loop below tells them apart.
      ssize_t n = ::copy_file_range(inFd, &done, outFd, nullptr, size_t{1} << 23, 0);
      if (n <= 0) break;
    }
    // Both streams are set to where the kernel stopped. After a full copy the next Read finds the
    // end at once; after a partial one it carries on from done without repeating or skipping
    // bytes.
    if (done > 0 &&
        (::fseeko(in.f_, done, SEEK_SET) != 0 || ::fseeko(out.f_, done, SEEK_SET) != 0))
      out.Fail(errno);
  }
  std::vector<char> buf(kStreamBuffer);
  for (;;) {
    size_t n;
    try {
      n = in.Read(buf.data(), buf.size());
    } catch (const FileError&) {
      // Leaving without Commit lets the destructor of out remove the temporary file, so a replaced
      // target keeps its old content.
      return false;
    }
    if (n == 0) break;
    out.Write(std::string_view(buf.data(), n));
  }
  out.Commit();
  return true;
}

// "C:\DATA\LIST.OLD.TXT" splits into "C:", "\DATA\", "LIST.OLD" and ".TXT". Separators and the dot
// stay in their parts, so joining the four gives the path back. Unlike in name resolving,
// ".profile" is all extension with an empty base.
FileNameParts SplitFileName(std::string_view path) {
  FileNameParts p;
  std::string s(path);
  if (s.size() >= 2 && s[1] == ':') {
    p.drive = s.substr(0, 2);
    s = s.substr(2);
  }
  size_t sep = s.find_last_of("\\/");
  std::string file = sep == std::string::npos ? s : s.substr(sep + 1);
  if (sep != std::string::npos) p.directory = s.substr(0, sep + 1);
  size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    p.base = file;
  } else {
    p.base = file.substr(0, dot);
    p.extension = file.substr(dot);
  }
  return p;
}

// ---------------------------------------------------------------- InFile

InFile::InFile(std::string_view name, int location) : name_(name), location_(location) {
  path_ = ResolveName(name);
  int err = InjectedFault(FileOp::Open, path_);
  if (err == 0) {
    struct stat st;
    // fopen can open a folder for reading and fail only at the first read, so folders are refused
    // here.
    if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      err = EISDIR;
    } else {
      f_ = std::fopen(path_.c_str(), "rb");
      if (!f_) err = errno;
    }
  }
  if (err != 0) ThrowFileError(location, name_, err);
  stdioBuffer_ = BufferStream(f_);
}

InFile::InFile(InFile&& o) noexcept
    : f_(o.f_), stdioBuffer_(std::move(o.stdioBuffer_)), buf_(std::move(o.buf_)), pos_(o.pos_),
      end_(o.end_), path_(std::move(o.path_)), name_(std::move(o.name_)),
      location_(o.location_) {
  o.f_ = nullptr;
  // The moved-from object has lost its block, so its positions must say that nothing is held.
  o.pos_ = o.end_ = 0;
}

InFile& InFile::operator=(InFile&& o) noexcept {
  if (this != &o) {
    // The old stream is closed before its buffer is released by the assignment below.
    if (f_) std::fclose(f_);
    f_ = o.f_;
    o.f_ = nullptr;
    stdioBuffer_ = std::move(o.stdioBuffer_);
    buf_ = std::move(o.buf_);
    pos_ = o.pos_;
    end_ = o.end_;
    o.pos_ = o.end_ = 0;
    path_ = std::move(o.path_);
    name_ = std::move(o.name_);
    location_ = o.location_;
  }
  return *this;
}

InFile::~InFile() {
  if (f_) std::fclose(f_);
}

// Overwrites the block, so it may be called only once everything up to end_ has been used. The
// block is allocated on first need; a file read only through Read never gets one.
bool InFile::Fill() {
  if (buf_.empty()) buf_.resize(1 << 16);
  pos_ = 0;
  end_ = std::fread(buf_.data(), 1, buf_.size(), f_);
  if (end_ == 0 && std::ferror(f_)) ThrowFileError(location_, name_, errno ? errno : EIO);
  return end_ > 0;
}

size_t InFile::Read(char* buf, size_t n) {
  if (!f_ || n == 0) return 0;
  int err = InjectedFault(FileOp::Read, path_);
  if (err != 0) ThrowFileError(location_, name_, err);
  // What ReadLine has buffered comes first.
  size_t held = std::min(n, end_ - pos_);
  // If 100 bytes are asked for and 30 are held, those 30 are copied and 70 come from the stream,
  // which keeps mixed Read and ReadLine calls in file order.
  if (held > 0) std::memcpy(buf, buf_.data() + pos_, held);
  pos_ += held;
  if (held == n) return n;
  size_t got = std::fread(buf + held, 1, n - held, f_);
  if (got < n - held && std::ferror(f_)) ThrowFileError(location_, name_, errno ? errno : EIO);
  return held + got;
}

void InFile::ReadExact(char* buf, size_t n) {
  size_t got = Read(buf, n);
  // The bytes before the end are already in buf and consumed when this throws.
  if (got != n) throw FileError(kErrPastEnd, location_, name_, "the file ends early");
}

bool InFile::ReadLine(std::string& line) {
  line.clear();
  if (!f_) return false;
  int err = InjectedFault(FileOp::Read, path_);
  if (err != 0) ThrowFileError(location_, name_, err);
  for (;;) {
    // At the end of the file, text gathered so far is returned as the last line; the next call
    // finds nothing and gives false.
    if (pos_ == end_ && !Fill()) return !line.empty();
    const char* start = buf_.data() + pos_;
    const char* stop = buf_.data() + end_;
    const char* p = FindLineEnd(start, stop);
    line.append(start, p);
    pos_ += static_cast<size_t>(p - start);
    if (p == stop) continue;  // the line goes on in the next block
    // Steps over the end character. The test below reads *p before it calls Fill, which may
    // overwrite the block p points into.
    ++pos_;
    // CR LF is one line end, also when the LF starts the next block.
    if (*p == '\r' && (pos_ < end_ || Fill()) && buf_[pos_] == '\n') ++pos_;
    return true;
  }
}

long long InFile::Size() const {
  if (!f_) return 0;
  struct stat st;
  // Asks the open stream, not the path, so the size is that of the file opened even if another has
  // since taken its name.
  if (::fstat(fileno(f_), &st) != 0) return 0;
  return static_cast<long long>(st.st_size);
}

// ---------------------------------------------------------------- OutFile

OutFile::OutFile(std::string_view name, Mode mode, int location)
    : mode_(mode), name_(name), location_(location) {
  path_ = ResolveName(name);
  // A replaced file is renamed over its target; that is only right for a plain file. A
  // link is followed to the file it names, and anything else (a device, a pipe) is
  // written in place, never replaced by a plain file.
  struct stat target;
  if (mode_ == Mode::Replace && ::lstat(path_.c_str(), &target) == 0) {
    if (S_ISLNK(target.st_mode)) {
      // Without the real path, the rename in Commit would replace the link instead of the file it
      // names.
      if (char* real = ::realpath(path_.c_str(), nullptr)) {
        path_ = real;
        std::free(real);
      }
    }
    if (::stat(path_.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) mode_ = Mode::InPlace;
  }
  int err = InjectedFault(FileOp::Open, path_);
  if (err == 0) {
    if (mode_ == Mode::InPlace) {
      f_ = std::fopen(path_.c_str(), "wb");
      if (!f_) err = errno;
    } else if (mode == Mode::Append) {
      f_ = std::fopen(path_.c_str(), "ab");
      if (!f_) err = errno;
    } else {
      size_t slash = path_.rfind('/');
      std::string dir = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
      std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
      // The temporary file sits in the target's folder because rename works only within one file
      // system. For data/users.dat it is data/.users.dat. plus six characters from mkstemp, which
      // writes them into buf.
      std::string templ = dir + "." + base + ".XXXXXX";
      std::vector<char> buf(templ.begin(), templ.end());
      buf.push_back('\0');
      int fd = ::mkstemp(buf.data());
      if (fd < 0) {
        err = errno;
      } else {
        temp_ = buf.data();
        struct stat st;
        mode_t perm = 0644;
        // mkstemp makes the file private to its owner, so the old file's permission bits are
        // carried over; a new file gets 0644.
        if (::stat(path_.c_str(), &st) == 0) perm = st.st_mode & 07777;
        ::fchmod(fd, perm);
        f_ = ::fdopen(fd, "wb");
        if (!f_) {
          // errno is saved before close and unlink can change it. The cleanup is done by hand
          // because no destructor runs for an object whose constructor throws.
          err = errno;
          ::close(fd);
          ::unlink(temp_.c_str());
          temp_.clear();
        }
      }
    }
  }
  if (err != 0) ThrowFileError(location, name_, err);
  stdioBuffer_ = BufferStream(f_);
}

OutFile::OutFile(OutFile&& o) noexcept
    : f_(o.f_), stdioBuffer_(std::move(o.stdioBuffer_)), mode_(o.mode_),
      path_(std::move(o.path_)), temp_(std::move(o.temp_)), name_(std::move(o.name_)),
      location_(o.location_) {
  o.f_ = nullptr;
  // A moved-from string need not be empty; a name left here would make the old object's destructor
  // delete the file now owned by the new one.
  o.temp_.clear();
}

OutFile& OutFile::operator=(OutFile&& o) noexcept {
  if (this != &o) {
    Abandon();
    f_ = o.f_;
    o.f_ = nullptr;
    stdioBuffer_ = std::move(o.stdioBuffer_);
    mode_ = o.mode_;
    path_ = std::move(o.path_);
    temp_ = std::move(o.temp_);
    o.temp_.clear();
    name_ = std::move(o.name_);
    location_ = o.location_;
  }
  return *this;
}

OutFile::~OutFile() { Abandon(); }

// Can be called repeatedly, as it clears what it has dealt with. In the other modes temp_ is
// empty, so the file stays with whatever was written to it.
void OutFile::Abandon() noexcept {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

void OutFile::Fail(int err) {
  Abandon();
  ThrowFileError(location_, name_, err);
}

void OutFile::Write(std::string_view bytes) {
  if (!f_) throw FileError(kErrBadFileNumber, location_, name_, "the file is not open");
  // An empty write asks no fault hook, but it still requires an open file.
  if (bytes.empty()) return;
  int err = InjectedFault(FileOp::Write, path_);
  // The unlocked call skips the stream's lock, so one OutFile must not be written from two threads
  // at once.
  if (err == 0 && fwrite_unlocked(bytes.data(), 1, bytes.size(), f_) != bytes.size())
    err = errno ? errno : EIO;
  if (err != 0) Fail(err);
}

// In Replace mode this reaches only the temporary file; the target shows nothing new before
// Commit.
void OutFile::Flush() {
  if (!f_) throw FileError(kErrBadFileNumber, location_, name_, "the file is not open");
  int err = InjectedFault(FileOp::Flush, path_);
  if (err == 0 && std::fflush(f_) != 0) err = errno ? errno : EIO;
  if (err != 0) Fail(err);
}

void OutFile::Commit() {
  if (!f_) throw FileError(kErrBadFileNumber, location_, name_, "the file is not open");
  int err = InjectedFault(FileOp::Flush, path_);
  if (err == 0 && std::fflush(f_) != 0) err = errno ? errno : EIO;
  std::FILE* f = f_;
  // Cleared before fclose, which ends the stream even when it fails; otherwise Abandon, called
  // through Fail, would close it twice.
  f_ = nullptr;
  // Closing can report a late write error, so it counts too, but an earlier failure keeps its own
  // errno.
  if (std::fclose(f) != 0 && err == 0) err = errno ? errno : EIO;
  if (err == 0 && mode_ == Mode::Replace) {
    err = InjectedFault(FileOp::Rename, path_);
    if (err == 0 && ::rename(temp_.c_str(), path_.c_str()) != 0) err = errno;
    // The temporary name no longer exists after the rename, so the destructor must not try to
    // delete it. On failure the name stays set and Fail removes the file.
    if (err == 0) temp_.clear();
  }
  if (err != 0) Fail(err);
}

}  // namespace tk
