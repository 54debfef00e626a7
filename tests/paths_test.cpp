// Names that come from files cannot lead the program outside the current folder and the
// configured output folders: a bulletin's stored Name and the configured file extensions.
#include <filesystem>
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
    program.settings.Directories[0] = "OUT\\";
    program.onMessageLine = [this](const std::string& m) { messages.push_back(m); };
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
    EXPECT_EQ(program.bulletin.Name.find_first_of("/\\:"), std::string::npos) << stored;
    if (stored.find_first_of("/\\:") != std::string::npos) {
      EXPECT_NE(messages.back().find("not allowed in a file name"), std::string::npos) << messages.back();
    }
    SaveAndGenerate(program);
    const std::string name = TrimRight(program.bulletin.Name);
    EXPECT_EQ(Everything(), (std::set<std::string>{"work/NEWS.TK", "work/TESSERA2.DTA", "work/TESSERA2.TDL",
                                                   "work/" + name + ".TK",
                                                   "work/OUT/" + name + ".BBS"}))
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
      program.settings.PlainExt = program.settings.ColorExt = ext;
      program.bulletin.Name = "        ";
      program.bulletin.OutputDir = dir;
      program.bulletin.ColorMode = 'Y';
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

// An output folder configured as a sibling of the work folder is where the display file goes.
TEST_F(Paths, AnOutputFolderBesideTheWorkFolder) {
  Fresh();
  fs::create_directory("../OUT");
  program.settings.Directories[0] = "..\\OUT\\";
  program.bulletin.Name = "NEWS";
  program.bulletin.OutputDir = 1;
  SaveAndGenerate(program);
  const std::set<std::string> all = Everything();
  EXPECT_EQ(all.count("OUT/NEWS.BBS"), 1u);
  EXPECT_EQ(all.count("work/OUT/NEWS.BBS"), 0u);
}

}  // namespace
}  // namespace tk
