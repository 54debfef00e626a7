// "/A*": every bulletin of the folder, each as an automatic run of its own.
#include <algorithm>
#include <set>

#include "automatic_support.h"

namespace {

using namespace autorun;

// The log's blocks: each starts with its "-" line and its opening.
std::vector<std::vector<std::string>> Blocks(const std::vector<std::string>& log) {
  std::vector<std::vector<std::string>> blocks;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i] == "-" && i + 1 < log.size() && log[i + 1].find("Automatic Mode Started") != std::string::npos)
      blocks.emplace_back();
    if (!blocks.empty()) blocks.back().push_back(log[i]);
  }
  return blocks;
}

TEST_F(AutomaticRun, AllBulletinsRegeneratesEachInNameOrderAndGoesOnAfterADamagedOne) {
  std::vector<std::string> names;
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "BUL%02d", i);
    names.push_back(name);
    // Letter case of the file names does not count for the order.
    const std::string file = i % 2 ? std::string(name) + ".TK" : "bul" + std::string(name + 3) + ".tk";
    std::string bytes = Bulletin21(name, 0, "Body of " + std::string(name) + "\r\n");
    if (i == 17) bytes = bytes.substr(0, 400);  // cut short: cannot be loaded
    Write(dir_ / file, bytes);
  }
  fs::create_directory(dir_ / "DIR.TK");  // a folder is no bulletin

  EXPECT_EQ(Run("/A*"), 4);  // the worst run: the damaged one, ended by the trap
  const std::string err = Err();
  EXPECT_NE(err.find("tesserak: /A*: 29 of 30 bulletins regenerated; failed: BUL17.TK (4); see TESSERA2.LOG"),
            std::string::npos)
      << err;
  // The summary is the last line; the damaged run's own failure line comes before it.
  EXPECT_EQ(err.find("tesserak: /A*"), err.rfind("tesserak: /A*"));
  EXPECT_NE(err.find("BUL17.TK could not be loaded"), std::string::npos);

  const auto blocks = Blocks(Log());
  ASSERT_EQ(blocks.size(), 30u);
  for (size_t i = 0; i < 30; ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_GE(blocks[i].size(), 5u);
    EXPECT_EQ(std::vector<std::string>(blocks[i].begin(), blocks[i].begin() + 5),
              Opening("/A" + names[i]));
    const bool damaged = i == 16;
    EXPECT_EQ(fs::exists(dir_ / (names[i] + ".BBS")), !damaged);
    if (damaged) {
      EXPECT_TRUE(std::regex_match(blocks[i][blocks[i].size() - 3], std::regex(R"(Error Type  62  at line  \d+ )")))
          << blocks[i][blocks[i].size() - 3];
    } else {
      EXPECT_EQ(blocks[i].back(), kClosing.back());
      EXPECT_NE(Read(dir_ / (names[i] + ".BBS")).find("Body of " + names[i]), std::string::npos);
    }
  }
}

TEST_F(AutomaticRun, AllBulletinsIsRefusedWithTAndWithoutBulletins) {
  EXPECT_EQ(Run("/A*"), 1);
  EXPECT_NE(Err().find("/A* found no bulletin files"), std::string::npos) << Err();
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Body\r\n"));
  Write(dir_ / "BODY.TXT", "x\r\n");
  EXPECT_EQ(Run("/A* /TBODY.TXT"), 2);
  EXPECT_NE(Err().find("/A* regenerates every bulletin with its own body; /TBODY.TXT cannot serve them all"),
            std::string::npos)
      << Err();
  EXPECT_FALSE(fs::exists(dir_ / "TESSERA2.LOG"));
  EXPECT_FALSE(fs::exists(dir_ / "NEWS.BBS"));
  // All well: status 0 and nothing printed, as a single run.
  EXPECT_EQ(Run("/a*"), 0);
  EXPECT_EQ(Err(), "");
  EXPECT_EQ(Out(), "");
  EXPECT_TRUE(fs::exists(dir_ / "NEWS.BBS"));
  // A later /A word wins over /A*, as the last /A always does.
  fs::remove(dir_ / "NEWS.BBS");
  EXPECT_EQ(Run("/A* /ANEWS"), 0);
  EXPECT_EQ(Blocks(Log()).back()[3], "Command Line Parameters : /A* /ANEWS");
}

// Copies of one bulletin under other names, and one with a blank stored name: each file is
// regenerated as itself.
TEST_F(AutomaticRun, AllBulletinsRegeneratesEachFileAsItself) {
  const std::pair<const char*, const char*> files[] = {
      {"alpha.tk", "NEWS"}, {"Mid.Tk", "NEWS"}, {"NEWS.TK", "NEWS"}, {"ZED.TK", ""}};
  for (const auto& [file, stored] : files)
    Write(dir_ / file, Bulletin21(stored, 0, std::string("Body of ") + file + "\r\n"));
  EXPECT_EQ(Run("/A*"), 0);
  EXPECT_EQ(Err(),
            "tesserak: alpha.tk Holds Bulletin NEWS - Saved As alpha\n"
            "tesserak: Mid.Tk Holds Bulletin NEWS - Saved As Mid\n"
            "tesserak: ZED.TK Holds No Bulletin Name - Saved As ZED\n");
  std::set<std::string> seen;
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().filename().string().rfind("TESSERA2.", 0) != 0) seen.insert(e.path().filename().string());
  EXPECT_EQ(seen, (std::set<std::string>{"alpha.tk", "Mid.Tk", "NEWS.TK", "ZED.TK", "alpha.BBS", "Mid.BBS", "NEWS.BBS", "ZED.BBS"}));
  for (const auto& [file, stored] : files) {
    const std::string base = fs::path(file).stem().string();
    EXPECT_EQ(Read(dir_ / file).substr(773), std::string("Body of ") + file + "\r\n") << file;
    EXPECT_NE(Read(dir_ / (base + ".BBS")).find(std::string("Body of ") + file), std::string::npos) << file;
  }
}


// On several workers the runs end in any order; the log holds each run's block whole and in
// name order, and standard error each run's lines in name order: both as a run on one worker
// gives them, but for the stamps. Some bulletins have long bodies, so that later ones end first.
TEST_F(AutomaticRun, AllBulletinsOnSeveralWorkersLogsAsOneWorkerDoes) {
  const auto fill = [&] {
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("TESSERA2.", 0) != 0 || e.path().filename() == "TESSERA2.LOG")
        fs::remove_all(e.path());
    for (int i = 1; i <= 24; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "B%02d", i);
      std::string body = "Body of " + std::string(name) + "\r\n";
      if (i % 8 == 1) body = std::string(400000, 'x') + "\r\n" + body;
      // Some are stored under another name (a line on standard error), one cannot be loaded.
      std::string bytes = Bulletin21(i % 5 == 0 ? "OTHER" : name, 0, body);
      if (i == 11) bytes = bytes.substr(0, 300);
      Write(dir_ / (std::string(name) + ".TK"), bytes);
    }
  };
  fill();
  EXPECT_EQ(Run("/A* --jobs 1"), 4);
  const std::vector<std::string> oneLog = Log();
  const std::string oneErr = Err();
  ASSERT_EQ(Blocks(oneLog).size(), 24u);
  EXPECT_NE(oneErr.find("B05.TK Holds Bulletin OTHER - Saved As B05\n"), std::string::npos) << oneErr;
  EXPECT_LT(oneErr.find("B05.TK Holds"), oneErr.find("B10.TK Holds"));
  EXPECT_EQ(Blocks(oneLog)[2][3], "Command Line Parameters : /AB03");
  for (const char* jobs : {"--jobs 8", "--jobs=3"}) {
    SCOPED_TRACE(jobs);
    fill();
    EXPECT_EQ(Run(std::string("/A* ") + jobs), 4);
    EXPECT_EQ(Log(), oneLog);
    EXPECT_EQ(Err(), oneErr);
  }
}

TEST_F(AutomaticRun, AllBulletinsRefusesABadNumberOfWorkers) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Body\r\n"));
  for (const char* jobs : {"--jobs", "--jobs 0", "--jobs x", "--jobs -2", "--jobs=2000", "--jobs= "}) {
    SCOPED_TRACE(jobs);
    EXPECT_EQ(Run(std::string("/A* ") + jobs), 2);
    const std::string err = Err();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("tesserak: --jobs", 0), 0u) << err;
    EXPECT_FALSE(fs::exists(dir_ / "TESSERA2.LOG"));
    EXPECT_FALSE(fs::exists(dir_ / "NEWS.BBS"));
  }
}

}  // namespace

namespace {

using namespace autorun;

// A name a run looks for is found in another letter case, as a listing of the folder finds it.
TEST_F(AutomaticRun, AllBulletinsFindsADisplayFileInAnotherLetterCase) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Body of NEWS\r\n"));
  Write(dir_ / "ZED.TK", Bulletin21("ZED", 0, "Body of ZED\r\n"));
  Write(dir_ / "news.bbs", "old display file\r\n");
  for (const char* jobs : {"--jobs 1", "--jobs 4"}) {
    SCOPED_TRACE(jobs);
    EXPECT_EQ(Run(std::string("/A* ") + jobs), 0) << Err();
    std::set<std::string> displays;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().extension() == ".bbs" || e.path().extension() == ".BBS")
        displays.insert(e.path().filename().string());
    EXPECT_EQ(displays, (std::set<std::string>{"ZED.BBS", "news.bbs"}));
    EXPECT_NE(Read(dir_ / "news.bbs").find("Body of NEWS"), std::string::npos);
  }
}

// A folder that is gone (removed while a shell stood in it) is named as the failure.
TEST_F(AutomaticRun, AllBulletinsInAFolderThatIsGone) {
  const fs::path gone = dir_ / "gone";
  const std::string cmd = "mkdir '" + gone.string() + "' && cd '" + gone.string() + "' && rmdir '" +
                          gone.string() + "' && env -u TERM '" + program_ + "' '/A*' </dev/null >'" +
                          out_.string() + "' 2>'" + err_.string() + "'";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << Err();
  EXPECT_EQ(Err(), "tesserak: /A* cannot read the current folder: No such file or directory; nothing was run\n");
}

}  // namespace
