/*
 * Checks the text form of box designs, the library compiled from it and the boxes drawn with it.
 * Source lines go through ParseDesignSource into DesignRecords, which are serialized, printed back
 * as source and parsed again, so a loss in either direction shows up as a byte difference. The
 * command-line tools then make the same trip as child processes. Last, the designs of the shipped
 * library are drawn to a file and to a window, and the output is cut back to plain lines for
 * comparison. The tool and library tests need the built programs and the data files where the
 * build's path macros point.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "compilers/designsource.h"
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

const std::string kLibrary = std::string(TK_DATA_DIR) + "/TESSERA2.TDL";
const std::string kSource = std::string(TK_SOURCE_DIR) + "/data/designs.txt";

// A closing line end adds no empty last line, because getline stops at the end of the text. Empty
// lines in the middle are kept, so the line numbers stay right.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Joins the records with nothing between them and no header in front, which is the layout of a
// library file. The result can therefore be compared directly with FileBytes.
std::string Serialize(const std::vector<DesignRecord>& designs) {
  std::string bytes;
  for (const auto& d : designs) bytes += SerializeDesignRecord(d);
  return bytes;
}

// A file that cannot be opened reads as an empty string, so a wrong path appears as a mismatch in
// the caller's comparison and not as an error here.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---------------------------------------------------------------- the source format

TEST(DesignMask, GivesTheMarkerBytesAndBack) {
  // Each character of a mask stands for the column it is typed in, and At(n) is the byte for
  // column n. In "1{----}1" the brace opens in column 2 and closes in column 7, giving '~' between
  // At(2) and At(7). In "1[-3-]" the end At(6) directly follows the field's opening code, ahead of
  // the colour at column 4 that lies inside the field.
  struct Case {
    std::string mask, markers;
  } cases[] = {
      {"1{----}1", Markers({At(1), '1', At(2), '~', At(7), At(8), '1'})},
      {" 2", Markers({At(2), '2'})},
      {"0123", Markers({At(1), '0', At(2), '1', At(3), '2', At(4), '3'})},
      {"1[-3-]", Markers({At(1), '1', At(2), '`', At(6), At(4), '3'})},
      {"{}[]", Markers({At(1), '~', At(2), At(3), '`', At(4)})},
      {"", Markers({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mask '" + c.mask + "'");
    EXPECT_EQ(MarkersFromMask(c.mask), c.markers);
    EXPECT_EQ(MaskFromMarkers(c.markers), c.mask);
  }
  // A field one column wide, or two entries at one column, have no mask.
  EXPECT_EQ(MaskFromMarkers(Markers({At(3), '~', At(3)})), std::nullopt);
  // Column 5 would have to hold both the closing brace and the colour '1', but a mask has a single
  // character per column.
  EXPECT_EQ(MaskFromMarkers(Markers({At(2), '~', At(5), At(5), '1'})), std::nullopt);
  EXPECT_EQ(MaskFromMarkers(Markers({At(2), '9'})), std::nullopt);
}

TEST(DesignSource, RejectsDesignsTheRecordCannotHold) {
  const std::string wide(80, '=');
  // The lines of a small source, then the line to be blamed, counted from 1 with comments and
  // empty lines included. The marker limit works out like this: eleven colours in the mask take a
  // column byte and a code byte each, so 22 bytes where 20 fit. The last two cases compare a text
  // row with its continuation: fields at columns 2 to 5 clash when one is written with braces and
  // the other with square brackets, and an end in column 4 clashes with one in column 5.
  struct Case {
    std::vector<std::string> lines;
    int line;
    std::string reason;  // a part of the message
  } cases[] = {
      {{"design A", "row 1 once", "  draw " + wide}, 3, "80 columns wide; a row may be at most 79"},
      {{"design A", "row 2 text", "  draw abcdefghijkl", "  mask 01230123012"}, 4,
       "needs 22 marker bytes; a marker string holds 20"},
      {{"design A", "row 1 text", "  draw #######", "  mask 1{-- -}"}, 4, "blank inside the field"},
      {{"design A", "row 1 text", "  draw #######", "  mask 1{----"}, 4, "has no end"},
      {{"design A", "row 1 text", "  draw #######", "  mask 1 }"}, 4, "ends no field"},
      {{"design A", "row 1 text", "  draw #######", "  mask 1{-[-}"}, 4, "inside the field"},
      {{"design A", "row 1 text", "  draw #######", "  mask 1 -"}, 4, "'-' outside a field"},
      {{"design A", "row 1 text", "  draw #######", "  mask 1x"}, 4, "unknown mask character"},
      {{"design A", "row 1 text", "  draw ###", "  mask 1{--}"}, 4, "past the last column"},
      {{"design A", "row 1 once", "  draw ###", "  bytes 85 31 83 31"}, 4, "columns out of order"},
      {{"design A", "row 1 once", "  draw ###", "  bytes 81 7E"}, 4, "has no end byte"},
      {{"design A", "row 1 once", "  draw ###", "  bytes 83 7E 82"}, 4, "ends before it starts"},
      {{"design A", "row 1 once", "  draw ###", "  bytes 81 7A"}, 4, "unknown code"},
      {{"design A", "row 1 once", "  draw ###", "  bytes 1G"}, 4, "not a byte in hex"},
      {{"design A", "row 1 once", "  draw ☃"}, 3, "no code-page-437 form"},
      {{"design A", "row 1 once", "  draw a\tb"}, 3, "tab or control character"},
      {{"design " + std::string(51, 'x')}, 1, "at most 50 fit"},
      {{"# a comment", "", "row 1 once"}, 3, "before the first design"},
      {{"design A", "  draw ###"}, 2, "before any row"},
      {{"design A", "row 6 once"}, 2, "row numbers run from 1 to 5"},
      {{"design A", "row 1 sometimes"}, 2, "unknown row kind"},
      {{"design A", "row 1 once", "row 1 text"}, 3, "appears twice"},
      {{"design A", "kind maybe"}, 2, "unknown kind"},
      {{"design A", "colour red"}, 2, "unknown line"},
      {{"design A", "row 1 text", "  draw #    #", "  mask 1{--}", "continuation own",
        "  draw #    #", "  mask 1[--]"},
       7, "same colours and fields"},
      {{"design A", "row 1 text", "  draw #    #", "  mask 1{--}", "continuation own",
        "  draw #    #", "  mask 1 {}"},
       7, "same field ends"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.back());
    try {
      ParseDesignSource(c.lines, "my.txt");
      // Reached only when the parser did not throw. The failure is recorded and the loop goes on,
      // so one run reports every bad case.
      ADD_FAILURE() << "accepted";
    } catch (const DesignSourceError& e) {
      EXPECT_EQ(e.line, c.line);
      EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
      // Searching backwards from position 0 can match only at the very start, so this requires
      // what() to begin with the file name and the line number.
      EXPECT_EQ(std::string(e.what()).rfind("my.txt:" + std::to_string(c.line) + ": ", 0), 0u);
    }
  }
}

// One blank after the "design" keyword is the separator and further ones belong to the name, while
// the blanks at the end give way to padding up to 50. Row n is stored at index n - 1 and the
// continuation at index 5, so "row 3 text" sets RowKind[2]. Row kinds given as numbers, such as 7
// and -4, are stored as they are. The two fields here start in columns 2 and 3 but both end in
// column 4, which is what a continuation has to share with its text row.
TEST(DesignSource, ReadsWhatADesignSays) {
  const auto designs = ParseDesignSource(
      {"# comment", "design  Two blanks kept in front   ", "kind footer", "row 3 text",
       "    draw ║ ▒ ║", "    mask 1{-}", "continuation own", "  draw <   >", "  mask 1 {}",
       "design B", "kind h", "row 1 7", "continuation -4", "design C", "kind both"},
      "my.txt");
  ASSERT_EQ(designs.size(), 3u);
  const DesignRecord& a = designs[0];
  EXPECT_EQ(a.Description, PadTo(" Two blanks kept in front", 50));
  EXPECT_EQ(a.Kind, 'F');
  EXPECT_EQ(a.RowKind, (std::array<int16_t, 6>{0, 0, 2, 0, 0, 1}));
  // The drawing is typed in UTF-8 and stored as code page 437, one byte per column, so the blanks
  // that fill it up to 80 are counted after the conversion.
  EXPECT_EQ(a.Template[2], PadTo("\xBA \xB1 \xBA", 80));
  EXPECT_EQ(a.Markers[2], Markers({At(1), '1', At(2), '~', At(4)}));
  EXPECT_EQ(a.Markers[5], Markers({At(1), '1', At(3), '~', At(4)}));
  EXPECT_EQ(a.Template[0], std::string(80, ' '));
  EXPECT_EQ(designs[1].Kind, 'h');
  EXPECT_EQ(designs[1].RowKind[0], 7);
  EXPECT_EQ(designs[1].RowKind[5], -4);
  EXPECT_EQ(designs[2].Kind, ' ');
}

TEST(DesignSource, WarnsOfLibrariesThatFallBackBadly) {
  const DesignRecord h = Blank('H'), f = Blank('f'), both = Blank(' ');
  // A blank kind counts in both the header and the footer list, and a lower-case 'f' counts as a
  // footer. In the fourth case the headers number three, but only record 2 serves as a footer, so
  // the footer list alone is reported. Record 2 is checked on its own: with H, f, H, f both lists
  // hold two designs and the warning still comes.
  struct Case {
    std::vector<DesignRecord> designs;
    std::vector<std::string> parts;  // one part of each warning, in order
  } cases[] = {
      {{both, both}, {}},
      {{h, f, h, f}, {"record 2 is a footer design"}},
      {{both}, {"no record 2", "header list has 1", "footer list has 1"}},
      {{h, both, h}, {"footer list has 1"}},
      {{}, {"no record 2", "header list has 0", "footer list has 0"}},
  };
  for (const auto& c : cases) {
    const auto warnings = DesignLibraryWarnings(c.designs);
    // The sizes have to agree before the loop uses one index for both lists.
    ASSERT_EQ(warnings.size(), c.parts.size());
    for (size_t i = 0; i < warnings.size(); ++i)
      EXPECT_NE(warnings[i].find(c.parts[i]), std::string::npos) << warnings[i];
  }
}

// Records the source cannot write as masks still print and read back byte for byte.
TEST(DesignSource, PrintsAnyRecordBackExactly) {
  DesignRecord odd = Blank('f', "Odd one");
  SetRow(odd, 1, 3, "\xC9\xCD\xBB", Markers({At(2), '~', At(2)}));             // one-column field
  SetRow(odd, 2, 2, "\xB3 x \xB3", Markers({At(1), '1', At(2), '`', At(4), At(5), '3'}));
  SetRow(odd, 4, 0, "kept though off", Markers({}));
  SetRow(odd, 6, 9, "", Markers({At(1), '2'}));                                 // past its template
  DesignRecord plain = Blank(' ', "Plain");
  const std::vector<DesignRecord> records{odd, plain, EmptyDesign()};
  const std::string source = PrintDesignSource(records);
  // The one-column field in row 1 has no mask, so the printer falls back to the raw bytes in hex:
  // 82 is column 2, 7E is '~', and 82 again is the end.
  EXPECT_NE(source.find("  bytes 82 7E 82\n"), std::string::npos) << source;
  EXPECT_NE(source.find("  mask 1[-]3\n"), std::string::npos) << source;
  // Comparing serialized bytes also covers what a drawing would not show, such as the text kept in
  // the switched-off row 4 and the marker on the empty row 6.
  EXPECT_EQ(Serialize(ParseDesignSource(SplitLines(source), "dump")), Serialize(records));
}

// ---------------------------------------------------------------- the shipped library

TEST(ShippedDesigns, LibraryIsTheCompiledSourceAndSurvivesADump) {
  std::vector<std::string> lines;
  {
    InFile in(kSource, 0);
    for (std::string line; in.ReadLine(line);) lines.push_back(line);
  }
  const auto designs = ParseDesignSource(lines, kSource);
  const std::string bytes = FileBytes(kLibrary);
  // Ties the two shipped files together: after a change to designs.txt the library has to be
  // compiled again, or this comparison fails.
  EXPECT_EQ(Serialize(designs), bytes);
  EXPECT_EQ(Serialize(ParseDesignSource(SplitLines(PrintDesignSource(designs)), "dump")), bytes);
}

class DesignTools : public testing::InTempFolder {
 protected:
  // The command goes through the shell, which is what makes the redirections in the tests work.
  // system() returns a wait status and not the exit code, so the code has to be unpacked; -1
  // stands for a command that did not exit normally or could not be started.
  static int Run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string bin_ = TK_BINARY_DIR;
};

TEST_F(DesignTools, CompileDumpCompileGivesTheSameBytes) {
  ASSERT_EQ(Run(bin_ + "/tk-dump " + kLibrary + " > dumped.txt"), 0);
  ASSERT_EQ(Run(bin_ + "/tk-tdlc dumped.txt AGAIN.TDL"), 0);
  EXPECT_EQ(ReadBytes("AGAIN.TDL"), FileBytes(kLibrary));
}

TEST_F(DesignTools, CompilerReportsWhereAndWritesNothing) {
  // The drawing that is too wide stands on the third line of the file, hence the 3 in the message.
  // The message goes to standard error with exit code 1, and the output file must not exist
  // afterwards, not even empty.
  WriteBytes("bad.txt", "design A\nrow 1 once\n  draw " + std::string(81, '=') + "\n");
  EXPECT_EQ(Run(bin_ + "/tk-tdlc bad.txt OUT.TDL 2> errors.txt"), 1);
  EXPECT_EQ(ReadBytes("errors.txt"),
            "bad.txt:3: row 1 is 81 columns wide; a row may be at most 79\n");
  EXPECT_FALSE(std::filesystem::exists("OUT.TDL"));
  EXPECT_EQ(Run(bin_ + "/tk-tdlc missing.txt OUT.TDL 2> /dev/null"), 1);
  EXPECT_FALSE(std::filesystem::exists("OUT.TDL"));
}

TEST_F(DesignTools, DumperNamesWhatItCannotPrint) {
  // One whole record of 714 bytes and three bytes more. The dumper still prints record 1 before it
  // reports the rest and exits with 1; a file type it has no printer for gives 2 instead.
  WriteBytes("X.TDL", std::string(714 + 3, ' '));
  EXPECT_EQ(Run(bin_ + "/tk-dump X.TDL > out.txt 2> errors.txt"), 1);
  EXPECT_NE(ReadBytes("errors.txt").find("3 bytes after the last whole record"), std::string::npos);
  EXPECT_NE(ReadBytes("out.txt").find("# record 1\n"), std::string::npos);
  WriteBytes("X.ZZZ", "x");
  EXPECT_EQ(Run(bin_ + "/tk-dump X.ZZZ 2> errors.txt"), 2);
  EXPECT_NE(ReadBytes("errors.txt").find("no printer for files of type \".ZZZ\""), std::string::npos);
}

TEST(ShippedDesigns, ListsAndFallBacksLandOnGoodDesigns) {
  const auto designs = ReadDesignFile(kLibrary);
  ASSERT_GE(designs.size(), 2u);
  EXPECT_EQ(designs[0].Kind, ' ');
  EXPECT_EQ(designs[1].Kind, ' ');  // record 2: in both lists, at position 2 of each
  int headers = 0, footers = 0;
  std::set<std::string> names;
  for (const auto& d : designs) {
    // A design with a blank kind adds to both counts, so headers and footers together can exceed
    // the number of records.
    headers += UpperChar(d.Kind) != 'F';
    footers += UpperChar(d.Kind) != 'H';
    EXPECT_FALSE(CleanText(d.Description).empty());
    EXPECT_TRUE(names.insert(CleanText(d.Description)).second) << d.Description;
    // Stricter than the parser, which also takes a lower-case 'h': the shipped library uses
    // capitals or a blank.
    EXPECT_TRUE(d.Kind == 'H' || d.Kind == 'F' || d.Kind == ' ');
  }
  EXPECT_GE(headers, 12);
  EXPECT_GE(footers, 12);
  EXPECT_EQ(DesignLibraryWarnings(designs), std::vector<std::string>{});
  const DesignRecord& fallback = designs[1];
  EXPECT_EQ(fallback.RowKind[5], -1);  // shows every line of the box
}

// Strips the colour codes of any of the three sets and cuts the output into lines.
std::vector<std::string> VisibleLines(const std::string& coded, int style) {
  // Starts with one open line, and each CR LF opens another. Output that ends properly therefore
  // leaves one empty line at the back, which is checked and removed at the end. Styles 1 and 2 use
  // codes of four characters, while a style 3 code runs from ESC to 'm' in at most 12. With style
  // 0 nothing is stripped, so a colour code would stay visible in the text.
  std::vector<std::string> lines(1);
  size_t i = 0;
  while (i < coded.size()) {
    if (style == 1 && coded[i] == '@') {
      EXPECT_EQ(coded.at(i + 3), '@');
      i += 4;
    } else if (style == 2 && coded.compare(i, 2, "@X") == 0) {
      i += 4;
    } else if (style == 3 && coded[i] == '\x1b') {
      const size_t m = coded.find('m', i);
      EXPECT_NE(m, std::string::npos);
      EXPECT_LE(m - i + 1, 12u);
      i = m + 1;
    } else if (coded.compare(i, 2, "\r\n") == 0) {
      lines.emplace_back();
      i += 2;
    } else {
      EXPECT_NE(coded[i], '\r');
      EXPECT_NE(coded[i], '\n');
      lines.back() += coded[i++];
    }
  }
  EXPECT_EQ(lines.back(), "") << "the output does not end with CR LF";
  lines.pop_back();
  return lines;
}

class ShippedDrawing : public testing::InTempFolder {};

TEST_F(ShippedDrawing, EveryDesignDrawsSoundlyInEveryCodeSet) {
  const auto designs = ReadDesignFile(kLibrary);
  // The sets cover a short line, a gap in the middle, a first line of 70 characters and no text at
  // all.
  const std::array<std::string, 5> sets[] = {
      {"NEWS", "", "", "", ""},
      {"Welcome to the board", "New files", "Doors", "", "Not shown"},
      {std::string(70, 'W'), "Two", "Three", "Four", "Five"},
      {"", "", "", "", ""},
  };
  const BoxColors colors{0x1E, 0x07, 0x9F, 0x08};
  for (size_t r = 0; r < designs.size(); ++r) {
    const DesignRecord& d = designs[r];
    for (int style = 1; style <= 3; ++style)
      for (int align = 1; align <= 3; ++align)
        for (const auto& lines : sets) {
          SCOPED_TRACE("record " + std::to_string(r + 1) + " style " + std::to_string(style) +
                       " alignment " + std::to_string(align) + " line 1 '" + lines[0] + "'");
          program.doc.settings.CodeStyle = static_cast<int16_t>(style);
          program.doc.bulletin.Header.Alignment = static_cast<int16_t>(align);
          program.doc.bulletin.Footer.Alignment = static_cast<int16_t>(align);
          {
            // The file is committed and the writer goes out of scope before the bytes are read
            // back below.
            OutFile out("BOX.BBS", OutFile::Mode::Replace, 0);
            FileSink sink(program, out);
            ResetColorCode(program);
            DrawBox(program.doc.bulletin, sink, d, colors, 177, lines);
            out.Commit();
          }
          const auto visible = VisibleLines(ReadBytes("BOX.BBS"), style);
          // What each row should give: its width, once per line shown.
          std::vector<size_t> widths;
          // The first line counts even when it is blank. Later ones count up to the first blank,
          // and only if the design has a continuation. The second set gives 3 this way, because
          // "Not shown" comes after the gap.
          int shown = 1;
          while (d.RowKind[5] != 0 && shown < 5 && !CleanText(lines[static_cast<size_t>(shown)]).empty())
            ++shown;
          for (int k = 0; k < 5; ++k) {
            const int kind = d.RowKind[static_cast<size_t>(k)];
            if (kind == 0) continue;
            const size_t w = TrimRight(d.Template[static_cast<size_t>(k)]).size();
            // A row of kind 2 is repeated for each line shown; any other row in use appears once.
            // Kinds 1, 2, 1 with three lines shown make 1 + 3 + 1 = 5 output lines. The repeated
            // lines are expected to be as wide as the text row's own template, so text of any
            // length must not move the right edge.
            widths.insert(widths.end(), kind == 2 ? static_cast<size_t>(shown) : 1u, w);
          }
          ASSERT_EQ(visible.size(), widths.size());
          for (size_t n = 0; n < visible.size(); ++n) {
            EXPECT_EQ(visible[n].size(), widths[n]) << "line " << n + 1;
            EXPECT_LE(visible[n].size(), 79u);
          }
          // A short first line shows in full in each text row.
          if (lines[0] == "NEWS") {
            bool found = false;
            for (const auto& v : visible) found |= v.find(" NEWS ") != std::string::npos;
            EXPECT_TRUE(found);
          }
        }
  }
}

// The window sink shows the same characters as the file sink for every design.
TEST_F(ShippedDrawing, PreviewShowsWhatTheFileHolds) {
  const auto designs = ReadDesignFile(kLibrary);
  const std::array<std::string, 5> lines{"Welcome", "Second line"};
  // With this mode the file must come out without colour codes, which is why it is read with style
  // 0 below.
  program.doc.bulletin.ColorMode = 'N';
  for (size_t r = 0; r < designs.size(); ++r) {
    SCOPED_TRACE("record " + std::to_string(r + 1));
    {
      OutFile out("BOX.BBS", OutFile::Mode::Replace, 0);
      FileSink sink(program, out);
      DrawBox(program.doc.bulletin, sink, designs[r], BoxColors{14, 7, 15, 8}, 177, lines);
      out.Commit();
    }
    const auto fileLines = VisibleLines(ReadBytes("BOX.BBS"), 0);
    // Without a border, line n of the file falls on screen row n, so the two can be compared row
    // by row. Padding to 80 also requires the rest of each screen row to be blank.
    KitProbe(kit).OpenWindow(1, 12, 80, 0x07, 0, 0, 0, wopt::NoBorder);
    kit.ShowWindow(1, 1, 1, 0, 0);
    WindowSink sink(kit);
    DrawBox(program.doc.bulletin, sink, designs[r], BoxColors{14, 7, 15, 8}, 177, lines);
    kit.RedrawScreen();
    for (size_t n = 0; n < fileLines.size(); ++n)
      EXPECT_EQ(backend.Text(static_cast<int>(n) + 1, 1, 80), PadTo(fileLines[n], 80));
    // Window 1 is opened again for the next record, so it has to be closed inside the loop.
    KitProbe(kit).CloseWindow(1);
  }
}

}  // namespace
}  // namespace tk
