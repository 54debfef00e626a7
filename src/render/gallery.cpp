/*
 * Splits a design library into a header list and a footer list, then draws both into one cell grid
 * under numbered captions. A caption's number is the design's place in its own list, counted from
 * 1, so reordering or filtering a list renumbers its designs.
 */
#include "render/gallery.h"

#include "render/boxrender.h"

namespace tk {

namespace {

const std::array<std::string, 5> kSampleLines = {"Sample Line One", "Sample Line Two",
                                                 "Sample Line Three", "Sample Line Four",
                                                 "Sample Line Five"};

}  // namespace

std::string GalleryCaption(char kind, int position, const std::string& description) {
  return std::string(kind == 'H' ? "Header " : "Footer ") + std::to_string(position) + "  " +
         CleanText(description);
}

void ReadDesignLists(const std::string& path, std::vector<DesignRecord>& headers,
                     std::vector<DesignRecord>& footers) {
  // Emptied before the read, so a read that throws leaves two empty lists, not the old ones.
  headers.clear();
  footers.clear();
  for (DesignRecord& d : ReadDesignFile(path)) {
    const char kind = UpperChar(d.Kind);
    // A kind other than H or F joins both lists: kinds H, F, X in file order make the X record
    // Header 2 and Footer 2.
    if (kind != 'F') headers.push_back(d);
    // The move must follow the header copy, since it empties the record.
    if (kind != 'H') footers.push_back(std::move(d));
  }
}

CellGrid GalleryCells(const std::vector<DesignRecord>& headers,
                      const std::vector<DesignRecord>& footers, const std::string& libraryName,
                      size_t maxRows) {
  // The designs are drawn by the same renderer as a bulletin, with the default box settings.
  Bulletin b;
  b.ColorMode = 'Y';
  b.Header = DefaultBoxSettings();
  b.Footer = DefaultBoxSettings();
  b.Header.Lines = kSampleLines;
  b.Footer.Lines = kSampleLines;

  CellWriter cells(maxRows);
  CellSink sink(cells, false);
  // A caption longer than a row breaks at its last blank that fits (a word longer than the row
  // is cut), so no word is split across two rows.
  auto caption = [&](const std::string& text, int fg) {
    sink.SetColor(fg, 0);
    std::string rest = text;
    const size_t width = static_cast<size_t>(CellGrid::kCols);
    while (rest.size() > width) {
      // The search includes index 80, just past the row, so 80 characters followed by a blank fill
      // one row and the rest starts at 81. A blank at 0 is passed over, as breaking there would
      // give an empty row.
      const size_t blank = rest.rfind(' ', width);
      const bool atBlank = blank != std::string::npos && blank > 0;
      sink.Put(rest.substr(0, atBlank ? blank : width));
      sink.EndLine();
      rest = rest.substr(atBlank ? blank + 1 : width);
    }
    sink.Put(rest);
    sink.EndLine();
  };
  caption("Tesserak design gallery: " + libraryName + " - " + std::to_string(headers.size()) +
              " header and " + std::to_string(footers.size()) + " footer designs",
          15);
  auto drawList = [&](const std::vector<DesignRecord>& list, char kind, const BoxSettings& box) {
    for (size_t i = 0; i < list.size(); ++i) {
      sink.EndLine();
      caption(GalleryCaption(kind, static_cast<int>(i) + 1, list[i].Description), 14);
      DrawBox(b, sink, list[i], ColorsOf(box), box.FillChar, box.Lines);
    }
  };
  drawList(headers, 'H', b.Header);
  drawList(footers, 'F', b.Footer);
  // Taken only after the last footer, because the sink writes into cells.
  return cells.Take();
}

}  // namespace tk
