#include "services/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "services/bytes.h"

namespace tk {

namespace {

FaultHook& Hook() {
  static FaultHook hook;
  return hook;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Trailing blanks of the base name and of the extension are no part of a DOS name. "." and
// ".." name folders, not a base name and an extension: cut at their last dot, ".." would
// become ".".
std::string TrimDosComponent(std::string_view comp) {
  std::string c(comp);
  const size_t kept = c.find_last_not_of(' ');
  if (kept != std::string::npos && kept < 2 && c.find_first_not_of('.') > kept)
    return c.substr(0, kept + 1);
  size_t dot = c.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    while (!c.empty() && c.back() == ' ') c.pop_back();
    return c;
  }
  std::string base = c.substr(0, dot), ext = c.substr(dot + 1);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? base : base + "." + ext;
}

std::string ErrnoText(int err) { return std::strerror(err); }

// The buffer of a file read or written a piece at a time: a large body goes through in few
// system calls.
constexpr size_t kStreamBuffer = 1 << 16;

// Reads of at least this size go straight into the caller's buffer.
constexpr size_t kDirectRead = 1 << 12;

// Pieces of at least this size go to the file in a call of their own rather than through the
// buffer: a body block is written once, where it was built.
constexpr size_t kDirectWrite = 1 << 14;
// The block of a copy between two files (it fits the second-level cache), and how much of a
// saved file is written between two starts of its writeback.
constexpr off_t kCopyBlock = 1 << 18;
constexpr long long kWritebackStep = 8 << 20;

// What a name that is not a plain file is, for the message that refuses it.
std::string NotAFileReason(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder, not a file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

[[noreturn]] void ThrowNotAFile(int location, const std::string& name, mode_t mode) {
  throw FileError(kErrPathAccess, location, name, NotAFileReason(mode));
}

// Refuses a link at path (and each link it leads through) that MayFollowLink would not follow.
void RefuseForeignLink(const std::string& path, int location, const std::string& name) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link, folder;
    if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return;
    const size_t slash = at.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
    if (::stat(dir.c_str(), &folder) != 0) return;
    if (!MayFollowLink(link.st_uid, folder.st_uid, ::geteuid()))
      throw FileError(kErrPermission, location, name,
                      "is a symbolic link owned by another user; not followed");
    std::string target(static_cast<size_t>(link.st_size > 0 ? link.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n <= 0) return;
    target.resize(static_cast<size_t>(n));
    at = target[0] == '/' || slash == std::string::npos ? target : dir + "/" + target;
  }
}

// A link that names nothing is refused rather than followed: writing through it would create
// a file wherever it happens to point.
void RefuseDanglingLink(const std::string& path, int location, const std::string& name) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0 &&
      errno == ENOENT)
    throw FileError(kErrPathAccess, location, name, "is a link to a file that does not exist");
}

// Opens path as a plain file, or throws. O_NONBLOCK keeps the opening of a pipe from waiting
// for its other end; what is not a plain file is refused before anything is read or written.
int OpenPlainFile(const std::string& path, int flags, int location, const std::string& name) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat st;
  if (fd < 0) {
    const int err = errno;
    // A pipe without a reader, a socket or a folder opened for writing fails; say what it is.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      ThrowNotAFile(location, name, st.st_mode);
    ThrowFileError(location, name, err);
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (known) ThrowNotAFile(location, name, st.st_mode);
    ThrowFileError(location, name, err);
  }
  // O_NONBLOCK means nothing for a plain file's reads and writes, so it is left in place (two
  // system calls less for every file opened).
  return fd;
}

bool Unsupported(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// ---------------------------------------------------------------- pending hidden names
//
// The hidden names that exist for saves in progress, where a signal handler can reach them:
// plain arrays, no allocation, a slot's state changed atomically. A slot is taken (1) while
// its name is written and ready (2) once the handler may remove it.

constexpr int kPendingSlots = 16;
struct PendingName {
  std::atomic<int> state{0};
  char path[PATH_MAX] = {};
};
PendingName g_pending[kPendingSlots];

// Enters path; -1 when the table is full or the name too long, and the save goes on without the
// handler's help. A name relative to the current folder is kept as it is: a hidden name lives
// only while its save runs, and the program never changes its folder, let alone inside a save.
int RegisterPending(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    int expected = 0;
    if (g_pending[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(g_pending[i].path, path.c_str(), path.size() + 1);
      g_pending[i].state.store(2);
      return i;
    }
  }
  return -1;
}

void ForgetPending(int& slot) {
  if (slot >= 0) g_pending[slot].state.store(0);
  slot = -1;
}

// The process's id, asked once (and again in a forked child): it only varies the hidden names.
std::atomic<pid_t> g_pid{0};
void ForgetPid() { g_pid.store(0); }
pid_t ProcessId() {
  pid_t pid = g_pid.load();
  if (pid == 0) {
    static const bool watched = ::pthread_atfork(nullptr, nullptr, ForgetPid) == 0;
    pid = ::getpid();
    if (watched) g_pid.store(pid);
  }
  return pid;
}

// Gives a file a new hidden name beside the target ("dir/.BASE.xxxxxx"): make(name) creates
// or links it and returns 0 or its errno, and a name already taken is tried again with
// another. The name is in the table before it exists.
template <typename Make>
int TakeHiddenName(const std::string& prefix, std::string& name, int& slot, Make make) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static unsigned long long counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long seed =
        static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(ProcessId()) << 20) ^ (++counter * 0x9E3779B97F4A7C15ULL);
    std::string candidate = prefix;
    for (int i = 0; i < 6; ++i) {
      candidate += kLetters[seed % 62];
      seed /= 62;
    }
    slot = RegisterPending(candidate);
    const int err = make(candidate);
    if (err == 0) {
      name = candidate;
      return 0;
    }
    ForgetPending(slot);
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// The hidden-name prefix beside path: the same folder, a dot, the file's own name.
std::string HiddenPrefix(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + base + ".";
}

// A new file under a hidden name beside path, for file systems without unnamed files.
int CreateHidden(const std::string& path, mode_t mode, std::string& name, int& slot, int& fd) {
  return TakeHiddenName(HiddenPrefix(path), name, slot, [&](const std::string& candidate) {
    fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    return fd < 0 ? errno : 0;
  });
}

// The name under which the new text of a file written over in place waits until the rewrite
// is done: "dir/.BASE.rewrite". A save's hidden names end in six letters, so none takes it.
std::string RecoveryName(const std::string& path) { return HiddenPrefix(path) + "rewrite"; }

// Holds every signal that would end or stop the program while a file is written over in
// place, and lets them through when it goes out of scope; the program's own faults (a bad
// address, an abort) are not held.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t all;
    ::sigfillset(&all);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) ::sigdelset(&all, s);
    held_ = ::pthread_sigmask(SIG_BLOCK, &all, &before_) == 0;
  }
  ~HeldSignals() {
    if (held_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_;
  bool held_ = false;
};

// Reserves the blocks of a text of size bytes for the open file to, its size kept. A file
// system that cannot reserve says so, and then Overwrite makes the room itself.
int ReserveRoom(int to, off_t size) {
  if (size <= 0 || ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return 0;
  return Unsupported(errno) || errno == ENOSYS ? 0 : errno;
}

// Copies bytes [begin, end) of from over the same bytes of to.
int CopyRange(int from, int to, off_t begin, off_t end, char* buf, size_t size) {
  for (off_t at = begin; at < end;) {
    const ssize_t got = ::pread(from, buf, static_cast<size_t>(std::min<off_t>(static_cast<off_t>(size), end - at)), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 ? errno : EIO;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::pwrite(to, buf + done, static_cast<size_t>(got - done), at + done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return put < 0 ? errno : EIO;
      done += put;
    }
    at += got;
  }
  return 0;
}

// Writes the size bytes of from over the file to and puts it on the disk; beforeSync() is
// consulted before the sync (the fault seam). The part of the new text past the old end goes
// first: it makes the room the rest needs where the kernel could not reserve it, and when it
// fails the file is cut back to its old end, untouched. touched tells whether any old byte
// was overwritten.
template <typename BeforeSync>
int Overwrite(int from, int to, off_t size, bool& touched, BeforeSync beforeSync) {
  touched = false;
  struct stat st;
  if (::fstat(to, &st) != 0) return errno;
  const off_t old = st.st_size;
  std::vector<char> buf(kStreamBuffer);
  if (size > old) {
    if (int err = CopyRange(from, to, old, size, buf.data(), buf.size())) {
      if (::ftruncate(to, old) != 0) touched = true;
      return err;
    }
  }
  touched = true;
  if (int err = CopyRange(from, to, 0, std::min(old, size), buf.data(), buf.size())) return err;
  if (size < old && ::ftruncate(to, size) != 0) return errno;
  if (int err = beforeSync()) return err;
  return ::fsync(to) == 0 ? 0 : errno;
}

// Gives the complete, synced temporary file of descriptor fd (or of the hidden name temp, on a
// file system without unnamed files) the recovery name; false when it cannot have one, and
// the rewrite then goes on without it. A recovery name left by an earlier run was rolled
// forward when the file was opened, so one still there is stale and goes.
bool KeepForRecovery(int fd, const std::string& temp, const std::string& recovery) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 2; ++attempt) {
    int err = 0;
    if (!temp.empty()) {
      if (::link(temp.c_str(), recovery.c_str()) == 0) return true;
      err = errno;
    } else if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, recovery.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    } else if ((err = errno) != EEXIST) {
      // Without /proc, a process allowed to may link the descriptor itself.
      if (::linkat(fd, "", AT_FDCWD, recovery.c_str(), AT_EMPTY_PATH) == 0) return true;
      err = errno;
    }
    if (err != EEXIST || ::unlink(recovery.c_str()) != 0) return false;
  }
  return false;
}

// Puts the entries of path's folder on the disk, where the file system can.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Finishes a rewrite in place of path (a plain file's own path, no link) that a run killed
// outright or a power loss broke off: its recovery name holds the whole new text, which is
// written over the file again. Only a recovery file this user's runs could have left is used:
// a plain file of the process's user with no other name. Throws when the rewrite fails again.
void RollForwardRewrite(const std::string& path, int location, const std::string& name) {
  const std::string recovery = RecoveryName(path);
  struct stat rs;
  if (::lstat(recovery.c_str(), &rs) != 0) return;
  if (!S_ISREG(rs.st_mode) || rs.st_nlink != 1 || rs.st_uid != ::geteuid()) return;
  const int from = ::open(recovery.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return;
  const int to = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  int err = to < 0 ? errno : 0;
  struct stat ts;
  if (err == 0 && (::fstat(to, &ts) != 0 || !S_ISREG(ts.st_mode))) err = ENXIO;
  if (err == ENOENT) {
    // The file itself is gone: there is nothing left to finish.
    ::unlink(recovery.c_str());
    err = 0;
  } else if (err == 0) {
    err = ReserveRoom(to, rs.st_size);
    if (err == 0) {
      const HeldSignals held;
      bool touched = false;
      err = Overwrite(from, to, rs.st_size, touched, [] { return 0; });
      if (err == 0 && ::unlink(recovery.c_str()) == 0) SyncFolderOf(path);
    }
  }
  if (to >= 0) ::close(to);
  ::close(from);
  // A name that is not a plain file is refused by the open that follows.
  if (err != 0 && err != ENXIO) ThrowFileError(location, name, err);
}

}  // namespace

void RemovePendingTemporaryFiles() noexcept {
  for (PendingName& p : g_pending)
    if (p.state.load() == 2) ::unlink(p.path);
}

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
    default: return kErrDeviceIO;
  }
}

void ThrowFileError(int location, const std::string& file, int err) {
  int number = ErrorNumberFromErrno(err);
  // A file that cannot be found because its folder is missing is "path not found".
  if (err == ENOENT) {
    std::string path = ResolveName(file);
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !Exists(path.substr(0, slash)))
      number = kErrPathNotFound;
  }
  throw FileError(number, location, file, ErrnoText(err));
}

bool MayFollowLink(unsigned linkOwner, unsigned folderOwner, unsigned follower) {
  return linkOwner == follower || linkOwner == folderOwner;
}

void SetFaultHook(FaultHook hook) { Hook() = std::move(hook); }

int InjectedFault(FileOp op, const std::string& path) {
  const FaultHook& h = Hook();
  return h ? h(op, path) : 0;
}

namespace {

FolderLookup& Lookup() {
  static FolderLookup lookup;
  return lookup;
}

Resolution Resolve(std::string_view dosName) {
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
    if (!comp.empty()) comps.push_back(comp);
    pos = next + 1;
  }
  Resolution r;
  if (comps.empty()) {
    r.path = absolute ? "/" : name;
    return r;
  }
  // The name as given, each component under its exact spelling. When it exists, every folder
  // on its way exists under that spelling too (the kernel reached the last component through
  // each of them), so the walk below would keep every component as it is: one lstat answers.
  std::string exact = absolute ? "/" : "";
  for (size_t i = 0; i < comps.size(); ++i) exact += (i ? "/" : "") + comps[i];
  if (::lstat(exact.c_str(), &r.st) == 0) {
    r.path = std::move(exact);
    r.found = true;
    return r;
  }
  const int missing = errno;
  // When the folder part exists as given, only the last component is looked for; else every
  // component is, from the first. Where the walk starts, the exact spelling is known to be
  // missing: it is the name just tried.
  std::string out = absolute ? "/" : "";
  size_t first = 0;
  if (comps.size() > 1) {
    const std::string folder = exact.substr(0, exact.rfind('/'));
    struct stat st;
    if (::lstat(folder.c_str(), &st) == 0) {
      out = folder + "/";
      first = comps.size() - 1;
    }
  }
  const bool startsAtLast = first + 1 == comps.size();
  bool searching = true;
  for (size_t i = first; i < comps.size(); ++i) {
    const std::string& comp = comps[i];
    std::string dir = out.empty() ? "." : out;
    std::string chosen = comp;
    if (searching && comp != "." && comp != ".." && (startsAtLast || !Exists(out + comp))) {
      searching = false;
      std::string found;
      if (dir == "." && Lookup() && Lookup()(comp, found)) {
        if (!found.empty()) {
          chosen = std::move(found);
          searching = true;
        }
      } else if (DIR* d = ::opendir(dir.c_str())) {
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
  if (out == exact) r.missing = missing;
  r.path = std::move(out);
  return r;
}

}  // namespace

void SetFolderLookup(FolderLookup lookup) { Lookup() = std::move(lookup); }

std::string ResolveName(std::string_view dosName) { return Resolve(dosName).path; }

Resolution ResolveFile(std::string_view dosName) { return Resolve(dosName); }

namespace {

bool MayBeLink(const Resolution& r) { return !r.found || S_ISLNK(r.st.st_mode); }

// Whether a rewrite in place may have been broken off on the file: only a file with other hard
// links is ever written over in place, and a rewrite keeps them, so a plain file the resolver saw
// with one name has no recovery name to look for.
bool MayHaveBrokenRewrite(const Resolution& r) {
  return !r.found || !S_ISREG(r.st.st_mode) || r.st.st_nlink != 1;
}

// The file a resolved name stands for: the name itself, or for a link the file it leads to.
std::string FileBehind(const Resolution& r) {
  struct stat st;
  const bool link = r.found ? S_ISLNK(r.st.st_mode)
                            : ::lstat(r.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (!link) return r.path;
  char* real = ::realpath(r.path.c_str(), nullptr);
  if (!real) return r.path;
  std::string path = real;
  std::free(real);
  return path;
}

}  // namespace

const char* FindLineEnd(const char* p, const char* stop) {
  // The line end is looked for a short window at a time, so a text that uses only one of the
  // two end characters is not searched to its end for the other.
  while (p != stop) {
    size_t window = std::min<size_t>(static_cast<size_t>(stop - p), 256);
    auto* lf = static_cast<const char*>(std::memchr(p, '\n', window));
    auto* cr = static_cast<const char*>(
        std::memchr(p, '\r', lf ? static_cast<size_t>(lf - p) : window));
    if (cr || lf) return cr ? cr : lf;
    p += window;
  }
  return stop;
}

bool CutLine(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  const char* p = FindLineEnd(text.data(), text.data() + text.size());
  const auto length = static_cast<size_t>(p - text.data());
  line = text.substr(0, length);
  size_t skip = length;
  if (skip < text.size()) skip += text[skip] == '\r' && skip + 1 < text.size() && text[skip + 1] == '\n' ? 2 : 1;
  text.remove_prefix(skip);
  return true;
}

bool FileExists(std::string_view name) { return FileExists(Resolve(name)); }

bool FileExists(const Resolution& r) {
  // What the resolver saw is the answer unless it is a link, which is followed.
  if (r.found && !S_ISLNK(r.st.st_mode)) return S_ISREG(r.st.st_mode);
  struct stat st;
  return !r.path.empty() && ::stat(r.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void DeleteFile(std::string_view name, int location) {
  std::string path = ResolveName(name);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    ThrowNotAFile(location, std::string(name), st.st_mode);
  int err = InjectedFault(FileOp::Delete, path);
  if (err == 0 && ::unlink(path.c_str()) != 0) err = errno;
  if (err != 0 && err != ENOENT) ThrowFileError(location, std::string(name), err);
}

namespace {

// Copies from in, from byte at on, to out's position inside the kernel, 8 MB a call, until
// limit bytes are copied (all of in with a negative limit), in ends, the kernel refuses (another
// kind of file system, a pipe, a kernel file that claims no size) or a call fails; at moves on
// with the copy. Before each call ask() is consulted, and false stops the copy. The caller goes
// on from at with reads and writes of its own, which name any failure.
template <typename Ask>
void KernelCopy(int in, off_t& at, int out, long long limit, Ask ask) {
  const off_t end = limit < 0 ? -1 : at + static_cast<off_t>(limit);
  while (end < 0 || at < end) {
    if (!ask()) return;
    const size_t chunk = end < 0 ? size_t{1} << 23
                                 : static_cast<size_t>(std::min<off_t>(end - at, off_t{1} << 23));
    const ssize_t n = ::copy_file_range(in, &at, out, nullptr, chunk, 0);
    if (n <= 0) return;
  }
}

}  // namespace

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
  const int inFd = in.fd_;
  if (int err = out.fd_ < 0 ? 0 : out.Drain()) out.Fail(err);
  if (out.fd_ >= 0 && ::fstat(inFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    off_t done = 0;
    bool readFailed = false;
    KernelCopy(inFd, done, out.fd_, -1, [&] {
      if (InjectedFault(FileOp::Read, in.path_) != 0) return !(readFailed = true);
      if (int err = InjectedFault(FileOp::Write, out.path_)) out.Fail(err);
      return true;
    });
    if (readFailed) return false;
    // The copy moved the output descriptor's offset itself; the input goes on after what it copied.
    if (done > 0) in.offset_ = static_cast<long long>(done);
  }
  std::vector<char> buf(kStreamBuffer);
  for (;;) {
    size_t n;
    try {
      n = in.Read(buf.data(), buf.size());
    } catch (const FileError&) {
      return false;
    }
    if (n == 0) break;
    out.Write(std::string_view(buf.data(), n));
  }
  out.Commit();
  return true;
}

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

InFile::InFile(std::string_view name, int location) : InFile(name, Resolve(name), location) {}

InFile::InFile(std::string_view name, const Resolution& r, int location) : name_(name), location_(location) {
  path_ = r.path;
  // What the resolver saw of a name it found answers whether it is a link: a plain file needs
  // no second look.
  if (MayBeLink(r)) RefuseForeignLink(path_, location, name_);
  if (MayHaveBrokenRewrite(r)) RollForwardRewrite(FileBehind(r), location, name_);
  if (int err = InjectedFault(FileOp::Open, path_)) ThrowFileError(location, name_, err);
  fd_ = OpenPlainFile(path_, O_RDONLY, location, name_);
}

InFile InFile::Adopt(int fd, std::string name, int location, long long offset) {
  InFile in;
  in.name_ = in.path_ = std::move(name);
  in.location_ = location;
  if (fd < 0) throw FileError(kErrBadFileNumber, location, in.name_, "the file is not open");
  in.fd_ = fd;
  in.offset_ = offset;
  return in;
}

InFile::InFile(InFile&& o) noexcept
    : fd_(o.fd_), offset_(o.offset_), atEnd_(o.atEnd_), buf_(std::move(o.buf_)), pos_(o.pos_),
      end_(o.end_), path_(std::move(o.path_)), name_(std::move(o.name_)), location_(o.location_) {
  o.fd_ = -1;
  o.pos_ = o.end_ = 0;
}

InFile& InFile::operator=(InFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
    offset_ = o.offset_;
    atEnd_ = o.atEnd_;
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
  if (fd_ >= 0) ::close(fd_);
}

size_t InFile::ReadOnce(char* buf, size_t n) {
  if (atEnd_ || n == 0) return 0;
  for (;;) {
    const ssize_t r = ::pread(fd_, buf, n, static_cast<off_t>(offset_));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ThrowFileError(location_, name_, errno);
    // The end stays the end: what is appended to the file later is no part of this reading.
    if (r == 0) atEnd_ = true;
    offset_ += r;
    return static_cast<size_t>(r);
  }
}

bool InFile::Fill() {
  if (!buf_) buf_ = std::make_unique_for_overwrite<char[]>(kStreamBuffer);
  pos_ = 0;
  end_ = ReadOnce(buf_.get(), kStreamBuffer);
  return end_ > 0;
}

size_t InFile::Read(char* buf, size_t n) {
  if (fd_ < 0 || n == 0) return 0;
  int err = InjectedFault(FileOp::Read, path_);
  if (err != 0) ThrowFileError(location_, name_, err);
  // What ReadLine has buffered comes first; a rest of a page or more is read straight into buf,
  // a smaller one through the buffer (once a read went straight in, so does the rest of it).
  size_t got = 0;
  bool direct = false;
  while (got < n) {
    if (pos_ == end_ && (direct || n - got >= kDirectRead)) {
      direct = true;
      const size_t r = ReadOnce(buf + got, n - got);
      if (r == 0) break;
      got += r;
      continue;
    }
    if (pos_ == end_ && !Fill()) break;
    const size_t take = std::min(n - got, end_ - pos_);
    std::memcpy(buf + got, buf_.get() + pos_, take);
    pos_ += take;
    got += take;
  }
  return got;
}

void InFile::ReadExact(char* buf, size_t n) {
  size_t got = Read(buf, n);
  if (got != n) throw FileError(kErrPastEnd, location_, name_, "the file ends early");
}

void InFile::ReadExactAt(char* buf, size_t n, long long offset) {
  if (ReadAt(buf, n, offset) < n) throw FileError(kErrPastEnd, location_, name_, "the file ends early");
}

size_t InFile::ReadAt(char* buf, size_t n, long long offset) {
  if (fd_ < 0) throw FileError(kErrBadFileNumber, location_, name_, "the file is not open");
  if (int err = InjectedFault(FileOp::Read, path_)) ThrowFileError(location_, name_, err);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd_, buf + got, n - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ThrowFileError(location_, name_, errno);
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

bool InFile::ReadLine(std::string& line) {
  line.clear();
  if (fd_ < 0) return false;
  int err = InjectedFault(FileOp::Read, path_);
  if (err != 0) ThrowFileError(location_, name_, err);
  for (;;) {
    if (pos_ == end_ && !Fill()) return !line.empty();
    const char* start = buf_.get() + pos_;
    const char* stop = buf_.get() + end_;
    const char* p = FindLineEnd(start, stop);
    line.append(start, p);
    pos_ += static_cast<size_t>(p - start);
    if (p == stop) continue;  // the line goes on in the next block
    ++pos_;
    // CR LF is one line end, also when the LF starts the next block.
    if (*p == '\r' && (pos_ < end_ || Fill()) && buf_[pos_] == '\n') ++pos_;
    return true;
  }
}

size_t InFile::BlockFor(size_t most) const {
  const long long rest = Size() - Position();
  if (rest >= static_cast<long long>(most)) return most;
  return std::max<size_t>(static_cast<size_t>(std::max(rest, 0LL)), 1 << 12);
}

int InFile::Descriptor() const { return fd_; }

long long InFile::Position() const {
  if (fd_ < 0) return 0;
  return offset_ - static_cast<long long>(end_ - pos_);
}

long long InFile::Size() const {
  if (fd_ < 0) return 0;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<long long>(st.st_size);
}

// ---------------------------------------------------------------- OutFile

OutFile::OutFile(int fd, std::string_view name, int location)
    : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(kStreamBuffer)), mode_(Mode::Append),
      path_(name), name_(name), location_(location) {}

OutFile::OutFile(std::string_view name, Mode mode, int location)
    : OutFile(name, Resolve(name), mode, location) {}

OutFile::OutFile(std::string_view name, const Resolution& r, Mode mode, int location)
    : mode_(mode), name_(name), location_(location) {
  path_ = r.path;
  if (mode_ == Mode::Private) {
    OpenPrivate();
    buffer_ = std::make_unique_for_overwrite<char[]>(kStreamBuffer);
    return;
  }
  if (MayBeLink(r)) {
    RefuseForeignLink(path_, location_, name_);
    RefuseDanglingLink(path_, location_, name_);
  }
  // A save replaces the file a link names, never the link itself: the board's link stays.
  const std::string behind = FileBehind(r);
  if (mode_ == Mode::Replace) path_ = behind;
  if (MayHaveBrokenRewrite(r)) RollForwardRewrite(behind, location_, name_);
  if (int err = InjectedFault(FileOp::Open, path_)) ThrowFileError(location_, name_, err);
  if (mode_ == Mode::Append) {
    fd_ = OpenPlainFile(path_, O_WRONLY | O_APPEND | O_CREAT, location_, name_);
  } else {
    // A plain file the resolver found is the target itself: what it saw needs no second look.
    const bool plain = r.found && S_ISREG(r.st.st_mode) && r.path == path_;
    OpenReplacement(plain ? &r.st : nullptr);
  }
  buffer_ = std::make_unique_for_overwrite<char[]>(kStreamBuffer);
}

void OutFile::OpenReplacement(const struct stat* seen) {
  const size_t slash = path_.rfind('/');
  folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  struct stat old;
  if (seen) old = *seen;
  const bool replacing = seen || ::stat(path_.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) ThrowNotAFile(location_, name_, old.st_mode);
  // Renaming a new file over one with other hard links would part it from them.
  rewriteTarget_ = replacing && old.st_nlink > 1;
  // The file has no name until it is complete, so a run killed while it is written leaves
  // nothing behind; a file system without unnamed files gets a hidden name at once.
  int fd = -1;
  int err = InjectedFault(FileOp::Open, folder_);
  if (err == 0) {
    fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) err = errno;
  }
  bool named = false;
  if (fd < 0 && Unsupported(err)) {
    err = CreateHidden(path_, 0600, temp_, pendingSlot_, fd);
    named = true;
  }
  if (fd < 0) ThrowFileError(location_, name_, err);
  err = 0;
  if (replacing && !rewriteTarget_) {
    // Owner and group first: a change of owner may clear the set-id bits the mode then puts
    // back. A process that may not give the file away keeps what it can: the group, if it is
    // one of the process's own.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      if (errno != EPERM) err = errno;
      else if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) err = errno;
    }
    if (err == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  } else if (named && !replacing) {
    // An unnamed file was created with the umask applied; the hidden one is made 0600 so that
    // nobody else can read it before it has its final mode.
    if (::fchmod(fd, 0666 & ~CurrentUmask()) != 0) err = errno;
  }
  fd_ = fd;
  if (err != 0) Fail(err);
}

void OutFile::OpenPrivate() {
  // The current folder first: its file system is the one the body is kept on today. A folder
  // that cannot hold an unnamed file (or cannot be written at all) sends it to the temporary
  // folder, and a file system there without unnamed files gets a file that is removed at once.
  const char* tmp = std::getenv("TMPDIR");
  const std::string folders[] = {".", tmp && *tmp ? tmp : "/tmp"};
  int fd = -1, err = 0;
  for (const std::string& folder : folders) {
    err = InjectedFault(FileOp::Open, folder);
    if (err == 0) {
      fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fd < 0) err = errno;
    }
    if (fd >= 0) break;
  }
  if (fd < 0 && Unsupported(err)) {
    std::string name;
    int slot = -1;
    err = CreateHidden(folders[1] + "/tesserak", 0600, name, slot, fd);
    if (err == 0) ::unlink(name.c_str());
    ForgetPending(slot);
  }
  if (fd < 0) ThrowFileError(location_, name_, err);
  fd_ = fd;
}

OutFile::OutFile(OutFile&& o) noexcept
    : fd_(o.fd_), buffer_(std::move(o.buffer_)), held_(o.held_), written_(o.written_),
      writebackFrom_(o.writebackFrom_), mode_(o.mode_),
      path_(std::move(o.path_)), folder_(std::move(o.folder_)), temp_(std::move(o.temp_)),
      pendingSlot_(o.pendingSlot_), rewriteTarget_(o.rewriteTarget_), privateFd_(o.privateFd_),
      name_(std::move(o.name_)), location_(o.location_) {
  o.fd_ = -1;
  o.held_ = 0;
  o.temp_.clear();
  o.pendingSlot_ = -1;
  o.privateFd_ = -1;
}

OutFile& OutFile::operator=(OutFile&& o) noexcept {
  if (this != &o) {
    Abandon();
    fd_ = o.fd_;
    o.fd_ = -1;
    buffer_ = std::move(o.buffer_);
    held_ = o.held_;
    o.held_ = 0;
    written_ = o.written_;
    writebackFrom_ = o.writebackFrom_;
    mode_ = o.mode_;
    path_ = std::move(o.path_);
    folder_ = std::move(o.folder_);
    temp_ = std::move(o.temp_);
    o.temp_.clear();
    pendingSlot_ = o.pendingSlot_;
    o.pendingSlot_ = -1;
    rewriteTarget_ = o.rewriteTarget_;
    privateFd_ = o.privateFd_;
    o.privateFd_ = -1;
    name_ = std::move(o.name_);
    location_ = o.location_;
  }
  return *this;
}

OutFile::~OutFile() { Abandon(); }

void OutFile::Abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  held_ = 0;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  ForgetPending(pendingSlot_);
  if (privateFd_ >= 0) ::close(privateFd_);
  privateFd_ = -1;
}

void OutFile::Fail(int err) {
  Abandon();
  ThrowFileError(location_, name_, err);
}

int WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return EIO;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return 0;
}

int OutFile::Drain() {
  const size_t n = held_;
  held_ = 0;
  if (n == 0) return 0;
  const int err = WriteAll(fd_, buffer_.get(), n);
  if (err == 0) Wrote(n);
  return err;
}

void OutFile::Wrote(size_t n) {
  // A saved file is flushed to the disk before it takes the old one's place: its writeback is
  // started every few megabytes while the rest is still being written, so the flush at the end
  // waits for the last few only. The start asks nothing of the disk's answer (a failure shows
  // in the flush), and a file system without writeback (tmpfs) ignores it.
  written_ += n;
  if (mode_ != Mode::Replace || written_ - writebackFrom_ < kWritebackStep) return;
  (void)::sync_file_range(fd_, writebackFrom_, written_ - writebackFrom_, SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = written_;
}

void OutFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw FileError(kErrBadFileNumber, location_, name_, "the file is not open");
  if (bytes.empty()) return;
  int err = InjectedFault(FileOp::Write, path_);
  if (err == 0) {
    if (bytes.size() < kDirectWrite && held_ + bytes.size() <= kStreamBuffer) {
      std::memcpy(buffer_.get() + held_, bytes.data(), bytes.size());
      held_ += bytes.size();
      return;
    }
    err = Drain();
    if (err == 0 && bytes.size() >= kDirectWrite) {
      err = WriteAll(fd_, bytes.data(), bytes.size());
      if (err == 0) Wrote(bytes.size());
    } else if (err == 0) {
      std::memcpy(buffer_.get(), bytes.data(), bytes.size());
      held_ = bytes.size();
    }
  }
  if (err != 0) Fail(err);
}

void OutFile::Flush() {
  if (fd_ < 0) throw FileError(kErrBadFileNumber, location_, name_, "the file is not open");
  int err = InjectedFault(FileOp::Flush, path_);
  if (err == 0) err = Drain();
  if (err != 0) Fail(err);
}

namespace {

// Does nothing: its signal is there to interrupt a wait for a lock.
extern "C" void WakeFromLockWait(int) {}

timeval Milliseconds(int ms) { return {ms / 1000, static_cast<suseconds_t>(ms % 1000) * 1000}; }

}  // namespace

bool OutFile::LockExclusive(int timeoutMs) {
  if (fd_ < 0) throw FileError(kErrBadFileNumber, location_, name_, "the file is not open");
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) ThrowFileError(location_, name_, errno);
    break;
  }
  if (timeoutMs <= 0) return false;
  // The wait blocks in flock until the holder lets go. The real-time timer ends it: its SIGALRM,
  // caught without SA_RESTART, makes flock give up with EINTR. The timer goes on firing every
  // 10 ms after the deadline, so that a signal that came just before the call into flock does not
  // leave it waiting for good. SIGALRM is let through for the wait; the program uses the timer
  // nowhere else, and what it was set to is put back after.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  struct sigaction wake {}, oldAction {};
  wake.sa_handler = WakeFromLockWait;
  sigemptyset(&wake.sa_mask);
  wake.sa_flags = 0;
  ::sigaction(SIGALRM, &wake, &oldAction);
  sigset_t alarm, oldMask;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  ::pthread_sigmask(SIG_UNBLOCK, &alarm, &oldMask);
  itimerval timer{Milliseconds(10), Milliseconds(timeoutMs)}, oldTimer{};
  ::setitimer(ITIMER_REAL, &timer, &oldTimer);
  bool locked = false;
  int err = 0;
  for (;;) {
    if (::flock(fd_, LOCK_EX) == 0) {
      locked = true;
      break;
    }
    if (errno != EINTR) {
      err = errno;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  ::setitimer(ITIMER_REAL, &oldTimer, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  ::sigaction(SIGALRM, &oldAction, nullptr);
  if (err != 0) ThrowFileError(location_, name_, err);
  return locked;
}

int OutFile::ReleaseDescriptor() {
  if (mode_ != Mode::Private)
    throw FileError(kErrBadFileMode, location_, name_, "only a private file hands over its descriptor");
  if (fd_ >= 0) Commit();
  const int fd = privateFd_;
  privateFd_ = -1;
  return fd;
}

void OutFile::CopyFrom(int from, long long offset, long long length, const std::string& fromName,
                       int readLocation) {
  if (fd_ < 0) throw FileError(kErrBadFileNumber, location_, name_, "the file is not open");
  if (int err = Drain()) Fail(err);
  // Read and written through the program, a block at a time: the kernel's own copy is slower
  // wherever the copy does not start at the beginning of both files (on ext4 by half, after
  // the display file's header), and it cannot start the file's writeback as it goes.
  off_t at = static_cast<off_t>(offset);
  const off_t end = at + static_cast<off_t>(length);
  const size_t block = static_cast<size_t>(std::clamp<off_t>(end - at, 1, kCopyBlock));
  const auto buf = std::make_unique_for_overwrite<char[]>(block);
  while (at < end) {
    if (int err = InjectedFault(FileOp::Write, path_)) Fail(err);
    const ssize_t got = ::pread(from, buf.get(), static_cast<size_t>(std::min<off_t>(end - at, static_cast<off_t>(block))), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowFileError(readLocation, fromName, errno);
    if (got == 0) throw FileError(kErrPastEnd, readLocation, fromName, "the file ends early");
    if (int err = WriteAll(fd_, buf.get(), static_cast<size_t>(got))) Fail(err);
    Wrote(static_cast<size_t>(got));
    at += got;
  }
}

int OutFile::DuplicateDescriptor() const {
  if (fd_ < 0 || mode_ != Mode::Replace) return -1;
  return ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

// Writes the complete, synced temporary file over the target in place, for a target with
// other hard links: the links keep one file, and every one of them sees the new text. The
// room is reserved before the first old byte is overwritten, so a full disk fails the save with
// the old text whole; catchable signals wait until the rewrite is done; and the new text keeps
// a name of its own (the recovery name) until then, so that a run killed outright or a power
// loss is rolled forward when the file is next opened (RollForwardRewrite).
int OutFile::RewriteTarget() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return errno;
  const int to = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (to < 0) return errno;
  int err = 0;
  struct stat target;
  if (::fstat(to, &target) != 0) err = errno;
  else if (!S_ISREG(target.st_mode)) err = ENXIO;  // replaced by something else meanwhile
  if (err == 0) err = InjectedFault(FileOp::Write, path_);
  if (err == 0) err = ReserveRoom(to, st.st_size);
  if (err == 0) {
    const HeldSignals held;
    const std::string recovery = RecoveryName(path_);
    const bool kept = KeepForRecovery(fd_, temp_, recovery);
    if (kept) (void)SyncFolder();
    bool touched = false;
    err = Overwrite(fd_, to, st.st_size, touched, [&] { return InjectedFault(FileOp::Sync, path_); });
    // A rewrite that broke off after its first byte is finished at the next open; else the
    // recovery name has served.
    if (kept && (err == 0 || !touched) && ::unlink(recovery.c_str()) == 0) SyncFolderOf(path_);
  }
  if (::close(to) != 0 && err == 0) err = errno;
  return err;
}

// Puts the folder's new entry on the disk. A file system that cannot sync a folder says so
// with EINVAL or the like, and then there is nothing more to do; a folder that may not be
// opened for reading cannot be synced by this process either. The fault seam is not asked
// here: the new file is already in place, and a command that failed at every earlier step
// leaves the old file, so that running it again does its work once (an import that reported
// a failure after its body was replaced would add the imported text twice when repeated).
int OutFile::SyncFolder() {
  const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? 0 : errno;
  int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (err == EINVAL || err == EROFS || err == EOPNOTSUPP) err = 0;
  return err;
}

void OutFile::Commit() {
  if (fd_ < 0) throw FileError(kErrBadFileNumber, location_, name_, "the file is not open");
  int err = InjectedFault(FileOp::Flush, path_);
  if (err == 0) err = Drain();
  if (err == 0 && mode_ == Mode::Private) {
    // The descriptor stays for the caller.
    privateFd_ = fd_;
    fd_ = -1;
    return;
  }
  if (err == 0 && mode_ == Mode::Replace) {
    // The text reaches the disk before it takes the old file's place.
    err = InjectedFault(FileOp::Sync, path_);
    if (err == 0 && ::fsync(fd_) != 0) err = errno;
    if (err == 0 && rewriteTarget_) {
      err = RewriteTarget();
      if (err == 0) {
        Abandon();  // the temporary file and its hidden name, if it has one
        return;
      }
    }
    // The rename follows the link at once (the descriptor is closed after it): a kill that no
    // handler sees (SIGKILL) can leave the hidden name only between these two calls.
    if (err == 0 && temp_.empty()) {
      const int fd = fd_;
      const std::string proc = "/proc/self/fd/" + std::to_string(fd);
      err = TakeHiddenName(HiddenPrefix(path_), temp_, pendingSlot_, [&](const std::string& n) {
        // The descriptor itself is linked where the kernel lets its opener do so (a look-up
        // under /proc costs more than the link); else through /proc.
        if (::linkat(fd, "", AT_FDCWD, n.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno == EEXIST) return EEXIST;
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, n.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        return errno;
      });
    }
    if (err == 0) err = InjectedFault(FileOp::Rename, path_);
    if (err == 0 && ::rename(temp_.c_str(), path_.c_str()) != 0) err = errno;
    if (err == 0) {
      temp_.clear();
      ForgetPending(pendingSlot_);
    }
  }
  if (err != 0) Fail(err);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) err = errno;
  if (err == 0 && mode_ == Mode::Replace) err = SyncFolder();
  if (err != 0) Fail(err);
}

}  // namespace tk
