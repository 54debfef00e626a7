// The exports: the cell reader, the page read back against the preview's cells, the picture's
// size and pixels, the gallery of the shipped library, and the command lines that fail.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <variant>
#include <vector>

#include "automatic_support.h"
#include "document/designlib.h"
#include "services/cp437.h"
#include "render/cellgrid.h"
#include "render/export.h"
#include "render/gallery.h"
#include "render/preview.h"
#include "render_fixture.h"
#include "tempfolder.h"

namespace tk {
namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::vector<Cell>>;

// The grid as rows of 80 cells.
Rows RowsOf(const CellGrid& grid) {
  Rows rows;
  for (size_t r = 0; r < grid.rows(); ++r)
    rows.emplace_back(grid.cells.begin() + static_cast<long>(r * CellGrid::kCols),
                      grid.cells.begin() + static_cast<long>((r + 1) * CellGrid::kCols));
  return rows;
}

std::string Unescape(std::string text) {
  static const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool matched = false;
    for (const auto& [from, to] : entities)
      if (text.compare(i, std::strlen(from), from) == 0) {
        out += to;
        i += std::strlen(from);
        matched = true;
        break;
      }
    if (!matched) out += text[i++];
  }
  return out;
}

// The page read back to cells: each line of the <pre> is a row; each span's classes give its
// attribute (fN foreground, bN background, k blink), its text is UTF-8 turned back into code
// page 437. Cells after the last span are blank light grey on black.
Rows ReadPage(const std::string& page) {
  const size_t start = page.find("<pre class=\"tk\">");
  const size_t end = page.find("</pre>");
  EXPECT_NE(start, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  const std::string pre = page.substr(start + 16, end - start - 16);
  EXPECT_EQ(pre.find("<script"), std::string::npos);
  static const std::regex span("<span class=\"f([0-9]+) b([0-7])( k)?\">([^<]*)</span>");
  Rows rows;
  size_t at = 0;
  for (size_t nl; (nl = pre.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string line = pre.substr(at, nl - at);
    std::vector<Cell> row;
    std::string rest = line;
    std::smatch m;
    while (std::regex_search(rest, m, span)) {
      EXPECT_EQ(m.position(0), 0) << "text outside a span: " << line;
      const int attr = std::stoi(m[1]) | std::stoi(m[2]) << 4 | (m[3].matched ? 128 : 0);
      for (char c : Utf8ToCp437(Unescape(m[4]))) row.push_back(Cell{static_cast<uint8_t>(c), static_cast<uint8_t>(attr)});
      rest = m.suffix();
    }
    EXPECT_EQ(rest, "") << line;
    EXPECT_LE(row.size(), 80u) << line;
    row.resize(80, Cell{});
    rows.push_back(row);
  }
  return rows;
}

TEST(CellReader, PlacesCharactersAndColoursAsAnEightyColumnScreen) {
  const std::string eighty(80, 'x');
  struct Case {
    const char* what;
    std::string text;
    size_t rows;
    std::vector<std::tuple<size_t, int, Cell>> cells;  // row, column (0-based), cell
  } cases[] = {
      {"a full line and its CR LF make one row", eighty + "\r\nz", 2, {{1, 0, {'z', 7}}}},
      {"the 81st character wraps", eighty + "yz", 2, {{0, 79, {'x', 7}}, {1, 0, {'y', 7}}}},
      {"SGR parameters", "\x1b[0;1;5;33;44ma\x1b[22mb\x1b[25;39;49mc", 1,
       {{0, 0, {'a', 0x9E}}, {0, 1, {'b', 0x96}}, {0, 2, {'c', 0x07}}}},
      {"reset and background alone", "\x1b[41ma\x1b[0mb\x1b[mc", 1,
       {{0, 0, {'a', 0x47}}, {0, 1, {'b', 0x07}}, {0, 2, {'c', 0x07}}}},
      {"other sequences are consumed", "\x1b[0m\x1b[2J\x1b[Ha\x1b[5Cb", 1, {{0, 0, {'a', 7}}, {0, 1, {'b', 7}}}},
      {"an ESC that starts no sequence shows", "\x1b[1;3\r\nq\x1bx", 2,
       {{0, 0, {0x1B, 7}}, {0, 4, {'3', 7}}, {1, 1, {0x1B, 7}}}},
      {"blank lines are rows", "a\r\n\r\n\r\nb\r\n", 4, {{3, 0, {'b', 7}}, {1, 0, {' ', 7}}}},
      {"CR returns to column 1", "abc\rX", 1, {{0, 0, {'X', 7}}, {0, 1, {'b', 7}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CellGrid grid = ReadAnsiCells(c.text);
    EXPECT_EQ(grid.rows(), c.rows);
    EXPECT_FALSE(grid.cut());
    for (const auto& [row, col, cell] : c.cells) {
      ASSERT_LT(row, grid.rows());
      EXPECT_EQ(grid.at(row, col).ch, cell.ch) << row << "," << col;
      EXPECT_EQ(grid.at(row, col).attr, cell.attr) << row << "," << col;
    }
  }
  std::string many;
  for (int i = 0; i < 30; ++i) many += "line\r\n";
  const CellGrid cut = ReadAnsiCells(many, 10);
  EXPECT_EQ(cut.rows(), 10u);
  EXPECT_EQ(cut.neededRows, 30u);
  EXPECT_NE(CutMessage({"X.png", cut.rows(), cut.neededRows}).find("30 rows"), std::string::npos);

  // A writer that hands its rows over as it goes gives the same rows, none kept, the blank
  // ones and those before a cut included.
  std::vector<std::pair<std::string, size_t>> texts = {{many, 10}, {many, 100}};
  for (const Case& c : cases) texts.emplace_back(c.text, 100);
  texts.emplace_back("a\r\n\r\n" + eighty + eighty + "\r\n\r\n", 100);
  for (const auto& [text, limit] : texts) {
    SCOPED_TRACE(text);
    const CellGrid kept = ReadAnsiCells(text, limit);
    std::vector<Cell> handed;
    CellWriter writer(limit, [&](const Cell* row) { handed.insert(handed.end(), row, row + CellGrid::kCols); });
    writer.Text(text);
    const CellGrid streamed = writer.Take();
    EXPECT_EQ(streamed.rows(), 0u);
    EXPECT_EQ(streamed.neededRows, kept.neededRows);
    EXPECT_TRUE(handed == kept.cells);
  }
}

// Text arrives in pieces (the box renderer puts a character at a time) between colours set by
// attribute: the cells are those of the pieces written one after another with the colours'
// ANSI codes between them, a repeated colour writing no code.
TEST(CellWriter, PiecesAndColoursDrawAsTheDisplayTextWould) {
  struct Case {
    const char* what;
    std::vector<std::variant<std::string, int>> steps;  // text, or a colour set
    std::string cells;                                   // row 1's characters
    std::vector<uint8_t> attrs;                          // their attributes
  } cases[] = {
      {"a sequence runs on into the next piece", {std::string("\x1b"), std::string("[3"), std::string("1ma")}, "a", {0x04}},
      {"a colour ends an unfinished sequence", {std::string("\x1b[1"), 0x1E, std::string("b")}, "\x1b[1b", {7, 7, 7, 0x1E}},
      {"the end shows an unfinished one", {std::string("c\x1b[")}, "c\x1b[", {7, 7, 7}},
      {"a repeated colour keeps what the text set", {0x1E, std::string("\x1b[31md"), 0x1E, std::string("e"), 0x07, std::string("f")},
       "def", {0x1C, 0x1C, 0x07}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CellWriter writer;
    for (const auto& step : c.steps) {
      if (const auto* text = std::get_if<std::string>(&step)) writer.Text(*text);
      else writer.SetAttr(std::get<int>(step));
    }
    const CellGrid grid = writer.Take();
    ASSERT_EQ(grid.rows(), 1u);
    for (size_t i = 0; i < c.cells.size(); ++i) {
      EXPECT_EQ(grid.at(0, static_cast<int>(i)).ch, static_cast<uint8_t>(c.cells[i])) << i;
      EXPECT_EQ(grid.at(0, static_cast<int>(i)).attr, c.attrs[i]) << i;
    }
    EXPECT_EQ(grid.at(0, static_cast<int>(c.cells.size())), Cell{});
  }
}

class Export : public testing::InTempFolder {
 protected:
  // A framed two-row header (record 1) and a one-row footer (record 2).
  void SetUp() override {
    InTempFolder::SetUp();
    DesignRecord framed = testing::Blank('H', "Framed");
    testing::SetRow(framed, 1, 1, "+----------+", testing::Markers({testing::At(1), '1', testing::At(12), '2'}));
    testing::SetRow(framed, 2, 2, "|          |",
                    testing::Markers({testing::At(1), '1', testing::At(2), '~', testing::At(11), testing::At(12), '1'}));
    DesignRecord footer = testing::Blank('F', "Rule");
    testing::SetRow(footer, 1, 1, "==========", testing::Markers({testing::At(1), '3'}));
    WriteBytes(kLibraryFile, SerializeDesignRecord(framed) + SerializeDesignRecord(footer));
    ASSERT_TRUE(BuildDesignIndex(program.doc.headerList, program.doc.footerList).ok());
    Bulletin& b = program.doc.bulletin;
    b.Name = "ALLPAIRS";
    b.ColorMode = 'Y';
    b.Header = BoxSettings{14, 7, 15, 8, 1, 1, 177, {}};
    b.Header.Lines[0] = "<NEWS> & \"more\"";
    b.Footer = BoxSettings{14, 7, 15, 8, 1, 1, 177, {}};
    b.BodyColor = 7;
  }

  // Every pair of foreground (16) and background (8): one line per foreground; then every
  // background under blinking yellow, and text the page must escape.
  static std::string AllPairsBody() {
    static const char* hex = "0123456789ABCDEF";
    std::string body;
    for (int fg = 0; fg < 16; ++fg) {
      for (int bg = 0; bg < 8; ++bg) body += std::string("@") + hex[bg] + hex[fg] + "@P" + hex[bg];
      body += "\r\n";
    }
    for (int bg = 8; bg < 16; ++bg) body += std::string("@") + hex[bg] + "E@Bl";
    body += "\r\n@07@<script>&amp;\"\xB0\xB1\xB2\xDB\xC9\xCD\xBB\x01\x7F\r\n";
    return body;
  }
};

TEST_F(Export, PageShowsThePreviewsCellsForEveryColourPairAndBlink) {
  WriteBytes(kBodyFile, AllPairsBody());
  const CellGrid grid = BulletinCells(program);
  const Rows page = ReadPage(HtmlPage(grid, program.doc.bulletin.Name));
  EXPECT_EQ(page, RowsOf(grid)) << "the page holds the grid's cells";
  // The export writes the same page row by row.
  const ExportResult written = ExportBulletin(program, ExportFormat::Html, "ALLPAIRS.html", false);
  EXPECT_EQ(ReadBytes("ALLPAIRS.html"), HtmlPage(grid, program.doc.bulletin.Name));
  EXPECT_EQ(written.rows, grid.rows());

  const Bulletin before = program.doc.bulletin;
  const int16_t style = program.doc.settings.CodeStyle;
  EXPECT_THROW(PreviewBulletin(program), ScriptExhausted);
  EXPECT_EQ(program.doc.bulletin, before);
  EXPECT_EQ(program.doc.settings.CodeStyle, style);
  // header 2 rows, the empty line, 18 body lines, the footer and the empty line after it
  ASSERT_EQ(page.size(), 23u);
  std::set<int> attrs;
  for (size_t r = 0; r < page.size(); ++r)
    for (int c = 0; c < kScreenCols; ++c) {
      const Cell shown = backend.At(static_cast<int>(r) + 1, c + 1);
      EXPECT_EQ(page[r][static_cast<size_t>(c)].ch, shown.ch) << "row " << r + 1 << " col " << c + 1;
      EXPECT_EQ(page[r][static_cast<size_t>(c)].attr, shown.attr) << "row " << r + 1 << " col " << c + 1;
      attrs.insert(page[r][static_cast<size_t>(c)].attr);
    }
  for (int attr = 0; attr < 128; ++attr) EXPECT_TRUE(attrs.count(attr)) << "pair " << attr;
  for (int bg = 0; bg < 8; ++bg) EXPECT_TRUE(attrs.count(128 | bg << 4 | 14)) << "blink on " << bg;
}

TEST_F(Export, PageIsSelfContainedWithTheSixteenColoursAndQuietBlink) {
  WriteBytes(kBodyFile, AllPairsBody());
  const std::string page = HtmlPage(BulletinCells(program), "A<B>");
  const char* expected[] = {
      "<meta charset=\"utf-8\">", "<title>A&lt;B&gt;</title>", ".f6 { color: #aa5500; }",
      ".f12 { color: #ff5555; }", ".b1 { background: #0000aa; }", "@keyframes tk-blink",
      "@media (prefers-reduced-motion: reduce) { .k { animation: none; } }", "monospace",
      "&lt;script&gt;&amp;amp;&quot;\u2591\u2592\u2593\u2588\u2554\u2550\u2557\u263A\u2302"};
  for (const char* text : expected) EXPECT_NE(page.find(text), std::string::npos) << text;
  for (const char* outside : {"<script", "<link", "src=", "url("}) EXPECT_EQ(page.find(outside), std::string::npos) << outside;
}

TEST_F(Export, PlainBulletinKeepsItsBodyAsTyped) {
  program.doc.bulletin.ColorMode = 'N';
  WriteBytes(kBodyFile, "@1E@typed\r\n");
  const CellGrid grid = BulletinCells(program);
  ASSERT_GE(grid.rows(), 4u);
  EXPECT_EQ(grid.at(3, 0).ch, '@');
  for (const Cell& c : grid.cells) EXPECT_EQ(c.attr, 7);
}

// The page draws the body as the preview reads it in the code style: codes of another set,
// ANSI sequences in an @X bulletin among them, show as typed.
TEST_F(Export, BodyCodesOfAnotherSetShowAsThePreviewShowsThem) {
  for (int style : {1, 2, 4, 5}) {
    SCOPED_TRACE("style " + std::to_string(style));
    program.doc.settings.CodeStyle = static_cast<int16_t>(style);
    WriteBytes(kBodyFile, "a \x1b[31m b\r\n");
    const CellGrid grid = BulletinCells(program);
    EXPECT_THROW(PreviewBulletin(program), ScriptExhausted);
    ASSERT_GE(grid.rows(), 4u);
    for (int c = 0; c < kScreenCols; ++c) {
      EXPECT_EQ(grid.at(3, c).ch, backend.At(4, c + 1).ch) << "col " << c + 1;
      EXPECT_EQ(grid.at(3, c).attr, backend.At(4, c + 1).attr) << "col " << c + 1;
    }
    EXPECT_EQ(grid.at(3, 2).ch, 0x1B);
    EXPECT_EQ(grid.at(3, 8).attr, 0x07) << "b";
  }
}

struct Picture {
  png_uint_32 width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(png_uint_32 x, png_uint_32 y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return static_cast<uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  }
};

Picture Decode(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return p;
  image.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return p;
  p.width = image.width;
  p.height = image.height;
  return p;
}

// The picture of the cells, drawn without a complaint, eighty columns of nine pixels wide.
Picture DrawnPicture(const CellGrid& grid, bool ice) {
  std::string error;
  Picture p = Decode(PngImage(grid, ice, error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(p.width, 80u * 9);
  return p;
}

TEST(Picture, EightyColumnsOfNinePixelsRowsOfSixteenInThePcColours) {
  // Row 1: a full block in bright red, a blank on blue, a blinking blank on red, a full row;
  // row 2 blank; row 3 one character.
  const std::string text = "\x1b[0;1;31;40m\xDB\x1b[0;37;44m \x1b[0;5;37;41m \x1b[0m" + std::string(77, '-') +
                           "\r\n\r\n\x1b[0;32mg\r\n";
  const CellGrid grid = ReadAnsiCells(text);
  ASSERT_EQ(grid.rows(), 3u);
  for (bool ice : {false, true}) {
    SCOPED_TRACE(ice ? "iCE colours" : "blink");
    const Picture p = DrawnPicture(grid, ice);
    EXPECT_EQ(p.height, 3u * 16);
    if (p.rgb.empty()) continue;
    EXPECT_EQ(p.At(3, 8), 0xFF5555u) << "the block's foreground";
    EXPECT_EQ(p.At(9 + 4, 8), 0x0000AAu) << "the blank's background";
    EXPECT_EQ(p.At(18 + 4, 8), ice ? 0xFF5555u : 0xAA0000u) << "blink's background";
    EXPECT_EQ(p.At(4, 16 + 8), 0x000000u) << "the blank row";
  }
}

TEST(Picture, BlinkingBlanksOnBlackEndingARowAreBrightBlackWithIce) {
  const CellGrid grid = ReadAnsiCells("x\x1b[0;5;37;40m   \r\n");
  std::string error;
  const Picture p = Decode(PngImage(grid, true, error));
  EXPECT_EQ(error, "");
  ASSERT_FALSE(p.rgb.empty());
  EXPECT_EQ(p.At(9 + 4, 8), 0x555555u) << "a blinking blank's ground";
  EXPECT_EQ(p.At(27 + 4, 8), 0x555555u) << "the last one's";
  EXPECT_EQ(p.At(36 + 4, 8), 0x000000u) << "after the row's text";
}

// A picture taller than the rows the drawing library is given at a time: each row stands where
// the whole text puts it, in its colours, rows left blank and the picture ending with the last
// row drawn on (blank rows after it are no part of it), with iCE colours too.
TEST(Picture, RowsStandInPlaceAcrossAPictureOfManyBands) {
  std::string text;
  const size_t rows = 150, drawn = 141;
  auto blank = [](size_t r) { return (r >= 60 && r < 100) || r >= 141; };
  for (size_t r = 0; r < rows; ++r) {
    if (!blank(r)) {
      // A full block in colour r % 15 + 1 at column r % 79, a blinking blank on cyan at the end.
      text += "\x1b[0m" + std::string(r % 79, ' ') + "\x1b[0;" + (r % 15 + 1 >= 8 ? "1;" : "") + "3" +
              "04261537"[(r % 15 + 1) & 7] + "m\xDB\x1b[0;5;46m ";
    }
    text += "\r\n";
  }
  const CellGrid grid = ReadAnsiCells(text);
  ASSERT_EQ(grid.rows(), rows);
  static constexpr uint32_t kPc[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (bool ice : {false, true}) {
    SCOPED_TRACE(ice ? "iCE colours" : "blink");
    const Picture p = DrawnPicture(grid, ice);
    ASSERT_EQ(p.height, drawn * 16);
    for (size_t r = 0; r < drawn; ++r) {
      const png_uint_32 y = static_cast<png_uint_32>(r * 16 + 8), x = static_cast<png_uint_32>(r % 79 * 9);
      if (blank(r)) {
        EXPECT_EQ(p.At(x + 4, y), 0u) << "row " << r;
        continue;
      }
      EXPECT_EQ(p.At(x + 4, y), kPc[r % 15 + 1]) << "row " << r << "'s block";
      EXPECT_EQ(p.At(x + 9 + 4, y), ice ? 0x55FFFFu : 0x00AAAAu) << "row " << r << "'s blank";
      EXPECT_EQ(p.At((x + 18 + 4) % 720, y), 0u) << "row " << r << " after its text";
    }
  }
}

// The drawing program refuses what tesserak would never send it with a line on its standard
// error and a status, and writes no picture.
TEST(Picture, TheDrawingProgramRefusesABrokenTextWithOneLine) {
  struct Case {
    const char* args;
    const char* input;
    int status;
    const char* says;
  } cases[] = {
      {"", "", 2, "Usage: tesserak-draw [--ice] ROWS"},
      {"0", "", 2, "Usage: tesserak-draw [--ice] ROWS"},
      {"3 4", "", 2, "Usage: tesserak-draw [--ice] ROWS"},
      {"3", "", 1, "the picture's text ended after 0 of its 3 rows"},
      {"3", "x\n", 1, "the picture's text holds no band length where one begins"},
      {"3", "9\nabc", 1, "the picture's text ends inside a band"},
      {"40", "1\nA", 1, "the picture's text ended after 32 of its 40 rows"},
  };
  const std::string program = std::string(TK_BINARY_DIR) + "/tesserak-draw";
  tk::testing::TempFolder folder("tk-draw");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args) + " <" + c.input);
    const std::string in = (folder.path() / "in").string(), out = (folder.path() / "out").string(),
                      err = (folder.path() / "err").string();
    autorun::Write(in, c.input);
    const int status = std::system(("'" + program + "' " + c.args + " <'" + in + "' >'" + out + "' 2>'" + err + "'").c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
    EXPECT_NE(autorun::Read(err).find(c.says), std::string::npos) << autorun::Read(err);
    EXPECT_EQ(autorun::Read(out).find("IEND"), std::string::npos);
  }
}

TEST_F(Export, TooLongForOnePictureIsCut) {
  std::string body;
  for (size_t i = 0; i < kPngMaxRows + 10; ++i) body += "line\r\n";
  WriteBytes(kBodyFile, body);
  const ExportResult result = ExportBulletin(program, ExportFormat::Png, "LONG.png", false);
  EXPECT_EQ(result.rows, kPngMaxRows);
  EXPECT_EQ(result.needed, kPngMaxRows + 10 + 5) << "two header rows, an empty line, the footer, an empty line";
  const Picture p = Decode(ReadBytes("LONG.png"));
  EXPECT_EQ(p.height, kPngMaxRows * 16);
  EXPECT_NE(CutMessage(result).find("LONG.png"), std::string::npos);
}

// A picture that cannot be written while it comes back from the drawing program fails naming the
// file; the drawing program is ended and waited for, and nothing is left of the picture.
TEST_F(Export, APictureThatCannotBeWrittenEndsTheDrawingAndLeavesNoFile) {
  std::string body;
  for (size_t i = 0; i < 2000; ++i) body += "@0E@line " + std::to_string(i) + " of a long body\r\n";
  WriteBytes(kBodyFile, body);
  SetFaultHook([](FileOp op, const std::string& p) {
    return op == FileOp::Write && p.find("FULL.png") != std::string::npos ? ENOSPC : 0;
  });
  try {
    ExportBulletin(program, ExportFormat::Png, "FULL.png", false);
    ADD_FAILURE() << "the export did not fail";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file, "FULL.png");
  }
  SetFaultHook(nullptr);
  EXPECT_FALSE(std::filesystem::exists("FULL.png"));
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a drawing program was left behind";
  EXPECT_EQ(errno, ECHILD);
}

// The captions of a gallery page, in page order.
std::vector<std::string> Captions(const Rows& rows) {
  std::vector<std::string> captions;
  for (const auto& row : rows) {
    std::string text;
    for (const Cell& c : row) text += static_cast<char>(c.ch);
    text = TrimRight(text);
    if (text.rfind("Header ", 0) == 0 || text.rfind("Footer ", 0) == 0) captions.push_back(text);
  }
  return captions;
}

// The gallery's title breaks between words when a long library name makes it longer than a row.
TEST(Gallery, ALongTitleBreaksBetweenWords) {
  const std::string library = "/srv/bbs/designs/TESSERA2.TDL";
  const CellGrid grid = GalleryCells({}, {}, library, static_cast<size_t>(-1));
  auto row = [&](size_t r) {
    std::string text;
    for (int c = 0; c < CellGrid::kCols; ++c) text += static_cast<char>(grid.at(r, c).ch);
    return TrimRight(text);
  };
  EXPECT_EQ(row(0), "Tesserak design gallery: " + library + " - 0 header and 0 footer");
  EXPECT_EQ(row(1), "designs");
}

class Commands : public autorun::AutomaticRun {};

TEST_F(Commands, GalleryOfTheShippedLibraryShowsEveryDesignInListOrder) {
  ASSERT_EQ(Run("--gallery gallery.html"), 0) << Err();
  const Rows rows = ReadPage(autorun::Read(dir_ / "gallery.html"));
  std::vector<std::string> expected;
  {
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    DesignList headers, footers;
    ASSERT_TRUE(BuildDesignIndex(headers, footers).ok());
    DesignDescriptions headerDescriptions(headers), footerDescriptions(footers);
    fs::current_path(old);
    ASSERT_GT(headers.count(), 1);
    ASSERT_GT(footers.count(), 1);
    for (int i = 1; i <= headers.count(); ++i)
      expected.push_back(TrimRight(GalleryCaption('H', i, headerDescriptions.At(i))));
    for (int i = 1; i <= footers.count(); ++i)
      expected.push_back(TrimRight(GalleryCaption('F', i, footerDescriptions.At(i))));
  }
  EXPECT_EQ(Captions(rows), expected);
  // Under each caption stands its drawing: a row that is not blank before the next caption.
  size_t drawn = 0;
  for (size_t r = 0; r + 1 < rows.size(); ++r) {
    const std::vector<std::string> one = Captions({rows[r]});
    if (one.empty()) continue;
    bool ink = false;
    for (size_t q = r + 1; q < rows.size() && Captions({rows[q]}).empty(); ++q)
      for (const Cell& c : rows[q]) ink = ink || c.ch != ' ' || (c.attr & 0x70) != 0;
    drawn += ink;
  }
  EXPECT_EQ(drawn, expected.size());

  ASSERT_EQ(Run("--gallery gallery.png"), 0) << Err();
  const Picture p = Decode(autorun::Read(dir_ / "gallery.png"));
  EXPECT_EQ(p.width, 720u);
  EXPECT_EQ(p.height, rows.size() * 16);
}

TEST_F(Commands, ExportsFromTheCommandLineAndBesideAnAutomaticRun) {
  autorun::Write(dir_ / "NEWS.TK", autorun::Bulletin21("NEWS", 0, "Body @1E@line\r\n"));
  ASSERT_EQ(Run("/ANEWS /EHTML /EPNG=Web.png"), 0) << Err();
  EXPECT_TRUE(fs::exists(dir_ / "NEWS.BBS"));
  EXPECT_TRUE(fs::exists(dir_ / "NEWS.html"));
  EXPECT_TRUE(fs::exists(dir_ / "Web.png")) << "the file keeps its letter case";
  const Rows page = ReadPage(autorun::Read(dir_ / "NEWS.html"));
  ASSERT_GE(page.size(), 5u);
  EXPECT_EQ(page[4][5].ch, 'l');
  EXPECT_EQ(page[4][5].attr, 0x1E) << "the body's codes read as the display file's board reads them";
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "Exported NEWS.html"), log.end());

  fs::remove(dir_ / "NEWS.BBS");
  const std::string stored = autorun::Read(dir_ / "NEWS.TK");
  ASSERT_EQ(Run("--export html news page.html"), 0) << Err();
  EXPECT_EQ(ReadPage(autorun::Read(dir_ / "page.html")), page);
  EXPECT_FALSE(fs::exists(dir_ / "NEWS.BBS")) << "--export saves nothing";
  EXPECT_EQ(autorun::Read(dir_ / "NEWS.TK"), stored);
  ASSERT_EQ(Run("--export PNG NEWS.TK --ice"), 0) << Err();
  EXPECT_EQ(Decode(autorun::Read(dir_ / "NEWS.png")).width, 720u);
}

TEST_F(Commands, BadInputIsOneLineNamingTheFileAndAStatus) {
  autorun::Write(dir_ / "NEWS.TK", autorun::Bulletin21("NEWS", 0, "Body\r\n"));
  struct Case {
    std::string args;
    int status;
    std::string named;
    std::string notWritten;
  } cases[] = {
      {"--export gif NEWS", 2, "gif", "NEWS.gif"},
      {"--export html", 2, "--export FORMAT NAME", ""},
      {"--export html MISSING", 4, "MISSING.TK", "MISSING.html"},
      {"--export html NEWS no/such/folder/x.html", 4, "no/such/folder/x.html", ""},
      {"/ANEWS /EGIF", 2, "/EGIF", "NEWS.BBS"},
      {"/ANEWS /EHTML=no/such/folder/x.html", 5, "no/such/folder/x.html", ""},
      {"--gallery out.gif", 2, "out.gif", "out.gif"},
      {"--gallery out.html missing.tdl", 1, "missing.tdl", "out.html"},
      {"--gallery no/such/folder/g.html", 4, "no/such/folder/g.html", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run(c.args), c.status);
    const std::vector<std::string> lines = autorun::Lines(Err());
    ASSERT_EQ(lines.size(), 1u) << Err();
    EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
    if (!c.notWritten.empty()) {
      EXPECT_FALSE(fs::exists(dir_ / c.notWritten));
    }
  }
}

}  // namespace
}  // namespace tk
