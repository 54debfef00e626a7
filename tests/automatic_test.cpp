// Automatic runs of the built program, without a terminal, in temporary folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

void PutInt(std::string& b, size_t at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void PutText(std::string& b, size_t at, const std::string& text, size_t width) {
  std::string t = text;
  t.resize(width, ' ');
  b.replace(at, width, t);
}

// A version 2.1 bulletin file.
std::string Bulletin21(const std::string& name, int outputDir, const std::string& body) {
  std::string b(773, ' ');
  PutText(b, 0, "Tesserak 2.1", 12);
  PutText(b, 12, name, 8);
  b[20] = 'Y';
  PutInt(b, 21, outputDir);
  for (size_t at = 23; at < 29; at += 2) PutInt(b, at, 0);
  const int box[7] = {14, 7, 15, 8, 2, 1, 177};
  for (int i = 0; i < 7; ++i) PutInt(b, 29 + 2 * i, box[i]);
  PutText(b, 43, "WELCOME", 70);
  for (int i = 0; i < 7; ++i) PutInt(b, 393 + 2 * i, box[i]);
  PutText(b, 407, "GOODBYE", 70);
  PutInt(b, 757, 7);
  PutInt(b, 759, 15);
  PutInt(b, 761, 0);
  return b + body;
}

// A configuration whose first output directory is dir.
std::string ConfigWithDirectory(const std::string& dir, const std::string& colorExt = "BBS") {
  std::string c(1322, ' ');
  const int box[7] = {14, 7, 15, 8, 2, 1, 177};
  for (size_t base : {size_t{0}, size_t{364}})
    for (int i = 0; i < 7; ++i) PutInt(c, base + 2 * i, box[i]);
  PutInt(c, 728, 7);
  PutInt(c, 730, 15);
  PutText(c, 732, dir, 60);
  PutText(c, 1272, colorExt, 3);
  PutText(c, 1275, "BBS", 3);
  PutInt(c, 1278, 1);
  PutText(c, 1280, "TED", 40);
  PutInt(c, 1320, 0);
  return c;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// Dates and times vary; they are masked.
std::string Mask(const std::string& line) {
  static const std::regex stamp(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d)");
  return std::regex_replace(line, stamp, "<stamp>");
}

class AutomaticRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/tk-auto-XXXXXX";
    dir_ = ::mkdtemp(templ);
    for (const char* f : {"TESSERA2.API", "TESSERA2.HLP", "TESSERA2.TDL"})
      fs::copy_file(fs::path(TK_DATA_DIR) / f, dir_ / f);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program in the folder without a terminal; the exit status.
  int Run(const std::string& args) {
    std::string cmd = "cd '" + dir_.string() + "' && env -u TERM '" + std::string(TK_PROGRAM) + "' " +
                      args + " </dev/null >stdout.txt 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<std::string> Log() {
    std::vector<std::string> masked;
    for (const auto& l : Lines(Read(dir_ / "TESSERA2.LOG"))) masked.push_back(Mask(l));
    return masked;
  }
  fs::path dir_;
};

const std::vector<std::string> kClosing = {"", "Tesserak 2.19 Automatic Mode Ended at <stamp>"};

std::vector<std::string> Opening(const std::string& commandLine) {
  return {"-", "Tesserak 2.19 Automatic Mode Started at <stamp>", "",
          "Command Line Parameters : " + commandLine, ""};
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(AutomaticRun, LogsEveryStepAndRegeneratesTheDisplayFile) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Body line\r\n"));
  EXPECT_EQ(Run("/anews"), 0);  // small letters work: the line is upper-cased first
  EXPECT_EQ(Log(), Join(Join(Opening("/ANEWS"), {"Loaded NEWS.TK...", "Saved NEWS.TK..."}), kClosing));
  std::string display = Read(dir_ / "NEWS.BBS");
  EXPECT_NE(display.find("Body line\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "TESSERA2.DTA"));  // the exit removes the work file
}

TEST_F(AutomaticRun, TReplacesTheBodyAndAMissingTFileKeepsTheStoredOne) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Old body\r\n"));
  Write(dir_ / "NEW.TXT", "Fresh body\r\n");
  EXPECT_EQ(Run("/ANEWS /TNEW.TXT"), 0);
  EXPECT_NE(Read(dir_ / "NEWS.BBS").find("Fresh body\r\n"), std::string::npos);
  EXPECT_EQ(Read(dir_ / "NEWS.BBS").find("Old body"), std::string::npos);
  EXPECT_EQ(Read(dir_ / "NEWS.TK").substr(773), "Fresh body\r\n");

  fs::remove(dir_ / "TESSERA2.LOG");
  // The run finishes, but a failed step is no success: status 5 and a line on stderr.
  EXPECT_EQ(Run("/ANEWS /TGONE.TXT"), 5);
  EXPECT_NE(Read(dir_ / "stdout.txt").find("tesserak: GONE.TXT could not be read"), std::string::npos);
  EXPECT_EQ(Log(), Join(Join(Opening("/ANEWS /TGONE.TXT"),
                             {"Loaded NEWS.TK...", "Error While Copying GONE.TXT to TESSERA2.DTA!",
                              "Saved NEWS.TK..."}),
                        kClosing));
  // The bulletin is saved with the body it was loaded with, not with an emptied one.
  EXPECT_EQ(Read(dir_ / "NEWS.TK").substr(773), "Fresh body\r\n");
}

TEST_F(AutomaticRun, TAloneStartsTheInteractiveProgramWhichRefusesWithoutATerminal) {
  Write(dir_ / "BODY.TXT", "x\r\n");
  EXPECT_NE(Run("/TBODY.TXT"), 0);
  EXPECT_NE(Read(dir_ / "stdout.txt").find("terminal"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "TESSERA2.LOG"));
}

TEST_F(AutomaticRun, TwoRunsAppendEachBeginningWithADash) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, ""));
  EXPECT_EQ(Run("/ANEWS"), 0);
  EXPECT_EQ(Run("/ANEWS"), 0);
  std::vector<std::string> one = Join(Join(Opening("/ANEWS"), {"Loaded NEWS.TK...", "Saved NEWS.TK..."}), kClosing);
  EXPECT_EQ(Log(), Join(one, one));
}

TEST_F(AutomaticRun, MissingOutputFolderEndsWithTheTrapsLines) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 1, "Body\r\n"));
  Write(dir_ / "TESSERA2.CFG", ConfigWithDirectory("NOSUCH\\"));
  EXPECT_NE(Run("/ANEWS"), 0);
  std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 4u);
  std::vector<std::string> tail(log.end() - 4, log.end());
  EXPECT_EQ(tail[0], "");
  EXPECT_TRUE(std::regex_match(tail[1], std::regex(R"(Error Type  76  at line  \d+ )"))) << tail[1];
  EXPECT_EQ(tail[2], "");
  EXPECT_EQ(tail[3], "-");
  for (const auto& l : log) EXPECT_EQ(l.find("Automatic Mode Ended"), std::string::npos);
}

TEST_F(AutomaticRun, AFailedLoadWritesNothingAndEndsThroughTheTrap) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file at all
    int number;
  };
  const Case cases[] = {
      {"missing", "", 53},
      {"ends early", Bulletin21("NEWS", 0, "").substr(0, 400), 62},
      {"unknown version", "Tesserak 9.9" + std::string(800, ' '), 5},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "TESSERA2.LOG");
    fs::remove(dir_ / "NEWS.TK");
    if (!c.bytes.empty()) Write(dir_ / "NEWS.TK", c.bytes);
    EXPECT_NE(Run("/ANEWS"), 0) << c.what;
    std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 10u) << c.what;
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5), Opening("/ANEWS")) << c.what;
    EXPECT_TRUE(std::regex_match(log[log.size() - 3],
                                 std::regex("Error Type  " + std::to_string(c.number) + R"(  at line  \d+ )")))
        << c.what << ": " << log[log.size() - 3];
    EXPECT_FALSE(fs::exists(dir_ / "NEWS.BBS")) << c.what;
    EXPECT_FALSE(fs::exists(dir_ / "    .BBS")) << c.what;
    EXPECT_FALSE(fs::exists(dir_ / ".TK")) << c.what;
    EXPECT_EQ(fs::exists(dir_ / "NEWS.TK"), !c.bytes.empty()) << c.what;
    if (!c.bytes.empty()) {
      EXPECT_EQ(Read(dir_ / "NEWS.TK"), c.bytes) << c.what;
    }
  }
}

TEST_F(AutomaticRun, ADisplayFileNeverReplacesTheBulletinFile) {
  const std::string bulletin = Bulletin21("NEWS", 0, "Body\r\n");
  Write(dir_ / "NEWS.TK", bulletin);
  Write(dir_ / "TESSERA2.CFG", ConfigWithDirectory("", "TK"));
  EXPECT_NE(Run("/ANEWS"), 0);
  std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 4u);
  EXPECT_TRUE(std::regex_match(log[log.size() - 3], std::regex(R"(Error Type  58  at line  \d+ )")))
      << log[log.size() - 3];
  EXPECT_EQ(Read(dir_ / "NEWS.TK").substr(0, 12), "Tesserak 2.1");
  EXPECT_EQ(Read(dir_ / "NEWS.TK").substr(773), "Body\r\n");
}

TEST_F(AutomaticRun, ABlankAfterAGivesTheNameTK) {
  EXPECT_NE(Run("/A NEWS"), 0);
  std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[3], "Command Line Parameters : /A NEWS");
  EXPECT_NE(log[5].find(".TK"), std::string::npos) << log[5];
}

TEST_F(AutomaticRun, FromAnotherFolderAsCronWouldRunIt) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "From cron\r\n"));
  std::string cmd = "cd / && env -i PATH=/usr/bin:/bin sh -c \"cd '" + dir_.string() + "' && '" +
                    TK_PROGRAM + "' /ANEWS\" </dev/null >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_NE(Read(dir_ / "NEWS.BBS").find("From cron\r\n"), std::string::npos);
}

}  // namespace
