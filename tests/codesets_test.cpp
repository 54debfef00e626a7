// Code styles 4-6 read back: the preview's reading of body codes, and the display files of every
// shipped design read by the tests' own readers to the cells the preview draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "codeset_readers.h"
#include "render/bodycodes.h"
#include "render/output.h"
#include "render/preview.h"
#include "render_fixture.h"

namespace tk {
namespace {

struct Span {
  std::string text;
  int attr;
  bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Span& s) {
  return os << '"' << s.text << "\"/" << std::hex << s.attr << std::dec;
}

// The spans one line gives, starting in light grey on black.
std::vector<Span> Read(int style, std::string_view line) {
  std::vector<Span> spans;
  BodyCodeReader reader(style, 0x07);
  int attr = 0x07;
  reader.Line(
      line,
      [&](std::string_view text) {
        if (!spans.empty() && spans.back().attr == attr) spans.back().text += text;
        else spans.push_back({std::string(text), attr});
      },
      [&](int a) { attr = a; });
  return spans;
}

TEST(BodyCodeReader, EachSetReadsItsOwnCodesAndShowsOthersAsTyped) {
  struct Case {
    int style;
    std::string line;
    std::vector<Span> spans;
  } cases[] = {
      {1, "a@1F@b@CLS@c", {{"a", 0x07}, {"bc", 0x1F}}},
      {1, "a@X1Fb", {{"a@X1Fb", 0x07}}},
      {2, "a@X1Fb@X8Ec", {{"a", 0x07}, {"b", 0x1F}, {"c", 0x8E}}},
      {2, "@x1F@X1f@1F@", {{"@x1F@X1f@1F@", 0x07}}},
      {2, "@CLS@@DELAY:10@x@POS:@", {{"x@POS:@", 0x07}}},
      {2, "@X1Ea@X00@X4Fb@XFFc", {{"a", 0x1E}, {"b", 0x4F}, {"c", 0x1E}}},
      {3, "\x1b[0;1;33;44mhi\x1b[2J\x1b[5mx\x1b[0m.", {{"hi", 0x1E}, {"x", 0x9E}, {".", 0x07}}},
      {3, "@1E@|14\x01H", {{"@1E@|14\x01H", 0x07}}},
      {3, "cut \x1b[1;3", {{"cut \x1b[1;3", 0x07}}},
      // A sequence of parameters, intermediates and a final byte is consumed whole; one broken
      // by another byte shows as typed and the reading goes on.
      {3, "a\x1b[1; b\x1b[31m c", {{"a", 0x07}, {" c", 0x04}}},
      {6, "x\x1b[1;\x1b[32my\x1b[\x01z", {{"x\x1b[1;", 0x07}, {"y\x1b[\x01z", 0x02}}},
      {6, "\x1b[0;32;40mok", {{"ok", 0x02}}},
      {4, "\x01h\x01yY\x01" "4B\x01nN", {{"Y", 0x0E}, {"B", 0x1E}, {"N", 0x07}}},  // "4" is blue
      {4, "\x01L\x01P\x01" "A!", {{"\x01!", 0x07}}},
      {4, "\x01+\x01R\x01Ir\x01-x", {{"r", 0x84}, {"x", 0x07}}},
      {4, "|14@X1E\x1b[1m", {{"|14@X1E\x1b[1m", 0x07}}},
      {5, "|14|17x|CLy|PA|ZZ|32|1", {{"xy|ZZ|32|1", 0x1E}}},
      {5, "|31b|04r", {{"b", 0xF7}, {"r", 0xF4}}},
      {5, "\x01H@X1E", {{"\x01H@X1E", 0x07}}},
      {9, "@1E@|14\x01H", {{"@1E@|14\x01H", 0x07}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + ": " + c.line);
    EXPECT_EQ(Read(c.style, c.line), c.spans);
  }
}

// A body of each set's own codes, as a sysop of that board would type them.
std::string BodyFor(int style) {
  switch (style) {
    case 4: return "Plain\r\n\x01h\x01yBright \x01" "4on blue\x01n back\r\n\x01iBlink\x01N\r\n";
    case 5: return "Plain\r\n|14Bright |17on blue|07|16 back\r\n|23|15Blink|07|16\r\n";
    default: return "Plain\r\n\x1b[0;1;33mBright \x1b[44mon blue\x1b[0m back\r\n\x1b[5mBlink\x1b[0m\r\n";
  }
}

class CodeSetFiles : public testing::InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    std::filesystem::copy_file(std::string(TK_DATA_DIR) + "/TESSERA2.TDL", kLibraryFile);
    ASSERT_TRUE(BuildDesignIndex(program.doc.headerList, program.doc.footerList).ok());
  }

  // Saves the bulletin with body in the style and reads NEWS.BBS back with the tests' own reader
  // against the cells the preview draws.
  testing::ReadScreen ExpectFileShowsThePreview(int style, const std::string& body) {
    program.doc.settings.CodeStyle = static_cast<int16_t>(style);
    program.doc.settings.ColorExt = "BBS";
    WriteBytes(kBodyFile, body);
    std::filesystem::remove("NEWS.BBS");
    SaveAndGenerate(program);
    const testing::ReadScreen file = testing::ReadDisplay(ReadBytes("NEWS.BBS"), style);
    EXPECT_THROW(PreviewBulletin(program), ScriptExhausted);
    // The file's last row is the empty one after the footer; the preview has its prompt there.
    EXPECT_LE(file.rows.size(), static_cast<size_t>(kScreenRows));
    for (size_t r = 0; r + 1 < file.rows.size() && r < static_cast<size_t>(kScreenRows); ++r) {
      const auto& row = file.rows[r];
      EXPECT_LE(row.size(), static_cast<size_t>(kScreenCols)) << "row " << r + 1;
      for (size_t col = 0; col < row.size() && col < static_cast<size_t>(kScreenCols); ++col) {
        const Cell cell = backend.At(static_cast<int>(r) + 1, static_cast<int>(col) + 1);
        if (cell.ch != row[col].ch || cell.attr != row[col].attr) {
          ADD_FAILURE() << "row " << r + 1 << " col " << col + 1 << ": the file shows "
                        << int(row[col].ch) << "/" << std::hex << int(row[col].attr) << ", the preview "
                        << std::dec << int(cell.ch) << "/" << std::hex << int(cell.attr);
          return file;
        }
      }
      for (size_t col = row.size(); col < static_cast<size_t>(kScreenCols); ++col)
        if (backend.At(static_cast<int>(r) + 1, static_cast<int>(col) + 1).ch != ' ') {
          ADD_FAILURE() << "row " << r + 1 << " col " << col + 1 << " is blank in the file";
          return file;
        }
    }
    return file;
  }
};

TEST_F(CodeSetFiles, DisplayFilesReadBackToThePreviewsCells) {
  const int headers = program.doc.headerList.count(), footers = program.doc.footerList.count();
  ASSERT_GT(headers, 0);
  ASSERT_GT(footers, 0);
  for (int style : {4, 5, 6}) {
    for (int n = 1; n <= std::max(headers, footers); ++n) {
      SCOPED_TRACE("style " + std::to_string(style) + ", header " + std::to_string((n - 1) % headers + 1) +
                   ", footer " + std::to_string((n - 1) % footers + 1));
      Bulletin& b = program.doc.bulletin;
      b.Name = "NEWS";
      b.ColorMode = 'Y';
      b.ClearScreen = b.PauseAtEnd = 1;
      b.Header = BoxSettings{0x0E, 0x17, 0x0B, 0x08, static_cast<int16_t>((n - 1) % headers + 1), 2,
                             177, {"Welcome", "to the board", "", "", ""}};
      b.Footer = BoxSettings{0x9F, 0x04, 0x0C, 0x08, static_cast<int16_t>((n - 1) % footers + 1),
                             1, 176, {"Goodbye", "", "", "", ""}};
      b.BodyColor = 0x02;
      const testing::ReadScreen file = ExpectFileShowsThePreview(style, BodyFor(style));
      EXPECT_TRUE(file.cleared);
      EXPECT_EQ(file.paused, style != 6);
      if (HasFailure()) return;
    }
  }
}

// A body ending in a colour of its own codes leaves the board in that colour: the footer is
// still shown in the preview's colours, also where its first colour is the body colour. A
// smiling face (Ctrl-A) in box text and fill is shown as itself.
TEST_F(CodeSetFiles, FooterAfterTheBodysOwnCodesShowsThePreviewsColours) {
  const int footers = program.doc.footerList.count();
  const std::pair<int, std::string> bodies[] = {
      {1, "Plain\r\n@4E@Yellow on red\r\n"},
      {2, "Plain\r\n@X4EYellow on red\r\n"},
      {3, "Plain\r\n\x1b[0;1;33;41mYellow on red\r\n"},
      {4, "Plain\r\n\x01N\x01H\x01K\x01" "0Grey\r\n"},
      {5, "Plain\r\n|08|16Grey\r\n"},
      {6, "Plain\r\n\x1b[0;1;33;41mYellow on red\r\n"},
  };
  for (const auto& [style, body] : bodies) {
    for (int n = 1; n <= footers; ++n) {
      SCOPED_TRACE("style " + std::to_string(style) + ", footer " + std::to_string(n));
      Bulletin& b = program.doc.bulletin;
      b.Name = "NEWS";
      b.ColorMode = 'Y';
      b.Header = BoxSettings{0x0E, 0x17, 0x0B, 0x08, 1, 2, 177, {"Welcome", "", "", "", ""}};
      // Every colour of the footer is the body colour, so its first one is a repeat.
      b.Footer = BoxSettings{0x13, 0x13, 0x13, 0x13, static_cast<int16_t>(n), 1, 1,
                             {"smile \x01 here", "", "", "", ""}};
      b.BodyColor = 0x13;
      ExpectFileShowsThePreview(style, body);
      if (HasFailure()) return;
    }
  }
}

// The UTF-8 set's glyphs are the ones of the code page's own table for the bytes art uses.
TEST(Utf8Text, BoxAndArtBytesBecomeTheirGlyphs) {
  const std::pair<unsigned char, char32_t> glyphs[] = {
      {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xBA, U'\u2551'}, {0xB0, U'\u2591'}, {0xDB, U'\u2588'},
      {0x01, U'\u263A'}, {0x0B, U'\u2642'}, {0x1A, U'\u2192'}, {0x7F, U'\u2302'}, {0xFA, U'\u00B7'}};
  for (auto [byte, cp] : glyphs) EXPECT_EQ(Cp437ToUnicode(byte), cp) << int(byte);
}

}  // namespace
}  // namespace tk
