/*
 * Checks bulletin files on disk: loading the stored versions, writing the current one, and keeping
 * the old state when either fails. Fixtures are built byte by byte at fixed offsets, loaded over a
 * fully set bulletin and compared with an expected one, so both the fields read and the fields
 * left alone are checked. Failures are brought about with SetFaultHook, which the tests clear
 * again after the call. The SaveAs tests at the end drive the save form with queued keys and
 * follow a save through to the bulletin file and the display file.
 */
#include <cerrno>

#include "docfiles_support.h"
#include "document/bulletinfile.h"
#include "document/designlib.h"
#include "document/storage.h"
#include "forms/bulletincommands.h"
#include "kit/kitprobe.h"

namespace tk {
namespace {
using testing::Int16Bytes;
using testing::Slurp;
using testing::Spit;
using testing::TestProgram;

class BulletinFile : public testing::InTempDir {};

// Writes v at offset of bytes, little-endian.
void Put(std::string& bytes, size_t offset, int v) { bytes.replace(offset, 2, Int16Bytes(v)); }
// Replaces as many bytes as the text has, so the string keeps its length and the later offsets
// stay right as long as the text lies within it.
void Put(std::string& bytes, size_t offset, const std::string& text) { bytes.replace(offset, text.size(), text); }

// A version 2 fixture laid out field by field at the stored offsets.
std::string Version2File(const std::string& versionText, bool withPauseAtEnd, const std::string& body) {
  // The two sizes differ by the 12 bytes at 761: a two-byte integer and ten blanks.
  std::string f(withPauseAtEnd ? 773 : 761, '\0');
  Put(f, 0, versionText);
  Put(f, 12, std::string("SYSNEWS "));
  Put(f, 20, std::string("b"));
  Put(f, 21, 4);                                    // OutputDir
  Put(f, 23, 1);                                    // ClearScreen
  Put(f, 25, 0);                                    // NoPause
  Put(f, 27, 1);                                    // NoStop
  // Seven two-byte integers from 29 end at 43, where five lines of 70 bytes begin and run to 393.
  // The footer repeats the pattern: 393 plus 14 is 407, and 407 plus 350 is 757, the offset of
  // BodyColor.
  for (int i = 0; i < 7; ++i) Put(f, 29 + 2 * i, 10 + i);  // header integers 10..16
  for (int i = 0; i < 5; ++i) Put(f, 43 + 70 * i, PadTo("head " + std::to_string(i + 1), 70));
  for (int i = 0; i < 7; ++i) Put(f, 393 + 2 * i, 20 + i);  // footer integers 20..26
  for (int i = 0; i < 5; ++i) Put(f, 407 + 70 * i, PadTo("foot " + std::to_string(i + 1), 70));
  Put(f, 757, 0x1E);                                // BodyColor
  Put(f, 759, 0x9C);                                // HighlightColor
  if (withPauseAtEnd) {
    Put(f, 761, 0);
    Put(f, 763, std::string(10, ' '));
  }
  return f + body;
}

std::string Version14File(int colorFlag, const std::string& body) {
  // The older layout has one text line of 46 bytes for each box instead of five of 70. The
  // header's runs from 43 to 89, the footer's from 102 to 148, the end of the fixed part.
  std::string f(148, '\0');
  Put(f, 0, std::string("TESSERAK 1.4"));
  Put(f, 12, std::string("OLDNEWS "));
  Put(f, 20, 3);  // OutputDir
  Put(f, 22, 1);  // ClearScreen
  Put(f, 24, 1);  // NoPause
  Put(f, 26, 0);  // NoStop
  Put(f, 28, colorFlag);
  Put(f, 30, 14);   // text
  Put(f, 32, 8);    // border as stored
  Put(f, 34, 7);    // fill
  Put(f, 36, 1);    // shadow
  Put(f, 38, 3);    // design
  Put(f, 40, 2);    // alignment
  // A single byte, which is why the integers after it lie at odd offsets.
  f[42] = '\xB0';   // fill character
  Put(f, 43, std::string(46, 'H'));
  Put(f, 89, 12);
  // The footer's stored border colour is 0, so that the load's change to it shows; the expected
  // footer has 1.
  Put(f, 91, 0);
  Put(f, 93, 6);
  Put(f, 95, 5);
  Put(f, 97, 4);
  Put(f, 99, 3);
  f[101] = '*';
  Put(f, 102, PadTo("footer line", 46));
  return f + body;
}

// The bulletin that a test loads over: every field set, so a field that a version lacks
// shows that it kept its value.
Bulletin Before() {
  Bulletin b;
  b.Name = "CURRENT ";
  b.ColorMode = 'B';
  b.OutputDir = 7;
  b.ClearScreen = 0;
  b.NoPause = 0;
  b.NoStop = 0;
  b.PauseAtEnd = 1;
  // The numbers 1 to 14 are all different, so a value that lands in the wrong field shows up in
  // the comparison.
  b.Header = {1, 2, 3, 4, 5, 6, 7, {"h1", "h2", "h3", "h4", "h5"}};
  b.Footer = {8, 9, 10, 11, 12, 13, 14, {"f1", "f2", "f3", "f4", "f5"}};
  b.BodyColor = 0x17;
  b.HighlightColor = 0x1F;
  // Set so that a successful load can be seen to clear it.
  b.Modified = 1;
  return b;
}

Bulletin ExpectedVersion2(bool v21) {
  // Starts from the bulletin loaded over, so a field not assigned below is expected to keep its
  // earlier value.
  Bulletin e = Before();
  e.Name = "SYSNEWS ";
  e.ColorMode = 'b';
  e.OutputDir = 4;
  e.ClearScreen = 1;
  e.NoPause = 0;
  e.NoStop = 1;
  e.Header = {10, 11, 12, 13, 14, 15, 16, {}};
  e.Footer = {20, 21, 22, 23, 24, 25, 26, {}};
  for (int i = 0; i < 5; ++i) {
    e.Header.Lines[static_cast<size_t>(i)] = PadTo("head " + std::to_string(i + 1), 70);
    e.Footer.Lines[static_cast<size_t>(i)] = PadTo("foot " + std::to_string(i + 1), 70);
  }
  e.BodyColor = 0x1E;
  e.HighlightColor = 0x9C;
  if (v21) e.PauseAtEnd = 0;  // read; version 2.0 and 2.B keep the 1 they had
  e.Modified = 0;
  return e;
}

// Flag 1 gives 'Y' and flag 0 gives 'N'. For the flag 2 the expected mode is 'B', which is what
// Before() already held.
Bulletin ExpectedVersion14(char colorMode) {
  Bulletin e = Before();
  e.Name = "OLDNEWS ";
  e.ColorMode = colorMode;
  e.OutputDir = 3;
  e.ClearScreen = 1;
  e.NoPause = 1;
  e.NoStop = 0;
  std::array<std::string, 5> blank;
  blank.fill(std::string(70, ' '));
  // The order differs from the file's: the stored 14, 8, 7, 1, 3, 2 become 14, 7, 9, 1, 3, 2. The
  // fill colour moves ahead of the border, and the border goes up by one, from 8 to 9.
  e.Header = {14, 7, 9, 1, 3, 2, 0xB0, blank};
  // The loaded header line keeps its 46 characters and is not padded to 70; the other four lines
  // are 70 blanks.
  e.Header.Lines[0] = std::string(46, 'H');
  e.Footer = {12, 6, 1, 5, 4, 3, '*', blank};
  e.Footer.Lines[0] = PadTo("footer line", 46);
  // The 1.4 fixture has no place for these two colours, yet they do not keep the earlier values:
  // the load sets 7 and 15.
  e.BodyColor = 7;
  e.HighlightColor = 15;
  e.Modified = 0;
  return e;
}

TEST_F(BulletinFile, VersionsLoadWithTheFieldsTheyHold) {
  // Ends in an empty line on purpose. A save would drop it, a load must keep it.
  const std::string body = "first line\r\n@0E@second\r\n\r\n";
  struct Case {
    const char* what;
    std::string file;
    Bulletin expected;
    const char* message;
  } cases[] = {
      {"2.1", Version2File("Tesserak 2.1", true, body), ExpectedVersion2(true), ""},
      {"2.1 lower case", Version2File("tesserak 2.1", true, body), ExpectedVersion2(true), ""},
      {"2.0", Version2File("TESSERAK 2.0", false, body), ExpectedVersion2(false), ""},
      {"2.B", Version2File("Tesserak 2.b", false, body), ExpectedVersion2(false), ""},
      {"1.4 colour", Version14File(1, body), ExpectedVersion14('Y'), " (TK 1.4)"},
      {"1.4 plain", Version14File(0, body), ExpectedVersion14('N'), " (TK 1.4)"},
      {"1.4 other flag", Version14File(2, body), ExpectedVersion14('B'), " (TK 1.4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is named as the bulletin it stores: a bulletin takes its file's name.
    const std::string name = TrimRight(c.expected.Name);
    Spit(name + ".TK", c.file);
    Spit(kBodyFile, "old body\r\n");
    TestProgram t;
    t.program.doc.bulletin = Before();
    EXPECT_TRUE(LoadBulletin(t.program, name + ".TK").ok());
    EXPECT_EQ(t.program.doc.bulletin, c.expected);
    EXPECT_EQ(Slurp(kBodyFile), body) << "the body section is copied unchanged";
    EXPECT_EQ(t.messages, std::vector<std::string>{"Loaded " + name + ".TK..." + c.message});
    EXPECT_EQ(t.statusLines, 1);
  }
}

TEST_F(BulletinFile, WrittenAndLoadedAgainGivesTheSameBulletinAndBody) {
  TestProgram t;
  Bulletin& b = t.program.doc.bulletin;
  b = Before();
  b.Name = "NEWS";
  // Values at the edges of what is stored: a line of full width, a line that begins like a number,
  // a fill character of 255 and a negative colour, which must come back with its sign.
  b.Header.Lines[0] = std::string(70, '=');
  b.Footer.Lines[4] = "-1 is a line, too";
  b.Header.FillChar = 255;
  b.Footer.TextColor = -5;
  Spit(kBodyFile, "one\r\n\r\nthree\r\n\r\n");
  WriteBulletinFile(t.program);
  EXPECT_EQ(t.messages, std::vector<std::string>{"Saved NEWS.TK..."});
  // The save also pads the name to 8 and the lines to 70 in the bulletin in memory, so the copy
  // for the later comparison is taken after it.
  EXPECT_EQ(b.Name, "NEWS    ");
  EXPECT_EQ(b.Footer.Lines[4], PadTo("-1 is a line, too", 70));
  EXPECT_EQ(b.Modified, 0);
  Bulletin saved = b;

  std::string file = Slurp("NEWS.TK");
  // The body takes 5 + 2 + 7 = 14 bytes once its empty last line is gone.
  ASSERT_EQ(file.size(), 773u + 14u);
  EXPECT_EQ(file.substr(0, 21), "Tesserak 2.1NEWS    B");
  EXPECT_EQ(file.substr(761, 12), Int16Bytes(1) + std::string(10, ' '));
  EXPECT_EQ(file.substr(773), "one\r\n\r\nthree\r\n") << "an empty last line is dropped";

  // Bulletin and work file are both overwritten, so a match below can come from the file alone.
  b = Bulletin{};
  Spit(kBodyFile, "something else\r\n");
  ASSERT_TRUE(LoadBulletin(t.program, "news.tk").ok());
  EXPECT_EQ(t.program.doc.bulletin, saved);
  EXPECT_EQ(Slurp(kBodyFile), "one\r\n\r\nthree\r\n");
}

TEST_F(BulletinFile, TheWrittenLayoutMatchesTheStoredOffsets) {
  // A bulletin with the fixture's values serialises to the fixture's bytes.
  std::string fixture = Version2File("Tesserak 2.1", true, "");
  // Writing and reading back would also succeed if both sides shared a wrong offset. Comparing
  // with bytes laid out by hand catches that.
  Result<ParsedBulletin> parsed = ParseBulletinBytes(fixture, Bulletin{});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(SerializeFixedPart(parsed.value().bulletin), fixture);
}

TEST_F(BulletinFile, EveryCutOfAFileIsShortUntilItsFixedPartIsWhole) {
  struct Case {
    std::string file;
    size_t fixed;
  } cases[] = {{Version2File("Tesserak 2.1", true, "x\r\n"), 773},
               {Version2File("Tesserak 2.0", false, "x\r\n"), 761},
               {Version14File(1, "x\r\n"), 148}};
  for (const auto& c : cases) {
    // Goes from an empty file up to the whole one, so cuts inside the version text are tried too.
    for (size_t n = 0; n <= c.file.size(); ++n) {
      const Bulletin b = Before();
      std::string cut = c.file.substr(0, n);
      Result<ParsedBulletin> r = ParseBulletinBytes(cut, b);
      // A file cut exactly at the end of its fixed part is valid and has an empty body. With a
      // fixed part of 148, a cut at 150 gives the body "x\r".
      if (n < c.fixed) {
        ASSERT_FALSE(r.ok()) << n;
        ASSERT_EQ(r.error().number, kErrPastEnd) << n;
        ASSERT_EQ(b, Before());
      } else {
        ASSERT_TRUE(r.ok()) << n;
        ASSERT_EQ(r.value().body, c.file.substr(c.fixed, n - c.fixed));
      }
    }
  }
}

TEST_F(BulletinFile, AnEmptyOrMissingBodyGivesAnEmptyBodySection) {
  // The absent case has to come first, because its save leaves a work file behind.
  for (bool present : {false, true}) {
    if (present) Spit(kBodyFile, "");
    TestProgram t;
    t.program.doc.bulletin.Name = "EMPTY";
    WriteBulletinFile(t.program);
    EXPECT_EQ(Slurp("EMPTY.TK").size(), 773u);
    EXPECT_TRUE(testing::Exists(kBodyFile)) << "created empty when absent";
  }
}

TEST_F(BulletinFile, AFailedLoadLeavesBulletinAndBodyAsTheyWere) {
  std::string good = Version2File("Tesserak 2.1", true, "stored body\r\n");
  struct Case {
    const char* what;
    std::string name;      // file to load
    std::string contents;  // written first unless empty
    FileOp failing;        // made to fail with EIO when not Open
    int errorNumber;
    int beeps;
    std::string message;   // "" for none; otherwise a part of the one message
  } cases[] = {
      {"other extension", "NEWS.TXT", good, FileOp::Open, kErrBadFileName, 1, ""},
      {"no extension", "NEWS", good, FileOp::Open, kErrBadFileName, 1, ""},
      {"unknown version", "NEWS.TK", "Tesserak 3.0" + good.substr(12), FileOp::Open,
       kErrBadValue, 3, "Unknown File Type - HEADER<> Tesserak 3.0 <>"},
      {"ends in the fixed part", "NEWS.TK", good.substr(0, 770), FileOp::Open, kErrPastEnd, 0, "NEWS.TK"},
      {"1.4 ends in the fixed part", "NEWS.TK", Version14File(1, "").substr(0, 147), FileOp::Open,
       kErrPastEnd, 0, "ends"},
      {"shorter than a version text", "NEWS.TK", "Tess", FileOp::Open, kErrPastEnd, 0,
       "ends early"},
      {"missing", "GONE.TK", "", FileOp::Open, kErrFileNotFound, 0, "GONE.TK"},
      {"unreadable", "NEWS.TK", good, FileOp::Read, kErrDeviceIO, 0, "NEWS.TK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from an empty directory, so the count of files at the end of the round shows
    // whether the load left one behind.
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove(e.path());
    if (!c.contents.empty()) Spit(c.name, c.contents);
    Spit(kBodyFile, "body before\r\n");
    TestProgram t;
    t.program.doc.bulletin = Before();
    if (c.failing == FileOp::Read)
      SetFaultHook([](FileOp op, const std::string& p) { return op == FileOp::Read && p.find(".TK") != std::string::npos ? EIO : 0; });
    int errorNumber = LoadBulletin(t.program, c.name).errorNumber();
    // Cleared before the checks, so the fault cannot reach into the next row.
    SetFaultHook(nullptr);
    EXPECT_EQ(errorNumber, c.errorNumber);
    EXPECT_EQ(t.backend.beeps, c.beeps);
    EXPECT_EQ(t.program.doc.bulletin, Before());
    EXPECT_EQ(Slurp(kBodyFile), "body before\r\n");
    if (c.message.empty()) {
      EXPECT_TRUE(t.messages.empty());
    } else {
      ASSERT_EQ(t.messages.size(), 1u);
      EXPECT_NE(t.messages[0].find(c.message), std::string::npos) << t.messages[0];
    }
    // The work file is there in each row; the file to load makes two, except in the row where it
    // is missing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), c.contents.empty() ? 1 : 2)
        << "nothing left behind";
  }
}

TEST_F(BulletinFile, AWorkFileThatCannotBeWrittenStopsTheLoadBeforeAnythingChanges) {
  Spit("NEWS.TK", Version2File("Tesserak 2.1", true, "stored body\r\n"));
  Spit(kBodyFile, "body before\r\n");
  TestProgram t;
  t.program.doc.bulletin = Before();
  // Every write fails as if the disk were full. The load has to write the body before it changes
  // the bulletin, and the failure comes as an exception, not as a returned error.
  SetFaultHook([](FileOp op, const std::string&) { return op == FileOp::Write ? ENOSPC : 0; });
  EXPECT_THROW((void)LoadBulletin(t.program, "NEWS.TK"), FileError);
  SetFaultHook(nullptr);
  EXPECT_EQ(t.program.doc.bulletin, Before());
  EXPECT_EQ(Slurp(kBodyFile), "body before\r\n");
}

TEST_F(BulletinFile, ANameThatWouldSteerAPathIsOnlyReported) {
  std::string file = Version2File("Tesserak 2.1", true, "");
  // Exactly 8 bytes, the width of the name field, so the ColorMode byte at offset 20 stays as it
  // was.
  Put(file, 12, std::string("../a\\:\x07z", 8));
  Spit("EVIL.TK", file);
  TestProgram t;
  ASSERT_TRUE(LoadBulletin(t.program, "EVIL.TK").ok());
  // The stored name is only reported, its control character shown as "?": the bulletin is
  // the file's, and its saves write that file.
  EXPECT_EQ(t.program.doc.bulletin.Name, "EVIL");
  EXPECT_EQ(t.messages, (std::vector<std::string>{"Loaded EVIL.TK...",
                                                  "EVIL.TK Holds Bulletin ../a\\:?z - Saved As EVIL"}));
  WriteBulletinFile(t.program);
  EXPECT_EQ(Slurp("EVIL.TK").substr(12, 8), "EVIL    ");
}

TEST_F(BulletinFile, AFailedSaveKeepsTheOldFileAndReportsNothing) {
  TestProgram t;
  t.program.doc.bulletin.Name = "KEEP";
  Spit("KEEP.TK", "old bulletin");
  t.program.doc.bulletin.Modified = 1;
  SetFaultHook([](FileOp op, const std::string&) { return op == FileOp::Write ? ENOSPC : 0; });
  EXPECT_THROW(WriteBulletinFile(t.program), FileError);
  SetFaultHook(nullptr);
  EXPECT_EQ(Slurp("KEEP.TK"), "old bulletin");
  EXPECT_TRUE(t.messages.empty());
  // The bulletin still counts as modified after a failed save, so its changes are not taken for
  // saved.
  EXPECT_EQ(t.program.doc.bulletin.Modified, 1);
}

TEST_F(BulletinFile, LoadingThroughThePickerAsksFirstWhenModified) {
  struct Case {
    Key answer;
    std::vector<std::string> messages;
  } cases[] = {
      {keys::Esc(), {"Nothing Done"}},
      {keys::Ascii('n'), {"Nothing Done"}},
      {keys::Ascii('y'), {}},  // goes on to the picker, which is left without a choice
  };
  for (const auto& c : cases) {
    TestProgram t;
    t.program.doc.bulletin.Modified = 1;
    // The Esc after the answer leaves the picker in the 'y' row; the other two answers end the
    // load before a picker opens.
    t.backend.Push(c.answer).Push(keys::Esc());
    // Declining is not an error: the result is ok and the bulletin is unchanged.
    EXPECT_TRUE(LoadBulletin(t.program, "").ok());
    EXPECT_EQ(t.program.doc.bulletin, [] { Bulletin b; b.Modified = 1; return b; }());
    EXPECT_EQ(t.messages, c.messages);
  }
}

}  // namespace
}  // namespace tk

namespace tk {
namespace {

class SaveAs : public testing::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    testing::WriteBulletinFormFixture();
    // The tests press F10 to accept the form and save, and Esc to leave it without saving.
    t.kit.BindKey(BoundCodeOf(Command::ExitProgram), keys::F(10).str());
    t.program.doc.bulletin.Name = "NEWS";
    t.program.doc.bulletin.OutputDir = 2;
    t.program.doc.bulletin.Modified = 1;
    // Designs for the output writer, which draws the display file's boxes from them.
    Spit(kLibraryFile, SerializeDesignRecord(EmptyDesign()) + SerializeDesignRecord(EmptyDesign()));
  }
  // The output writer has run when the display file is there.
  void Run() {
    // A display file from an earlier run would look like a new one, so it is removed before the
    // call.
    std::filesystem::remove(kDisplayFile);
    SaveBulletinAs(t.program);
    generated = testing::Exists(kDisplayFile) ? 1 : 0;
  }
  static constexpr const char* kDisplayFile = "NEWS.BBS";
  testing::TestProgram t;
  int generated = 0;
};

TEST_F(SaveAs, AFourLetterNameKeepsItsPaddingInTheMessageOnly) {
  t.backend.Push(keys::F(10));
  Run();
  EXPECT_EQ(t.messages, (std::vector<std::string>{"Saving As NEWS    .TK", "Saved NEWS.TK...",
                                                  "Wrote NEWS.BBS"}));
  EXPECT_EQ(generated, 1);
  EXPECT_TRUE(testing::Exists("NEWS.TK"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 7)
      << "form, help, library, body, NEWS.TK, NEWS.BBS and the log the save took its turn on";
  EXPECT_EQ(t.program.doc.bulletin.Name, "NEWS    ");
  EXPECT_EQ(t.program.doc.bulletin.OutputDir, 2) << "the form starts from the bulletin's options";
  EXPECT_EQ(t.program.doc.bulletin.Modified, 0);
  EXPECT_EQ(t.statusLines, 1);
  EXPECT_EQ(KitProbe(t.kit).FreeWindowHandle(), 1);
}

TEST_F(SaveAs, ANameWithLeadingBlanksIsRefusedAndTheFormStays) {
  for (char c : std::string("  AB")) t.backend.Push(keys::Ascii(c));
  t.backend.Push(keys::F(10));
  // The refusal opens a box that takes this key; the form is still there afterwards and needs the
  // Esc.
  t.backend.Push(keys::Enter());  // the box that says why
  t.backend.Push(keys::Esc());
  Run();
  // With no key left over, the box and the form that stayed open have taken the whole script.
  EXPECT_EQ(t.backend.Pending(), 0u);
  EXPECT_EQ(t.messages,
            std::vector<std::string>{"Project   AB     - A File Name Cannot Start With A Blank!"});
  EXPECT_EQ(generated, 0);
  EXPECT_FALSE(testing::Exists("  AB.TK"));
  EXPECT_EQ(t.program.doc.bulletin.Name, "NEWS");
}

TEST_F(SaveAs, AnExistingFileIsOverwrittenOnlyWhenSaid) {
  struct Case {
    std::vector<Key> keys;
    int generated;
    std::vector<std::string> messages;
  } cases[] = {
      {{keys::F(10), keys::Ascii('o')},
       1,
       {"Saving As NEWS    .TK", "Saved NEWS.TK...", "Wrote NEWS.BBS"}},
      {{keys::F(10), keys::Ascii('s')}, 0, {"Filename NEWS    .TK Not Saved!"}},
      {{keys::F(10), keys::Esc()}, 0, {"Filename NEWS    .TK Not Saved!"}},
      {{keys::Esc()}, 0, {}},
  };
  for (const auto& c : cases) {
    Spit("NEWS.TK", "old");
    // The fixture's program lives through all rows, so the messages and the name, which a save
    // pads to 8, are set back each time.
    t.messages.clear();
    generated = 0;
    t.program.doc.bulletin.Name = "NEWS";
    // Where there is a second key, it answers the box about the existing file: 'o' overwrites it,
    // 's' and Esc leave it alone.
    for (const Key& k : c.keys) t.backend.Push(k);
    Run();
    EXPECT_EQ(t.backend.Pending(), 0u);
    EXPECT_EQ(generated, c.generated);
    EXPECT_EQ(t.messages, c.messages);
    EXPECT_EQ(Slurp("NEWS.TK") == "old", c.generated == 0);
    // The row with the single Esc leaves the form before the box can appear.
    if (c.keys.size() == 2) {
      EXPECT_TRUE(t.backend.Contains("File 'NEWS    .TK' Exists!"));
    }
    EXPECT_EQ(KitProbe(t.kit).FreeWindowHandle(), 1);
  }
}

}  // namespace
}  // namespace tk
