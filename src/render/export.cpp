#include "render/export.h"

#include <ansilove.h>
#include <dlfcn.h>

#include <cstdlib>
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

CellGrid BulletinCells(Program& program, size_t maxRows, int bodyReadLocation) {
  Bulletin& b = program.doc.bulletin;
  // A "B" bulletin shows its coloured file; a plain one its body as typed, codes and all.
  const bool plain = UpperChar(b.ColorMode) == 'N';
  const DesignRecord header = LookupDesign(program.doc.headerList, 'H', b.Header.DesignNumber, 2);
  const DesignRecord footer = LookupDesign(program.doc.footerList, 'F', b.Footer.DesignNumber, 2);
  CellWriter cells(maxRows);
  CellSink sink(cells, plain);
  DrawBulletin(b, sink, header, footer, plain ? 0 : program.doc.settings.CodeStyle,
               [&] { return OpenBody(program, bodyReadLocation); });
  sink.EndLine();
  return cells.Take();
}

std::string HtmlPage(const CellGrid& grid, std::string_view title) {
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
  for (size_t r = 0; r < grid.rows(); ++r) {
    int last = CellGrid::kCols;
    while (last > 0 && grid.at(r, last - 1) == Cell{}) --last;
    for (int c = 0; c < last;) {
      const int attr = grid.at(r, c).attr;
      int end = c;
      while (end < last && grid.at(r, end).attr == attr) ++end;
      page += "<span class=\"" + ClassesOf(attr) + "\">";
      for (; c < end; ++c) AppendEscaped(page, grid.at(r, c).ch);
      page += "</span>";
    }
    page += '\n';
  }
  page += "</pre>\n</body>\n</html>\n";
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

std::string PngImage(const CellGrid& grid, bool ice, std::string& error) {
  std::string ansi = AnsiOfCells(grid);
  // An empty text is no picture to the library; one blank row is.
  if (ansi.empty()) ansi = " ";
  const Ansilove& library = Ansilove::Get();
  if (!library.failure.empty()) {
    error = library.failure;
    return {};
  }
  ansilove_ctx ctx;
  ansilove_options options;
  if (library.init(&ctx, &options) != 0) {
    error = "the drawing library could not start";
    return {};
  }
  ctx.buffer = reinterpret_cast<uint8_t*>(ansi.data());
  ctx.length = ansi.size();
  ctx.maplen = ansi.size();
  options.columns = CellGrid::kCols;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 9;
  options.icecolors = ice;
  std::string png;
  if (library.ansi(&ctx, &options) == 0 && ctx.png.buffer && ctx.png.length > 0) {
    png.assign(reinterpret_cast<const char*>(ctx.png.buffer), static_cast<size_t>(ctx.png.length));
  } else {
    const char* message = library.error(&ctx);
    error = message ? message : "the drawing library failed";
  }
  // The text is ours; the library frees only what it made.
  ctx.buffer = nullptr;
  ctx.maplen = 0;
  library.clean(&ctx);
  return png;
}

ExportResult WriteCells(const CellGrid& grid, ExportFormat format, const std::string& outName,
                        std::string_view title, bool ice) {
  std::string bytes;
  if (format == ExportFormat::Html) {
    bytes = HtmlPage(grid, title);
  } else {
    std::string error;
    bytes = PngImage(grid, ice, error);
    if (bytes.empty()) throw FileError(kErrBadValue, loc::kExportWrite, outName, "no picture drawn: " + error);
  }
  OutFile out(outName, OutFile::Mode::Replace, loc::kExportWrite);
  out.Write(bytes);
  out.Commit();
  return ExportResult{outName, grid.rows(), grid.neededRows};
}

ExportResult ExportBulletin(Program& program, ExportFormat format, const std::string& outName,
                            bool ice) {
  const size_t limit = format == ExportFormat::Png ? kPngMaxRows : static_cast<size_t>(-1);
  const CellGrid grid = BulletinCells(program, limit);
  return WriteCells(grid, format, outName, TrimRight(program.doc.bulletin.Name), ice);
}

std::string CutMessage(const ExportResult& result) {
  if (result.needed <= result.rows) return {};
  return result.file + ": the bulletin has " + std::to_string(result.needed) +
         " rows; the picture shows the first " + std::to_string(result.rows) +
         " (one picture holds at most " + std::to_string(kPngMaxRows) + ")";
}

}  // namespace tk
