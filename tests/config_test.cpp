#include <cerrno>

#include "docfiles_support.h"
#include "document/config.h"

namespace tk {
namespace {
using testing::Slurp;
using testing::Spit;
using testing::TestProgram;

class Config : public testing::InTempDir {};

// A set of settings with every field away from its default.
Settings Sample() {
  Settings s;
  s.HeaderDefaults = {1, 2, 3, 4, 5, 3, 219, {"Head one", "", "x", "", std::string(70, 'L')}};
  s.FooterDefaults = {-1, 200, 0, 9, 7, 2, 32, {"Foot", "", "", "", ""}};
  s.DefaultBodyColor = 0x1E;
  s.DefaultHighlightColor = 0x8F;
  s.Directories[0] = "OUT\\";
  s.Directories[8] = "/srv/bbs/display\\";
  s.ColorExt = "ANS";
  s.PlainExt = "TXT";
  s.CodeStyle = 3;
  s.EditorCommand = "joe";
  s.DefaultOutputDir = 9;
  return s;
}

TEST_F(Config, AbsentFileIsCreatedEmptyAndGivesTheDefaults) {
  for (bool present : {false, true}) {
    if (present) Spit(kConfigFile, "");
    TestProgram t;
    t.program.settings.CodeStyle = 3;  // whatever was there before start-up
    LoadSettings(t.program);
    EXPECT_EQ(t.program.settings, Settings{});
    EXPECT_EQ(t.program.bulletin.BodyColor, 7);
    EXPECT_EQ(t.program.bulletin.HighlightColor, 15);
    EXPECT_TRUE(testing::Exists(kConfigFile));
    EXPECT_EQ(Slurp(kConfigFile), "");
    EXPECT_TRUE(t.messages.empty());
  }
}

TEST_F(Config, WrittenReadAndWrittenAgainGivesTheSameBytes) {
  TestProgram t;
  t.program.settings = Sample();
  SaveSettings(t.program);
  std::string first = Slurp(kConfigFile);
  ASSERT_EQ(first.size(), kConfigSize);
  // A few fields at their offsets, little-endian and blank-padded.
  EXPECT_EQ(first.substr(0, 2), testing::Int16Bytes(1));
  EXPECT_EQ(first.substr(12, 2), testing::Int16Bytes(219));
  EXPECT_EQ(first.substr(14, 70), PadTo("Head one", 70));
  EXPECT_EQ(first.substr(364, 2), "\xFF\xFF");
  EXPECT_EQ(first.substr(728, 4), testing::Int16Bytes(0x1E) + testing::Int16Bytes(0x8F));
  EXPECT_EQ(first.substr(732 + 8 * 60, 60), PadTo("/srv/bbs/display\\", 60));
  EXPECT_EQ(first.substr(1272, 6), "ANSTXT");
  EXPECT_EQ(first.substr(1278, 2), testing::Int16Bytes(3));
  EXPECT_EQ(first.substr(1280, 40), PadTo("joe", 40));
  EXPECT_EQ(first.substr(1320, 2), testing::Int16Bytes(9));

  TestProgram again;
  LoadSettings(again.program);
  EXPECT_EQ(again.program.settings.ColorExt, "ANS");
  EXPECT_EQ(again.program.settings.EditorCommand, PadTo("joe", 40));
  EXPECT_EQ(again.program.bulletin.BodyColor, 0x1E);
  EXPECT_EQ(again.program.bulletin.HighlightColor, 0x8F);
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
    t.program.settings.EditorCommand = c.editor;
    t.program.settings.ColorExt = "AN";
    SaveSettings(t.program);
    std::string bytes = Slurp(kConfigFile);
    EXPECT_EQ(bytes.substr(1280, 40), c.stored);
    EXPECT_EQ(bytes.substr(1272, 3), "AN ");
    EXPECT_EQ(t.program.settings.EditorCommand, c.stored.substr(0, std::min<size_t>(c.editor.size(), 40)) + std::string(40, ' '));
    EXPECT_EQ(t.program.settings.ColorExt, "AN   ");
  }
}

TEST_F(Config, ShortAndLongFilesKeepTheDefaultsOfWhatTheyDoNotHold) {
  std::string full;
  {
    TestProgram t;
    t.program.settings = Sample();
    SaveSettings(t.program);
    full = Slurp(kConfigFile);
  }
  Settings sample;
  ParseSettings(full, sample);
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
    std::string bytes = c.size <= full.size() ? full.substr(0, c.size) : full + std::string(c.size - full.size(), 'x');
    Spit(kConfigFile, bytes);
    TestProgram t;
    LoadSettings(t.program);
    const Settings& s = t.program.settings;
    if (c.size == 100) {
      EXPECT_EQ(s.HeaderDefaults.FillChar, 219);
      EXPECT_EQ(s.HeaderDefaults.Lines[0], PadTo("Head one", 70));
      EXPECT_EQ(s.HeaderDefaults.Lines[1], defaults.HeaderDefaults.Lines[1]);
      EXPECT_EQ(s.FooterDefaults, defaults.FooterDefaults);
      EXPECT_EQ(s.EditorCommand, "TED");
    } else if (c.size == 1279) {
      EXPECT_EQ(s.PlainExt, "TXT");
      EXPECT_EQ(s.CodeStyle, 1);
      EXPECT_EQ(s.DefaultOutputDir, 0);
    } else {
      EXPECT_EQ(s, sample);
    }
    EXPECT_EQ(t.program.bulletin.BodyColor, s.DefaultBodyColor);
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
  t.program.settings = Sample();
  SaveSettings(t.program);
  std::string before = Slurp(kConfigFile);
  for (FileOp failing : {FileOp::Write, FileOp::Rename}) {
    SetFaultHook([failing](FileOp op, const std::string&) { return op == failing ? ENOSPC : 0; });
    t.program.settings.CodeStyle = 2;
    try {
      SaveSettings(t.program);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.number, kErrDiskFull);
      EXPECT_EQ(e.location, kLocConfigWrite);
    }
    SetFaultHook(nullptr);
    EXPECT_EQ(Slurp(kConfigFile), before);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "a temporary file was left";
}

}  // namespace
}  // namespace tk
