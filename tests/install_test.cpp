// The installed program: `cmake --install` into a temporary prefix, then the installed tesserak
// run in bulletin folders that hold no data files of their own, or their own copies.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "automatic_support.h"
#include "tempfolder.h"

namespace {

namespace fs = std::filesystem;
using autorun::Read;
using autorun::Write;

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program in its build tree, run in a bulletin folder before anything is installed, reads
// the data files the build made beside it.
TEST(Install, TheProgramInTheBuildTreeFindsTheBuiltDataFiles) {
  tk::testing::TempFolder folder("tk-buildtree");
  const fs::path& dir = folder.path();
  Write(dir / "NEWS.TK", autorun::Bulletin21("NEWS", 0, "Hello callers\r\n"));
  const std::string err = dir.string() + "/err.txt";
  EXPECT_EQ(Shell("cd '" + dir.string() + "' && env -u TERM '" + TK_PROGRAM +
                  "' /ANEWS </dev/null >/dev/null 2>'" + err + "'"),
            0)
      << Read(err);
  EXPECT_NE(Read(dir / "NEWS.BBS").find("Hello callers"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "TESSERA2.API"));
}

TEST(Install, TheInstalledProgramFindsItsDataFilesAndTheFoldersOwnComeFirst) {
  tk::testing::TempFolder prefix("tk-prefix");
  ASSERT_EQ(Shell(std::string("'") + TK_CMAKE + "' --install '" + TK_BINARY_DIR + "' --prefix '" +
                prefix.path().string() + "' >/dev/null"),
            0);
  for (const char* installed : {"bin/tesserak", "lib/tesserak/tesserak-draw", "share/tesserak/TESSERA2.API",
                                "share/tesserak/TESSERA2.HLP", "share/tesserak/TESSERA2.TDL",
                                "share/man/man1/tesserak.1.gz", "share/man/man1/tk-dump.1.gz",
                                "share/doc/tesserak/copyright"})
    EXPECT_TRUE(fs::is_regular_file(prefix.path() / installed)) << installed;
  const std::string program = (prefix.path() / "bin/tesserak").string();

  struct Case {
    const char* what;
    const char* ownFile;  // a data file of the folder's own, empty; nullptr: none
    int status;
    const char* stderrHas;
  } cases[] = {
      {"a folder holding only the bulletin", nullptr, 0, ""},
      // An empty design library of the folder's own is read, not the installed one.
      {"the folder's own library first", "tessera2.tdl", 1, "TESSERA2.TDL Holds No Designs!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tk::testing::TempFolder folder("tk-installed");
    const fs::path& dir = folder.path();
    Write(dir / "NEWS.TK", autorun::Bulletin21("NEWS", 0, "Hello callers\r\n"));
    if (c.ownFile) Write(dir / c.ownFile, "");
    const std::string err = dir.string() + "/err.txt";
    int status = Shell("cd '" + dir.string() + "' && env -u TERM '" + program +
                     "' /ANEWS </dev/null >/dev/null 2>'" + err + "'");
    EXPECT_EQ(status, c.status) << Read(err);
    EXPECT_NE(Read(err).find(c.stderrHas), std::string::npos) << Read(err);
    if (c.status == 0) {
      EXPECT_NE(Read(dir / "NEWS.BBS").find("Hello callers"), std::string::npos);
      EXPECT_NE(Read(dir / "NEWS.BBS").find("WELCOME"), std::string::npos);
      // The writable files stay in the bulletin's folder; nothing is copied there.
      EXPECT_TRUE(fs::exists(dir / "TESSERA2.LOG"));
      EXPECT_FALSE(fs::exists(dir / "TESSERA2.TDL"));
      // The installed drawing program draws the picture.
      EXPECT_EQ(Shell("cd '" + dir.string() + "' && '" + program + "' --export png NEWS </dev/null >/dev/null 2>'" +
                      err + "'"),
                0)
          << Read(err);
      EXPECT_EQ(Read(dir / "NEWS.png").substr(0, 4), "\x89PNG");
    }
  }
}

// A copy of the program taken away from its tree has no drawing program: the picture fails with
// a line that names what is missing, and no picture file is left.
TEST(Install, AProgramAwayFromItsDrawingProgramSaysSoAndWritesNoPicture) {
  tk::testing::TempFolder folder("tk-lone");
  const fs::path& dir = folder.path();
  fs::copy_file(TK_PROGRAM, dir / "tesserak");
  Write(dir / "NEWS.TK", autorun::Bulletin21("NEWS", 0, "Hello callers\r\n"));
  for (const char* data : {"TESSERA2.API", "TESSERA2.HLP", "TESSERA2.TDL"})
    fs::copy_file(fs::path(TK_DATA_DIR) / data, dir / data);
  const std::string err = dir.string() + "/err.txt";
  EXPECT_NE(Shell("cd '" + dir.string() + "' && ./tesserak --export png NEWS </dev/null >/dev/null 2>'" + err + "'"), 0);
  EXPECT_NE(Read(err).find("NEWS.png: no picture drawn: the drawing program " + fs::canonical(dir).string() +
                           "/../lib/tesserak/tesserak-draw cannot be started (No such file or directory)"),
            std::string::npos)
      << Read(err);
  EXPECT_FALSE(fs::exists(dir / "NEWS.png"));
}

}  // namespace

namespace {

// Every automatic run from cron starts the program: the image libraries of the picture export
// are opened when a picture is drawn, never loaded at the start of every run.
TEST(Install, TheProgramLoadsNoImageLibrariesAtStart) {
  const std::string listing = "/tmp/tk-ldd-" + std::to_string(::getpid());
  const std::string cmd = "ldd '" + std::string(TK_PROGRAM) + "' >'" + listing + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string libraries = autorun::Read(listing);
  std::filesystem::remove(listing);
  for (const char* library : {"libansilove", "libgd", "libpng"})
    EXPECT_EQ(libraries.find(library), std::string::npos) << library << " in\n" << libraries;
}

}  // namespace
