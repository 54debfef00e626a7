#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>

#include "document/body.h"
#include "kit/kitprobe.h"
#include "kit/terminal.h"
#include "screen_rows.h"
#include "shell_fixture.h"
#include "tempfolder.h"

namespace tk {
namespace {

using testing::ShellFixture;

TEST(SplitWords, SplitsAtEachBlank) {
  struct Case {
    std::string line;
    std::vector<std::string> words;  // the leading words expected; the rest stay empty
  };
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += std::string(i ? " " : "") + static_cast<char>('A' + i % 26);
  const Case cases[] = {
      {"A  B", {"A", "", "B"}},
      {"ONE", {"ONE"}},
      {"/ANEWS /TBODY.TXT", {"/ANEWS", "/TBODY.TXT"}},
      {"X /S", {"X", "/S"}},
  };
  for (const Case& c : cases) {
    std::array<std::string, 30> words;
    SplitWords(c.line, words);
    for (size_t i = 0; i < 30; ++i)
      EXPECT_EQ(words[i], i < c.words.size() ? c.words[i] : "") << c.line << " word " << i + 1;
  }
  std::array<std::string, 30> words;
  SplitWords(forty, words);
  EXPECT_EQ(words[29], "D");  // the thirtieth word; words beyond it are dropped
  std::array<std::string, 30> kept;
  kept[0] = "OLD";
  SplitWords("   ", kept);
  EXPECT_EQ(kept[0], "OLD");  // a blank line leaves the words as they were
}

TEST(TrapNumber, SignedWithBlanks) {
  EXPECT_EQ(TrapNumber(53), " 53 ");
  EXPECT_EQ(TrapNumber(0), " 0 ");
  EXPECT_EQ(TrapNumber(-7), "-7 ");
}

class ShellTest : public ShellFixture {};

TEST_F(ShellTest, StartUpScreen) {
  EXPECT_EQ(Run(""), -1);
  // Start-up leaves the File pull-down open over the desktop and the message window.
  kit.MenuBarOff();
  kit.RedrawScreen();
  // Background of character 177 in cyan on blue.
  EXPECT_EQ(screen.At(3, 1).ch, 177);
  EXPECT_EQ(screen.At(3, 1).attr, MakeAttr(3, 1));
  // The message window: 8 x 60 inside a single border, centred, black on cyan.
  const std::string blank(60, ' ');
  auto inside = [&](const std::string& text) { return "│" + text + blank.substr(text.size()) + "│"; };
  EXPECT_EQ(testing::ScreenRows(screen, 8, 10, 10, 62),
            (testing::Rows{"┌────────────────────── Message Window ──────────────────────┐",
                           inside(""), inside(" Header Defaults Loaded"), inside(""),
                           inside(" Footer Defaults Loaded"), inside(""), inside(""), inside(""),
                           inside(""),
                           "└────────────────────────────────────────────────────────────┘"}));
  EXPECT_EQ(screen.At(10, 12).attr, MakeAttr(0, 3));
  // The status line.
  std::string status = screen.RowText(25);
  EXPECT_EQ(status.substr(11, 10), DateText(screen.now));
  EXPECT_EQ(status.substr(1, 8), TimeText(screen.now));
  EXPECT_EQ(status.substr(23, 13), "Project: NONE");
  EXPECT_EQ(status.substr(41, 8), "Color: Y");
  EXPECT_EQ(status.substr(51, 6), "Dir: 0");
  EXPECT_EQ(status.substr(65, 13), "Tesserak 2.19");
  EXPECT_EQ(screen.At(25, 66).attr, MakeAttr(15, 7));
  EXPECT_EQ(screen.At(25, 24).attr, MakeAttr(0, 7));
  EXPECT_EQ(status.find("SNOW"), std::string::npos);
  EXPECT_EQ(screen.beeps, 2);  // one tone for each message
  EXPECT_EQ(program.doc.bulletin.Modified, 0);
  EXPECT_EQ(program.doc.bulletin.Header.FillChar, 177);
}

TEST_F(ShellTest, SnowCheckFromTheCommandLine) {
  struct Case {
    const char* line;
    bool snow;
  };
  // "/S" and "/NR" are whole words: a path or another option that holds them is no option.
  for (const Case& c : {Case{"x /s", true}, Case{"/NR", false}, Case{"/SNR", false},
                        Case{"/T/srv/bbs/S /NR", false}, Case{"/NR /S", true}}) {
    ScriptedBackend s;
    Kit k(s);
    App p(k);
    try {
      RunShell(p, c.line);
    } catch (const ScriptExhausted&) {
    }
    EXPECT_EQ(k.SnowCheck(), c.snow ? 1 : 0) << c.line;
    EXPECT_EQ(s.RowText(25).substr(59, 4) == "SNOW", c.snow) << c.line;
  }
}

TEST_F(ShellTest, MissingRequiredFileEndsStartUpWithItsName) {
  struct Case {
    std::vector<const char*> missing;
    const char* message;
  };
  const Case cases[] = {
      {{"TESSERA2.API"}, "TESSERA2.API Not Found!"},
      {{"TESSERA2.API", "TESSERA2.HLP"}, "TESSERA2.API Not Found!"},
      {{"TESSERA2.HLP"}, "TESSERA2.HLP Not Found!"},
      {{"TESSERA2.TDL"}, "TESSERA2.TDL Not Found!"},
  };
  for (const Case& c : cases) {
    for (const char* f : {"TESSERA2.API", "TESSERA2.HLP", "TESSERA2.TDL"})
      std::filesystem::copy_file(std::filesystem::path(TK_DATA_DIR) / f, dir_ / f,
                                 std::filesystem::copy_options::overwrite_existing);
    for (const char* f : c.missing) std::filesystem::remove(f);
    ScriptedBackend s;
    Kit k(s);
    App p(k);
    EXPECT_EQ(RunShell(p, ""), 1);
    EXPECT_EQ(p.run.finalOutput, std::vector<std::string>{c.message});
    EXPECT_FALSE(std::filesystem::exists("TESSERA2.CFG"));  // nothing written
  }
}

TEST_F(ShellTest, CorruptLibraryStopsStartUp) {
  Write("TESSERA2.TDL", std::string(715, ' '));
  EXPECT_EQ(Run(""), 1);
  EXPECT_EQ(program.run.finalOutput, std::vector<std::string>{"Corrupt Header File"});
  EXPECT_FALSE(std::filesystem::exists("TESSERA2.CFG"));
}

TEST_F(ShellTest, F10EndsWithTheBannerAndRemovesTheWorkFiles) {
  Write("TESSERA2.DTA", "left over\r\n");
  screen.Push(keys::F(10));
  Write("TESSERA2.BAK", "backup\r\n");
  int status = Run("");
  EXPECT_EQ(status, 0);
  ASSERT_EQ(program.run.finalOutput.size(), 1u);
  EXPECT_EQ(program.run.finalOutput[0].rfind("Tesserak 2.19", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists("TESSERA2.DTA"));
  EXPECT_FALSE(std::filesystem::exists("TESSERA2.BAK"));
}

TEST_F(ShellTest, ExitAsksFirstWhenTheBulletinWasModified) {
  // Import marks the bulletin; the exit question then decides.
  program.services.onCommand = [this](Command command) {
    if (command == Command::EditHeaderColors) program.doc.bulletin.Modified = 1;
  };
  screen.Push(keys::F(2)).Push(keys::F(10)).Push(keys::Ascii('n')).Push(keys::F(10)).Push(keys::Ascii('y'));
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(program.run.finalOutput.size(), 1u);
  EXPECT_EQ(screen.Pending(), 0u);
}

// The quit at the request to enlarge the terminal, with a header line typed and not saved. The
// terminal backend asks about the unsaved changes before F10 or Esc quits (status 0); Ctrl+C
// (130) ends as the interrupt would. What is printed afterwards must be true.
TEST_F(ShellTest, QuitAtTheEnlargeRequestWithUnsavedChangesSaysWhatIsLeft) {
  struct Case {
    const char* what;
    int status;
    const char* body;  // the body work file at the quit, or nothing
    std::vector<std::string> said;
    bool bodyStays;
  };
  const Case cases[] = {
      {"Q to the question", 0, "a body line\r\n", {"Tesserak 2.19"}, false},
      {"Ctrl+C, no body work file", 130, nullptr, {"Unsaved changes were not saved."}, false},
      {"Ctrl+C, a body in the work file", 130, "a body line\r\n",
       {"Unsaved changes were not saved; the body stays in TESSERA2.DTA and the next start keeps "
        "it as TESSERA2.SAV."},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("TESSERA2.DTA");
    std::filesystem::remove("TESSERA2.SAV");
    program.run.finalOutput.clear();
    screen.Push(keys::Esc()).Push(keys::F(4)).Type("News of the week").Push(keys::F(10));
    screen.onExhausted = [&] {
      ASSERT_EQ(program.doc.bulletin.Modified, 1);
      if (c.body) Write("TESSERA2.DTA", c.body);
      throw QuitAtEnlargeRequest{{}, c.status};
    };
    EXPECT_EQ(Run(""), c.status);
    screen.onExhausted = nullptr;
    ASSERT_EQ(program.run.finalOutput.size(), c.said.size());
    for (size_t i = 0; i < c.said.size(); ++i)
      EXPECT_EQ(program.run.finalOutput[i].rfind(c.said[i], 0), 0u) << program.run.finalOutput[i];
    EXPECT_EQ(std::filesystem::exists("TESSERA2.DTA"), c.bodyStays);
  }
}

TEST_F(ShellTest, HotKeysDispatchToTheirCommands) {
  std::vector<Command> ran;
  program.services.onCommand = [&](Command command) { ran.push_back(command); };
  struct Case {
    Key key;
    Command command;  // None: nothing runs
  };
  // Esc after a key that opens a form or the file picker closes it again.
  const Case cases[] = {
      {keys::F(2), Command::EditHeaderColors},   {keys::Esc(), Command::None},
      {keys::F(3), Command::EditHeaderStyle},    {keys::Esc(), Command::None},
      {keys::F(4), Command::EditHeaderText},     {keys::Esc(), Command::None},
      {keys::F(5), Command::EditFooterColors},   {keys::Esc(), Command::None},
      {keys::F(6), Command::EditFooterStyle},    {keys::Esc(), Command::None},
      {keys::F(7), Command::EditFooterText},     {keys::Esc(), Command::None},
      {keys::F(9), Command::None},               {keys::Ctrl('N'), Command::NewBulletin},
      {keys::Esc(), Command::None},              {keys::Ctrl('L'), Command::LoadBulletin},
      {keys::Esc(), Command::None},              {keys::Ctrl('S'), Command::SaveAndGenerate},
      {keys::Esc(), Command::None},  // Save As, the bulletin having no name yet
      {keys::Ctrl('V'), Command::PreviewBulletin},
  };
  std::vector<Command> expected;
  for (const Case& c : cases) {
    screen.Push(c.key);
    if (c.command != Command::None) expected.push_back(c.command);
  }
  EXPECT_EQ(Run(""), -1);
  EXPECT_EQ(ran, expected);
}

TEST_F(ShellTest, MenuCodesDispatchToTheirCommands) {
  std::vector<Command> ran;
  program.services.onCommand = [&](Command command) { ran.push_back(command); };
  InstallShellServices(program);
  // Every place of the stored menu bar, the rows that run nothing included, and a place past
  // its menus: each runs the command the table of commands gives it, and that command only.
  const Result<std::vector<uint8_t>> api = ReadKitFile(kFormFile);
  ASSERT_TRUE(api.ok()) << api.errorMessage();
  const Result<std::vector<MenuRecord>> read = ReadMenuSet(api.value(), 1);
  ASSERT_TRUE(read.ok()) << read.errorMessage();
  const std::vector<MenuRecord>* set = &read.value();
  std::vector<std::pair<int, Command>> places;
  for (size_t m = 0; m < set->size(); ++m)
    for (size_t e = 0; e < (*set)[m].entries.size(); ++e) {
      const int code = static_cast<int>(m + 1) * 100 + static_cast<int>(e + 1);
      places.emplace_back(code, CommandOfMenuCode(code));
    }
  const int preview = MenuCodeOf(Command::PreviewBulletin);
  places.emplace_back(preview / 100 * 100 + 99, Command::PreviewBulletin);  // any entry of its menu
  places.emplace_back(static_cast<int>(set->size() + 1) * 100 + 1, Command::None);
  std::set<Command> offered;
  for (auto [code, command] : places) {
    ran.clear();
    try {
      RunMenuCommand(program, code);
    } catch (const ScriptExhausted&) {
      // a command that waits for the operator has run far enough
    } catch (const ProgramEnd&) {
      // the exit, with nothing to ask, ends the program
    }
    EXPECT_EQ(ran, command != Command::None ? std::vector<Command>{command} : std::vector<Command>{}) << code;
    if (command != Command::None) offered.insert(command);
  }
  // The menu bar offers every command of the shell's but the ones it has no entry for.
  for (const CommandEntry& c : Commands())
    EXPECT_EQ(offered.count(c.command), MenuCodeOf(c.command) ? 1u : 0u) << c.command;
}

TEST_F(ShellTest, MessageLineStandsOnEverySecondLineWithATone) {
  EXPECT_EQ(Run(""), -1);
  int beeps = screen.beeps;
  program.MessageLine("Third");
  EXPECT_EQ(KitProbe(kit).CurrentWindow(), program.session.messageWindow);
  EXPECT_EQ(screen.beeps, beeps + 1);
  kit.RedrawScreen();
  EXPECT_EQ(screen.Text(14, 11, 6), " Third");
  for (int i = 0; i < 3; ++i) program.MessageLine("More " + std::to_string(i));
  kit.RedrawScreen();
  // The window scrolled: the last message stands on the line above the cursor's empty one.
  EXPECT_EQ(screen.Text(15, 11, 7), " More 2");
  EXPECT_EQ(screen.Text(13, 11, 7), " More 1");
}

// A message longer than the window's line breaks at a blank, never inside a word.
TEST_F(ShellTest, ALongMessageWrapsAtABlank) {
  EXPECT_EQ(Run(""), -1);
  program.MessageLine("Editor TED Not Found (127): Set It In Setup, Output Settings");
  kit.RedrawScreen();
  EXPECT_EQ(TrimRight(screen.Text(14, 11, 60)), " Editor TED Not Found (127): Set It In Setup, Output");
  EXPECT_EQ(TrimRight(screen.Text(15, 11, 60)), " Settings");
  // A word longer than the line is cut where the line ends.
  program.MessageLine(std::string(70, 'x'));
  kit.RedrawScreen();
  EXPECT_EQ(screen.Text(14, 11, 60), " " + std::string(59, 'x'));
  EXPECT_EQ(TrimRight(screen.Text(15, 11, 60)), " " + std::string(11, 'x'));
}

// However small the sysop makes the message window, it shows the newest message.
TEST_F(ShellTest, AShrunkMessageWindowShowsTheNewestMessage) {
  struct Case {
    const char* what;
    int cornerTo;  // the row the lower right corner (row 17) is dragged to
    const char* newest;
  } cases[] = {
      {"one line", 10, nullptr},
      {"two lines", 11, nullptr},
      {"four lines, then a message", 13, "Newest"},
      {"one line, then a message", 10, "Newest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen.Drag(17, 71, c.cornerTo, 71);
    EXPECT_EQ(Run(""), -1);
    if (c.newest) program.MessageLine(c.newest);
    kit.RedrawScreen();
    EXPECT_TRUE(screen.Contains(c.newest ? c.newest : "Footer Defaults Loaded")) << screen.Dump();
  }
}

TEST_F(ShellTest, EditorRoundTripRebuildsTheScreenAndMarksAChangedBody) {
  EXPECT_EQ(Run(""), -1);
  kit.MenuBarOff();  // the File pull-down that start-up opens would cover the corner checked below
  program.doc.settings.EditorCommand = "printf 'Hello\\r\\n' >>";
  RunCommand(program, Command::EditBody);
  EXPECT_EQ(Read("TESSERA2.DTA"), "Hello\r\n");
  EXPECT_EQ(program.doc.bulletin.Modified, 1);
  EXPECT_EQ(screen.suspends, 1);
  std::string status = screen.RowText(25);
  EXPECT_EQ(status.substr(23, 13), "Project: NONE");
  EXPECT_EQ(screen.At(2, 1).ch, 177);
  program.doc.bulletin.Modified = 0;
  program.doc.settings.EditorCommand = "true";
  RunCommand(program, Command::EditBody);
  EXPECT_EQ(program.doc.bulletin.Modified, 0);  // an unchanged body leaves the flag alone
}

// Sets an environment variable for a test's scope (unset with nullptr), then puts it back.
class Environment {
 public:
  Environment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~Environment() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Under a UTF-8 locale the editor edits a UTF-8 copy of the body; what it writes comes back as
// code page 437, every byte of a body it leaves as it was the same again.
TEST_F(ShellTest, AUtf8EditorEditsTheBodyAsUtf8AndItComesBackAsCodePage437) {
  const Environment all("LC_ALL", nullptr), ctype("LC_CTYPE", nullptr), lang("LANG", "en_US.UTF-8"),
      charset("TESSERAK_CHARSET", nullptr);
  EXPECT_EQ(Run(""), -1);
  std::vector<std::string> messages;
  program.services.onMessageLine = [&, shown = program.services.onMessageLine](const std::string& text) {
    messages.push_back(text);
    shown(text);
  };
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  // The editor keeps what it was given, writes it back unchanged, and, asked to, types more.
  Write("ed.sh",
        "cp \"$1\" SEEN.TXT; cat SEEN.TXT > \"$1\"; touch -d 2001-01-01 \"$1\"\n"
        "[ -f TYPED.TXT ] && cat TYPED.TXT >> \"$1\"\nexit 0\n");
  program.doc.settings.EditorCommand = "sh ed.sh";
  struct Case {
    const char* what;
    std::string body, typed, after, message;
  } cases[] = {
      {"all 256 bytes written back unchanged", every, "", every, ""},
      {"typed characters", "\xCD\xCD Welcome caf\x82\r\n", "\u00e9\u2550\n",
       "\xCD\xCD Welcome caf\x82\r\n\x82\xCD\n", ""},
      {"characters without a code page 437 form", "a\r\n", "\u20ac\n\u2713\u2713\n", "a\r\n?\n??\n",
       "3 Characters Have No Code Page 437 Form And Became ?: First In Line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("TESSERA2.DTA", c.body);
    std::filesystem::remove("TYPED.TXT");
    if (!c.typed.empty()) Write("TYPED.TXT", c.typed);
    messages.clear();
    RunCommand(program, Command::EditBody);
    EXPECT_EQ(Read("TESSERA2.DTA"), c.after);
    EXPECT_FALSE(std::filesystem::exists(kEditCopyFile)) << "the copy is removed";
    std::vector<std::string> told;
    for (const std::string& m : messages)
      if (m.find("Code Page 437") != std::string::npos) told.push_back(m);
    EXPECT_EQ(told, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
  // What the editor was given: UTF-8, the controls and ANSI codes as they were.
  const std::string seen = Read("SEEN.TXT");
  EXPECT_EQ(seen, "a\r\n");
  Write("TESSERA2.DTA", "\x1b[1;33m\xC9\xCD\xBB caf\x82\t\x01\r\n");
  RunCommand(program, Command::EditBody);
  EXPECT_EQ(Read("SEEN.TXT"), "\x1b[1;33m\u2554\u2550\u2557 caf\u00e9\t\x01\r\n");
}

TEST_F(ShellTest, OtherwiseOrWithCodePage437ForcedTheEditorGetsTheBodyItself) {
  const Environment all("LC_ALL", nullptr), ctype("LC_CTYPE", nullptr);
  EXPECT_EQ(Run(""), -1);
  program.doc.settings.EditorCommand = "sh -c 'echo \"$0\" > NAMED.TXT'";
  for (auto [langValue, charsetValue] : {std::pair<const char*, const char*>{"C", nullptr}, {"C.UTF-8", "cp437"}}) {
    const Environment lang("LANG", langValue), charset("TESSERAK_CHARSET", charsetValue);
    RunCommand(program, Command::EditBody);
    EXPECT_EQ(Read("NAMED.TXT"), "TESSERA2.DTA\n") << langValue;
  }
  // And a UTF-8 locale hands over the copy.
  const Environment lang("LANG", "C.UTF-8"), charset("TESSERAK_CHARSET", nullptr);
  RunCommand(program, Command::EditBody);
  EXPECT_EQ(Read("NAMED.TXT"), std::string(kEditCopyFile) + "\n");
}

}  // namespace
}  // namespace tk

namespace tk {
namespace {
TEST(OutFile, ReplacingFollowsLinksAndNeverReplacesADevice) {
  namespace fs = std::filesystem;
  const testing::TempFolder folder("tk-out");
  const fs::path& dir = folder.path();
  fs::path real = dir / "REAL.BBS", link = dir / "LINK.BBS";
  { std::ofstream(real) << "old"; }
  fs::create_symlink(real, link);
  OutFile out(link.string(), OutFile::Mode::Replace, 0);
  out.Write("new");
  out.Commit();
  EXPECT_TRUE(fs::is_symlink(link));  // the board's link stays a link
  std::ifstream in(real);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
  // A pipe stands in for a device: it is refused, never replaced by a plain file.
  fs::path pipe = dir / "PIPE.BBS";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_THROW(OutFile(pipe.string(), OutFile::Mode::Replace, 0), FileError);
  EXPECT_TRUE(fs::is_fifo(pipe));
  ::close(reader);
}
}  // namespace
}  // namespace tk

namespace tk {
namespace {

class ShellHelpTest : public testing::ShellFixture {};

TEST_F(ShellHelpTest, F1WithoutATopicShowsTheGeneralPageAndLeavesNoWindowBehind) {
  screen.Push(keys::Esc());  // closes the File pull-down that start-up opens
  screen.Push(keys::F(1));
  int helpWindow = 0;
  bool helpClosed = false;
  screen.onExhausted = [&] {
    if (helpWindow == 0) {
      helpWindow = KitProbe(kit).CurrentWindow();
      EXPECT_NE(helpWindow, program.session.messageWindow);  // the help page waits for its reader
      screen.Push(keys::Esc());
    } else {
      helpClosed = KitProbe(kit).GetWindow(helpWindow) == nullptr;
    }
  };
  EXPECT_EQ(Run(""), -1);
  EXPECT_EQ(kit.CurrentHelpTopic(), 20);
  EXPECT_NE(helpWindow, 0);
  EXPECT_TRUE(helpClosed);
}

// A form's field topics go with the form: once it is closed, F1 with nothing highlighted
// shows the general page again.
TEST_F(ShellHelpTest, F1AfterAFormShowsTheGeneralPage) {
  const std::pair<const char*, std::vector<Key>> cases[] = {
      {"a form cancelled", {keys::F(3), keys::Tab(), keys::Esc()}},
      {"a form accepted", {keys::F(2), keys::F(10)}},
      {"New, cancelled", {keys::Ctrl('N'), keys::Esc()}},
  };
  for (const auto& [what, before] : cases) {
    SCOPED_TRACE(what);
    screen.Push(keys::Esc());  // closes the File pull-down that start-up opens
    for (const Key& k : before) screen.Push(k);
    screen.Push(keys::F(1));
    int topic = -1;
    screen.onExhausted = [&] {
      if (topic < 0 && KitProbe(kit).CurrentWindow() != program.session.messageWindow) {
        topic = kit.CurrentHelpTopic();
        screen.Push(keys::Esc());
      }
    };
    EXPECT_EQ(Run(""), -1);
    screen.onExhausted = nullptr;
    EXPECT_EQ(topic, 20);
    kit.SetCurrentHelpTopic(0);
  }
}

TEST_F(ShellHelpTest, AFormItemOfAnUnknownDataTypeEndsTheProgramWithTypeError) {
  std::string api = Read("TESSERA2.API");
  std::vector<uint8_t> bytes(api.begin(), api.end());
  const Result<uint32_t> pos = FindApiEntry(bytes, 1, 2);
  ASSERT_TRUE(pos.ok());
  const size_t dataType = pos.value() - 1 + 4 + 39;  // item 1 of form 2
  api[dataType] = 10;
  api[dataType + 1] = 0;
  Write("TESSERA2.API", api);
  screen.Push(keys::F(2));
  EXPECT_EQ(Run(""), 1);
  EXPECT_EQ(program.run.finalOutput, std::vector<std::string>{"TYPE Error"});
}

}  // namespace
}  // namespace tk
