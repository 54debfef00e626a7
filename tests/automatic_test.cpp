// Automatic runs of the built program, without a terminal, in temporary folders.
#include <algorithm>
#include <set>

#include "automatic_support.h"

namespace {

using namespace autorun;

TEST_F(AutomaticRun, LogsEveryStepAndRegeneratesTheDisplayFile) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Body line\r\n"));
  EXPECT_EQ(Run("/anews"), 0);  // small letters work; the log's command line is upper-cased
  EXPECT_EQ(Log(), Join(Join(Opening("/ANEWS"), {"Loaded news.TK...", "Saved NEWS.TK..."}), kClosing));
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
  EXPECT_NE(Err().find("tesserak: GONE.TXT could not be read"), std::string::npos) << Err();
  EXPECT_EQ(Log(), Join(Join(Opening("/ANEWS /TGONE.TXT"),
                             {"Loaded NEWS.TK...", "Error While Copying GONE.TXT to TESSERA2.DTA!",
                              "Saved NEWS.TK..."}),
                        kClosing));
  // The bulletin is saved with the body it was loaded with, not with an emptied one.
  EXPECT_EQ(Read(dir_ / "NEWS.TK").substr(773), "Fresh body\r\n");
}

// The body given by /T or piped in by /T-: UTF-8 (valid, holding a byte above 0x7F) becomes
// code page 437, everything else is taken as code page 437 bytes; TESSERAK_CHARSET forces one.
TEST_F(AutomaticRun, TAndStandardInputReadUtf8AsUtf8AndAnythingElseAsCodePage437) {
  struct Case {
    const char* what;
    std::string input, charset, body, log;
  } cases[] = {
      {"ASCII", "Plain text\n", "", "Plain text\r\n", ""},
      {"UTF-8", "\u2550\u2550\u2550 Welcome \u2550\u2550\u2550 caf\u00e9\n", "",
       "\xCD\xCD\xCD Welcome \xCD\xCD\xCD caf\x82\r\n", ""},
      {"code page 437", "\xCD\xCD\xCD caf\x82\r\n\x1b[1;33m\xDB\r\n", "", "\xCD\xCD\xCD caf\x82\r\n\x1b[1;33m\xDB\r\n", ""},
      {"invalid UTF-8 (Latin-1)", "caf\xE9 \xC3\r\n", "", "caf\xE9 \xC3\r\n", ""},
      {"a byte-order mark", "\xEF\xBB\xBF" "caf\u00e9\n", "", "caf\x82\r\n", ""},
      {"a byte-order mark and ASCII", "\xEF\xBB\xBFplain\n", "", "plain\r\n", ""},
      {"characters outside code page 437", "one\ntwo \u20ac\nthree \u2713\u2713\n", "",
       "one\r\ntwo ?\r\nthree ??\r\n", "3 Characters Have No Code Page 437 Form And Became ?: First In Line 2"},
      {"forced code page 437", "caf\u00e9\n", "cp437", "caf\xC3\xA9\r\n", ""},
      {"forced UTF-8", "caf\xE9!\n", "UTF-8", "caf?!\r\n", "1 Character Has No Code Page 437 Form And Became ?: First In Line 1"},
  };
  for (const Case& c : cases) {
    for (const char* how : {"/TBODY.TXT", "/T-"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + how);
      Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Old body\r\n"));
      Write(dir_ / "BODY.TXT", c.input);
      fs::remove(dir_ / "TESSERA2.LOG");
      feed_ = std::string(how) == "/T-" ? (dir_ / "BODY.TXT").string() : "";
      env_ = c.charset.empty() ? "" : "TESSERAK_CHARSET=" + c.charset;
      EXPECT_EQ(Run("/ANEWS " + std::string(how)), 0) << Err();
      EXPECT_EQ(Read(dir_ / "NEWS.TK").substr(773), c.body);
      EXPECT_NE(Read(dir_ / "NEWS.BBS").find(c.body), std::string::npos);
      const auto log = Log();
      if (c.log.empty())
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("Code Page 437") != l.npos; }), 0);
      else
        EXPECT_EQ(std::count(log.begin(), log.end(), c.log), 1);
    }
  }
  feed_.clear();
  env_.clear();
}

// A /T file is looked at by the pass that copies it into the bulletin file: UTF-8 or a code
// that first shows far into the file still counts, the display file is the one the same body
// stored in the bulletin file gives, and a UTF-8 text is saved converted, once.
TEST_F(AutomaticRun, ATBodyIsLookedAtWhileItIsCopied) {
  std::string start;
  while (start.size() < 700000) start += "plain line " + std::to_string(start.size()) + "\r\n";
  struct Case {
    const char* what;
    std::string tail, savedTail;
  } cases[] = {
      {"UTF-8 at the end", "caf\u00e9 \u2550\n", "caf\x82 \xCD\r\n"},
      {"an at-sign code at the end", "@0C@late\r\n", "@0C@late\r\n"},
      {"an ANSI code at the end", "\x1b[1;33mlate\r\n", "\x1b[1;33mlate\r\n"},
      {"a pipe code at the end", "|14late\r\n", "|14late\r\n"},
  };
  std::string config = ConfigWithDirectory("");
  PutInt(config, 1278, 6);  // ANSI: every code set's codes become escape sequences
  Write(dir_ / "TESSERA2.CFG", config);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Old body\r\n"));
    Write(dir_ / "BODY.TXT", start + c.tail);
    ASSERT_EQ(Run("/ANEWS /TBODY.TXT"), 0) << Err();
    EXPECT_EQ(Read(dir_ / "NEWS.TK").substr(773), start + c.savedTail);
    const std::string fromT = Read(dir_ / "NEWS.BBS");
    ASSERT_EQ(Run("/ANEWS"), 0) << Err();
    EXPECT_EQ(Read(dir_ / "NEWS.BBS"), fromT);
  }
}

TEST_F(AutomaticRun, StandardInputIsTheBodyBlockAfterBlockAndAllBulletinsRefuseIt) {
  std::string body;
  for (int i = 0; i < 40000; ++i) body += "line " + std::to_string(i) + " caf\u00e9\n";
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Old body\r\n"));
  Write(dir_ / "BODY.TXT", body);
  feed_ = (dir_ / "BODY.TXT").string();
  EXPECT_EQ(Run("/ANEWS /T-"), 0) << Err();
  feed_.clear();
  const std::string saved = Read(dir_ / "NEWS.TK").substr(773);
  // Each LF became CR LF and each two-byte é one byte: as long as the text piped in.
  EXPECT_EQ(saved.size(), body.size());
  EXPECT_EQ(saved.substr(0, 17), "line 0 caf\x82\r\nline");
  EXPECT_EQ(saved.substr(saved.size() - 17), "line 39999 caf\x82\r\n");
  // /A* regenerates every bulletin with its own body: /T- is refused as /T is.
  EXPECT_EQ(Run("/A* /T-"), 2);
  EXPECT_NE(Err().find("/T- cannot serve them all"), std::string::npos) << Err();
}

// /T without /A has no run to serve: refused before anything starts, the interactive program
// included.
TEST_F(AutomaticRun, TAloneIsRefusedBeforeAnythingRuns) {
  Write(dir_ / "BODY.TXT", "x\r\n");
  EXPECT_EQ(Run("/TBODY.TXT"), 2);
  EXPECT_NE(Err().find("tesserak: /TBODY.TXT: /T goes with /ANAME"), std::string::npos) << Err();
  EXPECT_FALSE(fs::exists(dir_ / "TESSERA2.LOG"));
}

// -v names on standard error each file the run wrote; the log keeps its lines. A run reads the
// defaults when the folder has no configuration and creates none, whether it went well or not.
TEST_F(AutomaticRun, VerboseNamesTheFilesWrittenAndNoConfigurationIsLeftBehind) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Body\r\n"));
  struct Case {
    const char* args;
    int status;
    const char* err;  // all of standard error
  } cases[] = {
      {"/ANEWS", 0, ""},
      {"/ANEWS -v", 0, "tesserak: wrote NEWS.TK\ntesserak: wrote NEWS.BBS\n"},
      {"-v /ANEWS /EHTML", 0, "tesserak: wrote NEWS.TK\ntesserak: wrote NEWS.BBS\ntesserak: wrote NEWS.html\n"},
      {"--export html NEWS out.html -v", 0, "tesserak: wrote out.html\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run(c.args), c.status);
    EXPECT_EQ(Err(), c.err);
    EXPECT_FALSE(fs::exists(dir_ / "TESSERA2.CFG"));
  }
  for (const std::string& line : Log()) EXPECT_EQ(line.find("wrote"), std::string::npos) << line;
  EXPECT_NE(Run("/AGONE"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "TESSERA2.CFG"));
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

// The body is read where it is, once for the bulletin file and once for each display file. A
// save renames its new file over the old name, which a held file does not see; a file with
// other hard links is rewritten in place instead, which it would: the body must still be the
// one the run started with. A "B" bulletin saves its bulletin file twice.
TEST_F(AutomaticRun, TheBodyReadWhereItIsOutlivesTheSavesOverItsFile) {
  // The bulletin file drops an empty last line and the display file keeps it, so a display
  // file that read the saved bulletin file back would lack it.
  std::string stored = Bulletin21("NEWS", 0, "Stored line one\nStored line two\r\n\r\n");
  stored[20] = 'B';
  struct Case {
    const char* what;
    const char* args;
    bool linked;  // NEWS.TK has a second name, LINK.TK
  };
  const Case cases[] = {
      {"stored body", "/ANEWS", false},
      {"stored body, NEWS.TK hard-linked", "/ANEWS", true},
      // The /T file is NEWS.TK itself under another name: the body is the whole old file.
      {"/T naming the bulletin file through a hard link", "/ANEWS /TLINK.TK", true},
  };
  for (const Case& c : cases) {
    for (const char* f : {"NEWS.TK", "LINK.TK", "NEWS.BBS", "TESSERA2.LOG"}) fs::remove(dir_ / f);
    Write(dir_ / "NEWS.TK", stored);
    if (c.linked) fs::create_hard_link(dir_ / "NEWS.TK", dir_ / "LINK.TK");
    EXPECT_EQ(Run(c.args), 0) << c.what << ": " << Err();
    const std::string saved = Read(dir_ / "NEWS.TK");
    const bool fromT = std::string(c.args).find("/T") != std::string::npos;
    if (fromT) {
      // The old file's fixed part and body, line ends made CR LF.
      EXPECT_EQ(saved.substr(773, 20), stored.substr(0, 20)) << c.what;
      EXPECT_EQ(saved.substr(saved.size() - 34), "Stored line one\r\nStored line two\r\n") << c.what;
    } else {
      EXPECT_EQ(saved.substr(773), "Stored line one\r\nStored line two\r\n") << c.what;
    }
    EXPECT_NE(Read(dir_ / "NEWS.BBS").find(saved.substr(773) + "\r\n"), std::string::npos) << c.what;
    if (c.linked) {
      EXPECT_EQ(Read(dir_ / "LINK.TK"), saved) << c.what << ": the other name sees the save";
    }
  }
}

// A display file that is the bulletin file under another name is refused, whichever way it
// names it: written, it would put the display text in place of the bulletin.
TEST_F(AutomaticRun, ADisplayFileThatIsTheBulletinFileIsRefused) {
  const std::string stored = Bulletin21("NEWS", 0, "Kept body\r\n");
  struct Case {
    const char* what;
    bool hardLink;  // else a symbolic link
  };
  const Case cases[] = {{"NEWS.BBS a hard link of NEWS.TK", true}, {"NEWS.BBS a symbolic link to NEWS.TK", false}};
  for (const Case& c : cases) {
    for (const char* f : {"NEWS.TK", "NEWS.BBS", "TESSERA2.LOG"}) fs::remove(dir_ / f);
    Write(dir_ / "NEWS.TK", stored);
    if (c.hardLink) fs::create_hard_link(dir_ / "NEWS.TK", dir_ / "NEWS.BBS");
    else fs::create_symlink("NEWS.TK", dir_ / "NEWS.BBS");
    EXPECT_NE(Run("/ANEWS"), 0) << c.what;
    EXPECT_NE(Err().find("would replace the bulletin file"), std::string::npos) << c.what << ": " << Err();
    const std::string kept = Read(dir_ / "NEWS.TK");
    EXPECT_EQ(kept.size() > 773 ? kept.substr(773) : kept, "Kept body\r\n") << c.what;
  }
}

// A blank after /A leaves it without a name: refused in one line, nothing logged or loaded.
TEST_F(AutomaticRun, ABlankAfterAIsRefusedAsAnAWithoutAName) {
  EXPECT_EQ(Run("/A NEWS"), 2);
  EXPECT_NE(Err().find("tesserak: /A needs the name of a bulletin"), std::string::npos) << Err();
  EXPECT_FALSE(fs::exists(dir_ / "TESSERA2.LOG"));
}

TEST_F(AutomaticRun, FromAnotherFolderAsCronWouldRunIt) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "From cron\r\n"));
  std::string cmd = "cd / && env -i PATH=/usr/bin:/bin sh -c \"cd '" + dir_.string() + "' && '" +
                    TK_PROGRAM + "' /ANEWS\" </dev/null >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_NE(Read(dir_ / "NEWS.BBS").find("From cron\r\n"), std::string::npos);
}

// A bulletin file copied under another name still stores the name it was made with; each run
// saves the file it loaded and writes the display files of that file's name, never another's.
TEST_F(AutomaticRun, EachRunSavesTheFileItLoadedWhateverNameItStores) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Old body\r\n"));
  fs::copy_file(dir_ / "NEWS.TK", dir_ / "ALPHA.TK");
  Write(dir_ / "new.txt", "New body\r\n");
  EXPECT_EQ(Run("/ANEWS /Tnew.txt"), 0) << Err();
  EXPECT_EQ(Err(), "");
  EXPECT_EQ(Run("/AALPHA"), 0) << Err();
  EXPECT_EQ(Read(dir_ / "NEWS.TK").substr(773), "New body\r\n");
  EXPECT_EQ(Read(dir_ / "ALPHA.TK").substr(773), "Old body\r\n");
  EXPECT_EQ(Read(dir_ / "ALPHA.TK").substr(12, 8), "ALPHA   ");
  EXPECT_NE(Read(dir_ / "ALPHA.BBS").find("Old body\r\n"), std::string::npos);
  EXPECT_NE(Read(dir_ / "NEWS.BBS").find("New body\r\n"), std::string::npos);
  EXPECT_EQ(Err(), "tesserak: ALPHA.TK Holds Bulletin NEWS - Saved As ALPHA\n");
  const std::vector<std::string> log = Log();
  EXPECT_EQ(std::vector<std::string>(log.end() - 5, log.end()),
            Join({"Loaded ALPHA.TK...", "ALPHA.TK Holds Bulletin NEWS - Saved As ALPHA", "Saved ALPHA.TK..."},
                 kClosing));

  struct Case {
    const char* what;
    std::string file, stored, run;
    int status;
    std::string err;                   // standard error: in full, or a part of its one line
    std::vector<std::string> written;  // the files the run wrote, besides the log
  };
  const Case cases[] = {
      {"blank stored name", "BLANK.TK", "", "/ABLANK", 0,
       "tesserak: BLANK.TK Holds No Bulletin Name - Saved As BLANK\n", {"BLANK.TK", "BLANK.BBS"}},
      // The stored letters name the display file, as they always did; the file saves as itself
      // (the same bytes here).
      {"stored in other letters", "Mid.Tk", "MID     ", "/AMID", 0, "", {"MID.BBS"}},
      {"a name of nine characters", "LONGNAME9.TK", "LONGNAME", "/ALONGNAME9", 4,
       "LONGNAME9.TK could not be loaded", {}},
      {"a blank in the name", "MY NEWS.TK", "MYNEWS", "'/AMY NEWS'", 4,
       "MY NEWS.TK could not be loaded", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("TESSERA2.", 0) != 0) fs::remove(e.path());
    fs::remove(dir_ / "TESSERA2.LOG");
    const std::string before = Bulletin21(c.stored, 0, "Its body\r\n");
    Write(dir_ / c.file, before);
    EXPECT_EQ(Run(c.run), c.status) << Err();
    if (c.status == 0) {
      EXPECT_EQ(Err(), c.err);
    } else {
      EXPECT_NE(Err().find(c.err), std::string::npos) << Err();
    }
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("TESSERA2.", 0) != 0 && (name != c.file || Read(e.path()) != before)) files.insert(name);
    }
    EXPECT_EQ(files, std::set<std::string>(c.written.begin(), c.written.end()));
  }
  const std::vector<std::string> refused = Log();
  EXPECT_NE(std::find(refused.begin(), refused.end(),
                      "Load Failed - MY NEWS.TK: its name holds a blank, a dot or a control "
                      "character, so it cannot be a bulletin's; rename the file"),
            refused.end());
}

}  // namespace
