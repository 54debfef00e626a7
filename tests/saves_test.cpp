// Saving over a file a board's other programs also use: the replaced file keeps its owner,
// mode and hard links, the new text is on the disk before it takes the old one's place, no
// hidden file outlives the save, and names that are not plain files are refused at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "docfiles_support.h"
#include "services/files.h"

namespace tk {
namespace {

namespace fs = std::filesystem;
using testing::InChild;
using testing::Opening;
using testing::Slurp;
using testing::Spit;

// Names in the folder that start with a dot: what a save may leave behind.
std::vector<std::string> HiddenNames(const fs::path& dir = ".") {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind('.', 0) == 0) found.push_back(e.path().string());
  return found;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

void Save(const std::string& name, const std::string& text) {
  OutFile out(name, OutFile::Mode::Replace, 1);
  out.Write(text);
  out.Commit();
}

class Saves : public testing::InTempDir {};

TEST_F(Saves, TheReplacedFileKeepsOwnerGroupAndMode) {
  const bool root = ::geteuid() == 0;
  const struct {
    mode_t mode;
    uid_t owner;  // 0: left as created
  } cases[] = {{0600, 65534}, {0640, 0}, {02750, 65534}, {0604, 0}};
  for (const auto& c : cases) {
    fs::remove("NEWS.TK");
    Spit("NEWS.TK", "old");
    const uid_t uid = root && c.owner ? c.owner : ::geteuid();
    const gid_t gid = root && c.owner ? c.owner : ::getegid();
    if (root && c.owner) {
      ASSERT_EQ(::chown("NEWS.TK", uid, gid), 0);
    }
    // chown clears the set-id bits; the mode is set after it.
    ASSERT_EQ(::chmod("NEWS.TK", c.mode), 0);
    Save("NEWS.TK", "new text");
    const struct stat st = StatOf("NEWS.TK");
    EXPECT_EQ(Slurp("NEWS.TK"), "new text");
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode;
    EXPECT_EQ(st.st_uid, uid) << std::oct << c.mode;
    EXPECT_EQ(st.st_gid, gid) << std::oct << c.mode;
    EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
  }
}

TEST_F(Saves, ANewFileGetsTheModeAPlainCreateWouldGive) {
  const mode_t before = ::umask(0);
  for (mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}}) {
    ::umask(mask);
    fs::remove("FRESH.CFG");
    Save("FRESH.CFG", "x");
    EXPECT_EQ(StatOf("FRESH.CFG").st_mode & 07777, 0666 & ~mask) << std::oct << mask;
  }
  ::umask(before);
}

TEST_F(Saves, AFileWithOtherHardLinksIsRewrittenInPlace) {
  for (const std::string& text : {std::string(100000, 'L'), std::string("short")}) {
    Spit("NEWS.BBS", std::string(5000, 'o'));
    fs::remove("BOARD.BBS");
    ASSERT_EQ(::link("NEWS.BBS", "BOARD.BBS"), 0);
    const ino_t inode = StatOf("NEWS.BBS").st_ino;
    Save("NEWS.BBS", text);
    EXPECT_EQ(StatOf("NEWS.BBS").st_ino, inode) << text.size();
    EXPECT_TRUE(Slurp("BOARD.BBS") == text) << text.size();
    EXPECT_TRUE(Slurp("NEWS.BBS") == text) << text.size();
    EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
  }
}

// A rewrite in place broken off outright leaves the new text under the recovery name: whichever
// opening of the file comes next, for reading, appending or a save, finishes it first.
TEST_F(Saves, ABrokenRewriteIsFinishedByTheNextOpeningOfTheFile) {
  const std::string newText = "the new text, whole";
  const std::vector<std::function<void()>> openings = {
      [] { InFile("NEWS.BBS", 1); },
      [] { OutFile("NEWS.BBS", OutFile::Mode::Append, 1); },
      [] { OutFile("news.bbs", OutFile::Mode::Replace, 1); },
  };
  for (size_t i = 0; i < openings.size(); ++i) {
    fs::remove("BOARD.BBS");
    Spit("NEWS.BBS", "the new tOLD OLD OLD OLD OLD OLD");
    ASSERT_EQ(::link("NEWS.BBS", "BOARD.BBS"), 0);
    Spit(".NEWS.BBS.rewrite", newText);
    openings[i]();
    EXPECT_EQ(Slurp("NEWS.BBS"), newText) << i;
    EXPECT_EQ(Slurp("BOARD.BBS"), newText) << i;
    EXPECT_EQ(HiddenNames(), std::vector<std::string>{}) << i;
  }
}

// A file with other hard links, saved on a small file system filled to every level in turn:
// a save that fails for want of room leaves the old text whole, one that is reported done leaves
// the new one, and nothing beside them.
TEST_F(Saves, AHardLinkedFileOnAFullDiskIsOldOrNewAtEveryFillLevel) {
  fs::create_directory("small");
  if (::mount("tmpfs", "small", "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
  struct Unmount {
    ~Unmount() { ::umount2("small", MNT_DETACH); }
  } unmount;
  const std::string old(40000, 'o');
  int damaged = 0, failed = 0, done = 0;
  for (const std::string& text : {std::string(60000, 'n'), std::string(20000, 'n')}) {
    for (off_t room = 0; room <= 160 * 1024; room += 4096) {
      for (const auto& e : fs::directory_iterator("small")) fs::remove(e.path());
      Spit("small/FULL.TK", old);
      ASSERT_EQ(::link("small/FULL.TK", "small/LINK.TK"), 0);
      // The rest of the file system is filled, then room bytes are given back.
      const int fill = ::open("small/FILL", O_WRONLY | O_CREAT, 0600);
      ASSERT_GE(fill, 0);
      const std::string block(4096, 'f');
      off_t filled = 0;
      while (::write(fill, block.data(), block.size()) == static_cast<ssize_t>(block.size()))
        filled += static_cast<off_t>(block.size());
      ASSERT_EQ(::ftruncate(fill, std::max<off_t>(0, filled - room)), 0);
      ::close(fill);
      bool threw = false;
      try {
        Save("small/FULL.TK", text);
      } catch (const FileError& e) {
        threw = true;
        EXPECT_EQ(e.file, "small/FULL.TK");
      }
      const std::string now = Slurp("small/FULL.TK");
      const std::string what = std::to_string(text.size()) + " bytes into " +
                               std::to_string(room) + " bytes of room";
      if (now != (threw ? old : text)) ++damaged;
      EXPECT_EQ(now, threw ? old : text) << what << ": " << now.size() << " bytes left";
      EXPECT_TRUE(Slurp("small/LINK.TK") == now) << what;
      fs::remove("small/FILL");
      EXPECT_EQ(HiddenNames("small"), std::vector<std::string>{}) << what;
      ++(threw ? failed : done);
    }
  }
  EXPECT_EQ(damaged, 0);
  // The levels reach from too little room to enough.
  EXPECT_GT(failed, 0);
  EXPECT_GT(done, 0);
}

// The new text reaches the disk before it takes the old file's place, also when it is
// written over a file with other hard links.
TEST_F(Saves, TheFileIsSyncedBeforeItTakesTheOldOnesPlace) {
  fs::create_directory("OUT");
  const struct {
    bool exists, linked;
    std::vector<std::string> seen;
  } cases[] = {
      {false, false, {"sync OUT/NEWS.BBS", "rename OUT/NEWS.BBS"}},
      {true, false, {"sync OUT/NEWS.BBS", "rename OUT/NEWS.BBS"}},
      {true, true, {"sync OUT/NEWS.BBS", "write OUT/NEWS.BBS", "sync OUT/NEWS.BBS"}},
  };
  for (const auto& c : cases) {
    fs::remove("OUT/NEWS.BBS");
    fs::remove("OUT/LINK.BBS");
    if (c.exists) Spit("OUT/NEWS.BBS", "old");
    if (c.linked) {
      ASSERT_EQ(::link("OUT/NEWS.BBS", "OUT/LINK.BBS"), 0);
    }
    std::vector<std::string> seen;
    bool writing = true;
    SetFaultHook([&](FileOp op, const std::string& path) {
      if (op == FileOp::Sync) writing = false;
      if (op == FileOp::Sync) seen.push_back("sync " + path);
      if (op == FileOp::Rename) seen.push_back("rename " + path);
      if (op == FileOp::Write && !writing) seen.push_back("write " + path);
      return 0;
    });
    OutFile out("OUT/NEWS.BBS", OutFile::Mode::Replace, 1);
    out.Write("new");
    out.Commit();
    SetFaultHook(nullptr);
    EXPECT_EQ(seen, c.seen) << c.exists << c.linked;
    EXPECT_EQ(Slurp("OUT/NEWS.BBS"), "new");
  }
}

// A failure at any step of a save leaves the old file and no hidden name.
TEST_F(Saves, AFailedSaveLeavesTheOldFileAndNoHiddenName) {
  const struct {
    FileOp op;
    int nth;
    bool fallback;  // the file system refuses unnamed files
    const char* left;
  } cases[] = {
      {FileOp::Write, 1, false, "old"},  {FileOp::Flush, 1, false, "old"},
      {FileOp::Sync, 1, false, "old"},   {FileOp::Rename, 1, false, "old"},
      {FileOp::Write, 1, true, "old"},
      {FileOp::Sync, 1, true, "old"},    {FileOp::Rename, 1, true, "old"},
  };
  for (const auto& c : cases) {
    Spit("NEWS.TK", "old");
    int count = 0;
    SetFaultHook([&](FileOp op, const std::string& path) {
      if (c.fallback && op == FileOp::Open && path == ".") return EOPNOTSUPP;
      return op == c.op && ++count == c.nth ? EIO : 0;
    });
    bool threw = false;
    try {
      Save("NEWS.TK", "new");
    } catch (const FileError& e) {
      threw = true;
      EXPECT_EQ(e.file, "NEWS.TK");
      EXPECT_EQ(e.number, kErrDeviceIO);
    }
    SetFaultHook(nullptr);
    const std::string what = "op " + std::to_string(static_cast<int>(c.op)) + " #" +
                             std::to_string(c.nth) + (c.fallback ? " named" : " unnamed");
    EXPECT_TRUE(threw) << what;
    EXPECT_EQ(Slurp("NEWS.TK"), c.left) << what;
    EXPECT_EQ(HiddenNames(), std::vector<std::string>{}) << what;
  }
}

// A run killed halfway through a save leaves nothing: the file has no name until it is
// complete.
TEST_F(Saves, ARunKilledDuringASaveLeavesNoFile) {
  Spit("NEWS.TK", "old");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutFile out("NEWS.TK", OutFile::Mode::Replace, 1);
    out.Write(std::string(200000, 'n'));
    out.Flush();
    ::kill(::getpid(), SIGKILL);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Slurp("NEWS.TK"), "old");
  EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
}

// The hidden name a save has while it is being put in place is removed by the signal
// handler's call, with an unnamed temporary file (between link and rename) and with the
// named one of a file system that refuses unnamed files (as soon as it exists).
TEST_F(Saves, ThePendingHiddenNameIsRemovedForTheSignalHandler) {
  for (const bool fallback : {false, true}) {
    Spit("NEWS.TK", "old");
    std::vector<std::string> pending, afterRemoval;
    SetFaultHook([&](FileOp op, const std::string& path) {
      if (fallback && op == FileOp::Open && path == ".") return EOPNOTSUPP;
      if (op == (fallback ? FileOp::Write : FileOp::Rename) && pending.empty()) {
        pending = HiddenNames();
        RemovePendingTemporaryFiles();
        afterRemoval = HiddenNames();
        return EINTR;  // the run is ending
      }
      return 0;
    });
    EXPECT_THROW(Save("NEWS.TK", "new"), FileError);
    SetFaultHook(nullptr);
    EXPECT_EQ(pending.size(), 1u) << fallback;
    EXPECT_EQ(afterRemoval, std::vector<std::string>{}) << fallback;
    EXPECT_EQ(Slurp("NEWS.TK"), "old");
    // A name once renamed into place is no longer pending: the saved file stays.
    Save("NEWS.TK", "saved");
    RemovePendingTemporaryFiles();
    EXPECT_EQ(Slurp("NEWS.TK"), "saved");
  }
}

TEST_F(Saves, ALinkIsFollowedToTheFileItNames) {
  fs::create_directory("board");
  Spit("board/NEWS.BBS", "old");
  fs::create_symlink("board/NEWS.BBS", "NEWS.BBS");
  Save("NEWS.BBS", "new");
  EXPECT_TRUE(fs::is_symlink("NEWS.BBS"));
  EXPECT_EQ(Slurp("board/NEWS.BBS"), "new");
  EXPECT_EQ(HiddenNames("board"), std::vector<std::string>{});
}

TEST(LinkRule, ALinkIsFollowedWhenItIsTheFollowersOrTheFolderOwners) {
  const struct {
    unsigned link, folder, follower;
    bool followed;
  } cases[] = {
      {1000, 0, 1000, true},      // the run's own link in a shared folder
      {0, 0, 1000, true},         // the folder owner's link
      {1001, 1001, 1000, true},   // the owner of the board's folder put it there
      {1001, 0, 1000, false},     // another user's link in a folder others can write
      {1001, 1002, 1000, false},
      {1001, 0, 0, false},        // root follows no stranger's link either
      {0, 1001, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MayFollowLink(c.link, c.folder, c.follower), c.followed)
        << c.link << " " << c.folder << " " << c.follower;
}

// A link that another user put into the folder is not followed by a save, an append or a read.
TEST_F(Saves, ALinkOwnedByAnotherUserIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user takes root";
  fs::create_directory("elsewhere");
  Spit("elsewhere/TARGET", "not the board's");
  fs::create_symlink("elsewhere/TARGET", "NEWS.BBS");
  ASSERT_EQ(::lchown("NEWS.BBS", 4242, 4242), 0);
  const std::string refused = "70 is a symbolic link owned by another user; not followed";
  EXPECT_EQ(Opening([] { Save("NEWS.BBS", "new"); }), refused);
  EXPECT_EQ(Opening([] { OutFile("NEWS.BBS", OutFile::Mode::Append, 1); }), refused);
  EXPECT_EQ(Opening([] { InFile("NEWS.BBS", 1); }), refused);
  EXPECT_EQ(Slurp("elsewhere/TARGET"), "not the board's");
  // A link of the run's own user leading through the stranger's is refused all the same.
  fs::create_symlink("NEWS.BBS", "OWN.BBS");
  EXPECT_EQ(Opening([] { Save("OWN.BBS", "new"); }), refused);
  EXPECT_EQ(Slurp("elsewhere/TARGET"), "not the board's");
  // The run's own link is followed.
  ASSERT_EQ(::lchown("NEWS.BBS", 0, 0), 0);
  Save("NEWS.BBS", "new");
  EXPECT_EQ(Slurp("elsewhere/TARGET"), "new");
}

TEST_F(Saves, NamesThatAreNotPlainFilesAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo("NEWS.TK", 0600), 0);
  fs::create_directory("TESSERA2.CFG");
  fs::create_symlink("/dev/null", "NEWS.BBS");
  fs::create_symlink("GONE.TXT", "TESSERA2.LOG");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, "BOARD.SCK");
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string fifo = "75 is a FIFO, not a regular file",
                    folder = "75 is a folder, not a file",
                    device = "75 is a device, not a regular file",
                    socket = "75 is a socket, not a regular file",
                    dangling = "75 is a link to a file that does not exist";
  const struct {
    const char* name;
    std::string read, replace, append;
  } cases[] = {
      {"NEWS.TK", fifo, fifo, fifo},
      {"TESSERA2.CFG", folder, folder, folder},
      {"NEWS.BBS", device, device, device},
      {"BOARD.SCK", socket, socket, socket},
      {"TESSERA2.LOG", "53 No such file or directory", dangling, dangling},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InChild([&] { InFile(c.name, 1); }), c.read) << c.name;
    EXPECT_EQ(InChild([&] { OutFile(c.name, OutFile::Mode::Replace, 1); }),
              c.replace)
        << c.name;
    EXPECT_EQ(InChild([&] { OutFile(c.name, OutFile::Mode::Append, 1); }),
              c.append)
        << c.name;
    EXPECT_FALSE(FileExists(c.name)) << c.name;
  }
  // Deleting removes a file or a link's own name, never a pipe, device or folder.
  EXPECT_EQ(Opening([] { DeleteFile("NEWS.TK", 1); }), fifo);
  EXPECT_EQ(Opening([] { DeleteFile("TESSERA2.CFG", 1); }), folder);
  EXPECT_EQ(Opening([] { DeleteFile("BOARD.SCK", 1); }), socket);
  EXPECT_EQ(Opening([] { DeleteFile("TESSERA2.LOG", 1); }), "");
  EXPECT_FALSE(fs::is_symlink("TESSERA2.LOG"));
  EXPECT_TRUE(fs::is_fifo("NEWS.TK"));
  EXPECT_TRUE(fs::exists("/dev/null"));
  ::close(sock);
}

TEST_F(Saves, AppendingAddsToTheFileInPlace) {
  Spit("TESSERA2.LOG", "one\r\n");
  ASSERT_EQ(::link("TESSERA2.LOG", "KEPT.LOG"), 0);
  const ino_t inode = StatOf("TESSERA2.LOG").st_ino;
  for (const char* line : {"two", "three"}) {
    OutFile log("TESSERA2.LOG", OutFile::Mode::Append, 1);
    log.WriteLine(line);
    log.Commit();
  }
  EXPECT_EQ(Slurp("KEPT.LOG"), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(StatOf("TESSERA2.LOG").st_ino, inode);
}

// The runs of one folder take turns through the log's lock, which lasts as long as the log
// is open.
TEST_F(Saves, TheLogIsLockedUntilItIsClosed) {
  auto first = std::make_unique<OutFile>("TESSERA2.LOG", OutFile::Mode::Append, 1);
  ASSERT_TRUE(first->LockExclusive(0));
  OutFile second("TESSERA2.LOG", OutFile::Mode::Append, 1);
  EXPECT_FALSE(second.LockExclusive(60));
  const int other = ::open("TESSERA2.LOG", O_RDONLY);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), -1);
  first.reset();
  EXPECT_TRUE(second.LockExclusive(60));
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), -1);
  ::close(other);
  second.Write("mine\r\n");
  second.Commit();
  EXPECT_EQ(Slurp("TESSERA2.LOG"), "mine\r\n");
}

// The wait for the log blocks until its holder, another process, lets go, and gives up at its
// limit even when the caller holds SIGALRM back; what the caller had set for SIGALRM, its
// signal mask and its timer are as they were after either ending.
TEST_F(Saves, AWaitForTheLogEndsWithItsHolderOrAtItsLimitAndLeavesTheAlarmAsItWas) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGALRM, &ignore, &before), 0);
  sigset_t alarm, mask;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  ASSERT_EQ(::sigprocmask(SIG_BLOCK, &alarm, &mask), 0);
  const auto alarmAsItWas = [] {
    struct sigaction now {};
    ::sigaction(SIGALRM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigset_t held;
    ::sigprocmask(SIG_BLOCK, nullptr, &held);
    EXPECT_EQ(sigismember(&held, SIGALRM), 1);
    itimerval timer{};
    ::getitimer(ITIMER_REAL, &timer);
    EXPECT_EQ(timer.it_value.tv_sec + timer.it_value.tv_usec + timer.it_interval.tv_usec, 0);
  };

  {
    OutFile first("TESSERA2.LOG", OutFile::Mode::Append, 1);
    ASSERT_TRUE(first.LockExclusive(0));
    OutFile second("TESSERA2.LOG", OutFile::Mode::Append, 1);
    EXPECT_FALSE(second.LockExclusive(50));
    alarmAsItWas();
  }

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open("TESSERA2.LOG", O_WRONLY | O_APPEND);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    ::usleep(200 * 1000);
    ::_exit(0);  // the lock goes with the process
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  OutFile waiting("TESSERA2.LOG", OutFile::Mode::Append, 1);
  EXPECT_TRUE(waiting.LockExclusive(30000));
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_EQ(status, 0);
  alarmAsItWas();

  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  ::sigaction(SIGALRM, &before, nullptr);
}

// A private file has no name anywhere; its descriptor reads back what was written, as many
// times as it is adopted, wherever the unnamed file could be made.
TEST_F(Saves, APrivateFileIsUnnamedAndReadsBackThroughItsDescriptor) {
  fs::create_directory("spare");
  const char* const oldTmp = std::getenv("TMPDIR");
  const std::string keepTmp = oldTmp ? oldTmp : "";
  ::setenv("TMPDIR", "spare", 1);
  const struct {
    int refused;  // how many of ".", $TMPDIR refuse unnamed files
    std::vector<std::string> asked;
  } cases[] = {{0, {"."}}, {1, {".", "spare"}}, {2, {".", "spare"}}};
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    SetFaultHook([&](FileOp op, const std::string& path) {
      if (op != FileOp::Open) return 0;
      asked.push_back(path);
      return static_cast<int>(asked.size()) <= c.refused ? EOPNOTSUPP : 0;
    });
    OutFile body("BODY", OutFile::Mode::Private, 4);
    body.WriteLine("first");
    body.Write(std::string(100000, 'b'));
    body.Commit();
    SetFaultHook(nullptr);
    const int fd = body.ReleaseDescriptor();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(StatOf("/proc/self/fd/" + std::to_string(fd)).st_nlink, 0u) << c.refused;
    EXPECT_EQ(asked, c.asked) << c.refused;
    EXPECT_EQ(fs::directory_iterator("spare"), fs::directory_iterator()) << c.refused;
    EXPECT_EQ(HiddenNames(), std::vector<std::string>{}) << c.refused;
    for (int pass = 0; pass < 2; ++pass) {
      InFile in = InFile::Adopt(::dup(fd), "BODY", 4);
      std::string line;
      ASSERT_TRUE(in.ReadLine(line));
      EXPECT_EQ(line, "first");
      ASSERT_TRUE(in.ReadLine(line));
      EXPECT_EQ(line.size(), 100000u);
      EXPECT_FALSE(in.ReadLine(line));
    }
    ::close(fd);
  }
  if (oldTmp) ::setenv("TMPDIR", keepTmp.c_str(), 1);
  else ::unsetenv("TMPDIR");
  EXPECT_EQ(Opening([] { InFile::Adopt(-1, "BODY", 4); }).rfind("52 ", 0), 0u);
}

}  // namespace
}  // namespace tk
