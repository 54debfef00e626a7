// Names that come from files cannot lead the program outside the current folder and the
// configured output folders: a bulletin's stored Name and the configured file extensions.
#include <filesystem>
#include <functional>
#include <set>

#include "document/bulletinfile.h"
#include "document/config.h"
#include "document/storage.h"
#include "forms/bulletincommands.h"
#include "render/output.h"
#include "render_fixture.h"

namespace tk {
namespace {

namespace fs = std::filesystem;

// Works in a folder "work" inside a folder of its own, so that anything written beside the
// work folder or at an absolute path shows.
class Paths : public testing::InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    fs::create_directory("work");
    fs::current_path("work");
    program.doc.settings.Directories[0] = "OUT\\";
    program.services.onMessageLine = [this](const std::string& m) { messages.push_back(m); };
  }
  // Empties the work folder but for the output folder and the design library.
  static void Fresh() {
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    fs::create_directory("OUT");
    fs::copy_file(fs::path(TK_DATA_DIR) / kLibraryFile, kLibraryFile);
  }
  void TearDown() override {
    fs::current_path("..");
    InTempFolder::TearDown();
  }
  // Every file below the test's own folder, by path relative to it.
  static std::set<std::string> Everything() {
    std::set<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(".."))
      if (!e.is_directory()) all.insert(fs::relative(e.path(), "..").string());
    return all;
  }
  std::vector<std::string> messages;
};

TEST_F(Paths, StoredNamesStayInTheCurrentFolder) {
  const std::string absolute = "/tmp/Qz9";  // eight characters, as much as a Name holds
  const std::string cases[] = {"../EVIL", "..\\EVIL", absolute, "SUB/X", "A\\B", "C:X", "..", "./."};
  for (const std::string& stored : cases) {
    Fresh();
    Bulletin b;
    b.Name = stored;
    b.OutputDir = 1;
    WriteBytes("NEWS.TK", SerializeFixedPart(b) + "body\r\n");
    ASSERT_TRUE(LoadBulletin(program, "NEWS.TK").ok()) << stored;
    EXPECT_EQ(program.doc.bulletin.Name, "NEWS") << stored;
    SaveAndGenerate(program);
    // TESSERA2.LOG is the one the save took its turn on.
    EXPECT_EQ(Everything(), (std::set<std::string>{"work/NEWS.TK", "work/TESSERA2.DTA", "work/TESSERA2.TDL",
                                                   "work/TESSERA2.LOG", "work/OUT/NEWS.BBS"}))
        << stored;
    EXPECT_FALSE(fs::exists(absolute + ".TK")) << stored;
  }
}

// Extensions are configured as three characters; whatever they hold, the display file lands
// in the output folder, even for a bulletin whose name is blank.
TEST_F(Paths, ConfiguredExtensionsCannotNameAFolder) {
  const std::string cases[] = {"./X", "/..", "\\..", "../", ".\\Y"};
  for (const std::string& ext : cases) {
    Fresh();
    for (int16_t dir : {0, 1}) {
      program.doc.settings.PlainExt = program.doc.settings.ColorExt = ext;
      program.doc.bulletin.Name = "        ";
      program.doc.bulletin.OutputDir = dir;
      program.doc.bulletin.ColorMode = 'Y';
      SaveAndGenerate(program);
    }
    for (const std::string& f : Everything())
      EXPECT_EQ(f.rfind("work/", 0), 0u) << ext << " wrote " << f;
    std::set<std::string> displays;
    for (const auto& e : fs::directory_iterator("OUT")) displays.insert(e.path().filename().string());
    EXPECT_EQ(displays.size(), 1u) << ext;
  }
}

}  // namespace
}  // namespace tk

namespace tk {
namespace {

namespace fs = std::filesystem;

// The resolver keeps "." and ".." as they are (the blanks rule of DOS names must not eat the
// second dot of ".."), follows absolute names from the root, and matches names in another
// letter case whatever character they start with.
TEST_F(Paths, ResolverKeepsDotsAbsoluteNamesAndEveryFirstCharacter) {
  fs::create_directory("../Out");
  fs::create_directory("sub");
  for (const char* f : {"../BODY.TXT", "NEWS.TK", "sub/Inner.txt", ".hidden", "1ST.TXT", "_x.txt"})
    WriteBytes(f, "x");
  const std::string here = fs::current_path().string();
  const struct {
    std::string given, resolved;
  } cases[] = {
      {"../BODY.TXT", "../BODY.TXT"},
      {"..\\body.txt", "../BODY.TXT"},
      {"..\\OUT\\X.BBS", "../Out/X.BBS"},
      {"..", ".."},
      {".", "."},
      {"..\\", ".."},
      {"./NEWS.TK", "./NEWS.TK"},
      {".\\news.tk", "./NEWS.TK"},
      {"NEWS    .TK", "NEWS.TK"},
      {"../work/news.tk", "../work/NEWS.TK"},
      {"sub/../news.tk", "sub/../NEWS.TK"},
      {"SUB\\inner.TXT", "sub/Inner.txt"},
      {".HIDDEN", ".hidden"},
      {"1st.txt", "1ST.TXT"},
      {"_X.TXT", "_x.txt"},
      {here + "/news.tk", here + "/NEWS.TK"},
      {here + "/../body.txt", here + "/../BODY.TXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveName(c.given), c.resolved) << c.given;
}

// A folder part that exists as given leaves only the last component to match; one that does
// not is matched component by component; whatever matches nothing is kept as given, and so is
// what follows a link to nothing or a file named as a folder.
TEST_F(Paths, ResolverMatchesTheFolderAndTheFileEachOnItsOwn) {
  fs::create_directory("sub");
  fs::create_directory("sub/Deep");
  for (const char* f : {"sub/Inner.txt", "sub/Deep/Leaf.TXT", "NEWS.TK"}) WriteBytes(f, "x");
  fs::create_symlink("nowhere", "dangling");
  const std::string here = fs::current_path().string();
  const struct {
    std::string given, resolved;
  } cases[] = {
      {"sub/INNER.TXT", "sub/Inner.txt"},
      {"sub/NEW.TXT", "sub/NEW.TXT"},
      {"SUB/NEW.TXT", "sub/NEW.TXT"},
      {"SUB/DEEP/leaf.txt", "sub/Deep/Leaf.TXT"},
      {"sub/deep/NEW.TXT", "sub/Deep/NEW.TXT"},
      {"sub\\\\Deep\\", "sub/Deep"},
      {"GONE/SUB/X.TXT", "GONE/SUB/X.TXT"},
      {"sub/GONE/inner.txt", "sub/GONE/inner.txt"},
      {"DANGLING", "dangling"},
      {"dangling/x.txt", "dangling/x.txt"},
      {"news.tk/x.txt", "NEWS.TK/x.txt"},
      {here + "/SUB/inner.txt", here + "/sub/Inner.txt"},
      {here + "/sub/deep/new.txt", here + "/sub/Deep/new.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveName(c.given), c.resolved) << c.given;
}

// The resolver keeps nothing from one call to the next: a name resolved, its file (or folder)
// then created, renamed or removed, resolves to what the folder holds now.
TEST_F(Paths, ResolverAnswersFromTheFolderAsItIsNow) {
  const struct {
    const char* what;
    std::vector<std::string> files;  // made before the first call ("name/" is a folder)
    std::string given, before;
    std::function<void()> change;
    std::string after;
    bool existsAfter;
  } cases[] = {
      {"created in another case", {}, "NEWS.BBS", "NEWS.BBS",
       [] { WriteBytes("news.bbs", "x"); }, "news.bbs", true},
      {"created under the exact name beside another case", {"news.tk"}, "NEWS.TK", "news.tk",
       [] { WriteBytes("NEWS.TK", "x"); }, "NEWS.TK", true},
      {"renamed to another case", {"NEWS.TK"}, "NEWS.TK", "NEWS.TK",
       [] { fs::rename("NEWS.TK", "News.Tk"); }, "News.Tk", true},
      {"removed", {"news.tk"}, "NEWS.TK", "news.tk", [] { fs::remove("news.tk"); }, "NEWS.TK", false},
      {"replaced by a link to nothing", {"NEWS.TK"}, "news.tk", "NEWS.TK",
       [] { fs::remove("NEWS.TK"); fs::create_symlink("GONE", "News.tk"); }, "News.tk", false},
      {"folder renamed to the exact case", {"out/", "out/X.BBS"}, "OUT/X.BBS", "out/X.BBS",
       [] { fs::rename("out", "OUT"); }, "OUT/X.BBS", true},
      {"folder created in another case", {}, "OUT/X.BBS", "OUT/X.BBS",
       [] { fs::create_directory("Out"); WriteBytes("Out/x.bbs", "x"); }, "Out/x.bbs", true},
      {"file created in a folder found in another case", {"out/"}, "OUT/X.BBS", "out/X.BBS",
       [] { WriteBytes("out/x.Bbs", "x"); }, "out/x.Bbs", true},
      {"folder removed", {"out/", "out/X.BBS"}, "OUT/X.BBS", "out/X.BBS",
       [] { fs::remove_all("out"); }, "OUT/X.BBS", false},
  };
  for (const auto& c : cases) {
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    for (const std::string& f : c.files) {
      if (f.back() == '/') fs::create_directory(f);
      else WriteBytes(f, "x");
    }
    EXPECT_EQ(ResolveName(c.given), c.before) << c.what;
    EXPECT_EQ(FileExists(c.given), !c.files.empty() && c.files.back().back() != '/') << c.what;
    c.change();
    EXPECT_EQ(ResolveName(c.given), c.after) << c.what;
    EXPECT_EQ(FileExists(c.given), c.existsAfter) << c.what;
  }
}

// A name exists as a file when it is a plain file, or a link that leads to one.
TEST_F(Paths, FileExistsFollowsLinksAndMatchesTheLetterCase) {
  fs::create_directory("folder");
  WriteBytes("Plain.txt", "x");
  fs::create_symlink("Plain.txt", "to-file");
  fs::create_symlink("folder", "to-folder");
  fs::create_symlink("nowhere", "to-nothing");
  fs::create_symlink("to-file", "to-link");
  const struct {
    const char* name;
    bool exists;
  } cases[] = {
      {"Plain.txt", true}, {"PLAIN.TXT", true},  {"to-file", true},     {"TO-FILE", true},
      {"to-link", true},   {"folder", false},    {"to-folder", false}, {"to-nothing", false},
      {"missing", false},  {"folder/Plain.txt", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileExists(c.name), c.exists) << c.name;
}

// An output folder configured as a sibling of the work folder is where the display file goes.
TEST_F(Paths, AnOutputFolderBesideTheWorkFolder) {
  Fresh();
  fs::create_directory("../OUT");
  program.doc.settings.Directories[0] = "..\\OUT\\";
  program.doc.bulletin.Name = "NEWS";
  program.doc.bulletin.OutputDir = 1;
  SaveAndGenerate(program);
  const std::set<std::string> all = Everything();
  EXPECT_EQ(all.count("OUT/NEWS.BBS"), 1u);
  EXPECT_EQ(all.count("work/OUT/NEWS.BBS"), 0u);
}

}  // namespace
}  // namespace tk
