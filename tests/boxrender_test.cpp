#include <gtest/gtest.h>

#include <utility>

#include "kit/kitprobe.h"
#include "render/boxrender.h"
#include "render/colorcode.h"
#include "render_fixture.h"

namespace tk {
namespace {

using testing::At;
using testing::Blank;
using testing::Markers;
using testing::SetRow;

// Text 14 on 0, fill 7 on 1, border 15 on 0, shadow 8 on 0: four distinct @X codes.
constexpr BoxColors kColors{0x0E, 0x17, 0x0F, 0x08};
using Lines = std::array<std::string, 5>;

// Cuts an @X-coded output into its visible lines.
std::vector<std::string> Visible(const std::string& coded) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < coded.size(); ++i) {
    if (coded.compare(i, 2, "@X") == 0) {
      i += 3;
    } else if (coded.compare(i, 2, "\r\n") == 0) {
      out.emplace_back();
      ++i;
    } else {
      out.back() += coded[i];
    }
  }
  EXPECT_EQ(out.back(), "") << "the output does not end with CR LF";
  out.pop_back();
  return out;
}

class BoxRender : public testing::InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    program.doc.settings.CodeStyle = 2;
    program.doc.bulletin.Header.Alignment = 1;
    program.doc.bulletin.Footer.Alignment = 1;
  }
  // Draws the record through the file sink, the neutral colour in force, and returns the bytes.
  std::string Draw(const DesignRecord& d, const Lines& lines, int fillChar = '.',
                   BoxColors colors = kColors) {
    {
      OutFile out("BOX.BBS", OutFile::Mode::Replace, 0);
      FileSink sink(program, out);
      ResetColorCode(program);
      program.run.lastEmittedAttr = 7;
      DrawBox(program.doc.bulletin, sink, d, colors, fillChar, lines);
      out.Commit();
    }
    return ReadBytes("BOX.BBS");
  }
  // One row of the given kind at row 2 (continuation kind cont) and nothing else.
  static DesignRecord OneRow(int kind, const std::string& templ, const std::string& markers,
                             int cont = 0) {
    DesignRecord d = Blank();
    SetRow(d, 2, kind, templ, markers);
    d.RowKind[5] = static_cast<int16_t>(cont);
    return d;
  }
};

TEST_F(BoxRender, WorkedExampleByteForByte) {
  DesignRecord d = OneRow(2, std::string("\xBA") + std::string(18, ' ') + "\xBA",
                          Markers({129, '1', 130, '~', 147, 148, '1'}));
  const BoxColors colors{0x0E, 0x07, 0x0F, 0x08};
  const std::string f5(5, '\xB1'), f7(7, '\xB1');
  EXPECT_EQ(Draw(d, {"NEWS", "SECOND"}, 177, colors),
            "@X0F\xBA@X07" + f5 + "@X0E NEWS @X07" + f7 + "@X0F\xBA@X07\r\n");
}

TEST_F(BoxRender, EachMarkerCodeSwitchesItsColour) {
  DesignRecord d = OneRow(1, "abcde", Markers({At(1), '0', At(2), '1', At(3), '2', At(4), '3'}));
  ResetColorCode(program);
  EXPECT_EQ(Draw(d, {}), "a@X0Fb@X08c@X17de@X07\r\n");
}

TEST_F(BoxRender, FillFieldAlignments) {
  const DesignRecord d =
      OneRow(2, std::string("#") + std::string(18, ' ') + "#", Markers({At(1), '1', At(2), '~', At(19)}));
  struct Case {
    int alignment;
    std::string text, coded;
  } cases[] = {
      {1, "AB", "@X0F#@X17.....@X0E AB @X17.........@X0F#@X07\r\n"},
      {2, "AB", "@X0F#@X17........@X0E AB @X17......@X0F#@X07\r\n"},
      {3, "AB", "@X0F#@X17.........@X0E AB @X17.....@X0F#@X07\r\n"},
      {0, "AB", "@X0F#@X17..................@X0F#@X07\r\n"},
      {1, "", "@X0F#@X17..................@X0F#@X07\r\n"},
      // Longer than the field: cut at its end. The field opens with the text colour taken
      // to be in force, so text at its first column keeps the border colour.
      {3, "ABCDEFGHIJKLMNOPQRST", "@X0F# ABCDEFGHIJKLMNOPQ#@X07\r\n"},
      {2, "ABCDEFGHIJKLMNOPQRS", "@X0F# ABCDEFGHIJKLMNOPQ#@X07\r\n"},
      {1, "ABCDEFGHIJKLMNOPQRS", "@X0F#@X17.....@X0E ABCDEFGHIJKL@X0F#@X07\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("alignment " + std::to_string(c.alignment) + " text " + c.text);
    program.doc.bulletin.Header.Alignment = static_cast<int16_t>(c.alignment);
    program.doc.bulletin.Footer.Alignment = 9;  // bracketed fields only
    EXPECT_EQ(Draw(d, {c.text}), c.coded);
  }
}

TEST_F(BoxRender, BracketedFieldAlignments) {
  const DesignRecord d =
      OneRow(2, std::string("+") + std::string(28, '-') + "+", Markers({At(1), '1', At(2), '`', At(29)}));
  const auto dash = [](int n) { return std::string(static_cast<size_t>(n), '-'); };
  const std::string plain = "@X0F+" + dash(28) + "+@X07\r\n";
  struct Case {
    int alignment;
    std::string text, coded;
  } cases[] = {
      {1, "AB", "@X0F+" + dash(4) + "@X17[@X0E AB @X17]@X0F" + dash(18) + "+@X07\r\n"},
      {2, "AB", "@X0F+" + dash(12) + "@X17[@X0E AB @X17]@X0F" + dash(10) + "+@X07\r\n"},
      {3, "AB", "@X0F+" + dash(19) + "@X17[@X0E AB @X17]@X0F" + dash(3) + "+@X07\r\n"},
      {0, "AB", plain},  // never starts
      {4, "AB", plain},
      {1, "", plain},    // no text: the template shows through
      {2, "  ", plain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("alignment " + std::to_string(c.alignment) + " text '" + c.text + "'");
    program.doc.bulletin.Footer.Alignment = static_cast<int16_t>(c.alignment);
    program.doc.bulletin.Header.Alignment = 9;  // fill fields only
    EXPECT_EQ(Draw(d, {c.text}), c.coded);
  }
}

TEST_F(BoxRender, ContinuationKinds) {
  const std::string row = "@X0F<@X17.....@X0E A @X0F>@X07\r\n";
  struct Case {
    int cont;
    std::string coded;
  } cases[] = {
      {0, row},
      {-1, row + "@X0F<@X17.....@X0E B @X0F>@X07\r\n"},
      // Its own template: the columns come from template 6's list, the codes and the
      // field end from the row's list ('x' reads as '~', the end stays column 9).
      {1, row + "@X0F( @X17.....@X0E B@X0F)@X07\r\n"},
      {7, row + "@X0F( @X17.....@X0E B@X0F)@X07\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("continuation " + std::to_string(c.cont));
    DesignRecord d = OneRow(2, "<        >", Markers({At(1), '1', At(2), '~', At(9)}), c.cont);
    SetRow(d, 6, c.cont, "(        )", Markers({At(1), '3', At(3), 'x', At(4)}));
    EXPECT_EQ(Draw(d, {"A", "B", "", "D", "E"}), c.coded);
  }
}

TEST_F(BoxRender, TextRowsStopAtTheFirstEmptyLine) {
  DesignRecord d = OneRow(2, "<        >", Markers({At(1), '1', At(2), '~', At(9)}), -1);
  const auto count = [&](const Lines& lines) { return Visible(Draw(d, lines)).size(); };
  EXPECT_EQ(count({"", "", "", "", ""}), 1u);
  EXPECT_EQ(Visible(Draw(d, {})), std::vector<std::string>{"<........>"});
  EXPECT_EQ(count({"A", "B", "", "D", ""}), 2u);
  EXPECT_EQ(count({"A", "B", "C", "D", "E"}), 5u);
  EXPECT_EQ(count({"A", std::string("\0\0", 2), "C"}), 1u);  // NULs count as blanks
  // Line 1 is drawn even when empty, and does not end the row.
  EXPECT_EQ(Visible(Draw(d, {"", "B"})), (std::vector<std::string>{"<........>", "<..... B >"}));
}

TEST_F(BoxRender, MarkerListsThatStopEarly) {
  struct Case {
    std::string name, markers, coded;
  } cases[] = {
      {"column already passed", Markers({At(3), '3', At(2), '1', At(4), '1'}),
       "ab@X17cdef@X07\r\n"},
      {"unknown code", Markers({At(1), '9', At(2), '1'}), "abcdef\r\n"},
      {"first byte a space", Markers({}), "abcdef\r\n"},
      {"repeated colours write nothing", Markers({At(1), '0', At(2), '0', At(3), '1', At(4), '1'}),
       "ab@X0Fcdef@X07\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Draw(OneRow(1, "abcdef", c.markers), {"TEXT"}), c.coded);
  }
}

TEST_F(BoxRender, UndefinedDesignsEndEveryRowCleanly) {
  std::string fullList;  // nine colour entries, then a field whose end byte lies past byte 20
  for (int c = 1; c <= 9; ++c) fullList += {static_cast<char>(At(c)), '1'};
  fullList += {static_cast<char>(At(10)), '~'};
  struct Case {
    std::string name;
    int kind, cont;
    std::string templ, markers, templ6, markers6;
    std::vector<std::string> lines;
  } cases[] = {
      {"row kind 7 draws once", 7, -1, "abc", Markers({}), "", "", {"abc"}},
      {"negative row kind draws once", -2, -1, "abc", Markers({}), "", "", {"abc"}},
      {"field ending before it starts", 2, 0, "#abc#", Markers({At(1), '1', At(3), '~', At(2)}),
       "", "", {"#abc#"}},
      {"end byte past the marker string", 1, 0, "abcdefghijkl", fullList, "", "",
       {"abcdefghijkl"}},
      {"field open into the next line", 2, 1, "#abcd", Markers({At(1), '1', At(2), '~', At(9)}),
       "ABCDE", Markers({}), {"#....", ". X E"}},
      {"field reopened on the next line", 2, -1, "#abcd",
       Markers({At(1), '1', At(3), '~', At(8)}), "", "", {"#a...", "....."}},
      {"continuation template shorter than the row", 2, 1, "#abcd#", Markers({At(1), '1'}),
       "<>", Markers({}), {"#abcd#", "<>"}},
      {"bracketed field running past the line", 2, 0, "#abcdefg",
       Markers({At(1), '1', At(7), '`', At(40)}), "", "", {"#abcde[ "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRecord d = OneRow(c.kind, c.templ, c.markers, c.cont);
    SetRow(d, 6, c.cont, c.templ6, c.markers6);
    EXPECT_EQ(Visible(Draw(d, {"X", "Y"})), c.lines);
  }

  // A list held in memory past its 20 bytes: the entry beyond them never applies.
  std::string longList;
  for (int c = 1; c <= 11; ++c) longList += {static_cast<char>(At(c)), c == 11 ? '3' : '1'};
  EXPECT_EQ(Draw(OneRow(1, "abcdefghijkl", longList), {}), "@X0Fabcdefghijkl@X07\r\n");

  // A record built in memory with short fields, and rows outside 1-5.
  DesignRecord bare;
  bare.RowKind = {2, 1, 2, 5, 2, -1};
  bare.Markers[0] = std::string(1, static_cast<char>(At(1)));
  EXPECT_EQ(Visible(Draw(bare, {"X"})), std::vector<std::string>(5, ""));
  OutFile out("ROW.BBS", OutFile::Mode::Replace, 0);
  FileSink sink(program, out);
  DrawRow(program.doc.bulletin, sink, bare, 0, kColors, '.', {});
  DrawRow(program.doc.bulletin, sink, bare, 6, kColors, '.', {});
  out.Commit();
  EXPECT_EQ(ReadBytes("ROW.BBS"), "");
}

TEST_F(BoxRender, BoxDrawsRowsInOrderAndSkipsKindZero) {
  DesignRecord d = Blank();
  SetRow(d, 1, 1, "top", Markers({}));
  SetRow(d, 2, 0, "never", Markers({}));
  SetRow(d, 3, 2, "<    >", Markers({At(2), '~', At(5)}));
  SetRow(d, 5, 1, "bottom", Markers({}));
  d.RowKind[5] = -1;
  program.doc.bulletin.Header.Alignment = 2;
  EXPECT_EQ(Visible(Draw(d, {"A", "B"})),
            (std::vector<std::string>{"top", "<. A >", "<. B >", "bottom"}));
  // Alignment 1 puts the text five fill characters in, past this narrow field's end.
  program.doc.bulletin.Header.Alignment = 1;
  EXPECT_EQ(Visible(Draw(d, {"A"}))[1], "<....>");
}

// The window sink shows the same characters but colours every field character by itself.
TEST_F(BoxRender, WindowSinkColoursEachFieldCharacter) {
  DesignRecord d = Blank();
  SetRow(d, 1, 2, "#          #", Markers({At(1), '1', At(2), '~', At(11)}));
  SetRow(d, 2, 2, "+----------+", Markers({At(1), '1', At(2), '`', At(11)}));
  program.doc.bulletin.Header.Alignment = 3;
  program.doc.bulletin.Footer.Alignment = 1;
  const Lines lines{"a]]"};

  // File sink: text at the fill field's first column keeps the border colour; a "]" that
  // follows a "]" is taken for text.
  EXPECT_EQ(Draw(d, lines), "@X0F# a]] @X17.....@X0F#@X07\r\n"
                            "@X0F+----@X17[@X0E a@X17]@X0E] @X17]@X0F@X07\r\n");

  KitProbe(kit).OpenWindow(1, 4, 20, 0x07, 0, 0, 0, wopt::NoBorder);
  kit.ShowWindow(1, 1, 1, 0, 0);
  WindowSink sink(kit);
  DrawBox(program.doc.bulletin, sink, d, kColors, '.', lines);
  const auto& screen = KitProbe(kit).Composed();
  const std::string rows[2] = {"# a]] .....#", "+----[ a]] ]"};
  // B border, T text, F fill.
  const std::string colours[2] = {"BTTTTTFFFFFB", "BBBBBFTTFFTF"};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 12; ++c) {
      SCOPED_TRACE("row " + std::to_string(r + 1) + " column " + std::to_string(c + 1));
      const Cell cell = screen[static_cast<size_t>(r * kScreenCols + c)];
      EXPECT_EQ(cell.ch, static_cast<uint8_t>(rows[r][static_cast<size_t>(c)]));
      const char k = colours[r][static_cast<size_t>(c)];
      EXPECT_EQ(cell.attr, k == 'B' ? kColors.border : k == 'T' ? kColors.text : kColors.fill);
    }
  // Each line ends in the neutral colour with the cursor on the next line.
  EXPECT_EQ(KitProbe(kit).GetWindow(1)->color, 7);
  EXPECT_EQ(KitProbe(kit).GetWindow(1)->curRow, 3);
  EXPECT_EQ(KitProbe(kit).GetWindow(1)->curCol, 1);
}

// Keeps the visible characters of each line; colour changes are only counted.
class LineSink : public BoxSink {
 public:
  void SetColor(int, int) override { ++colours; }
  void Put(std::string_view text) override { current += text; }
  void EndLine() override { lines.push_back(std::exchange(current, {})); }
  std::vector<std::string> lines;
  std::string current;
  int colours = 0;
};

// Random records, marker strings and settings: every row ends, every line ends, and a
// line is never wider than its row (exactly as wide when it uses the row's template).
TEST(BoxRenderRandom, AnyRecordDrawsWithinItsRows) {
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const char codes[] = "0123~`x ";
  ScriptedBackend backend;
  Kit kit(backend);
  App program(kit);
  for (int round = 0; round < 3000; ++round) {
    DesignRecord d;
    for (size_t k = 0; k < 6; ++k) {
      const size_t width = next(12);
      d.Template[k] = std::string(width, '#') + std::string(next(3), ' ');
      d.RowKind[k] = static_cast<int16_t>(static_cast<int>(next(6)) - 2);
      std::string m;
      const size_t bytes = next(24);
      for (size_t b = 0; b < bytes; ++b) {
        switch (next(3)) {
          case 0: m.push_back(static_cast<char>(At(static_cast<int>(next(14))))); break;
          case 1: m.push_back(codes[next(sizeof codes - 1)]); break;
          default: m.push_back(static_cast<char>(next(256))); break;
        }
      }
      d.Markers[k] = m;
    }
    program.doc.bulletin.Header.Alignment = static_cast<int16_t>(static_cast<int>(next(6)) - 1);
    program.doc.bulletin.Footer.Alignment = static_cast<int16_t>(static_cast<int>(next(6)) - 1);
    std::array<std::string, 5> lines;
    for (auto& l : lines) l = std::string(next(4) == 0 ? 0 : next(14), 'T');
    for (int k = 1; k <= 5; ++k) {
      LineSink sink;
      DrawRow(program.doc.bulletin, sink, d, k, kColors, '.', lines);
      const auto kind = d.RowKind[static_cast<size_t>(k - 1)];
      const size_t w = TrimRight(d.Template[static_cast<size_t>(k - 1)]).size();
      ASSERT_TRUE(sink.current.empty());
      ASSERT_LE(sink.lines.size(), kind == 0 ? 0u : kind == 2 ? 5u : 1u);
      for (size_t n = 0; n < sink.lines.size(); ++n) {
        ASSERT_LE(sink.lines[n].size(), w);
        if (n == 0 || d.RowKind[5] == -1) {
          ASSERT_EQ(sink.lines[n].size(), w) << "round " << round;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tk
