#include "render/export.h"

#include <ansilove.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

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

// The image library libansilove draws into (gd), reached through libansilove's handle; its
// image record is opaque here.
struct gdImageStruct;
using GdImage = gdImageStruct*;

// The drawing library and the dozens of image libraries it brings along are loaded only when a
// picture is drawn: linked into the program, they were loaded by every automatic run, which then
// took several times as long to start and three times the memory.
struct Ansilove {
  int (*init)(ansilove_ctx*, ansilove_options*) = nullptr;
  int (*ansi)(ansilove_ctx*, ansilove_options*) = nullptr;
  char* (*error)(ansilove_ctx*) = nullptr;
  int (*clean)(ansilove_ctx*) = nullptr;
  GdImage (*create)(int, int) = nullptr;                                      // gdImageCreate
  GdImage (*readPng)(int, void*) = nullptr;                                   // gdImageCreateFromPngPtr
  int (*allocate)(GdImage, int, int, int) = nullptr;                          // gdImageColorAllocate
  void (*copy)(GdImage, GdImage, int, int, int, int, int, int) = nullptr;     // gdImageCopy
  void (*writePng)(GdImage, FILE*) = nullptr;                                 // gdImagePng
  void (*destroy)(GdImage) = nullptr;                                         // gdImageDestroy
  std::string failure;  // why the library is not there, when it is not

  static const Ansilove& Get() {
    static const Ansilove library = Load();
    return library;
  }

 private:
  template <typename F>
  static void Find(void* handle, F& f, const char* name) {
    f = reinterpret_cast<F>(::dlsym(handle, name));
  }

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
    Find(handle, a.init, "ansilove_init");
    Find(handle, a.ansi, "ansilove_ansi");
    Find(handle, a.error, "ansilove_error");
    Find(handle, a.clean, "ansilove_clean");
    // Looked up through libansilove's handle, they come from the gd it was built with.
    Find(handle, a.create, "gdImageCreate");
    Find(handle, a.readPng, "gdImageCreateFromPngPtr");
    Find(handle, a.allocate, "gdImageColorAllocate");
    Find(handle, a.copy, "gdImageCopy");
    Find(handle, a.writePng, "gdImagePng");
    Find(handle, a.destroy, "gdImageDestroy");
    if (!a.init || !a.ansi || !a.error || !a.clean || !a.create || !a.readPng || !a.allocate ||
        !a.copy || !a.writePng || !a.destroy)
      a.failure = "the drawing library libansilove lacks the functions this program draws with";
    return a;
  }
};

namespace {

constexpr int kRowPixels = 16;  // the IBM PC font of 80 x 25
// The rows libansilove draws at a time. It keeps about 20 bytes for every character of its text
// besides its own picture, so the picture is made in bands of this many rows, each drawn, read
// back and copied into the one picture that is then compressed once: the peak is that picture
// and one band (some 1.5 MB), not the picture, its text's table and its compressed copy.
constexpr size_t kBandRows = 32;

// Draws the ANSI text as a picture; its PNG bytes in png, or false with the library's message
// in error.
bool DrawAnsi(const Ansilove& library, std::string ansi, bool ice, std::string& png,
              std::string& error) {
  // An empty text is no picture to the library; one blank row is.
  if (ansi.empty()) ansi = " ";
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
  if (drawn) {
    png.assign(reinterpret_cast<const char*>(ctx.png.buffer), static_cast<size_t>(ctx.png.length));
  } else {
    const char* message = library.error(&ctx);
    error = message ? message : "the drawing library failed";
  }
  // The text is ours; the library frees only what it made.
  ctx.buffer = nullptr;
  ctx.maplen = 0;
  library.clean(&ctx);
  return drawn;
}

// A PNG's width and height and its palette (RGB triples), read from its chunks; false when the
// bytes are no PNG the library made.
bool PngFacts(std::string_view png, int& width, int& height, std::string& palette) {
  auto be32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(png[at]) << 24 |
                                 static_cast<unsigned char>(png[at + 1]) << 16 |
                                 static_cast<unsigned char>(png[at + 2]) << 8 |
                                 static_cast<unsigned char>(png[at + 3]));
  };
  if (png.size() < 33 || png.substr(12, 4) != "IHDR") return false;
  width = static_cast<int>(be32(16));
  height = static_cast<int>(be32(20));
  for (size_t at = 8; at + 8 <= png.size();) {
    const size_t length = be32(at);
    if (length > png.size() - at - 8) break;
    if (png.substr(at + 4, 4) == "PLTE") palette.assign(png.substr(at + 8, length));
    at += 12 + length;
  }
  return width > 0 && height > 0;
}

struct GdImageHolder {
  const Ansilove& library;
  GdImage image = nullptr;
  ~GdImageHolder() {
    if (image) library.destroy(image);
  }
};

// Bytes written to a stdio stream go to a function (the picture's file or a string); a
// failure to take them is kept for after gd has written its last byte.
class StreamTo {
 public:
  explicit StreamTo(const std::function<void(std::string_view)>& put) : put_(put) {
    static const cookie_io_functions_t kFunctions{nullptr, &StreamTo::Write, nullptr, nullptr};
    stream_ = ::fopencookie(this, "w", kFunctions);
  }
  ~StreamTo() {
    if (stream_) std::fclose(stream_);
  }
  StreamTo(const StreamTo&) = delete;
  StreamTo& operator=(const StreamTo&) = delete;
  FILE* stream() const { return stream_; }
  // Flushes the stream; rethrows what the function threw.
  void Finish() {
    if (stream_) std::fflush(stream_);
    if (failure_) std::rethrow_exception(failure_);
  }
  // The last bytes taken (a PNG ends with its IEND chunk).
  const std::string& tail() const { return tail_; }

 private:
  static ssize_t Write(void* self, const char* bytes, size_t size) {
    auto* s = static_cast<StreamTo*>(self);
    if (s->failure_) return -1;
    try {
      s->put_(std::string_view(bytes, size));
      s->tail_.append(bytes, size);
      if (s->tail_.size() > 12) s->tail_.erase(0, s->tail_.size() - 12);
    } catch (...) {
      s->failure_ = std::current_exception();
      return -1;
    }
    return static_cast<ssize_t>(size);
  }

  const std::function<void(std::string_view)>& put_;
  FILE* stream_ = nullptr;
  std::exception_ptr failure_;
  std::string tail_;
};

// The cells' text for the picture, band by band, and the rows the picture shows.
struct PictureText {
  std::vector<std::string> bands;  // kBandRows rows each, the last one fewer
  size_t rows = 0;
};

PictureText PictureTextOf(const CellGrid& grid) {
  PictureText text;
  text.rows = std::max<size_t>(AnsiDrawnRows(grid), 1);
  for (size_t first = 0; first < text.rows; first += kBandRows)
    text.bands.push_back(AnsiOfCells(grid, first, first + kBandRows));
  return text;
}

// Draws the text as a picture and hands its PNG bytes to put as they are compressed; false
// with the library's message in error. The bytes are those libansilove makes of the cells' whole
// text: each band's text draws its rows as the whole does (every colour is set in full), the
// picture is as tall as the rows up to the last one drawn on, and gd compresses it as
// libansilove has it compress its own.
bool DrawPicture(const PictureText& text, bool ice, const std::function<void(std::string_view)>& put,
                 std::string& error) {
  const Ansilove& library = Ansilove::Get();
  if (!library.failure.empty()) {
    error = library.failure;
    return false;
  }
  const size_t rows = text.rows;
  GdImageHolder picture{library};
  int width = 0;
  const int height = static_cast<int>(rows) * kRowPixels;
  std::string png;
  for (size_t first = 0; first < rows; first += kBandRows) {
    const size_t end = std::min(rows, first + kBandRows);
    if (!DrawAnsi(library, text.bands[first / kBandRows], ice, png, error)) return false;
    int bandWidth = 0, bandHeight = 0;
    std::string palette;
    if (!PngFacts(png, bandWidth, bandHeight, palette)) {
      error = "the drawing library made no picture it can read back";
      return false;
    }
    GdImageHolder band{library, library.readPng(static_cast<int>(png.size()), png.data())};
    png = std::string();
    if (!band.image) {
      error = "the drawing library made no picture it can read back";
      return false;
    }
    if (!picture.image) {
      // The picture has the palette of the library's, its ground (colour 0) black.
      width = bandWidth;
      picture.image = library.create(width, height);
      if (!picture.image) {
        error = "no memory for a picture of " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels";
        return false;
      }
      for (size_t i = 0; i + 3 <= palette.size(); i += 3)
        library.allocate(picture.image, static_cast<unsigned char>(palette[i]),
                         static_cast<unsigned char>(palette[i + 1]), static_cast<unsigned char>(palette[i + 2]));
    }
    const int top = static_cast<int>(first) * kRowPixels;
    const int tall = std::min({bandHeight, static_cast<int>(end - first) * kRowPixels, height - top});
    const int wide = std::min(bandWidth, width);
    // gd maps the band's colours to the picture's (the same, as the library draws them all).
    library.copy(picture.image, band.image, 0, top, 0, 0, wide, tall);
  }
  StreamTo out(put);
  if (!out.stream()) {
    error = "no stream to write the picture through";
    return false;
  }
  library.writePng(picture.image, out.stream());
  out.Finish();
  if (out.tail().size() < 12 || out.tail().compare(4, 4, "IEND") != 0) {
    error = "the picture could not be compressed";
    return false;
  }
  return true;
}

// Draws the text and writes the picture to outName (replaced whole, or left as it was).
void WritePicture(const PictureText& text, bool ice, const std::string& outName) {
  std::string error;
  OutFile out(outName, OutFile::Mode::Replace, loc::kExportWrite);
  if (!DrawPicture(text, ice, [&](std::string_view png) { out.Write(png); }, error))
    throw FileError(kErrBadValue, loc::kExportWrite, outName, "no picture drawn: " + error);
  out.Commit();
}

}  // namespace

std::string PngImage(const CellGrid& grid, bool ice, std::string& error) {
  std::string png;
  if (!DrawPicture(PictureTextOf(grid), ice, [&](std::string_view bytes) { png.append(bytes); }, error))
    png.clear();
  return png;
}

ExportResult WriteCells(const CellGrid& grid, ExportFormat format, const std::string& outName,
                        std::string_view title, bool ice) {
  if (format == ExportFormat::Png) {
    WritePicture(PictureTextOf(grid), ice, outName);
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
  // Rows past the cut are counted as the body is read, not kept; the cells go once their text
  // is made (it is the smaller).
  PictureText text;
  ExportResult result{outName, 0, 0};
  {
    const CellGrid grid = BulletinCells(program, kPngMaxRows);
    text = PictureTextOf(grid);
    result.rows = grid.rows();
    result.needed = grid.neededRows;
  }
  WritePicture(text, ice, outName);
  return result;
}

std::string CutMessage(const ExportResult& result) {
  if (result.needed <= result.rows) return {};
  return result.file + ": the bulletin has " + std::to_string(result.needed) +
         " rows; the picture shows the first " + std::to_string(result.rows) +
         " (one picture holds at most " + std::to_string(kPngMaxRows) + ")";
}

}  // namespace tk
