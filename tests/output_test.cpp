#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

#include "docfiles_support.h"
#include "document/body.h"
#include "render/output.h"

namespace tk {
namespace {
using testing::Slurp;
using testing::Spit;
using testing::TestProgram;

// A library of three small designs: a header (record 1), the neutral fall-back (record 2)
// and a footer (record 3).
void WriteLibrary() {
  DesignRecord header;
  header.Kind = 'H';
  header.Description = "test header";
  header.Template[0] = "/==\\";
  header.RowKind[0] = 1;
  header.Markers[0] = "\x81" "1";
  header.Template[1] = "|............|";
  header.RowKind[1] = 2;
  header.Markers[1] = "\x81" "1" "\x82~\x8D" "\x8E" "1";  // border, fill field 2-13, border
  DesignRecord neutral;
  neutral.Kind = ' ';
  neutral.Template[0] = "**";
  neutral.RowKind[0] = 1;
  DesignRecord footer;
  footer.Kind = 'F';
  footer.Template[0] = "\\__/";
  footer.RowKind[0] = 1;
  footer.Markers[0] = "\x81" "2";
  Spit(kLibraryFile, SerializeDesignRecord(header) + SerializeDesignRecord(neutral) +
                         SerializeDesignRecord(footer));
}

class Output : public testing::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    WriteLibrary();
    App& p = t.program;
    ASSERT_TRUE(BuildDesignIndex(p.doc.headerList, p.doc.footerList).ok());
    Bulletin& b = p.doc.bulletin;
    b.Name = "NEWS";
    b.ColorMode = 'Y';
    b.Header = {0x0E, 0x02, 0x0F, 0x08, 1, 1, 177, {"HI", "", "", "", ""}};
    b.Footer = {0x0E, 0x02, 0x0F, 0x08, 2, 1, 177, {}};
    b.BodyColor = 0x1E;
    Spit(kBodyFile, "body one\r\n@0C@two\r\n");
  }
  TestProgram t;
};

// The colour codes the fixture's colours produce, by code style: border, fill, text,
// shadow, neutral, body colour.
struct Codes {
  std::string B, F, T, S, N, Y;
};
const std::map<int, Codes> kCodes = {
    {0, {}},  // without colour codes
    {1, {"@0F@", "@02@", "@0E@", "@08@", "@07@", "@1E@"}},
    {2, {"@X0F", "@X02", "@X0E", "@X08", "@X07", "@X1E"}},
    {3, {"\x1b[0;1;40m", "\x1b[0;32;40m", "\x1b[0;1;33;40m", "\x1b[0;1;30;40m", "\x1b[0;40m",
         "\x1b[0;1;33;44m"}},
};

// The whole display file of the fixture.
std::string Expected(const Codes& c, const std::string& top, const std::string& body,
                     const std::string& bodyCode, const std::string& end) {
  const std::string fill(5, '\xB1'), rest(3, '\xB1');
  return top + c.B + "/==\\" + c.N + "\r\n" +
         c.B + "|" + c.F + fill + c.T + " HI " + c.F + rest + c.B + "|" + c.N + "\r\n" +
         bodyCode + "\r\n" + body +
         c.S + "\\__/" + c.N + "\r\n" +
         "\r\n" + end;
}

TEST_F(Output, DisplayFilesByteForByte) {
  const std::string body = "body one\r\n@0C@two\r\n";
  struct Case {
    const char* what;
    char colorMode;
    int style;
    int16_t clear, noPause, noStop, pauseAtEnd, bodyColor;
    std::string bodyFile;
    std::string file, top, body, end;
    int codes;  // key of kCodes
  } cases[] = {
      {"style 2 clears the screen; no-pause is style 1's", 'Y', 2, 1, 1, 0, 0, 0x1E, body,
       "NEWS.BBS", "@X07\f", body, "", 2},
      {"style 1 codes at the top and the pause at the end", 'Y', 1, 1, 1, 1, 1, 0x1E, body,
       "NEWS.BBS", "@07@@CLS@@NOPAUSE@@NOSTOP@", body, "@PAUSE@", 1},
      {"the pause at the end is style 1's", 'Y', 2, 0, 0, 0, 1, 0x1E, body, "NEWS.BBS", "", body, "", 2},
      {"N with style 3: no clear screen, no codes", 'N', 3, 1, 1, 1, 1, 0x1E, body, "NEWS.BBS", "",
       body, "", 0},
      {"n with style 3 still clears the screen", 'n', 3, 1, 0, 0, 0, 0x1E, body, "NEWS.BBS",
       "\x1b[0m\x1b[2J", body, "", 0},
      {"ANSI codes", 'y', 3, 0, 0, 0, 0, 0x1E, body, "NEWS.BBS", "", body, "", 3},
      {"an empty body", 'Y', 1, 0, 0, 0, 0, 0x1E, "", "NEWS.BBS", "", "", "", 1},
      {"an empty last body line is kept", 'Y', 1, 0, 0, 0, 0, 0x1E, "a\r\n\r\n", "NEWS.BBS", "",
       "a\r\n\r\n", "", 1},
      {"a style outside 1-6 writes no codes at all", 'Y', 7, 1, 1, 1, 1, 0x1E, body, "NEWS.BBS", "",
       body, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : std::filesystem::directory_iterator("."))
      if (e.path().filename() != kLibraryFile) std::filesystem::remove(e.path());
    Spit(kBodyFile, c.bodyFile);
    Bulletin& b = t.program.doc.bulletin;
    b.ColorMode = c.colorMode;
    t.program.doc.settings.CodeStyle = static_cast<int16_t>(c.style);
    b.ClearScreen = c.clear;
    b.NoPause = c.noPause;
    b.NoStop = c.noStop;
    b.PauseAtEnd = c.pauseAtEnd;
    b.BodyColor = c.bodyColor;
    t.messages.clear();
    SaveAndGenerate(t.program);
    const Codes& codes = kCodes.at(c.codes);
    EXPECT_EQ(Slurp(c.file), Expected(codes, c.top, c.body, codes.Y, c.end));
    EXPECT_EQ(t.messages, (std::vector<std::string>{"Saved NEWS.TK...", "Wrote " + c.file}));
  }
}

// The sets whose codes depend on the attribute in force, and the UTF-8 set, with every
// screen-control flag on. "^" stands for Ctrl-A in the expected files.
TEST_F(Output, CtrlAPipeAndUtf8FilesByteForByte) {
  const std::string body = "body one\r\n@0C@two\r\n";
  const std::string fill(5, '\xB1'), rest(3, '\xB1');
  const std::string box = "/==\\" "\r\n|" + fill + " HI " + rest + "|\r\n";
  struct Case {
    const char* what;
    int style;
    char colorMode;
    std::string bodyFile, file;
  } cases[] = {
      {"Ctrl-A: N only where bright goes, the shorter way otherwise", 4, 'Y', body,
       "^L^N^H/==\\^N\r\n^H|^N^G" + fill + "^H^Y HI ^N^G" + rest + "^H^W|^N\r\n^H^Y^4\r\n" +
           body + "^K^0\\__/^N\r\n\r\n^P"},
      {"Ctrl-A plain file: the board's clear screen and pause, no colours", 4, 'N', body,
       "^L" + box + "\r\n" + body + "\\__/\r\n\r\n^P"},
      {"pipe codes: only the half that changed", 5, 'Y', body,
       "|CL|15|16/==\\|07\r\n|15||02" + fill + "|14 HI |02" + rest + "|15||07\r\n|14|17\r\n" +
           body + "|08|16\\__/|07\r\n\r\n|PA"},
      {"ANSI with UTF-8 text: controls stay, glyphs become UTF-8", 6, 'Y',
       "\x01\xDB\x1b[5m\t\x7F\r\n",
       "\x1b[0m\x1b[2J\x1b[H\x1b[0;1;40m/==\\\x1b[0;40m\r\n\x1b[0;1;40m|\x1b[0;32;40m"
       "\u2592\u2592\u2592\u2592\u2592\x1b[0;1;33;40m HI \x1b[0;32;40m\u2592\u2592\u2592"
       "\x1b[0;1;40m|\x1b[0;40m\r\n\x1b[0;1;33;44m\r\n\u263A\u2588\x1b[5m\t\u2302\r\n"
       "\x1b[0;1;30;40m\\__/\x1b[0;40m\r\n\r\n"},
      {"UTF-8 plain file: no clear screen, no codes", 6, 'N', body,
       "/==\\\r\n|\u2592\u2592\u2592\u2592\u2592 HI \u2592\u2592\u2592|\r\n\r\n" + body +
           "\\__/\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Spit(kBodyFile, c.bodyFile);
    std::filesystem::remove("NEWS.BBS");
    Bulletin& b = t.program.doc.bulletin;
    b.ColorMode = c.colorMode;
    t.program.doc.settings.CodeStyle = static_cast<int16_t>(c.style);
    b.ClearScreen = b.NoPause = b.NoStop = b.PauseAtEnd = 1;
    SaveAndGenerate(t.program);
    std::string expected = c.file;
    if (c.style == 4)
      for (char& ch : expected)
        if (ch == '^') ch = '\x01';
    EXPECT_EQ(Slurp("NEWS.BBS"), expected);
  }
}

TEST_F(Output, BodyColourSevenOnBlackGivesAnEmptyLine) {
  t.program.doc.bulletin.BodyColor = 7;
  SaveAndGenerate(t.program);
  const std::string body = "body one\r\n@0C@two\r\n";
  EXPECT_EQ(Slurp("NEWS.BBS"), Expected(kCodes.at(1), "", body, "", ""));
}

TEST_F(Output, BothFilesPlainFirst) {
  Settings& s = t.program.doc.settings;
  s.PlainExt = "TXT";
  s.ColorExt = "ANS   ";  // as a save of the settings leaves it
  t.program.doc.bulletin.ColorMode = 'b';
  SaveAndGenerate(t.program);
  const std::string body = "body one\r\n@0C@two\r\n";
  EXPECT_EQ(Slurp("NEWS.TXT"), Expected(kCodes.at(0), "", body, "", ""));
  EXPECT_EQ(Slurp("NEWS.ANS"), Expected(kCodes.at(1), "", body, "@1E@", ""));
  EXPECT_EQ(t.program.doc.bulletin.ColorMode, 'B');
  EXPECT_EQ(Slurp("NEWS.TK")[20], 'B') << "the second save writes B";
  // The sysop is told which display files went where.
  EXPECT_EQ(t.messages, (std::vector<std::string>{"Saved NEWS.TK...", "Wrote NEWS.TXT",
                                                  "Saved NEWS.TK...", "Wrote NEWS.ANS"}));
}

TEST_F(Output, BothFilesWithOneExtensionInAutomaticModeLeaveTheCodedOne) {
  t.program.run.logChannel = std::make_unique<OutFile>(kLogFile, OutFile::Mode::Append, 0);
  // An automatic run reads the body it took in, never the folder's work file.
  Spit("TAKEN.TXT", Slurp(kBodyFile));
  ASSERT_TRUE(TakeBodyFrom(t.program, "TAKEN.TXT", 0));
  Spit(kBodyFile, "the sysop's own\r\n");
  t.program.doc.bulletin.ColorMode = 'B';
  SaveAndGenerate(t.program);
  EXPECT_EQ(Slurp("NEWS.BBS"), Expected(kCodes.at(1), "", "body one\r\n@0C@two\r\n", "@1E@", ""));
  EXPECT_EQ(t.backend.presents, 0) << "automatic mode asks nothing";
  EXPECT_EQ(Slurp(kBodyFile), "the sysop's own\r\n");
}

TEST_F(Output, TheOutputDirectory) {
  std::filesystem::create_directory("out");
  Settings& s = t.program.doc.settings;
  s.Directories[8] = PadTo("OUT\\", 60);
  s.Directories[3] = std::string(60, ' ');
  struct Case {
    int16_t dir;
    std::string file;
  } cases[] = {{9, "out/NEWS.BBS"}, {4, "NEWS.BBS"}, {0, "NEWS.BBS"}, {10, "NEWS.BBS"}, {-1, "NEWS.BBS"}};
  for (const auto& c : cases) {
    std::filesystem::remove("NEWS.BBS");
    std::filesystem::remove("out/NEWS.BBS");
    t.program.doc.bulletin.OutputDir = c.dir;
    SaveAndGenerate(t.program);
    EXPECT_TRUE(testing::Exists(c.file)) << c.dir;
    EXPECT_TRUE(testing::Exists("NEWS.TK")) << "the bulletin file stays in the current folder";
  }
}

TEST_F(Output, AnExistingFileIsPutToTheOperator) {
  const std::string fresh = Expected(kCodes.at(1), "", "body one\r\n@0C@two\r\n", "@1E@", "");
  struct Case {
    Key answer;
    std::string after;
  } cases[] = {
      {keys::Ascii('o'), fresh},
      {keys::Ascii('a'), "old\r\n" + fresh},
      {keys::Ascii('c'), "old\r\n"},
      {keys::Esc(), "old\r\n"},
  };
  for (const auto& c : cases) {
    Spit("NEWS.BBS", "old\r\n");
    t.backend.Push(c.answer);
    SaveAndGenerate(t.program);
    EXPECT_EQ(Slurp("NEWS.BBS"), c.after);
    EXPECT_TRUE(t.backend.Contains("File 'NEWS    .BBS' Exists!"));
  }
}

// Both files under one extension: the second pass writes the coded text in place of what the
// first pass of the same save wrote, after whatever the sysop kept of the old file there.
TEST_F(Output, BothFilesUnderOneExtensionAskOnceAndKeepWhatTheSysopKept) {
  const std::string coded = Expected(kCodes.at(1), "", "body one\r\n@0C@two\r\n", "@1E@", "");
  struct Case {
    const char* what;
    bool existed;
    std::vector<Key> answers;  // one for each question, in turn
    std::string after;
    std::string told;  // the second pass's message
  } cases[] = {
      {"a new file", false, {}, coded, "Wrote NEWS.BBS"},
      {"overwritten", true, {keys::Ascii('o')}, coded, "Wrote NEWS.BBS"},
      {"appended to", true, {keys::Ascii('a')}, "old\r\n" + coded, "Appended To NEWS.BBS"},
      {"cancelled, then overwritten", true, {keys::Ascii('c'), keys::Ascii('o')}, coded,
       "Wrote NEWS.BBS"},
      {"cancelled, then appended to", true, {keys::Ascii('c'), keys::Ascii('a')},
       "old\r\n" + coded, "Appended To NEWS.BBS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("NEWS.BBS");
    if (c.existed) Spit("NEWS.BBS", "old\r\n");
    for (Key k : c.answers) t.backend.Push(k);
    t.messages.clear();
    t.program.doc.bulletin.ColorMode = 'B';
    // A question too many finds no answer and throws.
    EXPECT_NO_THROW(SaveAndGenerate(t.program));
    EXPECT_EQ(t.backend.Pending(), 0u) << "a question too few";
    EXPECT_EQ(Slurp("NEWS.BBS"), c.after);
    ASSERT_FALSE(t.messages.empty());
    EXPECT_EQ(t.messages.back(), c.told);
    EXPECT_EQ(Slurp("NEWS.TK")[20], 'B');
  }
}

// The sysop's save takes its turn with the automatic runs of the folder, which hold the log's
// lock: it waits for them, and when they keep the lock past the wait it saves nothing and says so.
TEST_F(Output, ASaveWaitsForTheAutomaticRunsOfTheFolder) {
  const int held = ::open(kLogFile, O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  t.program.run.logLockWaitMs = 200;
  try {
    SaveAndGenerate(t.program);
    ADD_FAILURE() << "saved while the runs held the log";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file, kLogFile);
    EXPECT_EQ(e.reason, "waited 1 s; nothing was saved");
  }
  EXPECT_EQ(t.messages, std::vector<std::string>{"TESSERA2.LOG stayed locked by other runs of this folder"});
  EXPECT_FALSE(testing::Exists("NEWS.TK"));
  EXPECT_FALSE(testing::Exists("NEWS.BBS"));

  // A run that ends within the wait: the save goes on after it, not before.
  t.program.run.logLockWaitMs = 20000;
  bool savedEarly = true;
  std::thread run([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    savedEarly = testing::Exists("NEWS.TK");
    ::close(held);
  });
  EXPECT_NO_THROW(SaveAndGenerate(t.program));
  run.join();
  EXPECT_FALSE(savedEarly);
  EXPECT_TRUE(testing::Exists("NEWS.BBS"));
  EXPECT_EQ(Slurp(kLogFile), "") << "the sysop's save writes nothing to the log";
}

TEST_F(Output, FailuresPropagateAndLeaveWhatWasThere) {
  // A missing output folder: the bulletin is saved, the display file cannot be made.
  t.program.doc.settings.Directories[0] = "NOWHERE\\";
  t.program.doc.bulletin.OutputDir = 1;
  try {
    SaveAndGenerate(t.program);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.number, kErrPathNotFound);
    EXPECT_EQ(e.location, loc::kOutputWrite);
  }
  EXPECT_EQ(t.messages, std::vector<std::string>{"Saved NEWS.TK..."});

  // A display file that fails while written keeps its old contents; a bulletin file that
  // cannot be written is not reported as saved and no display file is begun.
  t.program.doc.bulletin.OutputDir = 0;
  Spit("NEWS.BBS", "old\r\n");
  for (std::string failing : {".BBS", ".TK"}) {
    t.messages.clear();
    t.program.run.logChannel = std::make_unique<OutFile>(kLogFile, OutFile::Mode::Append, 0);
    SetFaultHook([failing](FileOp op, const std::string& path) {
      return op == FileOp::Write && path.find(failing) != std::string::npos ? ENOSPC : 0;
    });
    EXPECT_THROW(SaveAndGenerate(t.program), FileError);
    SetFaultHook(nullptr);
    EXPECT_EQ(Slurp("NEWS.BBS"), "old\r\n");
    EXPECT_EQ(t.messages.empty(), failing == ".TK");
  }
}

}  // namespace
}  // namespace tk
