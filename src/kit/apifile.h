// Readers of the form/menu file (TESSERA2.API) and the help file (TESSERA2.HLP) in their stored layouts.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/cells.h"
#include "services/errors.h"
#include "services/result.h"

namespace tk {

constexpr size_t kFormItemSize = 55;
constexpr int kMaxMenus = 15;        // menus of one set
constexpr int kMaxMenuEntries = 20;  // entries of one pull-down
// Escape bytes of the run-length planes of a stored screen: escape, value, uint16 count.
constexpr uint8_t kAttrEscape = 136;
constexpr uint8_t kCharEscape = 28;

// Item kinds of a form.
namespace item {
constexpr int Field = 1, Button = 2, CheckBox = 3, Option = 4, Area = 5, VScroll = 6, HScroll = 7,
              FramedButton = 8, ListBox = 9, ShadowButton = 10;
}
// Data types of a form item: 1-4 text (as typed, capitalised words, upper, lower), 5 text through
// a "#" picture, 6 int16, 7 int32, 8 float, 9 double, 11-32 text through the kit's picture n.
namespace dtype {
constexpr int Text = 1, Words = 2, Upper = 3, Lower = 4, Numeric = 5, Int16 = 6, Int32 = 7,
              Single = 8, Double = 9, FirstPicture = 11, LastPicture = 32;
}
// True for the data types a form item may have; any other is the "TYPE Error" case.
bool ValidDataType(int type);
// The failure of a form with an item of any other type.
Failure UnknownDataType();

// One 55-byte item record of a form entry.
struct FormItemRecord {
  std::string caption;  // 20 bytes as stored (trailing blanks are ignored when drawn)
  uint8_t hot = 0;
  int16_t row = 0, col = 0, width = 0, decimals = 0;
  int16_t attr = 0, focusAttr = 0, helpTopic = 0, group = 0;
  int16_t kind = 0, dataType = 0, firstLine = 0, itemNumber = 0;
  int16_t window = 0, state = 0, redisplay = 0, offset = 0, length = 0;
  bool operator==(const FormItemRecord&) const = default;
};

// One item of a menu: title (item 0) or entry (1..n).
struct MenuItemRecord {
  uint8_t kind = 0;  // 129 selectable, 130 with check mark, 128 not selectable, '}' separator, '~' shaded, else blank
  int16_t helpTopic = 0;
  uint8_t hot = 0;
  std::string text;
  bool operator==(const MenuItemRecord&) const = default;
};

struct MenuRecord {
  int16_t width = 0;  // inner width of the pull-down
  MenuItemRecord title;
  std::vector<MenuItemRecord> entries;  // entries[0] is entry 1
  bool operator==(const MenuRecord&) const = default;
};

// The menu bar's appearance record: 23 int16 values at their stored offsets / 2.
struct MenuLook {
  std::array<int16_t, 23> v{};
  bool operator==(const MenuLook&) const = default;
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

// Reads a whole file of the kit's (form, menu or help), found as the data files are; the failure
// (the file's error number and reason) when it cannot be read or is empty.
Result<std::vector<uint8_t>> ReadKitFile(const std::string& name);

// Finds entry k of section s; the 1-based position of the entry, or nothing.
std::optional<uint32_t> FindApiEntry(const std::vector<uint8_t>& file, int section, int entry);
// The entry counts of sections 1..S; empty when the file cannot hold them.
std::vector<int> ApiSectionCounts(const std::vector<uint8_t>& file);

struct FormRecord {
  std::vector<FormItemRecord> items;
  bool operator==(const FormRecord&) const = default;
};
// The readers of the form file's entries fail with kErrFileNotFound when the file has no
// header, kErrBadRecord when there is no such entry or it runs outside the file.
// Form n (section 1); an item of a data type the kit does not know fails the whole form
// with kErrTypeMismatch ("TYPE Error").
Result<FormRecord> ReadFormEntry(const std::vector<uint8_t>& file, int form);
// Menu set n (section 2).
Result<std::vector<MenuRecord>> ReadMenuSet(const std::vector<uint8_t>& file, int set);
// The appearance record of the bar (entry 1 of section 5; the program uses no other).
Result<MenuLook> ReadMenuLook(const std::vector<uint8_t>& file, int entry = 1);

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
  bool operator==(const StoredScreen&) const = default;
  int border() const { return flags & 15; }
  int shadow() const { return (flags >> 4) & 3; }
  int effect() const { return (flags >> 6) & 15; }
  bool helpPage() const { return (flags >> 14) & 1; }
};
// Number of stored screens, or nothing for a file too short to hold the count.
std::optional<int> HelpScreenCount(const std::vector<uint8_t>& file);
// The 1-based position of screen t (screen 0 when t is negative or at or above the count).
std::optional<uint32_t> HelpScreenPosition(const std::vector<uint8_t>& file, int topic);
// Reads screen t (screen 0 when t is at or above the count). Nothing when the header, title or
// planes run outside the file; runs beyond the window's buffer are clipped, cells the planes
// do not reach are blanks in the window's attribute.
std::optional<StoredScreen> ReadStoredScreen(const std::vector<uint8_t>& file, int topic);

}  // namespace tk
