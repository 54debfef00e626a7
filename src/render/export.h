// The bulletin as a web page (HTML) and as a picture (PNG), written row by row from its cells.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "document/program.h"
#include "render/cellgrid.h"

namespace tk {

enum class ExportFormat { Html, Png };
// "html" or "png" in any letter case.
std::optional<ExportFormat> ParseExportFormat(std::string_view word);
const char* ExtensionOf(ExportFormat format);  // "html", "png"

// The most rows one picture holds. libpng refuses a picture over 1,000,000 pixels tall (62,500
// rows of 16), and the picture holds 11.25 KB per row (720 x 16 pixels of one byte) while it is
// made, so a picture is cut well below that: 5,000 rows take some 69 MB at the peak
// (BENCHMARKS.md).
constexpr size_t kPngMaxRows = 5000;

// The bulletin's cells as the preview draws them (header box, body, footer box and the empty
// row after it), the body's codes read in the code style of the settings, but coloured as its
// ANSI display file shows them on a terminal of 80 columns: a bulletin of colour mode N stays
// plain, its body as typed. Rows past maxRows are counted, not kept. The program's settings
// and colour state are not touched.
CellGrid BulletinCells(Program& program, size_t maxRows = static_cast<size_t>(-1),
                       int bodyReadLocation = loc::kExportBody);

// A self-contained page showing the cells: UTF-8 text, escaped, the 16 PC colours, blink as a
// CSS animation that stops for a reader who asked for reduced motion.
std::string HtmlPage(const CellGrid& grid, std::string_view title);

// The cells drawn as a PNG by libansilove: 80 columns of 9 pixels, rows of 16, the IBM PC
// font; with ice, blink shows as a bright background instead. The rows are drawn a band at a
// time into one picture, compressed once: the bytes libansilove makes of the whole text, in
// little more memory than the picture's pixels. Empty when the library failed, with its
// message in error.
std::string PngImage(const CellGrid& grid, bool ice, std::string& error);

struct ExportResult {
  std::string file;   // the file written
  size_t rows = 0;    // the rows it shows
  size_t needed = 0;  // the rows the bulletin has (more when a picture was cut)
};

// Writes the current bulletin as format to outName (replaced whole, or left as it was when the
// write fails: FileError names the file).
ExportResult ExportBulletin(Program& program, ExportFormat format, const std::string& outName,
                            bool ice);

// Writes the cells as format to outName, as ExportBulletin does.
ExportResult WriteCells(const CellGrid& grid, ExportFormat format, const std::string& outName,
                        std::string_view title, bool ice);

// A line that tells of a cut picture, or "" when nothing was cut.
std::string CutMessage(const ExportResult& result);

}  // namespace tk
