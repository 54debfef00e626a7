// Every design of a library drawn with the default box settings, for choosing by number.
#pragma once
#include <string>

#include "document/designlib.h"
#include "document/program.h"
#include "render/cellgrid.h"

namespace tk {

// The caption row above each design: "Header 3  Description" (kind word, list position,
// description without its padding).
std::string GalleryCaption(char kind, int position, const std::string& description);

// The design lists of the library file at path, built by the rule of BuildDesignIndex: records
// in file order, the header list without footer records and the footer list without headers.
// Throws FileError when the file cannot be read.
void ReadDesignLists(const std::string& path, std::vector<DesignRecord>& headers,
                     std::vector<DesignRecord>& footers);

// The cells of the gallery: a title, then every header design and every footer design in list
// order, each under its caption, drawn with the default box settings (Settings{}) and the
// sample lines. Rows past maxRows are counted, not kept.
CellGrid GalleryCells(const std::vector<DesignRecord>& headers,
                      const std::vector<DesignRecord>& footers, const std::string& libraryName,
                      size_t maxRows = static_cast<size_t>(-1));

}  // namespace tk
