// The readable source of a design library: templates in UTF-8 box-drawing characters with
// a mask line of markers under each, parsed into records and printed back from them.
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document/designlib.h"

namespace tk {

// A design the library cannot hold: where it is and what is wrong.
class DesignSourceError : public std::runtime_error {
 public:
  DesignSourceError(std::string file, int line, std::string reason);
  std::string file;
  int line;
  std::string reason;
};

constexpr int kMaxRowWidth = 79;
constexpr int kMarkerBytes = 20;

// Parses the lines of a source file (named `file` in messages) into records, in order.
// Throws DesignSourceError at the first design that breaks the record's limits.
std::vector<DesignRecord> ParseDesignSource(const std::vector<std::string>& lines,
                                            const std::string& file);

// What makes a library a poor one to ship, though it can be compiled: no record 2 for the
// fall-backs, a record 2 of one kind only, a list without a position 2.
std::vector<std::string> DesignLibraryWarnings(const std::vector<DesignRecord>& designs);

// Prints records in the source format; parsing the result gives the same records.
std::string PrintDesignSource(const std::vector<DesignRecord>& designs);

// The marker string (padded to 20 bytes) of a mask line; throws std::invalid_argument
// with the reason when the mask is not well formed or does not fit.
std::string MarkersFromMask(std::string_view mask);
// The mask that gives exactly these marker bytes, when there is one.
std::optional<std::string> MaskFromMarkers(const std::string& markers);

}  // namespace tk
