// Copying a file whole: plain files of every size, sources the kernel cannot copy from, and
// failures on either side leaving the target as it was.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "docfiles_support.h"
#include "kit/files.h"

namespace tk {
namespace {

namespace fs = std::filesystem;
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

  // A pipe gives its bytes as they are written.
  ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
  const std::string sent(200000, 'p');
  std::thread writer([&] { Spit("PIPE", sent); });
  const bool copied = CopyFile("PIPE", "FROMPIPE", 1);
  writer.join();
  ASSERT_TRUE(copied);
  EXPECT_TRUE(Slurp("FROMPIPE") == sent);

  // A file in memory copied to the disk, two kinds of file system.
  if (fs::is_directory("/dev/shm")) {
    char templ[] = "/dev/shm/tk-copy-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    const fs::path shm = fs::path(templ) / "BODY.TXT";
    Spit(shm.string(), std::string(300000, 'm') + "\r\n");
    EXPECT_TRUE(CopyFile(shm.string(), "FROMSHM", 1));
    EXPECT_EQ(Slurp("FROMSHM"), Slurp(shm.string()));
    fs::remove_all(templ);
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

}  // namespace
}  // namespace tk
