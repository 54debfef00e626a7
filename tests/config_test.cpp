/*
 * Saves and loads the settings record through the configuration file, then drives the new-bulletin
 * form with queued keys. In the first half SaveSettings turns program.doc.settings into a record
 * of fixed length, and LoadSettings reads it back and also sets the open bulletin's two colours.
 * In the second half keys go into the scripted backend before NewBulletin runs, and the outcome is
 * read from the collected messages, the bulletin in memory and the files left on disk. Both halves
 * use relative file names, so they depend on their fixtures working in a temporary folder.
 */
#include <cerrno>

#include "docfiles_support.h"
#include "document/config.h"
#include "document/storage.h"
#include "forms/bulletincommands.h"
#include "kit/kitprobe.h"

namespace tk {
namespace {
using testing::Slurp;
using testing::Spit;
using testing::TestProgram;

class Config : public testing::InTempDir {};

// A set of settings with every field away from its default.
Settings Sample() {
  Settings s;
  // The last line is exactly 70 characters, the full width of a box line in the file, so it is
  // stored without any padding.
  s.HeaderDefaults = {1, 2, 3, 4, 5, 3, 219, {"Head one", "", "x", "", std::string(70, 'L')}};
  // The -1 checks that a negative number keeps its sign: it must be stored as the two bytes FF FF.
  s.FooterDefaults = {-1, 200, 0, 9, 7, 2, 32, {"Foot", "", "", "", ""}};
  s.DefaultBodyColor = 0x1E;
  s.DefaultHighlightColor = 0x8F;
  s.Directories[0] = "OUT\\";
  // Index 8 is the last directory slot. Its 60 bytes start at 732 + 8 * 60 = 1212 and end at 1272,
  // where the extensions begin.
  s.Directories[8] = "/srv/bbs/display\\";
  s.ColorExt = "ANS";
  s.PlainExt = "TXT";
  s.CodeStyle = 3;
  s.EditorCommand = "joe";
  s.DefaultOutputDir = 9;
  return s;
}

TEST_F(Config, AbsentFileIsCreatedEmptyAndGivesTheDefaults) {
  // The first pass has no file and the second an empty one. Both count as a first start, so
  // neither gives the "too short" message that a file of 100 bytes does.
  for (bool present : {false, true}) {
    if (present) Spit(kConfigFile, "");
    TestProgram t;
    t.program.doc.settings.CodeStyle = 3;  // whatever was there before start-up
    LoadSettings(t.program);
    EXPECT_EQ(t.program.doc.settings, Settings{});
    // Loading also carries the default body and highlight colours into the open bulletin.
    EXPECT_EQ(t.program.doc.bulletin.BodyColor, 7);
    EXPECT_EQ(t.program.doc.bulletin.HighlightColor, 15);
    EXPECT_TRUE(testing::Exists(kConfigFile));
    EXPECT_EQ(Slurp(kConfigFile), "");
    EXPECT_TRUE(t.messages.empty());
  }
}

// The two saves are compared as bytes because the settings in memory do not come back as they were
// set: "joe" returns padded to 40 characters.
TEST_F(Config, WrittenReadAndWrittenAgainGivesTheSameBytes) {
  TestProgram t;
  t.program.doc.settings = Sample();
  SaveSettings(t.program);
  std::string first = Slurp(kConfigFile);
  ASSERT_EQ(first.size(), kConfigSize);
  // A few fields at their offsets, little-endian and blank-padded.
  EXPECT_EQ(first.substr(0, 2), testing::Int16Bytes(1));
  // The fill character is the seventh 16-bit number of the header box, hence offset 12; the text
  // lines follow at 14.
  EXPECT_EQ(first.substr(12, 2), testing::Int16Bytes(219));
  EXPECT_EQ(first.substr(14, 70), PadTo("Head one", 70));
  // A box takes 14 bytes of numbers and five lines of 70, 364 in all, so the footer box starts
  // here and the two colours at 728.
  EXPECT_EQ(first.substr(364, 2), "\xFF\xFF");
  EXPECT_EQ(first.substr(728, 4), testing::Int16Bytes(0x1E) + testing::Int16Bytes(0x8F));
  EXPECT_EQ(first.substr(732 + 8 * 60, 60), PadTo("/srv/bbs/display\\", 60));
  EXPECT_EQ(first.substr(1272, 6), "ANSTXT");
  EXPECT_EQ(first.substr(1278, 2), testing::Int16Bytes(3));
  EXPECT_EQ(first.substr(1280, 40), PadTo("joe", 40));
  EXPECT_EQ(first.substr(1320, 2), testing::Int16Bytes(9));

  TestProgram again;
  LoadSettings(again.program);
  EXPECT_EQ(again.program.doc.settings.ColorExt, "ANS");
  EXPECT_EQ(again.program.doc.settings.EditorCommand, PadTo("joe", 40));
  EXPECT_EQ(again.program.doc.bulletin.BodyColor, 0x1E);
  EXPECT_EQ(again.program.doc.bulletin.HighlightColor, 0x8F);
  SaveSettings(again.program);
  EXPECT_EQ(Slurp(kConfigFile), first);
}

TEST_F(Config, SaveCutsAndPadsTheTextFieldsAndKeepsThemPadded) {
  struct Case {
    std::string editor, stored;
  } cases[] = {
      {std::string(45, 'e'), std::string(40, 'e')},
      {"vi", "vi" + std::string(38, ' ')},
      {"", std::string(40, ' ')},
  };
  for (const auto& c : cases) {
    TestProgram t;
    t.program.doc.settings.EditorCommand = c.editor;
    t.program.doc.settings.ColorExt = "AN";
    SaveSettings(t.program);
    std::string bytes = Slurp(kConfigFile);
    EXPECT_EQ(bytes.substr(1280, 40), c.stored);
    EXPECT_EQ(bytes.substr(1272, 3), "AN ");
    // After a save the field in memory is cut to its width and then followed by another full width
    // of blanks. "vi" becomes 42 characters, of which the first 40 are what the file holds; the
    // extension "AN" becomes five, of which three are stored.
    EXPECT_EQ(t.program.doc.settings.EditorCommand, c.stored.substr(0, std::min<size_t>(c.editor.size(), 40)) + std::string(40, ' '));
    EXPECT_EQ(t.program.doc.settings.ColorExt, "AN   ");
  }
}

TEST_F(Config, ShortAndLongFilesKeepTheDefaultsOfWhatTheyDoNotHold) {
  std::string full;
  {
    TestProgram t;
    t.program.doc.settings = Sample();
    SaveSettings(t.program);
    full = Slurp(kConfigFile);
  }
  // The expected values come from parsing the whole record, so their text fields have the same
  // padding as those a load gives.
  const Settings sample = ParseSettings(full).value();
  Settings defaults;
  struct Case {
    size_t size;
    const char* message;  // part of the message, "" for none
  } cases[] = {
      {100, "too short (100 of 1322"},  // header line 2 cut in the middle
      {1279, "too short"},              // code style cut in the middle
      {1322, ""},
      {1400, "too long (1400 bytes)"},
  };
  for (const auto& c : cases) {
    // Short files are the front part of a good record; the long one is a good record with 78 extra
    // bytes, which must not disturb the settings before them.
    std::string bytes = c.size <= full.size() ? full.substr(0, c.size) : full + std::string(c.size - full.size(), 'x');
    Spit(kConfigFile, bytes);
    TestProgram t;
    LoadSettings(t.program);
    const Settings& s = t.program.doc.settings;
    // The header's first text line ends at byte 84 and the second would end at 154. A cut at 100
    // therefore keeps the first, while the partly present second line falls back to its default as
    // a whole.
    if (c.size == 100) {
      EXPECT_EQ(s.HeaderDefaults.FillChar, 219);
      EXPECT_EQ(s.HeaderDefaults.Lines[0], PadTo("Head one", 70));
      EXPECT_EQ(s.HeaderDefaults.Lines[1], defaults.HeaderDefaults.Lines[1]);
      EXPECT_EQ(s.FooterDefaults, defaults.FooterDefaults);
      EXPECT_EQ(s.EditorCommand, "TED");
    } else if (c.size == 1279) {
      // The plain extension ends at byte 1278, just before the cut. The code style needs bytes
      // 1278 and 1279, so one byte of it is not enough and the default 1 stands.
      EXPECT_EQ(s.PlainExt, "TXT");
      EXPECT_EQ(s.CodeStyle, 1);
      EXPECT_EQ(s.DefaultOutputDir, 0);
    } else {
      EXPECT_EQ(s, sample);
    }
    EXPECT_EQ(t.program.doc.bulletin.BodyColor, s.DefaultBodyColor);
    if (*c.message) {
      ASSERT_EQ(t.messages.size(), 1u) << c.size;
      EXPECT_NE(t.messages[0].find(kConfigFile), std::string::npos);
      EXPECT_NE(t.messages[0].find(c.message), std::string::npos) << t.messages[0];
    } else {
      EXPECT_TRUE(t.messages.empty());
    }
  }
}

TEST_F(Config, AFailedSaveLeavesTheOldFileWhole) {
  TestProgram t;
  t.program.doc.settings = Sample();
  SaveSettings(t.program);
  std::string before = Slurp(kConfigFile);
  for (FileOp failing : {FileOp::Write, FileOp::Rename}) {
    // Returning 0 lets an operation go ahead, so just the chosen step fails, as if the disk were
    // full.
    SetFaultHook([failing](FileOp op, const std::string&) { return op == failing ? ENOSPC : 0; });
    // The changed value makes the new record differ from the old one, so a save that got through
    // would show in the byte comparison.
    t.program.doc.settings.CodeStyle = 2;
    try {
      SaveSettings(t.program);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.number, kErrDiskFull);
      EXPECT_EQ(e.location, loc::kConfigWrite);
    }
    SetFaultHook(nullptr);
    EXPECT_EQ(Slurp(kConfigFile), before);
  }
  // A single directory entry means that just the configuration file remains after both failures.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "a temporary file was left";
}

}  // namespace
}  // namespace tk

namespace tk {
namespace {

// Starts from a bulletin with recognisable old values, so a test can tell what NewBulletin resets
// from what it leaves alone: colour mode 'B' must turn into 'Y', while the header text and footer
// design stay.
class NewBulletinForm : public testing::InTempDir {
 protected:
  void SetUp() override {
    // The base class must set up the folder first, since the form files and the body are written
    // under relative names.
    InTempDir::SetUp();
    testing::WriteBulletinFormFixture();
    // The key sequences rely on this binding: F10 accepts the form and Esc abandons it.
    t.kit.BindKey(BoundCodeOf(Command::ExitProgram), keys::F(10).str());
    Bulletin& b = t.program.doc.bulletin;
    b.Name = "OLD";
    b.ColorMode = 'B';
    b.Header.Lines[0] = "header stays";
    b.Footer.DesignNumber = 5;
    t.program.doc.settings.DefaultOutputDir = 4;
    t.program.doc.settings.Directories[8] = PadTo("OUT\\", 60);
    testing::Spit(kBodyFile, "old body\r\n");
  }
  testing::TestProgram t;
};

TEST_F(NewBulletinForm, NewsIsCreatedWithAnEmptyBody) {
  t.backend.Type("NEWS").Push(keys::F(10));
  Bulletin before = t.program.doc.bulletin;
  NewBulletin(t.program);
  EXPECT_EQ(t.messages, std::vector<std::string>{"Project NEWS     Created!"});
  EXPECT_EQ(t.statusLines, 1);
  EXPECT_FALSE(testing::Exists(kBodyFile));
  // Expected is the old bulletin plus the five fields that creation sets, so a change to any other
  // compared field fails the test.
  Bulletin expected = before;
  expected.Name = "NEWS    ";
  expected.ColorMode = 'Y';
  expected.OutputDir = 4;
  expected.ClearScreen = 1;
  expected.NoPause = 1;
  EXPECT_EQ(t.program.doc.bulletin, expected);
  EXPECT_EQ(KitProbe(t.kit).FreeWindowHandle(), 1) << "the form window is closed";
}

// Runs the form once per row of keys. With unsaved changes the first key answers a question, and
// anything but yes ends in "Nothing Done". A refused name keeps the form open, so those rows need
// further keys to leave it; a name that already exists ends it at once.
TEST_F(NewBulletinForm, WhatTheFormCanComeTo) {
  struct Case {
    const char* what;
    // Nonzero marks the open bulletin as having unsaved changes, which brings up the question
    // before the form.
    int16_t modified;
    std::vector<Key> keys;
    std::vector<std::string> messages;
    std::string name;  // "" when the bulletin stays as it was
    // Counted from zero, so entry 10 of the directory list is 9. It is checked just for rows that
    // create a bulletin.
    int16_t outputDir;
  } cases[] = {
      {"Esc", 0, {keys::Esc()}, {}, "", 0},
      {"an existing bulletin file", 0, {keys::Ascii('n'), keys::Ascii('e'), keys::Ascii('w'), keys::F(10)},
       {"Project new      Already Exists!"}, "", 0},
      {"a blank name is refused and the form stays", 0, {keys::F(10), keys::Enter(), keys::Ascii('X'), keys::F(10)},
       {"A Project Needs A Name!", "Project X        Created!"}, "X       ", 4},
      {"a path is refused", 0, {keys::Ascii('a'), keys::Ascii('/'), keys::Ascii('b'), keys::F(10), keys::Enter(), keys::Esc()},
       {"Project a/b      - Not Allowed In A File Name!"}, "", 0},
      {"a blank inside the name is refused", 0,
       {keys::Ascii('m'), keys::Ascii('y'), keys::Ascii(' '), keys::Ascii('n'), keys::F(10), keys::Enter(), keys::Esc()},
       {"Project my n     - A Name Holds Up To 8 Letters, Digits, _ Or -!"}, "", 0},
      {"leading blanks are refused", 0,
       {keys::Ascii(' '), keys::Ascii(' '), keys::Ascii('A'), keys::Ascii('B'), keys::F(10), keys::Enter(),
        keys::Esc()},
       {"Project   AB     - A File Name Cannot Start With A Blank!"}, "", 0},
      {"modified: No", 1, {keys::Ascii('n')}, {"Nothing Done"}, "", 0},
      {"modified: Esc", 1, {keys::Esc()}, {"Nothing Done"}, "", 0},
      {"modified: Yes", 1, {keys::Ascii('y'), keys::Ascii('Z'), keys::F(10)}, {"Project Z        Created!"},
       "Z       ", 4},
      {"help on the name item, then on", 0, {keys::F(1), keys::Esc(), keys::Ascii('H'), keys::F(10)},
       {"Project H        Created!"}, "H       ", 4},
      {"directory list: entry 10", 0,
       {keys::Ascii('D'), keys::Tab(), keys::Tab(), keys::F(1), keys::Ext(scan::End), keys::Enter(), keys::F(10)},
       {"Project D        Created!"}, "D       ", 9},
      {"directory list: entry 1", 0,
       {keys::Ascii('D'), keys::Tab(), keys::Tab(), keys::F(1), keys::Enter(), keys::F(10)},
       {"Project D        Created!"}, "D       ", 0},
      {"directory list: Esc", 0,
       {keys::Ascii('D'), keys::Tab(), keys::Tab(), keys::F(1), keys::Esc(), keys::F(10)},
       {"Project D        Created!"}, "D       ", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The clash is on purpose between different cases: the row types "new" and must still find
    // NEW.TK.
    testing::Spit("NEW.TK", "");
    // Written again for each row because creating a bulletin removes the body file, and its
    // presence afterwards shows that nothing was created.
    testing::Spit(kBodyFile, "old body\r\n");
    t.messages.clear();
    t.program.doc.bulletin.Name = "OLD";
    // Zero differs from the default directory 4, so a result of 4 shows that the default was
    // applied and was not left over.
    t.program.doc.bulletin.OutputDir = 0;
    t.program.doc.bulletin.Modified = c.modified;
    Bulletin before = t.program.doc.bulletin;
    for (const Key& k : c.keys) t.backend.Push(k);
    NewBulletin(t.program);
    // A key left in the queue would be read by the next row, and would mean that the form ended
    // earlier than the row describes.
    EXPECT_EQ(t.backend.Pending(), 0u) << "every key was read";
    EXPECT_EQ(t.messages, c.messages);
    if (c.name.empty()) {
      EXPECT_EQ(t.program.doc.bulletin, before);
      EXPECT_TRUE(testing::Exists(kBodyFile));
    } else {
      EXPECT_EQ(t.program.doc.bulletin.Name, c.name);
      EXPECT_EQ(t.program.doc.bulletin.OutputDir, c.outputDir);
      EXPECT_EQ(t.program.doc.bulletin.Modified, 0);
      EXPECT_FALSE(testing::Exists(kBodyFile));
    }
    EXPECT_EQ(KitProbe(t.kit).FreeWindowHandle(), 1) << "no window is left open";
  }
}

TEST_F(NewBulletinForm, TheShippedFormAndScreen) {
  // SetUp has already written small form files, so the shipped ones must be allowed to overwrite
  // them.
  for (const char* f : {"TESSERA2.API", "TESSERA2.HLP"})
    std::filesystem::copy_file(std::string(TK_DATA_DIR) + "/" + f, f,
                               std::filesystem::copy_options::overwrite_existing);
  t.backend.Type("NEWS").Push(keys::F(10));
  NewBulletin(t.program);
  EXPECT_TRUE(t.backend.Contains("New Bulletin")) << "the form window's title";
  EXPECT_EQ(t.messages, std::vector<std::string>{"Project NEWS     Created!"});
  EXPECT_EQ(t.program.doc.bulletin.Name, "NEWS    ");
  EXPECT_EQ(t.program.doc.bulletin.OutputDir, 4);
  EXPECT_EQ(KitProbe(t.kit).FreeWindowHandle(), 1);
}

}  // namespace
}  // namespace tk
