#include "render/export.h"

#include <ansilove.h>
#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <cstring>

#include "document/body.h"
#include "services/cp437.h"
#include "render/boxrender.h"
#include "render/preview.h"

namespace tk {

namespace {

constexpr const char* kPcColours[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

void AppendEscaped(std::string& out, unsigned char ch) {
  switch (ch) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += Utf8Of(Cp437ToUnicode(ch));
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) AppendEscaped(out, c);
  return out;
}

std::string ClassesOf(int attr) {
  std::string c = "f" + std::to_string(attr & 15) + " b" + std::to_string((attr >> 4) & 7);
  if (attr & 128) c += " k";
  return c;
}

}  // namespace

std::optional<ExportFormat> ParseExportFormat(std::string_view word) {
  const std::string w = UpperCase(std::string(word));
  if (w == "HTML") return ExportFormat::Html;
  if (w == "PNG") return ExportFormat::Png;
  return std::nullopt;
}

const char* ExtensionOf(ExportFormat format) { return format == ExportFormat::Html ? "html" : "png"; }

namespace {

// Draws the bulletin into the writer (see BulletinCells).
CellGrid DrawBulletinCells(Program& program, CellWriter& cells, int bodyReadLocation) {
  Bulletin& b = program.doc.bulletin;
  // A "B" bulletin shows its coloured file; a plain one its body as typed, codes and all.
  const bool plain = UpperChar(b.ColorMode) == 'N';
  const DesignRecord header = LookupDesign(program.doc.headerList, 'H', b.Header.DesignNumber, 2);
  const DesignRecord footer = LookupDesign(program.doc.footerList, 'F', b.Footer.DesignNumber, 2);
  CellSink sink(cells, plain);
  DrawBulletin(b, sink, header, footer, plain ? 0 : program.doc.settings.CodeStyle,
               [&] { return OpenBody(program, bodyReadLocation); });
  sink.EndLine();
  return cells.Take();
}

std::string HtmlHead(std::string_view title) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      Escaped(title) +
      "</title>\n<style>\n"
      "body { background: #000; margin: 1em; }\n"
      // Fonts that hold the box-drawing and block characters of code page 437.
      "pre.tk { font-family: \"DejaVu Sans Mono\", \"Cascadia Mono\", Consolas, \"Liberation Mono\", "
      "\"Noto Sans Mono\", Menlo, \"Courier New\", monospace; font-size: 16px; line-height: 1; "
      "color: #aaaaaa; background: #000; margin: 0; white-space: pre; }\n";
  for (int i = 0; i < 16; ++i)
    page += ".f" + std::to_string(i) + " { color: " + kPcColours[i] + "; }\n";
  for (int i = 0; i < 8; ++i)
    page += ".b" + std::to_string(i) + " { background: " + kPcColours[i] + "; }\n";
  page +=
      ".k { animation: tk-blink 1.066s step-end infinite; }\n"
      "@keyframes tk-blink { 50% { color: transparent; } }\n"
      "@media (prefers-reduced-motion: reduce) { .k { animation: none; } }\n"
      "</style>\n</head>\n<body>\n<pre class=\"tk\">";
  return page;
}

constexpr std::string_view kHtmlEnd = "</pre>\n</body>\n</html>\n";

// One row of kCols cells, its runs of one colour each a span, blanks at its end left out.
void AppendHtmlRow(std::string& page, const Cell* row) {
  int last = CellGrid::kCols;
  while (last > 0 && row[last - 1] == Cell{}) --last;
  for (int c = 0; c < last;) {
    const int attr = row[c].attr;
    int end = c;
    while (end < last && row[end].attr == attr) ++end;
    page += "<span class=\"" + ClassesOf(attr) + "\">";
    for (; c < end; ++c) AppendEscaped(page, row[c].ch);
    page += "</span>";
  }
  page += '\n';
}

}  // namespace

CellGrid BulletinCells(Program& program, size_t maxRows, int bodyReadLocation) {
  CellWriter cells(maxRows);
  return DrawBulletinCells(program, cells, bodyReadLocation);
}

std::string HtmlPage(const CellGrid& grid, std::string_view title) {
  std::string page = HtmlHead(title);
  for (size_t r = 0; r < grid.rows(); ++r) AppendHtmlRow(page, &grid.at(r, 0));
  page += kHtmlEnd;
  return page;
}

// The drawing library and the dozens of image libraries it brings along are loaded only when a
// picture is drawn: linked into the program, they were loaded by every automatic run, which then
// took several times as long to start and three times the memory.
struct Ansilove {
  int (*init)(ansilove_ctx*, ansilove_options*) = nullptr;
  int (*ansi)(ansilove_ctx*, ansilove_options*) = nullptr;
  char* (*error)(ansilove_ctx*) = nullptr;
  int (*clean)(ansilove_ctx*) = nullptr;
  std::string failure;  // why the library is not there, when it is not

  static const Ansilove& Get() {
    static const Ansilove library = Load();
    return library;
  }

 private:
  static Ansilove Load() {
    Ansilove a;
    void* handle = ::dlopen("libansilove.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!handle) handle = ::dlopen("libansilove.so", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      a.failure = std::string("the drawing library libansilove cannot be loaded (") +
                  (why ? why : "not found") + "); install libansilove1";
      return a;
    }
    a.init = reinterpret_cast<decltype(a.init)>(::dlsym(handle, "ansilove_init"));
    a.ansi = reinterpret_cast<decltype(a.ansi)>(::dlsym(handle, "ansilove_ansi"));
    a.error = reinterpret_cast<decltype(a.error)>(::dlsym(handle, "ansilove_error"));
    a.clean = reinterpret_cast<decltype(a.clean)>(::dlsym(handle, "ansilove_clean"));
    if (!a.init || !a.ansi || !a.error || !a.clean)
      a.failure = "the drawing library libansilove lacks the functions this program draws with";
    return a;
  }
};

namespace {

// Draws the ANSI text as a picture and hands its PNG bytes to put while the library still holds
// them (no copy of the picture is made); false with the library's message in error.
bool DrawPicture(std::string ansi, bool ice, const std::function<void(std::string_view)>& put,
                 std::string& error) {
  // An empty text is no picture to the library; one blank row is.
  if (ansi.empty()) ansi = " ";
  const Ansilove& library = Ansilove::Get();
  if (!library.failure.empty()) {
    error = library.failure;
    return false;
  }
  ansilove_ctx ctx;
  ansilove_options options;
  if (library.init(&ctx, &options) != 0) {
    error = "the drawing library could not start";
    return false;
  }
  ctx.buffer = reinterpret_cast<uint8_t*>(ansi.data());
  ctx.length = ansi.size();
  ctx.maplen = ansi.size();
  options.columns = CellGrid::kCols;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 9;
  options.icecolors = ice;
  const bool drawn = library.ansi(&ctx, &options) == 0 && ctx.png.buffer && ctx.png.length > 0;
  if (!drawn) {
    const char* message = library.error(&ctx);
    error = message ? message : "the drawing library failed";
  }
  // The text is ours; the library frees only what it made, also when put throws.
  ctx.buffer = nullptr;
  ctx.maplen = 0;
  struct Clean {
    const Ansilove& library;
    ansilove_ctx& ctx;
    ~Clean() { library.clean(&ctx); }
  } clean{library, ctx};
  if (drawn) put(std::string_view(reinterpret_cast<const char*>(ctx.png.buffer), static_cast<size_t>(ctx.png.length)));
  return drawn;
}

// Draws the ANSI text and writes the picture to outName (replaced whole, or left as it was).
void WritePicture(std::string ansi, bool ice, const std::string& outName) {
  std::string error;
  const bool drawn = DrawPicture(std::move(ansi), ice, [&](std::string_view png) {
    OutFile out(outName, OutFile::Mode::Replace, loc::kExportWrite);
    out.Write(png);
    out.Commit();
  }, error);
  if (!drawn) throw FileError(kErrBadValue, loc::kExportWrite, outName, "no picture drawn: " + error);
}

}  // namespace

std::string PngImage(const CellGrid& grid, bool ice, std::string& error) {
  std::string png;
  DrawPicture(AnsiOfCells(grid), ice, [&](std::string_view bytes) { png.assign(bytes); }, error);
  return png;
}

ExportResult WriteCells(const CellGrid& grid, ExportFormat format, const std::string& outName,
                        std::string_view title, bool ice) {
  if (format == ExportFormat::Png) {
    WritePicture(AnsiOfCells(grid), ice, outName);
  } else {
    OutFile out(outName, OutFile::Mode::Replace, loc::kExportWrite);
    out.Write(HtmlPage(grid, title));
    out.Commit();
  }
  return ExportResult{outName, grid.rows(), grid.neededRows};
}

ExportResult ExportBulletin(Program& program, ExportFormat format, const std::string& outName,
                            bool ice) {
  if (format == ExportFormat::Html) {
    // The page is written row by row as the rows are drawn: no body is too long for memory.
    OutFile out(outName, OutFile::Mode::Replace, loc::kExportWrite);
    out.Write(HtmlHead(TrimRight(program.doc.bulletin.Name)));
    std::string row;
    CellWriter cells(static_cast<size_t>(-1), [&](const Cell* cellsOfRow) {
      row.clear();
      AppendHtmlRow(row, cellsOfRow);
      out.Write(row);
    });
    const size_t rows = DrawBulletinCells(program, cells, loc::kExportBody).neededRows;
    out.Write(kHtmlEnd);
    out.Commit();
    return ExportResult{outName, rows, rows};
  }
  // The cells go as soon as their text is made: the library's picture is the largest thing.
  std::string ansi;
  ExportResult result{outName, 0, 0};
  {
    const CellGrid grid = BulletinCells(program, kPngMaxRows);
    ansi = AnsiOfCells(grid);
    result.rows = grid.rows();
    result.needed = grid.neededRows;
  }
  WritePicture(std::move(ansi), ice, outName);
  return result;
}

std::string CutMessage(const ExportResult& result) {
  if (result.needed <= result.rows) return {};
  return result.file + ": the bulletin has " + std::to_string(result.needed) +
         " rows; the picture shows the first " + std::to_string(result.rows) +
         " (one picture holds at most " + std::to_string(kPngMaxRows) + ")";
}

}  // namespace tk
