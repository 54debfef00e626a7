#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "render/colorcode.h"
#include "codeset_readers.h"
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
  App program{kit};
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
      // A code set outside 1-6 writes nothing.
      {0, 14, 1, ""}, {7, 14, 1, ""}, {-1, 7, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " fg " + std::to_string(c.fg) + " bg " +
                 std::to_string(c.bg));
    program.doc.settings.CodeStyle = static_cast<int16_t>(c.style);
    ResetColorCode(program);
    EXPECT_EQ(ColorCode(program, c.fg, c.bg), c.code);
    EXPECT_EQ(program.run.lastEmittedAttr, MakeAttr(c.fg, c.bg));
  }
}

TEST_F(ColorCodeTest, LongestAndShortestAnsiCodes) {
  program.doc.settings.CodeStyle = 3;
  ResetColorCode(program);
  EXPECT_EQ(ColorCode(program, 7, 0).size(), 7u);
  EXPECT_EQ(ColorCode(program, 8, 0).size(), 12u);
}

// Each step: the pair passed and the code expected, in one running sequence.
TEST_F(ColorCodeTest, RepeatsAreSuppressedOnlyForTheSameAttribute) {
  program.doc.settings.CodeStyle = 2;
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
  EXPECT_EQ(program.run.lastEmittedAttr, -1);
  EXPECT_EQ(ColorCode(program, 15, 1), "@X1F");
}

TEST_F(ColorCodeTest, SuppressedSetsStillTrackTheColour) {
  program.doc.settings.CodeStyle = 9;
  ResetColorCode(program);
  EXPECT_EQ(ColorCode(program, 14, 1), "");
  EXPECT_EQ(program.run.lastEmittedAttr, 0x1E);
  program.doc.settings.CodeStyle = 1;
  EXPECT_EQ(ColorCode(program, 14, 1), "");
  EXPECT_EQ(ColorCode(program, 7, 0), "@07@");
}

TEST_F(ColorCodeTest, PlainBulletinsWriteNoCodesAndKeepTheState) {
  for (char mode : {'N', 'n'}) {
    program.doc.bulletin.ColorMode = mode;
    program.doc.settings.CodeStyle = 1;
    program.run.lastEmittedAttr = 0x1E;
    EXPECT_EQ(ColorCode(program, 7, 0), "");
    EXPECT_EQ(program.run.lastEmittedAttr, 0x1E);
  }
  for (char mode : {'Y', 'B', 'Z'}) {
    program.doc.bulletin.ColorMode = mode;
    ResetColorCode(program);
    EXPECT_EQ(ColorCode(program, 7, 0), "@07@");
  }
}

// The sets whose codes depend on what is in force. "^" stands for Ctrl-A. inForce -1 is the
// state after a reset, when nothing is known of the board's colour.
TEST_F(ColorCodeTest, CtrlAAndPipeCodesFromTheAttributeInForce) {
  struct Case {
    int style, inForce, fg, bg;
    std::string code;
  } cases[] = {
      // Ctrl-A from nothing known: always over N.
      {4, -1, 14, 1, "^N^H^Y^4"}, {4, -1, 7, 0, "^N"}, {4, -1, 0, 0, "^N^K"},
      {4, -1, 16 + 12, 6, "^N^H^I^R^3"},
      // Plain in force: only what changed, unless N is shorter.
      {4, 0x07, 14, 0, "^H^Y"}, {4, 0x07, 7, 1, "^4"}, {4, 0x17, 2, 1, "^G"},
      {4, 0x12, 7, 0, "^N"},         // two codes plainly (W, 0), one over N
      {4, 0x12, 3, 0, "^C^0"},       // equal either way: the plain way
      {4, 0x07, 16 + 7, 0, "^I"},
      // Bright in force: leaving it needs N.
      {4, 0x0F, 7, 0, "^N"}, {4, 0x0E, 2, 0, "^N^G"}, {4, 0x1E, 4, 1, "^N^R^4"},
      {4, 0x0E, 9, 0, "^B"}, {4, 0x1E, 8, 0, "^K^0"},
      // Blink in force: the same.
      {4, 0x87, 7, 0, "^N"}, {4, 0x9F, 15, 1, "^N^H^4"}, {4, 0x87, 16 + 15, 0, "^H"},
      {4, 0x8F, 16 + 15, 4, "^1"},
      // Pipe codes: both halves from nothing known, then only the half that changed.
      {5, -1, 14, 1, "|14|17"}, {5, -1, 7, 0, "|07|16"}, {5, -1, 16 + 15, 7, "|15|31"},
      {5, 0x07, 15, 0, "|15"}, {5, 0x07, 7, 4, "|20"}, {5, 0x1E, 16 + 14, 1, "|25"},
      {5, 0x9E, 14, 1, "|17"},
      // A new foreground on a blinking pair brings its background again.
      {5, 0x9E, 16 + 15, 1, "|15|25"},
      // ANSI with UTF-8 text: the codes of style 3.
      {6, -1, 14, 1, "\x1b[0;1;33;44m"}, {6, 0x07, 16 + 7, 0, "\x1b[0;5;40m"},
      // The repeat rule in every set.
      {4, 0x1E, 14, 1, ""}, {5, 0x1E, 14, 1, ""}, {6, 0x1E, 14, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " in force " + std::to_string(c.inForce) +
                 " fg " + std::to_string(c.fg) + " bg " + std::to_string(c.bg));
    program.doc.settings.CodeStyle = static_cast<int16_t>(c.style);
    program.run.lastEmittedAttr = static_cast<int16_t>(c.inForce);
    std::string expected = c.code;
    for (char& ch : expected)
      if (ch == '^') ch = '\x01';
    EXPECT_EQ(ColorCode(program, c.fg, c.bg), expected);
    EXPECT_EQ(program.run.lastEmittedAttr, MakeAttr(c.fg, c.bg));
  }
}

// The fewest Ctrl-A colour codes from one attribute to each other, by a search over the
// reader's operands.
std::array<int, 256> FewestCtrlACodes(int from) {
  std::array<int, 256> dist;
  dist.fill(-1);
  dist[static_cast<size_t>(from)] = 0;
  std::vector<int> queue{from};
  for (size_t q = 0; q < queue.size(); ++q)
    for (char op : std::string("KBGCRMYW01234567HIN")) {
      const int next = testing::ApplyCtrlA(queue[q], op);
      if (dist[static_cast<size_t>(next)] < 0) {
        dist[static_cast<size_t>(next)] = dist[static_cast<size_t>(queue[q])] + 1;
        queue.push_back(next);
      }
    }
  return dist;
}

// Every pair from every attribute in force, read back by the tests' own reader, reaches the
// pair, and a Ctrl-A change takes the fewest codes there are.
TEST_F(ColorCodeTest, EveryChangeReachesItsPairInCtrlAAndPipeCodes) {
  for (int style : {4, 5}) {
    program.doc.settings.CodeStyle = static_cast<int16_t>(style);
    for (int from = -1; from < 256; ++from) {
      const std::array<int, 256> fewest = from >= 0 ? FewestCtrlACodes(from) : std::array<int, 256>{};
      for (int to = 0; to < 256; ++to) {
        int fg = 0, bg = 0;
        SplitAttr(to, fg, bg);
        program.run.lastEmittedAttr = static_cast<int16_t>(from);
        const std::string code = ColorCode(program, fg, bg);
        if (from == to) {
          ASSERT_EQ(code, "") << "style " << style << " attr " << to;
          continue;
        }
        const std::string file = code + "x";
        testing::ReadScreen screen = testing::ReadDisplay(file, style);
        if (from >= 0) {
          // Start the reader in the attribute in force.
          testing::ReadScreen s;
          s.attr = from;
          for (size_t i = 0; i + 1 < file.size(); i += style == 4 ? 2 : 3) {
            if (style == 4) s.attr = testing::ApplyCtrlA(s.attr, file[i + 1]);
            else s.attr = testing::ApplyPipe(s.attr, std::stoi(file.substr(i + 1, 2)));
          }
          ASSERT_EQ(s.attr, to) << "style " << style << " from " << from << " to " << to;
        } else {
          ASSERT_EQ(screen.rows[0].at(0).attr, to) << "style " << style << " to " << to;
        }
        if (style == 4 && from >= 0) {
          ASSERT_EQ(code.size() / 2, static_cast<size_t>(fewest[static_cast<size_t>(to)]))
              << from << " -> " << to;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tk
