// Copying a file whole: plain files of every size, sources the kernel cannot copy from, and
// failures on either side leaving the target as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <sys/resource.h>

#include "docfiles_support.h"
#include "services/files.h"
#include "tempfolder.h"

namespace tk {
namespace {

namespace fs = std::filesystem;
using testing::InChild;
using testing::Slurp;
using testing::Spit;

class CopyFileTest : public testing::InTempDir {
 protected:
  static bool OnlyTheseFiles(std::initializer_list<const char*> names) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(".")) {
      ++n;
      if (std::find(names.begin(), names.end(), e.path().filename().string()) == names.end())
        return false;
    }
    return n == names.size();
  }
};

TEST_F(CopyFileTest, PlainFilesOfEverySizeArriveByteForByte) {
  std::string big;
  // Larger than one call of the kernel's copy.
  for (size_t i = 0; big.size() < (size_t{9} << 20); ++i)
    big += "line " + std::to_string(i) + "\r\n";
  for (const std::string& bytes :
       {std::string(), std::string("x"), std::string(70000, '\0'), big}) {
    Spit("FROM.TXT", bytes);
    Spit("TO.TXT", "old");
    ASSERT_TRUE(CopyFile("from.txt", "TO.TXT", 1));
    EXPECT_TRUE(Slurp("TO.TXT") == bytes) << bytes.size() << " bytes";
    EXPECT_TRUE(OnlyTheseFiles({"FROM.TXT", "TO.TXT"}));
  }
}

TEST_F(CopyFileTest, SourcesTheKernelCannotCopyFromGoThroughTheProgram) {
  // A file of the kernel's own claims no size but has text.
  ASSERT_TRUE(CopyFile("/proc/self/status", "STATUS", 1));
  EXPECT_NE(Slurp("STATUS").find("Name:"), std::string::npos);

  // A file in memory copied to the disk, two kinds of file system.
  if (fs::is_directory("/dev/shm")) {
    const testing::TempFolder memory("tk-copy", "/dev/shm");
    const fs::path shm = memory.path() / "BODY.TXT";
    Spit(shm.string(), std::string(300000, 'm') + "\r\n");
    EXPECT_TRUE(CopyFile(shm.string(), "FROMSHM", 1));
    EXPECT_EQ(Slurp("FROMSHM"), Slurp(shm.string()));
  }
}

// Only a plain file is copied: a pipe, a device that never ends or a folder is refused at
// once, like a source that cannot be read, and the target stays as it was.
TEST_F(CopyFileTest, SourcesThatAreNotPlainFilesAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
  fs::create_directory("FOLDER");
  fs::create_symlink("/dev/zero", "ZERO");
  for (const char* from : {"/dev/zero", "ZERO", "PIPE", "FOLDER"}) {
    Spit("TO.TXT", "old");
    EXPECT_EQ(InChild([&] {
                // A copy of /dev/zero that went on would stop here instead of filling the disk.
                const rlimit cap{1 << 20, 1 << 20};
                ::setrlimit(RLIMIT_FSIZE, &cap);
                if (CopyFile(from, "TO.TXT", 1)) throw FileError(0, 0, from, "copied");
              }),
              "")
        << from;
    EXPECT_EQ(Slurp("TO.TXT"), "old") << from;
    EXPECT_TRUE(OnlyTheseFiles({"PIPE", "FOLDER", "ZERO", "TO.TXT"})) << from;
  }
}

TEST_F(CopyFileTest, AFailureOnEitherSideLeavesTheTargetAsItWas) {
  const std::string bytes(100000, 'b');
  struct Case {
    FileOp op;
    bool targetSide;
  } cases[] = {{FileOp::Read, false}, {FileOp::Write, true}, {FileOp::Rename, true}};
  for (const Case& c : cases) {
    for (int nth : {1, 2}) {
      Spit("FROM.TXT", bytes);
      Spit("TO.TXT", "old");
      int seen = 0;
      SetFaultHook([&](FileOp op, const std::string&) {
        return op == c.op && ++seen == nth ? EIO : 0;
      });
      bool result = true, threw = false;
      try {
        result = CopyFile("FROM.TXT", "TO.TXT", 7);
      } catch (const FileError& e) {
        threw = true;
        EXPECT_EQ(e.file, "TO.TXT");
        EXPECT_EQ(e.location, 7);
      }
      SetFaultHook(nullptr);
      const std::string what = "operation " + std::to_string(static_cast<int>(c.op)) + ", call " +
                               std::to_string(nth);
      if (seen < nth) continue;  // the copy did not make that many calls of the kind
      // A target that fails throws; a source that fails makes the copy false.
      EXPECT_EQ(threw, c.targetSide) << what;
      if (!c.targetSide) {
        EXPECT_FALSE(result) << what;
      }
      EXPECT_EQ(Slurp("TO.TXT"), "old") << what;
      EXPECT_TRUE(OnlyTheseFiles({"FROM.TXT", "TO.TXT"})) << what;
    }
  }
}

// A range of an open file added to a file being written: inside the kernel on one file system,
// through the program from memory to the disk; a source that ends before the range names itself.
TEST_F(CopyFileTest, ARangeOfAnOpenFileIsAddedToWhatWasWritten) {
  std::string big;
  for (size_t i = 0; big.size() < (size_t{9} << 20); ++i) big += "row " + std::to_string(i) + "\r\n";
  std::vector<std::string> sources = {"FROM.TXT"};
  std::optional<testing::TempFolder> memory;
  if (fs::is_directory("/dev/shm")) {
    memory.emplace("tk-range", "/dev/shm");
    sources.push_back((memory->path() / "FROM.TXT").string());
  }
  struct Range {
    long long offset, length;
  } ranges[] = {{0, 0}, {0, 1}, {773, static_cast<long long>(big.size()) - 773}, {5, 70000}};
  for (const std::string& from : sources) {
    Spit(from, big);
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const Range& r : ranges) {
      OutFile out("TO.TXT", OutFile::Mode::Replace, 1);
      out.Write("head");
      out.CopyFrom(fd, r.offset, r.length, from, 2);
      out.Write("tail");
      out.Commit();
      EXPECT_TRUE(Slurp("TO.TXT") == "head" + big.substr(static_cast<size_t>(r.offset), static_cast<size_t>(r.length)) + "tail")
          << from << " from " << r.offset << ", " << r.length << " bytes";
    }
    OutFile out("TO.TXT", OutFile::Mode::Replace, 1);
    try {
      out.CopyFrom(fd, 10, static_cast<long long>(big.size()), from, 2);
      ADD_FAILURE() << "a range past the end of " << from << " was copied";
    } catch (const FileError& e) {
      EXPECT_EQ(e.number, kErrPastEnd);
      EXPECT_EQ(e.file, from);
      EXPECT_EQ(e.location, 2);
    }
    ::close(fd);
  }
}

}  // namespace
}  // namespace tk
