/*
 * Checks cell by cell what the bulletin preview and the design browser draw, and which input ends
 * them. Each test first calls WriteLibrary, which writes a four-record design file, indexes it and
 * sets the bulletin's colours and designs, and then runs a view on the scripted backend. With no
 * input queued, the wait for a key throws ScriptExhausted and the drawn screen can be read from
 * the backend. With input queued, the view returns, so the tests can look at what was consumed and
 * which design number was left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kit/kitprobe.h"
#include "render/preview.h"
#include "render_fixture.h"

namespace tk {
namespace {

using testing::At;
using testing::Blank;
using testing::Markers;
using testing::SetRow;

// A span of cells: text in one attribute.
struct Span {
  // One byte per screen column, in the display's own character codes rather than UTF-8.
  std::string text;
  // PC attribute: the low four bits are the foreground, the next three the background, and 128
  // blinks. So 0x1F is 15 on 1, and 0x8F is 15 on 0, blinking.
  int attr;
};

class Preview : public testing::InTempFolder {
 protected:
  void SetUp() override {
    // The base goes first because the tests read and write files by bare name, which must land in
    // the temporary folder.
    InTempFolder::SetUp();
    program.services.onDrawStatusLine = [this] { ++statusLines; };
    program.services.onMessageLine = [this](const std::string& m) { messages.push_back(m); };
  }
  // Record 1: a header that draws nothing; 2: a footer that draws nothing;
  // 3: a framed header "+~~~~~~~~~~+" with a fill field; 4: a one-row footer.
  void WriteLibrary() {
    DesignRecord none = Blank('H', "Nothing at all");
    DesignRecord noFooter = Blank('F', "No footer");
    // The blanks around the name are deliberate: the browser test expects them trimmed.
    DesignRecord framed = Blank('H', "  Framed  ");
    // A colour marker holds from its column until the next one: '1' covers columns 1-11 and '2'
    // only column 12.
    SetRow(framed, 1, 1, "+----------+", Markers({At(1), '1', At(12), '2'}));
    // The fill field runs from the '~' at column 2 to the closing mark at column 11, ten cells in
    // all.
    SetRow(framed, 2, 2, "|          |", Markers({At(1), '1', At(2), '~', At(11), At(12), '1'}));
    DesignRecord footer = Blank('F', "Footer rule");
    SetRow(footer, 1, 1, "==========", Markers({At(1), '3'}));
    // The order fixes the design numbers, which count within one kind: header 1 is record 1 and
    // header 2 is record 3, while footer 1 is record 2 and footer 2 is record 4.
    WriteBytes(kLibraryFile, SerializeDesignRecord(none) + SerializeDesignRecord(noFooter) +
                                 SerializeDesignRecord(framed) + SerializeDesignRecord(footer));
    // The index is built from the file just written. A failed ASSERT leaves only this helper, so
    // the calling test would go on with the bulletin unset.
    ASSERT_TRUE(BuildDesignIndex(program.doc.headerList, program.doc.footerList).ok());
    Bulletin& b = program.doc.bulletin;
    // In this order the colours are text 14, fill 7, marker '1' 15 and marker '2' 8; design 1
    // draws nothing until a test picks another.
    b.Header = BoxSettings{14, 7, 15, 8, 1, 1, 177, {}};
    b.Footer = BoxSettings{14, 7, 15, 8, 1, 1, 177, {}};
    b.BodyColor = 7;
  }
  // Runs the bulletin preview until it waits for a key, leaving its screen on the backend.
  void ShowWaiting() { EXPECT_THROW(PreviewBulletin(program), ScriptExhausted); }
  // The spans from column 1 of a screen row; the rest of the row must be blank.
  void ExpectRow(int row, const std::vector<Span>& spans, const std::string& what) {
    int col = 1;
    for (const Span& r : spans)
      for (char c : r.text) {
        const Cell cell = backend.At(row, col);
        // The cast keeps codes above 127 comparable: where char is signed, 177 would otherwise
        // arrive as -79.
        EXPECT_EQ(cell.ch, static_cast<uint8_t>(c)) << what << ", row " << row << " col " << col;
        EXPECT_EQ(cell.attr, r.attr) << what << ", row " << row << " col " << col;
        ++col;
      }
    // Past the last span only the character is compared, so a row may end in blanks of any colour.
    for (; col <= kScreenCols; ++col)
      EXPECT_EQ(backend.At(row, col).ch, ' ') << what << ", row " << row << " col " << col;
  }

  int statusLines = 0;
  std::vector<std::string> messages;
};

// A colour code stays in force across line ends, and other text between two @ signs is dropped. An
// @ without a partner stays as text, and so does a pair with ten characters between its signs.
TEST_F(Preview, BodyScanAppliesColourCodesAndDropsMacros) {
  struct Case {
    std::vector<std::string> body;
    std::vector<std::vector<Span>> rows;  // screen rows 2, 3, ...
  } cases[] = {
      {{"Hello @1F@World", "next line"}, {{{"Hello ", 0x07}, {"World", 0x1F}}, {{"next line", 0x1F}}}},
      {{"a@0@b@123@c"}, {{{"abc", 0x07}}}},
      {{"a@@b"}, {{{"ab", 0x07}}}},
      {{"@CLS@@PAUSE@x"}, {{{"x", 0x07}}}},
      {{"mail@"}, {{{"mail@", 0x07}}}},
      {{"x@y@z"}, {{{"xz", 0x07}}}},
      {{"@ABCDEFGHIJK"}, {{{"@ABCDEFGHIJK", 0x07}}}},
      {{"@ABCDEFGHIJ@K"}, {{{"@ABCDEFGHIJ@K", 0x07}}}},
      {{"end@123456789"}, {{{"end@123456789", 0x07}}}},
      {{"end@1"}, {{{"end@1", 0x07}}}},
      {{"@8F@blinks"}, {{{"blinks", 0x8F}}}},
      {{"@1e@lower case"}, {{{"lower case", 0x1E}}}},
      // Not two hex digits: dropped like a macro, the colour stays.
      {{"@1F@a@GZ@b"}, {{{"a", 0x1F}, {"b", 0x1F}}}},
      {{"tab@4E@", "@07@back"}, {{{"tab", 0x07}}, {{"back", 0x07}}}},
  };
  WriteLibrary();
  for (const Case& c : cases) {
    std::string bytes;
    for (const std::string& line : c.body) bytes += line + "\r\n";
    WriteBytes(kBodyFile, bytes);
    ShowWaiting();
    const std::string what = "body \"" + c.body[0] + "\"";
    ExpectRow(1, {}, what);  // the header draws nothing: one empty line, then the body
    for (size_t i = 0; i < c.rows.size(); ++i) ExpectRow(static_cast<int>(i) + 2, c.rows[i], what);
    // Body lines start at row 2 and one empty line follows them: two lines fill rows 2-3, row 4 is
    // empty and the prompt is on row 5.
    const int prompt = static_cast<int>(c.body.size()) + 3;
    ExpectRow(prompt, {{"Press [ENTER] or Right Mouse Button...", 0x0E}}, what);
  }
}

TEST_F(Preview, BulletinShowsHeaderBodyAndFooterAndChangesNothing) {
  WriteLibrary();
  Bulletin& b = program.doc.bulletin;
  b.Header.DesignNumber = 2;  // record 3
  b.Header.Lines[0] = "NEWS";
  b.Footer.DesignNumber = 2;  // record 4
  b.BodyColor = 0x1E;
  WriteBytes(kBodyFile, "Body\r\n");
  const Bulletin before = b;
  ShowWaiting();
  const std::string fill(1, static_cast<char>(177));
  ExpectRow(1, {{"+----------", 0x0F}, {"+", 0x08}}, "header row 1");
  // The ten cells of the field hold five fill characters, then a blank and "NEWS" in the text
  // colour.
  ExpectRow(2, {{"|", 0x0F}, {fill + fill + fill + fill + fill, 0x07}, {" NEWS", 0x0E}, {"|", 0x0F}},
            "header row 2");
  ExpectRow(3, {}, "the empty line");
  ExpectRow(4, {{"Body", 0x1E}}, "body");
  ExpectRow(5, {{"==========", 0x07}}, "footer");
  ExpectRow(6, {}, "the line before the prompt");
  ExpectRow(7, {{"Press [ENTER] or Right Mouse Button...", 0x0E}}, "prompt");
  EXPECT_EQ(b, before);
  EXPECT_EQ(statusLines, 1);
  // The view was left by an exception, so this also shows that unwinding closes the window; the
  // backend still holds the last screen drawn.
  EXPECT_EQ(KitProbe(kit).CurrentWindow(), 0) << "the preview's window is closed";
}

TEST_F(Preview, MissingBodyIsCreatedEmpty) {
  WriteLibrary();
  // With no body lines the prompt moves up to row 3.
  ShowWaiting();
  EXPECT_TRUE(FileExists(kBodyFile));
  EXPECT_EQ(ReadBytes(kBodyFile), "");
  ExpectRow(2, {}, "no body");
  ExpectRow(3, {{"Press [ENTER] or Right Mouse Button...", 0x0E}}, "prompt");
}

TEST_F(Preview, EndsOnEnterEscF1OrRightButtonAndIgnoresOtherKeys) {
  WriteLibrary();
  struct Case {
    Key key;
    bool right;
    // Whether the key ends each view: F1 ends the bulletin preview but is ignored by the browser.
    bool bulletinEnds, boxEnds;
  } cases[] = {
      {keys::Enter(), false, true, true},
      {keys::Esc(), false, true, true},
      {{}, true, true, true},
      {keys::F(1), false, true, false},
  };
  for (const Case& c : cases) {
    for (int view = 0; view < 2; ++view) {
      // A letter and F10 are ignored; the key under test ends the view or is ignored too,
      // and then Enter ends it.
      backend.Push(keys::Ascii('x')).Push(keys::F(10));
      if (c.right)
        backend.RightClick();
      else
        backend.Push(c.key);
      backend.Push(keys::Enter());
      int16_t design = 1;
      if (view == 0)
        PreviewBulletin(program);
      else
        PreviewHeaderBox(program, 14, 7, 15, 8, {}, design, 177);
      const bool ends = view == 0 ? c.bulletinEnds : c.boxEnds;
      // The last Enter tells the cases apart: it is still queued if the tested input ended the
      // view, and used up if that input was ignored.
      EXPECT_EQ(backend.Pending(), ends ? 1u : 0u) << "view " << view << " key " << int(c.key.scan);
      if (backend.Pending()) PreviewBulletin(program);  // takes the Enter left over
      EXPECT_EQ(KitProbe(kit).CurrentWindow(), 0);
    }
  }
}

TEST_F(Preview, DesignNumbersOutsideTheLibraryFallBack) {
  WriteLibrary();
  // The index of a longer library than the file now is: position 3 names record 9, which the
  // file no longer holds; position 2 is record 4.
  program.doc.headerList = DesignList{3, 4, 9};
  // Position 3 is within the list, so its length alone does not reveal the bad number; the record
  // behind it has to be missed.
  program.doc.bulletin.Header.DesignNumber = 3;
  backend.Push(keys::Enter());
  PreviewBulletin(program);
  EXPECT_EQ(program.doc.bulletin.Header.DesignNumber, 2) << "the bulletin preview falls back to 2";

  int16_t design = 1;
  program.doc.headerList = DesignList{3, 9};
  // Position 2 is now the missing record 9, and position 1 is record 3.
  design = 2;
  backend.Push(keys::Enter());
  PreviewHeaderBox(program, 14, 7, 15, 8, {}, design, 177);
  EXPECT_EQ(design, 1) << "the browser falls back to 1";
}

TEST_F(Preview, BrowserShowsTheDesignUnderItsDescription) {
  WriteLibrary();
  int16_t design = 2;
  const std::array<std::string, 5> lines = {"Lines given", "", "", "", ""};
  const Bulletin before = program.doc.bulletin;
  // The design number is passed by reference and may be changed by the view; a valid one must come
  // back as it was.
  EXPECT_THROW(PreviewHeaderBox(program, 0x1E, 0x02, 0x0C, 0x08, lines, design, '.'), ScriptExhausted);
  // The 16 rows stand centred over screen rows 5-20.
  const std::string rule(80, static_cast<char>(205));
  ExpectRow(5, {{rule, 0x0C}}, "top rule");
  ExpectRow(6, {{"Desc : Framed", 0x0F}, {" (2)", 0x07}}, "description");
  ExpectRow(7, {}, "gap");
  ExpectRow(8, {{"+----------", 0x0C}, {"+", 0x08}}, "box row 1");
  // "Lines given" is cut to "Line": as in the bulletin, five fills and a blank leave four of the
  // ten cells for text.
  ExpectRow(9, {{"|", 0x0C}, {".....", 0x02}, {" Line", 0x1E}, {"|", 0x0C}}, "box row 2");
  ExpectRow(18, {{"Press [ENTER], [ESC], or Right Mouse Button to Continue...", 0x0E}}, "prompt");
  // The bottom rule is 79 characters, one short of the top one, so column 80 must be blank.
  ExpectRow(20, {{rule.substr(1), 0x0C}}, "bottom rule");
  EXPECT_EQ(program.doc.bulletin, before);
  EXPECT_EQ(design, 2);

  backend.Push(keys::Enter());
  int16_t footer = 2;
  PreviewFooterBox(program, 7, 7, 7, 7, lines, footer, '.');
  EXPECT_EQ(footer, 2);
  EXPECT_EQ(KitProbe(kit).CurrentWindow(), 0);
}

}  // namespace
}  // namespace tk
