// The bulletin menu (--menu NAME) and the board's web site (--site DIR), run as the built
// program in temporary folders; the menus read back by the independent code-set readers.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <random>
#include <regex>
#include <set>

#include "automatic_support.h"
#include "codeset_readers.h"

extern char** environ;

namespace {

using namespace autorun;

constexpr int kBody = 0x17;       // light grey on blue
constexpr int kHighlight = 0x1E;  // yellow on blue

// A bulletin whose title stands on header line 1, or on line 2 below a blank line 1.
std::string TitledBulletin(const std::string& name, const std::string& title, bool secondLine) {
  std::string b = Bulletin21(name, 0, "Body of " + name + "\r\n");
  PutText(b, 43, secondLine ? "" : title, 70);
  PutText(b, 113, secondLine ? title : "", 70);
  PutInt(b, 757, kBody);
  PutInt(b, 759, kHighlight);
  return b;
}

// The name of bulletin i of the folder: B01 ... B29.
std::string Name(int i) { return std::string("B") + (i < 10 ? "0" : "") + std::to_string(i); }

std::string TitleOf(int i) {
  // One title holds characters of code page 437 past ASCII (an a-umlaut, a box corner).
  return i == 7 ? std::string("Caf\x84 \xC9 corner") : "News number " + std::to_string(i);
}

class BulletinSet : public AutomaticRun {
 protected:
  // 29 readable bulletins B01-B29 and one damaged file, BAD.TK: 30 for the menu to list.
  void MakeFolder(int codeStyle) {
    std::string config = ConfigWithDirectory("");
    PutInt(config, 1278, codeStyle);
    Write(dir_ / "TESSERA2.CFG", config);
    for (int i = 1; i <= 29; ++i) {
      const std::string name = Name(i);
      Write(dir_ / (name + ".TK"), TitledBulletin(name, TitleOf(i), i % 3 == 0));
    }
    Write(dir_ / "BAD.TK", "not a bulletin at all");
  }
  // The menu's entries in name order: digits sort before letters, so BAD comes last.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 1; i <= 29; ++i) {
      names.push_back(Name(i));
    }
    names.push_back("BAD");
    return names;
  }
};

std::string Text(const std::vector<tk::testing::ReadCell>& row, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < row.size(); ++i) s += static_cast<char>(row[i].ch);
  return s;
}

TEST_F(BulletinSet, MenuInEveryCodeStyleListsEachBulletinWithItsTitleInTheBulletinsColours) {
  for (int style = 1; style <= 6; ++style) {
    SCOPED_TRACE("code style " + std::to_string(style));
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().extension() == ".TK" || e.path().extension() == ".BBS") fs::remove(e.path());
    MakeFolder(style);
    // The menu's bulletin does not exist yet: it is made with the configured defaults, whose
    // body colour is 7 and highlight 15.
    ASSERT_EQ(Run("--menu MENU"), 5) << Err();
    EXPECT_NE(Err().find("BAD.TK cannot be read"), std::string::npos) << Err();
    ASSERT_TRUE(fs::exists(dir_ / "MENU.TK"));
    // The sysop's colours of the menu bulletin are kept: set them and make the menu again.
    std::string menu = Read(dir_ / "MENU.TK");
    PutText(menu, 43, "OUR BULLETINS", 70);
    PutInt(menu, 757, kBody);
    PutInt(menu, 759, kHighlight);
    Write(dir_ / "MENU.TK", menu);
    ASSERT_EQ(Run("--menu MENU"), 5) << Err();

    const tk::testing::ReadScreen screen = tk::testing::ReadDisplay(Read(dir_ / "MENU.BBS"), style);
    const std::vector<std::string> names = Names();
    size_t found = 0;
    for (const auto& row : screen.rows) {
      if (row.size() != 79) continue;
      const size_t number = std::atoi(Text(row, 0, 4).c_str());
      if (number == 0 || Text(row, 4, 6) != "  ") continue;
      ASSERT_LE(number, names.size());
      ++found;
      const std::string& name = names[number - 1];
      EXPECT_EQ(Text(row, 6, 14), name + std::string(8 - name.size(), ' '));
      const std::string title = name == "BAD" ? "(cannot be read)" : TitleOf(std::atoi(name.c_str() + 1));
      EXPECT_EQ(Text(row, 16, 16 + title.size()), title) << "row " << number;
      EXPECT_TRUE(std::regex_match(Text(row, 69, 79), std::regex(R"(\d\d-\d\d-\d{4})")));
      for (size_t c = 0; c < row.size(); ++c)
        ASSERT_EQ(row[c].attr, c < 4 ? kHighlight : kBody) << "row " << number << " column " << c;
    }
    EXPECT_EQ(found, 30u);
    // The menu is an ordinary bulletin: its header stays the sysop's.
    EXPECT_NE(Read(dir_ / "MENU.BBS").find("OUR BULLETINS"), std::string::npos);
  }
}

TEST_F(BulletinSet, RefusesWhatCannotBeDoneWithOneLineAndWritesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // bulletin files of the folder
    std::string args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a name too long", {"NEWS.TK"}, "--menu TOOLONGNAME", 2,
       "tesserak: --menu TOOLONGNAME: not a bulletin name (1-8 letters, digits, _ or -); nothing was run"},
      {"a name with a dot", {"NEWS.TK"}, "--menu A.B", 2, "not a bulletin name"},
      {"no bulletins", {}, "--menu MENU", 1, "no bulletin files (NAME.TK) in"},
      {"only the menu itself", {"MENU.TK"}, "--menu MENU", 1, "no other bulletin files"},
      {"names differing in case", {"NEWS.TK", "news.TK"}, "--menu MENU", 2,
       "tesserak: NEWS.TK and news.TK differ only in letter case; a board cannot tell them apart, so nothing was run"},
      {"an unwritable site folder", {"NEWS.TK"}, "--site /proc/tk-site", 4,
       "tesserak: --site /proc/tk-site: the site cannot be written there:"},
      {"a site over a file", {"NEWS.TK"}, "--site TESSERA2.API", 2, "is not a folder"},
      {"--png alone", {"NEWS.TK"}, "--menu MENU --png", 2, "go with --site DIR"},
      {"--site without its folder", {"NEWS.TK"}, "--site", 2, "--site needs a value"},
      {"/T", {"NEWS.TK"}, "/A* /TBODY.TXT --menu MENU", 2, "cannot serve them all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tk::testing::TempFolder folder("tk-set");
    for (const char* f : {"TESSERA2.API", "TESSERA2.HLP", "TESSERA2.TDL"})
      fs::copy_file(fs::path(TK_DATA_DIR) / f, folder.path() / f);
    for (const std::string& f : c.files) Write(folder.path() / f, Bulletin21(f.substr(0, f.size() - 3), 0, ""));
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(folder.path())) before.insert(e.path().filename());
    EXPECT_EQ(Run(c.args, folder.path()), c.status);
    EXPECT_NE(Err().find(c.message), std::string::npos) << Err();
    const std::string err = Err();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    std::set<std::string> after;
    for (const auto& e : fs::directory_iterator(folder.path())) after.insert(e.path().filename());
    after.erase("TESSERA2.CFG");
    before.erase("TESSERA2.CFG");
    EXPECT_EQ(after, before);
  }
}

// The hrefs of a page.
std::vector<std::string> Links(const std::string& page) {
  std::vector<std::string> links;
  static const std::regex href(R"(<a href="([^"]*)\")");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator(); ++it)
    links.push_back((*it)[1]);
  return links;
}

TEST_F(BulletinSet, SiteLinksEveryReadableBulletinToItsPageAndFeedsOneEntryEach) {
  MakeFolder(3);
  fs::create_directory(dir_ / "www");
  Write(dir_ / "www" / "stale.html", "old");
  ASSERT_EQ(Run("--menu MENU --site www --site-url https://bbs.example/news/"), 5) << Err();
  const fs::path www = dir_ / "www";
  EXPECT_FALSE(fs::exists(www / "stale.html"));  // the old site is gone whole
  const std::vector<std::string> links = Links(Read(www / "index.html"));
  EXPECT_EQ(links.size(), 29u);  // BAD has no page; the menu does not list itself
  for (const std::string& link : links) {
    EXPECT_TRUE(fs::is_regular_file(www / link)) << link;
    EXPECT_NE(Read(www / link).find("<pre class=\"tk\">"), std::string::npos) << link;
  }
  EXPECT_TRUE(fs::exists(www / "MENU.html"));
  // Nothing but the site is left beside it.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".www.tk-site-"), std::string::npos) << e.path();

  // Parsed as Atom: one entry per bulletin with a page (29 listed and the menu), each with a
  // title, an id, a link to its page and the date of its file.
  const std::string check =
      "import sys, xml.etree.ElementTree as E\n"
      "a = '{http://www.w3.org/2005/Atom}'\n"
      "f = E.parse(sys.argv[1]).getroot()\n"
      "assert f.tag == a + 'feed' and f.find(a + 'id').text and f.find(a + 'updated').text\n"
      "es = f.findall(a + 'entry')\n"
      "for e in es:\n"
      "  l = e.find(a + 'link').get('href')\n"
      "  assert l.startswith('https://bbs.example/news/') and e.find(a + 'title').text\n"
      "  assert e.find(a + 'id').text == l and e.find(a + 'updated').text\n"
      "print(len(es), ' '.join(sorted(e.find(a + 'title').text for e in es)))\n";
  Write(dir_.string() + ".py", check);
  const std::string out = dir_.string() + ".feed";
  ASSERT_EQ(std::system(("python3 '" + dir_.string() + ".py' '" + (www / "feed.xml").string() +
                         "' > '" + out + "'").c_str()),
            0);
  const std::string parsed = Read(out);
  fs::remove(out);
  fs::remove(dir_.string() + ".py");
  EXPECT_EQ(parsed.substr(0, 3), "30 ");
  EXPECT_NE(parsed.find("Caf\xC3\xA4 \xE2\x95\x94 corner"), std::string::npos) << parsed;

  // Without --site-url the site is written and the feed left out, with a note.
  ASSERT_EQ(Run("--site www"), 5);
  EXPECT_FALSE(fs::exists(www / "feed.xml"));
  EXPECT_NE(Err().find("no feed.xml written (--site-url URL gives the feed its address)"), std::string::npos);
}

// The site's files, each with its bytes.
std::map<std::string, std::string> SiteFiles(const fs::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) files[e.path().filename()] = Read(e.path());
  return files;
}

TEST_F(BulletinSet, AKilledSiteRunLeavesTheOldSiteOrTheNewOneWhole) {
  for (int i = 1; i <= 4; ++i)
    Write(dir_ / ("N" + std::to_string(i) + ".TK"), TitledBulletin("N" + std::to_string(i), "Old", false));
  ASSERT_EQ(Run("--site www"), 0) << Err();
  const auto oldSite = SiteFiles(dir_ / "www");
  for (int i = 1; i <= 4; ++i)
    Write(dir_ / ("N" + std::to_string(i) + ".TK"), TitledBulletin("N" + std::to_string(i), "New", false));
  Write(dir_ / "N5.TK", TitledBulletin("N5", "New", false));
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Run("--site " + (dir_ / "new").string()), 0) << Err();
  // The kills fall anywhere in a run's time and a little past it.
  const int runMicros = static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::steady_clock::now() - started)
                                             .count());
  auto newSite = SiteFiles(dir_ / "new");
  fs::remove_all(dir_ / "new");

  std::mt19937 random(26);
  const std::string command = "cd '" + dir_.string() + "' && exec '" + TK_PROGRAM + "' --site www 2>/dev/null";
  int sawNew = 0;
  for (int round = 0; round < 20; ++round) {
    pid_t pid = 0;
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    ::usleep(std::uniform_int_distribution<int>(0, runMicros * 3 / 2)(random));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The export runs it had started may go on a moment; they write beside the site only.
    ::usleep(20000);
    const auto site = SiteFiles(dir_ / "www");
    // The pages' text shows the bulletin; the index and the pages of one run belong together.
    const bool isOld = site == oldSite, isNew = site == newSite;
    EXPECT_TRUE(isOld || isNew) << "round " << round << ": " << site.size() << " files";
    sawNew += isNew;
    // The next rounds start from the old site again.
    if (isNew) {
      fs::remove_all(dir_ / "www");
      fs::create_directory(dir_ / "www");
      for (const auto& [name, bytes] : oldSite) Write(dir_ / "www" / name, bytes);
    }
  }
  // A run that finishes clears what killed runs left beside the site.
  ASSERT_EQ(Run("--site www"), 0) << Err();
  EXPECT_EQ(SiteFiles(dir_ / "www"), newSite);
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".www.tk-site-"), std::string::npos) << e.path();
  std::printf("new site seen whole after %d of 20 kills\n", sawNew);
}

}  // namespace
