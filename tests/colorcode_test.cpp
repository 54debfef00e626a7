#include <gtest/gtest.h>

#include "render/colorcode.h"
#include "render_fixture.h"

namespace tk {
namespace {

struct CodeCase {
  int style;
  int fg, bg;
  std::string code;
};

class ColorCodeTest : public ::testing::Test {
 protected:
  ScriptedBackend backend;
  Kit kit{backend};
  Program program{kit};
};

TEST_F(ColorCodeTest, FirstCodeAfterResetInEachSet) {
  const std::string esc = "\x1b[";
  const CodeCase cases[] = {
      {1, 14, 1, "@1E@"},  {1, 7, 0, "@07@"},   {1, 15, 7, "@7F@"},   {1, 0, 0, "@00@"},
      {2, 14, 1, "@X1E"},  {2, 7, 0, "@X07"},   {2, 15, 4, "@X4F"},   {2, 0, 0, "@X00"},
      {2, 10, 3, "@X3A"},
      {3, 14, 1, esc + "0;1;33;44m"}, {3, 7, 0, esc + "0;40m"},  {3, 15, 4, esc + "0;1;41m"},
      {3, 0, 7, esc + "0;30;47m"},    {3, 8, 0, esc + "0;1;30;40m"},
      {3, 1, 2, esc + "0;34;42m"},    {3, 2, 3, esc + "0;32;46m"},  {3, 3, 5, esc + "0;36;45m"},
      {3, 4, 6, esc + "0;31;43m"},    {3, 5, 0, esc + "0;35;40m"},  {3, 6, 0, esc + "0;33;40m"},
      {3, 9, 0, esc + "0;1;34;40m"},  {3, 12, 0, esc + "0;1;31;40m"},
      // Blinking colours: at-sign and @X codes in the background digit, ANSI with "5;".
      {1, 31, 0, "@8F@"},  {2, 31, 0, "@X8F"},  {2, 16 + 14, 7, "@XFE"},
      {3, 16 + 14, 1, esc + "0;5;1;33;44m"}, {3, 16 + 7, 0, esc + "0;5;40m"},
      // A code set outside 1-3 writes nothing.
      {0, 14, 1, ""}, {4, 14, 1, ""}, {-1, 7, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " fg " + std::to_string(c.fg) + " bg " +
                 std::to_string(c.bg));
    program.settings.CodeStyle = static_cast<int16_t>(c.style);
    ResetColorCode(program);
    EXPECT_EQ(ColorCode(program, c.fg, c.bg), c.code);
    EXPECT_EQ(program.lastEmittedAttr, MakeAttr(c.fg, c.bg));
  }
}

TEST_F(ColorCodeTest, LongestAndShortestAnsiCodes) {
  program.settings.CodeStyle = 3;
  ResetColorCode(program);
  EXPECT_EQ(ColorCode(program, 7, 0).size(), 7u);
  EXPECT_EQ(ColorCode(program, 8, 0).size(), 12u);
}

// Each step: the pair passed and the code expected, in one running sequence.
TEST_F(ColorCodeTest, RepeatsAreSuppressedOnlyForTheSameAttribute) {
  program.settings.CodeStyle = 2;
  ResetColorCode(program);
  const CodeCase steps[] = {
      {2, 7, 0, "@X07"},  {2, 7, 0, ""},        // same pair twice
      {2, 7, 1, "@X17"},                          // background alone changed
      {2, 15, 1, "@X1F"},                         // brightness alone changed
      {2, 31, 1, "@X9F"}, {2, 31, 1, ""},        // blink alone changed, then repeated
      {2, 15, 1, "@X1F"},
  };
  for (const auto& s : steps) EXPECT_EQ(ColorCode(program, s.fg, s.bg), s.code);
  ResetColorCode(program);
  EXPECT_EQ(program.lastEmittedAttr, -1);
  EXPECT_EQ(ColorCode(program, 15, 1), "@X1F");
}

TEST_F(ColorCodeTest, SuppressedSetsStillTrackTheColour) {
  program.settings.CodeStyle = 9;
  ResetColorCode(program);
  EXPECT_EQ(ColorCode(program, 14, 1), "");
  EXPECT_EQ(program.lastEmittedAttr, 0x1E);
  program.settings.CodeStyle = 1;
  EXPECT_EQ(ColorCode(program, 14, 1), "");
  EXPECT_EQ(ColorCode(program, 7, 0), "@07@");
}

TEST_F(ColorCodeTest, PlainBulletinsWriteNoCodesAndKeepTheState) {
  for (char mode : {'N', 'n'}) {
    program.bulletin.ColorMode = mode;
    program.settings.CodeStyle = 1;
    program.lastEmittedAttr = 0x1E;
    EXPECT_EQ(ColorCode(program, 7, 0), "");
    EXPECT_EQ(program.lastEmittedAttr, 0x1E);
  }
  for (char mode : {'Y', 'B', 'Z'}) {
    program.bulletin.ColorMode = mode;
    ResetColorCode(program);
    EXPECT_EQ(ColorCode(program, 7, 0), "@07@");
  }
}

}  // namespace
}  // namespace tk
