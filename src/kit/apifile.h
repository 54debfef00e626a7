// Readers of the form/menu file (TESSERA2.API) and the help file (TESSERA2.HLP) in their stored layouts.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/cells.h"

namespace tk {

// One 55-byte item record of a form entry.
struct FormItemRecord {
  std::string caption;  // 20 bytes as stored (trailing blanks are ignored when drawn)
  uint8_t hot = 0;
  int16_t row = 0, col = 0, width = 0, decimals = 0;
  int16_t attr = 0, focusAttr = 0, helpTopic = 0, group = 0;
  int16_t kind = 0, dataType = 0, firstLine = 0, itemNumber = 0;
  int16_t window = 0, state = 0, redisplay = 0, offset = 0, length = 0;
};

// One item of a menu: title (item 0) or entry (1..n).
struct MenuItemRecord {
  uint8_t kind = 0;  // 129 selectable, 130 with check mark, 128 not selectable, '}' separator, '~' shaded, else blank
  int16_t helpTopic = 0;
  uint8_t hot = 0;
  std::string text;
};

struct MenuRecord {
  int16_t width = 0;  // inner width of the pull-down
  MenuItemRecord title;
  std::vector<MenuItemRecord> entries;  // entries[0] is entry 1
};

// The menu bar's appearance record: 23 int16 values at their stored offsets / 2.
struct MenuLook {
  std::array<int16_t, 23> v{};
  int barAttr() const { return v[0]; }
  int selectedTitleAttr() const { return v[1]; }
  int titleHotAttr() const { return v[2]; }
  int pullDownAttr() const { return v[3]; }
  int highlightAttr() const { return v[4]; }
  int entryHotAttr() const { return v[5]; }
  int separatorAttr() const { return v[6]; }
  int pointerAttr() const { return v[7]; }
  int pickListAttr() const { return v[8]; }
  int pickListHighlightAttr() const { return v[9]; }
  int pullDownBorder() const { return v[13]; }
  int pullDownShadow() const { return v[14]; }
  int pickListBorder() const { return v[15]; }
  int pickListShadow() const { return v[16]; }
};

// The kit's error value after a failed read: 53 file, 63 entry.
enum class ApiError { None = 0, File = 53, Entry = 63 };

// Finds entry k of section s; the 1-based position of the entry, or nothing.
std::optional<uint32_t> FindApiEntry(const std::vector<uint8_t>& file, int section, int entry);

struct FormRecord {
  std::vector<FormItemRecord> items;
};
// Parses form n (section 1). Sets error on failure; a bad data type sets typeError.
std::optional<FormRecord> ReadFormEntry(const std::vector<uint8_t>& file, int form, ApiError& error,
                                        bool& typeError);
std::optional<std::vector<MenuRecord>> ReadMenuSet(const std::vector<uint8_t>& file, int set,
                                                    ApiError& error);
std::optional<MenuLook> ReadMenuLook(const std::vector<uint8_t>& file, ApiError& error);

// A stored screen of the help file, decoded.
struct StoredScreen {
  uint16_t flags = 0;  // bits 0-3 border, 4-5 shadow, 6-9 effect, 14 help page
  int16_t attr = 0;
  int row = 0, col = 0, height = 0, width = 0;  // where and how much is shown
  int rows = 0, cols = 0;                        // text buffer size
  uint16_t options = 0;
  int titlePlace = 0;
  std::string title;
  std::vector<Cell> cells;  // rows * cols, row order
  int border() const { return flags & 15; }
  int shadow() const { return (flags >> 4) & 3; }
  int effect() const { return (flags >> 6) & 15; }
  bool helpPage() const { return (flags >> 14) & 1; }
};
// Number of stored screens, or nothing for a file too short to hold the count.
std::optional<int> HelpScreenCount(const std::vector<uint8_t>& file);
// Reads screen t (screen 0 when t is at or above the count).
std::optional<StoredScreen> ReadStoredScreen(const std::vector<uint8_t>& file, int topic);

}  // namespace tk
