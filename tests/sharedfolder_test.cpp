// One folder serving the sysop and the board's cron at once: command lines with Linux paths,
// hostile kinds of file, overlapping runs, killed runs, quiet success.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <iostream>
#include <map>
#include <random>
#include <set>

#include "automatic_support.h"
#include "services/files.h"
#include "render/output.h"
#include "shell_fixture.h"

namespace {

using namespace autorun;

// What a run of /Aname leaves in the log when all went well.
std::vector<std::string> WholeBlock(const std::string& commandLine, const std::string& file) {
  return Join(Join(Opening(commandLine), {"Loaded " + file + "...", "Saved " + file + "..."}),
              kClosing);
}

// The names in the folder that start with a dot: the hidden names of unfinished saves.
std::vector<std::string> HiddenFiles(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().rfind('.', 0) == 0) found.push_back(e.path().string());
  return found;
}

// Starts the program in dir with args, as cron starts it: no terminal, nothing printed.
pid_t StartRun(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(TK_PROGRAM)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(100);
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) ::dup2(null, fd);
    ::unsetenv("TERM");
    ::execv(TK_PROGRAM, argv.data());
    ::_exit(101);
  }
  return pid;
}

using CommandLines = AutomaticRun;

TEST_F(CommandLines, LinuxPathsBlanksAndOptionsInsidePaths) {
  // The bulletin NEWS in the folder, bodies and bulletins in folders beside and above it.
  fs::create_directories(dir_ / "art" / "with blank");
  fs::create_directories(dir_ / "Texts");
  fs::create_directories(dir_ / "work");
  for (const char* f : {"TESSERA2.API", "TESSERA2.HLP", "TESSERA2.TDL"})
    fs::copy_file(dir_ / f, dir_ / "work" / f);
  Write(dir_ / "art" / "today.txt", "From an absolute path\r\n");
  Write(dir_ / "art" / "with blank" / "today news.txt", "From a path with blanks\r\n");
  Write(dir_ / "BODY.TXT", "From the folder above\r\n");
  Write(dir_ / "Texts" / "NEWS.TK", Bulletin21("NEWS", 0, "Stored in Texts\r\n"));
  Write(dir_ / "body.txt", "The small one\r\n");
  for (const char* boards : {"boards", "BOARDS"}) {
    fs::create_directories(dir_ / boards);
    Write(dir_ / boards / "NEWS.TK",
          Bulletin21("NEWS", 0, std::string(boards) == "boards" ? "In small boards\r\n" : "In BOARDS\r\n"));
  }
  struct Case {
    const char* what;
    std::string args;
    bool inWork;        // run from work/, one folder down
    std::string body;   // the body NEWS.BBS must hold
    std::string saved = "NEWS.TK";  // the bulletin file the run saves, from where it runs
  };
  const std::string abs = dir_.string();
  const Case cases[] = {
      {"absolute /T path", "/ANEWS /T" + abs + "/art/today.txt", false, "From an absolute path"},
      {"/T path with a blank", "/ANEWS '/T" + abs + "/art/with blank/today news.txt'", false,
       "From a path with blanks"},
      {"/T with ..", "/ANEWS /T../BODY.TXT", true, "From the folder above"},
      {"/A with .. and a folder starting with T", "/A../Texts/NEWS", true, "Stored in Texts",
       "../Texts/NEWS.TK"},
      {"/A absolute with /T inside the path", "/A" + abs + "/Texts/NEWS", false, "Stored in Texts",
       "Texts/NEWS.TK"},
      // The exact spelling comes first, for files and folders alike.
      {"/T names one of two spellings", "/ANEWS /Tbody.txt", false, "The small one"},
      {"/A names one of two spellings of a folder", "/Aboards/NEWS", false, "In small boards",
       "boards/NEWS.TK"},
      {"/S and /NR as words of their own", "/S /ANEWS /NR", false, "Stored at home"},
  };
  for (const Case& c : cases) {
    const fs::path where = c.inWork ? dir_ / "work" : dir_;
    Write(where / "NEWS.TK", Bulletin21("NEWS", 0, "Stored at home\r\n"));
    fs::remove(where / "NEWS.BBS");
    fs::remove(where / "TESSERA2.LOG");
    EXPECT_EQ(Run(c.args, where), 0) << c.what << "\n" << Err();
    const std::string display = Read(where / "NEWS.BBS");
    EXPECT_NE(display.find(c.body + "\r\n"), std::string::npos) << c.what;
    EXPECT_EQ(Read(where / c.saved).substr(773), c.body + "\r\n") << c.what;
    if (c.saved != "NEWS.TK") {
      EXPECT_EQ(Read(where / "NEWS.TK").substr(773), "Stored at home\r\n") << c.what;
    }
    EXPECT_EQ(Err(), "") << c.what;
    EXPECT_EQ(Out(), "") << c.what;  // quiet: standard output is no terminal
  }
  // The log shows the words upper-cased and joined by single blanks.
  EXPECT_EQ(Log()[3], "Command Line Parameters : /S /ANEWS /NR");
  // Messages show a path as it was typed.
  EXPECT_EQ(Run("/ANEWS /Tart/Gone.txt"), 5);
  EXPECT_NE(Err().find("tesserak: art/Gone.txt could not be read"), std::string::npos) << Err();
}

// A control character in a word would break the log's lines and the messages: refused in one line.
TEST_F(CommandLines, ControlCharactersInWordsAreRefused) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Body\r\n"));
  for (const char* word : {"/ANE\\nWS", "/ANEWS\\033[2J", "/T\\tbody.txt", "/EHTML=a\\rb.html"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(Run(std::string("/ANEWS \"$(printf '") + word + "')\""), 2);
    const std::string err = Err();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("tesserak: a control character in"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir_ / "TESSERA2.LOG"));
    EXPECT_FALSE(fs::exists(dir_ / "NEWS.BBS"));
  }
}

TEST_F(CommandLines, HelpAndVersionPrintAndExit) {
  EXPECT_EQ(Run("--version"), 0);
  EXPECT_EQ(Out(), "tesserak 2.19\n");
  EXPECT_EQ(Run("--help"), 0);
  for (const char* part : {"Usage: tesserak", "/Aname", "/Tfile", "Exit status:", "128+n"})
    EXPECT_NE(Out().find(part), std::string::npos) << part;
  EXPECT_FALSE(fs::exists(dir_ / "TESSERA2.LOG"));
}

// A word no option knows, or an option without its part, is refused in one line naming it,
// before anything runs; long options are matched in any letter case.
TEST_F(CommandLines, UnknownOptionsAndOptionsWithoutTheirPartAreRefused) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Body\r\n"));
  struct Case {
    const char* args;
    int status;
    const char* stderrHas;  // empty: nothing on standard error
    const char* stdoutHas;
  } cases[] = {
      {"--versoin", 2, "tesserak: unknown option \"--versoin\"; see \"tesserak --help\"", ""},
      {"-h", 2, "unknown option \"-h\"", ""},
      {"/X", 2, "unknown option \"/X\"", ""},
      {"--frobnicate", 2, "unknown option \"--frobnicate\"", ""},
      {"NEWS", 2, "unknown option \"NEWS\"", ""},
      {"/ANEWS --frobnicate", 2, "unknown option \"--frobnicate\"", ""},
      {"/T", 2, "tesserak: /T needs the name of a text file", ""},
      {"/TBODY.TXT", 2, "/TBODY.TXT: /T goes with /ANAME", ""},
      {"/EHTML", 2, "/EHTML: /E goes with /ANAME or /A*", ""},
      {"/A", 2, "tesserak: /A needs the name of a bulletin (/ANAME or /A*); see \"tesserak --help\"", ""},
      {"--png", 2, "--png goes with --site DIR", ""},
      {"--HELP", 0, "", "Usage: tesserak"},
      {"--Version", 0, "", "tesserak 2.19"},
      {"/anews /s /nr --ICE", 0, "", ""},
      // The words of --export are its own: a name that looks like an option is a name.
      {"--EXPORT html NEWS --frob.html", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    fs::remove(dir_ / "TESSERA2.LOG");
    EXPECT_EQ(Run(c.args), c.status) << Err();
    const std::string err = Err();
    if (*c.stderrHas) {
      EXPECT_NE(err.find(c.stderrHas), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else if (c.status == 0) {
      EXPECT_EQ(err, "");
    }
    EXPECT_NE(Out().find(c.stdoutHas), std::string::npos) << Out();
    if (c.status == 2) {
      EXPECT_FALSE(fs::exists(dir_ / "TESSERA2.LOG"));
    }
  }
}

TEST_F(CommandLines, FatalStartUpReachesTheLogAndStandardError) {
  Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Body\r\n"));
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string line;
  };
  const std::string library = Read(dir_ / "TESSERA2.TDL");
  // A copy outside the build tree, with no installed data beside it, so a missing file stays missing.
  tk::testing::TempFolder bin("tk-bin");
  fs::copy_file(TK_PROGRAM, bin.path() / "tesserak");
  program_ = (bin.path() / "tesserak").string();
  const Case cases[] = {
      {"missing library", [&] { fs::remove(dir_ / "TESSERA2.TDL"); }, "TESSERA2.TDL Not Found!"},
      {"corrupt library", [&] { Write(dir_ / "TESSERA2.TDL", library + "x"); },
       "Corrupt Header File"},
      {"empty library", [&] { Write(dir_ / "TESSERA2.TDL", ""); },
       "TESSERA2.TDL Holds No Designs!"},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "TESSERA2.LOG");
    c.damage();
    EXPECT_EQ(Run("/ANEWS"), 1) << c.what;
    EXPECT_EQ(Err(), "tesserak: " + c.line + "\n") << c.what;
    EXPECT_EQ(Out(), "") << c.what;
    std::vector<std::string> log = Log();
    EXPECT_EQ(log, Join(Opening("/ANEWS"), {c.line, "", "-"})) << c.what;
    EXPECT_FALSE(fs::exists(dir_ / "NEWS.BBS")) << c.what;
    Write(dir_ / "TESSERA2.TDL", library);
  }
}

// Every kind of file that is not a plain file, where the program reads or writes one: each is
// refused with a message naming it, at once, and the run's status says what happened.
TEST_F(CommandLines, HostileKindsOfFileAreRefusedWithoutBlocking) {
  struct Case {
    const char* what;
    std::function<void()> lay;
    std::string args;
    int status;
    std::string said;  // on standard error
  };
  auto fifo = [this](const char* name) { return [this, name] { ::mkfifo((dir_ / name).c_str(), 0644); }; };
  const Case cases[] = {
      {"FIFO as the bulletin file", fifo("NEWS.TK"), "/ANEWS", 4, "NEWS.TK could not be loaded"},
      {"FIFO as the configuration", fifo("TESSERA2.CFG"), "/ANEWS", 1, "TESSERA2.CFG"},
      {"FIFO as the log", fifo("TESSERA2.LOG"), "/ANEWS", 3, "TESSERA2.LOG"},
      {"FIFO as the display file", fifo("NEWS.BBS"), "/ANEWS", 4, "NEWS.BBS"},
      {"folder as the display file", [this] { fs::create_directory(dir_ / "NEWS.BBS"); }, "/ANEWS",
       4, "NEWS.BBS"},
      {"device as the display file",
       [this] { fs::create_symlink("/dev/null", dir_ / "NEWS.BBS"); }, "/ANEWS", 4, "NEWS.BBS"},
      {"dangling link as the display file",
       [this] { fs::create_symlink(dir_ / "nowhere" / "X", dir_ / "NEWS.BBS"); }, "/ANEWS", 4,
       "NEWS.BBS"},
      {"/dev/zero as /T", [] {}, "/ANEWS /T/dev/zero", 5, "/dev/zero could not be read"},
      {"a folder as /T", [this] { fs::create_directory(dir_ / "ART"); }, "/ANEWS /TART", 5,
       "ART could not be read"},
  };
  for (const Case& c : cases) {
    for (const char* f : {"NEWS.TK", "NEWS.BBS", "TESSERA2.CFG", "TESSERA2.LOG", "ART"})
      fs::remove_all(dir_ / f);
    if (std::string(c.what).find("bulletin file") == std::string::npos)
      Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 0, "Stored\r\n"));
    c.lay();
    EXPECT_EQ(Run(c.args), c.status) << c.what << "\n" << Err();
    EXPECT_NE(Err().find(c.said), std::string::npos) << c.what << ": " << Err();
    EXPECT_EQ(Err().find('\n'), Err().size() - 1) << c.what << ": one line";
    if (c.status == 5) {
      EXPECT_EQ(Read(dir_ / "NEWS.TK").substr(773), "Stored\r\n") << c.what;
    }
  }
}

// Twenty automatic runs of two bulletins at once in one folder, twenty rounds: every bulletin
// file and display file whole with its own body, every log block unbroken, every status 0.
TEST_F(CommandLines, OverlappingRunsOfTwoBulletinsKeepTheirOwnBodies) {
  const std::map<std::string, std::string> bodies = {{"NEWS", "The news of the day\r\n"},
                                                     {"RULES", "The rules of the board\r\n"}};
  for (const auto& [name, body] : bodies) {
    Write(dir_ / (name + ".TK"), Bulletin21(name, 0, body));
    Write(dir_ / (name + ".TXT"), body);
  }
  for (int round = 0; round < 20; ++round) {
    std::vector<pid_t> runs;
    for (int i = 0; i < 20; ++i) {
      const std::string name = i % 2 ? "RULES" : "NEWS";
      // Half the runs bring their body with /T, half use the stored one.
      std::vector<std::string> args{"/A" + name};
      if (i % 4 >= 2) args.push_back("/T" + name + ".TXT");
      runs.push_back(StartRun(dir_, args));
    }
    for (pid_t pid : runs) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    for (const auto& [name, body] : bodies) {
      EXPECT_EQ(Read(dir_ / (name + ".TK")).substr(773), body) << name << " round " << round;
      const std::string display = Read(dir_ / (name + ".BBS"));
      EXPECT_NE(display.find(body), std::string::npos) << name << " round " << round;
      for (const auto& [other, otherBody] : bodies) {
        if (other == name) continue;
        EXPECT_EQ(display.find(otherBody), std::string::npos) << name;
      }
    }
    EXPECT_FALSE(fs::exists(dir_ / "TESSERA2.DTA"));
    EXPECT_EQ(HiddenFiles(dir_), std::vector<std::string>{});
    if (HasFailure()) return;
  }
  // The log: 400 blocks of 9 lines, each whole.
  std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 400u * 9);
  for (size_t at = 0; at < log.size(); at += 9) {
    std::vector<std::string> block(log.begin() + static_cast<long>(at),
                                   log.begin() + static_cast<long>(at) + 9);
    const std::string words = block[3].substr(std::string("Command Line Parameters : ").size());
    const std::string name = words.substr(2, words.find(' ') == std::string::npos
                                                 ? std::string::npos
                                                 : words.find(' ') - 2);
    EXPECT_EQ(block, WholeBlock(words, name + ".TK")) << "block at line " << at;
    if (HasFailure()) return;
  }
}

// A large /T save killed at random moments, with SIGKILL and SIGTERM: every bulletin file and
// display file is afterwards the old one or the new one, whole, and no temporary file is left.
// The sanitizer build's program is several times slower: its bodies are smaller, the kills
// still spread over the whole span of a run.
#ifdef TK_SANITIZED
constexpr size_t kKilledBodyMB = 20, kKilledLinkedBodyMB = 4;
#else
constexpr size_t kKilledBodyMB = 100, kKilledLinkedBodyMB = 16;
#endif

TEST_F(CommandLines, KilledSavesLeaveTheOldFileOrTheNewOneAndNoTemporaryFile) {
  std::string big;
  const std::string line(78, 'x');
  while (big.size() < (kKilledBodyMB << 20)) big += line + "\r\n";
  Write(dir_ / "BIG.TXT", big);
  big.clear();
  const std::string oldBulletin = Bulletin21("NEWS", 0, "Old body\r\n");
  const std::string oldDisplay = "Old display\r\n";
  auto lay = [&] {
    Write(dir_ / "NEWS.TK", oldBulletin);
    Write(dir_ / "NEWS.BBS", oldDisplay);
  };
  auto start = [&] { return StartRun(dir_, {"/ANEWS", "/TBIG.TXT"}); };
  // One whole run gives the new files and the length of a run.
  lay();
  auto t0 = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(start(), &status, 0);
  const auto full = std::chrono::steady_clock::now() - t0;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string newBulletin = Read(dir_ / "NEWS.TK");
  const std::string newDisplay = Read(dir_ / "NEWS.BBS");
  ASSERT_GT(newBulletin.size(), kKilledBodyMB << 20);

  std::mt19937 random(20261221);
  const long long span = std::chrono::duration_cast<std::chrono::microseconds>(full).count();
  std::set<std::string> seen;
  for (int run = 0; run < 50; ++run) {
    lay();
    const int sig = run % 2 ? SIGTERM : SIGKILL;
    pid_t pid = start();
    ::usleep(static_cast<useconds_t>(random() % static_cast<unsigned>(span * 11 / 10 + 1)));
    ::kill(pid, sig);
    ::waitpid(pid, &status, 0);
    const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!finished && WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 128 + sig) << "run " << run;  // the handler's own end
    }
    const std::string tk = Read(dir_ / "NEWS.TK"), bbs = Read(dir_ / "NEWS.BBS");
    const bool tkOld = tk == oldBulletin, tkNew = tk == newBulletin;
    const bool bbsOld = bbs == oldDisplay, bbsNew = bbs == newDisplay;
    EXPECT_TRUE(tkOld || tkNew) << "run " << run << ": NEWS.TK of " << tk.size() << " bytes";
    EXPECT_TRUE(bbsOld || bbsNew) << "run " << run << ": NEWS.BBS of " << bbs.size() << " bytes";
    // The display file is written after the bulletin file.
    EXPECT_FALSE(bbsNew && tkOld) << "run " << run;
    seen.insert(std::string(tkNew ? "new" : "old") + "/" + (bbsNew ? "new" : "old"));
    EXPECT_EQ(HiddenFiles(dir_), std::vector<std::string>{}) << "run " << run;
    EXPECT_FALSE(fs::exists(dir_ / "TESSERA2.DTA")) << "run " << run;
    if (HasFailure()) return;
  }
  // Where the kills fell (before, between or after the saves) depends on the machine's load.
  std::string where;
  for (const std::string& s : seen) where += " " + s;
  std::cout << "[ kills    ] bulletin/display files seen after the kills:" << where << "\n";

  // A bulletin file with another hard link is written over in place. SIGTERM waits for the
  // rewrite; what SIGKILL breaks off is finished when the file is next opened.
  std::string body;
  while (body.size() < (kKilledLinkedBodyMB << 20)) body += line + "\r\n";
  Write(dir_ / "BIG.TXT", body);
  body.clear();
  auto layLinked = [&] {
    fs::remove(dir_ / "LINK.TK");
    lay();
    ASSERT_EQ(::link((dir_ / "NEWS.TK").c_str(), (dir_ / "LINK.TK").c_str()), 0);
  };
  layLinked();
  t0 = std::chrono::steady_clock::now();
  ::waitpid(start(), &status, 0);
  const long long linkedSpan = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - t0).count();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string newLinked = Read(dir_ / "NEWS.TK");
  ASSERT_EQ(Read(dir_ / "LINK.TK"), newLinked);
  for (int run = 0; run < 30; ++run) {
    layLinked();
    const int sig = run % 2 ? SIGTERM : SIGKILL;
    pid_t pid = start();
    ::usleep(static_cast<useconds_t>(random() % static_cast<unsigned>(linkedSpan * 11 / 10 + 1)));
    ::kill(pid, sig);
    ::waitpid(pid, &status, 0);
    const std::string what = "linked run " + std::to_string(run) + (sig == SIGKILL ? " (SIGKILL)" : " (SIGTERM)");
    if (sig == SIGKILL) {
      // The next start opens the file.
      EXPECT_NO_THROW(tk::InFile((dir_ / "NEWS.TK").string(), 0)) << what;
    }
    const std::string tk = Read(dir_ / "NEWS.TK");
    EXPECT_TRUE(tk == oldBulletin || tk == newLinked) << what << ": NEWS.TK of " << tk.size() << " bytes";
    EXPECT_TRUE(Read(dir_ / "LINK.TK") == tk) << what;
    EXPECT_EQ(HiddenFiles(dir_), std::vector<std::string>{}) << what;
    if (HasFailure()) return;
  }
}

// The interactive program and the board's automatic runs in one folder.
class SharedFolder : public tk::testing::ShellFixture {
 protected:
  // Whether the start-up message window, drawn again without the menu bar, shows text.
  bool StartUpMessageShows(const std::string& text) {
    kit.MenuBarOff();
    kit.RedrawScreen();
    for (int row = 9; row <= 16; ++row)
      if (screen.RowText(row).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SharedFolder, AutomaticRunsBesideTheSysopLeaveHerBodyAlone) {
  Write("RULES.TK", Bulletin21("RULES", 0, "The rules\r\n"));
  ASSERT_EQ(Run(""), -1);
  program.doc.bulletin.Name = "NEWS";
  Write("TESSERA2.DTA", "The sysop's body\r\n");
  for (int i = 0; i < 10; ++i) {
    std::string cmd = "env -u TERM '" + std::string(TK_PROGRAM) + "' /ARULES </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  EXPECT_EQ(Read("TESSERA2.DTA"), "The sysop's body\r\n");
  tk::SaveAndGenerate(program);
  EXPECT_EQ(Read("NEWS.TK").substr(773), "The sysop's body\r\n");
  EXPECT_EQ(Read("RULES.TK").substr(773), "The rules\r\n");
}

// A bulletin file copied under another name: Load and Ctrl+S save that file, say what it
// stores, and leave the original alone.
TEST_F(SharedFolder, LoadAndSaveWriteTheLoadedFileAndSayWhatItStores) {
  Write("NEWS.TK", Bulletin21("NEWS", 0, "News body\r\n"));
  Write("ALPHA.TK", Bulletin21("NEWS", 0, "Alpha body\r\n"));
  const std::string news = Read("NEWS.TK");
  using tk::keys::Ctrl;
  // The picker lists "..", then ALPHA.TK, then NEWS.TK, and starts on ALPHA.TK.
  screen.Push(Ctrl('L')).Push(tk::keys::Enter()).Push(Ctrl('S'));
  EXPECT_EQ(Run(""), -1);
  EXPECT_EQ(Read("NEWS.TK"), news);
  EXPECT_FALSE(std::filesystem::exists("NEWS.BBS"));
  EXPECT_EQ(Read("ALPHA.TK").substr(12, 8), "ALPHA   ");
  EXPECT_EQ(Read("ALPHA.TK").substr(773), "Alpha body\r\n");
  EXPECT_NE(Read("ALPHA.BBS").find("Alpha body"), std::string::npos);
  EXPECT_EQ(program.doc.bulletin.Name, "ALPHA   ");
  kit.MenuBarOff();
  kit.RedrawScreen();
  EXPECT_TRUE(screen.Contains("ALPHA.TK Holds Bulletin NEWS - Saved As ALPHA"));
}

// The sysop saves a bulletin while a run of cron saves it with a body of its own: the two take
// turns, so the bulletin file and both display files end with one body, whichever came last.
// TK_RACE_MB and TK_RACE_TRIALS make the bodies and the count larger (bench/savebesidecron.sh).
TEST_F(SharedFolder, ASaveAndARunOfOneBulletinTakeTurns) {
  auto knob = [](const char* name, size_t fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? static_cast<size_t>(std::atoi(v)) : fallback;
  };
  const size_t megabytes = knob("TK_RACE_MB", 3), trials = knob("TK_RACE_TRIALS", 40);
  std::string cron, sysop;
  while (cron.size() < (megabytes << 20)) cron += "Cron's line of the body\r\n";
  while (sysop.size() < (megabytes << 20)) sysop += "The sysop's own line\r\n";
  std::string bulletin = Bulletin21("NEWS", 0, "Stored body\r\n");
  bulletin[20] = 'B';
  Write("NEWS.TK", bulletin);
  Write("CRON.TXT", cron);
  Write("TESSERA2.CFG", ConfigWithDirectory("", "ANS"));
  ASSERT_EQ(Run(""), -1);
  auto runOnce = [&] { return StartRun(dir_, {"/ANEWS", "/TCRON.TXT"}); };
  const auto t0 = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(runOnce(), &status, 0);
  const long long span = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - t0).count();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  program.doc.bulletin.Name = "NEWS";
  program.doc.bulletin.ColorMode = 'B';
  Write("TESSERA2.DTA", sysop);
  std::mt19937 random(20261222);
  for (size_t trial = 0; trial < trials; ++trial) {
    const pid_t pid = runOnce();
    ::usleep(static_cast<useconds_t>(random() % static_cast<unsigned>(span + 1)));
    // Both display files exist from the first run on: the sysop overwrites each.
    screen.Push(tk::keys::Ascii('o')).Push(tk::keys::Ascii('o'));
    EXPECT_NO_THROW(tk::SaveAndGenerate(program)) << "trial " << trial;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "trial " << trial;
    EXPECT_EQ(screen.Pending(), 0u) << "trial " << trial;
    const std::string tk = Read("NEWS.TK").substr(773);
    EXPECT_TRUE(tk == cron || tk == sysop) << "trial " << trial << ": NEWS.TK of " << tk.size();
    const std::string& other = tk == cron ? sysop : cron;
    for (const char* display : {"NEWS.BBS", "NEWS.ANS"}) {
      const std::string text = Read(display);
      EXPECT_NE(text.find(tk), std::string::npos) << display << " trial " << trial;
      EXPECT_EQ(text.find(other.substr(0, 40)), std::string::npos) << display << " trial " << trial;
    }
    if (HasFailure()) return;
  }
}

TEST_F(SharedFolder, ASecondInteractiveStartInTheFolderIsRefused) {
  int held = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  Write("TESSERA2.DTA", "The first session's body\r\n");
  EXPECT_EQ(Run(""), 2);
  ASSERT_EQ(program.run.finalOutput.size(), 1u);
  EXPECT_NE(program.run.finalOutput[0].find("Another Tesserak Is Working In This Folder"),
            std::string::npos);
  EXPECT_EQ(Read("TESSERA2.DTA"), "The first session's body\r\n");  // untouched
  ::close(held);
}

TEST_F(SharedFolder, ABodyLeftByAnUnfinishedSessionIsKeptAndReported) {
  Write("TESSERA2.SAV", "An older copy\r\n");
  Write("TESSERA2.DTA", "Unsaved work\r\n");
  EXPECT_EQ(Run(""), -1);
  EXPECT_EQ(Read("TESSERA2.SAV"), "Unsaved work\r\n");
  EXPECT_FALSE(std::filesystem::exists("TESSERA2.DTA"));
  EXPECT_TRUE(StartUpMessageShows("Kept As TESSERA2.SAV"));
}

// The editor's UTF-8 copy left by a session killed while the editor ran holds what the editor
// last wrote: it is kept where no later edit writes, and reported.
TEST_F(SharedFolder, AnEditCopyLeftByAnUnfinishedSessionIsKeptAndReported) {
  Write("TESSERA2.DTA", "The body as it was\r\n");
  Write("TESSERA2.UTF", "The edit caf\u00e9\r\n");
  EXPECT_EQ(Run(""), -1);
  EXPECT_EQ(Read("TESSERA2.USV"), "The edit caf\u00e9\r\n");
  EXPECT_EQ(Read("TESSERA2.SAV"), "The body as it was\r\n");
  EXPECT_FALSE(std::filesystem::exists("TESSERA2.UTF"));
  EXPECT_TRUE(StartUpMessageShows("Unsaved Edit Kept As TESSERA2.USV"));
}

TEST_F(SharedFolder, ALogLockedByOtherRunsEndsTheRunHavingWrittenNothing) {
  Write("NEWS.TK", Bulletin21("NEWS", 0, "Body\r\n"));
  Write("TESSERA2.LOG", "");
  int held = ::open("TESSERA2.LOG", O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  program.run.logLockWaitMs = 200;
  EXPECT_EQ(Run("/ANEWS"), 6);
  ASSERT_EQ(program.run.errorOutput.size(), 1u);
  EXPECT_NE(program.run.errorOutput[0].find("TESSERA2.LOG stayed locked"), std::string::npos);
  EXPECT_EQ(Read("TESSERA2.LOG"), "");
  EXPECT_FALSE(std::filesystem::exists("NEWS.BBS"));
  EXPECT_FALSE(std::filesystem::exists("TESSERA2.CFG"));
  ::close(held);
}

}  // namespace

namespace {

using namespace autorun;

// A Directories entry written without its final separator (a configuration edited by hand)
// names a folder, not the start of the display file's name.
TEST_F(CommandLines, ADirectoriesEntryWithoutAFinalSeparatorIsAFolder) {
  fs::create_directories(dir_ / "out");
  fs::create_directories(dir_ / "abs");
  for (const std::string& entry : {std::string("OUT"), (dir_ / "abs").string()}) {
    Write(dir_ / "NEWS.TK", Bulletin21("NEWS", 1, "Body\r\n"));
    Write(dir_ / "TESSERA2.CFG", ConfigWithDirectory(entry));
    EXPECT_EQ(Run("/ANEWS"), 0) << entry << ": " << Err();
    const fs::path folder = entry == "OUT" ? dir_ / "out" : dir_ / "abs";
    EXPECT_TRUE(fs::exists(folder / "NEWS.BBS")) << entry;
    EXPECT_FALSE(fs::exists(fs::path(folder.string() + "NEWS.BBS"))) << entry;
  }
}

}  // namespace
