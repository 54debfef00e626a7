// The menu bar on screen row 1 and its pull-down menus.
#include "kit/menubar.h"

#include <algorithm>

#include "services/bytes.h"
#include "kit/compositor.h"
#include "kit/events.h"
#include "kit/helpviewer.h"
#include "kit/windows.h"

namespace tk {

namespace {
// A kChecked entry is a selectable one that DrawMenus also gives the check mark.
constexpr int kSelectable = 129, kChecked = 130;
constexpr uint8_t kCheckMark = 251, kPointer = 16;

// DrawMenus shows the text of kind 128 as well, but that kind fails this test, so neither the
// highlight nor a choice can land on it.
bool Selectable(const MenuItemRecord& e) { return e.kind == kSelectable || e.kind == kChecked; }


// Where the hot letter first occurs in the text (exact spelling first, then any case); -1 none.
int HotIndex(const MenuItemRecord& item) {
  // The -1 equals no character position, so the drawing loops then mark nothing.
  if (item.hot == 0 || item.hot == ' ') return -1;
  // With hot letter S in "Use Save" this finds the capital at 4; the loop below, which ignores
  // case, would have stopped at the s at 1.
  size_t at = item.text.find(static_cast<char>(item.hot));
  if (at != std::string::npos) return static_cast<int>(at);
  for (size_t i = 0; i < item.text.size(); ++i)
    if (UpperByte(static_cast<uint8_t>(item.text[i])) == UpperByte(item.hot)) return static_cast<int>(i);
  return -1;
}

// A hot letter on a highlighted title or entry: the hot letter's colour on the highlight's
// background, so the highlight stays one block with its letter marked; where that colour is the
// background itself, the highlight's own attribute with the bright bit turned.
int HotOnHighlight(int hotAttr, int highlightAttr) {
  // Hot 0x74 on highlight 0x1F gives 0x14, red on blue. Hot 0x71 would give 0x11, blue on blue, so
  // the result is 0x1F ^ 0x08 = 0x17. The mask 0x07 leaves the top attribute bit out of the
  // comparison.
  const int a = (hotAttr & 0x0F) | (highlightAttr & 0xF0);
  return (a & 0x0F) == ((a >> 4) & 0x07) ? highlightAttr ^ 0x08 : a;
}

// The letter that picks the item: its hot letter, else the first letter of its text.
int PickLetter(const MenuItemRecord& item) {
  // The letter comes back in upper case, as HandleKey compares it. A blank text gives 0, and
  // HandleKey searches only for a non-zero Alt letter or a key above the space.
  if (item.hot != 0 && item.hot != ' ') return UpperByte(item.hot);
  for (char c : item.text)
    if (c != ' ') return UpperByte(static_cast<uint8_t>(c));
  return 0;
}

// Separator junctions that meet the sides of each frame style.
void SeparatorEnds(int border, uint8_t& left, uint8_t& line, uint8_t& right) {
  // Borders 9 to 12 take the junctions of 1 to 4: border 10 gets 199, 196 and 182, as border 2
  // does.
  int style = (border >= 9 && border <= 12) ? border - 8 : border;
  switch (style) {
    case 0: left = 196; line = 196; right = 196; break;
    case 2: left = 199; line = 196; right = 182; break;
    case 3: left = 198; line = 205; right = 181; break;
    case 4: left = 199; line = 196; right = 182; break;
    default: left = 195; line = 196; right = 180; break;
  }
}

// In these styles DrawMenus puts a pointer beside the highlighted entry and gives separators an
// attribute of their own.
bool PointerStyle(int border) { return border == 0 || (border >= 9 && border <= 12); }
}  // namespace

// ------------------------------------------------------------------ loading and commands

MenuBar::MenuBar(Compositor& screen, const WindowStack& windows, HelpViewer& help)
    : screen_(screen), windows_(windows), help_(help) {}

// With hotChoosesAtOnce at 0 a letter only moves the highlight and Enter has to choose. A non-zero
// keepOpen leaves the pull-down open after a choice.
void MenuBar::SetOptions(int hotChoosesAtOnce, int keepOpen) {
  hotChoosesAtOnce_ = hotChoosesAtOnce;
  keepOpen_ = keepOpen;
}

void MenuBar::LoadRecords(const MenuLook& look, const std::vector<MenuRecord>& menus) {
  look_ = look;
  menus_ = menus;
  // The limits keep entry numbers below 100, so a code splits cleanly again: menu 15, entry 20 is
  // 1520.
  if (menus_.size() > static_cast<size_t>(15)) menus_.resize(15);
  for (auto& m : menus_) {
    if (m.entries.size() > static_cast<size_t>(20)) m.entries.resize(20);
    // A pull-down is its width plus 4 columns, so the widest one just fills the screen.
    m.width = static_cast<int16_t>(std::clamp<int>(m.width, 0, kScreenCols - 4));
  }
  // The old numbers may point past the end of the new menus, so they are reset with every load.
  // Whether the bar is on, and the last code, stay as they are.
  open_ = 0;
  entry_ = 0;
  selected_ = 1;
}

Result<> MenuBar::Load(const std::string& file, int set, int part) {
  const Result<std::vector<uint8_t>> data = ReadKitFile(file);
  if (!data.ok()) return Failure{kErrFileNotFound, "Menu File " + file + " Cannot Be Read"};
  auto failed = [&](const Failure& why) {
    return Failure{why.number, "Menu Set " + std::to_string(set) + " Not Found in " + file};
  };
  if (part == -1) {
    const Result<MenuLook> look = ReadMenuLook(data.value());
    if (!look.ok()) return failed(look.error());
    // The menus are assigned to themselves here and stay unchanged; only the look is new, though
    // an open pull-down is closed.
    LoadRecords(look.value(), menus_);
    return {};
  }
  const Result<std::vector<MenuRecord>> menus = ReadMenuSet(data.value(), set);
  if (!menus.ok()) return failed(menus.error());
  LoadRecords(look_, menus.value());
  return {};
}

namespace {
// First selectable entry at or after from (1-based), searching forwards or backwards with wrap.
int NextSelectable(const MenuRecord& m, int from, int step) {
  int n = static_cast<int>(m.entries.size());
  if (n == 0) return 0;
  int i = from;
  // At most n steps visit each entry once, so a menu with nothing selectable gives 0 instead of
  // looping for ever.
  for (int tries = 0; tries < n; ++tries) {
    // With three entries, 0 searched backwards starts at 3 and 4 searched forwards starts at 1.
    // Anything below 1 goes to the end in both directions, so forward searches must start at 1 or
    // above.
    if (i < 1) i = n;
    if (i > n) i = 1;
    if (Selectable(m.entries[static_cast<size_t>(i - 1)])) return i;
    i += step;
  }
  return 0;
}

}  // namespace

// open_ must already name the menu, because the topic is looked up in it. Entry 0 leaves the help
// topic as it was.
void MenuBar::Highlight(int entry) {
  entry_ = entry;
  if (open_ && entry > 0)
    help_.SetTopic(
        menus_[static_cast<size_t>(open_ - 1)].entries[static_cast<size_t>(entry - 1)].helpTopic);
}

// A number outside the loaded menus changes nothing. Moving from one open menu to another needs no
// closing in between, as open_, selected_ and the highlight are all replaced.
void MenuBar::OpenMenu(int menu, int entry) {
  if (menu < 1 || menu > static_cast<int>(menus_.size())) return;
  open_ = menu;
  selected_ = menu;
  const MenuRecord& m = menus_[static_cast<size_t>(menu - 1)];
  Highlight(NextSelectable(m, entry < 1 ? 1 : entry, 1));
}

void MenuBar::ClosePullDown() {
  // Off also comes here with nothing open; without the test selected_ would become 0, which is no
  // menu.
  if (open_) selected_ = open_;
  open_ = 0;
  entry_ = 0;
}

int MenuBar::Choose(int entry) {
  Highlight(entry);
  // The code is made before ClosePullDown sets open_ to 0. Entry 3 of menu 2 gives 203.
  lastCode_ = open_ * 100 + entry;
  if (!keepOpen_) ClosePullDown();
  return ev::Menu;
}

// Screen column of each title on the bar.
std::vector<int> MenuBar::TitleColumns() const {
  std::vector<int> cols;
  // Titles stand two columns apart from column 3 on: "File" at 3 puts the next one at 3 + 4 + 2 =
  // 9.
  int c = 3;
  for (const auto& m : menus_) {
    cols.push_back(c);
    c += static_cast<int>(m.title.text.size()) + 2;
  }
  return cols;
}

// Left column of a pull-down: its text stands under the title's text.
int MenuBar::PullDownLeft(int menu) const {
  const MenuRecord& m = menus_[static_cast<size_t>(menu - 1)];
  int ow = m.width + 4;
  int left = TitleColumns()[static_cast<size_t>(menu - 1)] - 2;
  // The text starts at left + 2, so a title at column 9 gives left 7. A pull-down that would pass
  // the right edge moves left until its last column is kScreenCols.
  return std::max(1, std::min(left, kScreenCols - ow + 1));
}

void MenuBar::On() { on_ = true; }

// selected_ survives, so the bar comes back closed with the title last open selected.
void MenuBar::Off() {
  on_ = false;
  ClosePullDown();
}

void MenuBar::Command(int code, MenuVerb verb) {
  // Code 203 is menu 2, entry 3. Open ignores the entry part and starts at the first selectable
  // entry.
  int menu = code / 100, entry = code % 100;
  if (verb == MenuVerb::Open) {
    OpenMenu(menu, 1);
  } else {
    if (open_ != menu) OpenMenu(menu, 1);
    if (open_ != menu) return;
    const MenuRecord& m = menus_[static_cast<size_t>(menu - 1)];
    if (entry >= 1 && entry <= static_cast<int>(m.entries.size())) {
      // An entry that cannot be selected passes the highlight to the next one that can, going
      // round to the top if need be.
      int e = NextSelectable(m, entry, 1);
      if (e) Highlight(e);
    }
  }
}

// ------------------------------------------------------------------ input

int MenuBar::HandleKey(const Key& k) {
  if (!on_ || menus_.empty()) return -1;
  int count = static_cast<int>(menus_.size());
  if (k.extended()) {
    // Alt with a letter is handled before the form test and the open pull-down, so it opens a menu
    // from either. Where titles share a letter, the first one wins.
    if (char letter = scan::LetterOfAlt(k.scan)) {
      for (int i = 0; i < count; ++i)
        if (PickLetter(menus_[static_cast<size_t>(i)].title) == letter) {
          OpenMenu(i + 1, 1);
          return 0;
        }
      return -1;
    }
  }
  bool formWindow = false;
  // While the current window has a form and no pull-down is open, every key other than a matching
  // Alt letter is passed on. Once a pull-down is open the form no longer matters.
  if (const Window* w = windows_.Get(windows_.Current())) formWindow = w->hasForm();
  if (!open_) {
    // With the bar alone on screen the arrows and Enter open the selected title's menu.
    if (formWindow || !k.extended()) {
      if (!formWindow && k.ascii == '\r') {
        OpenMenu(selected_, 1);
        return 0;
      }
      return -1;
    }
    switch (k.scan) {
      case scan::Down: OpenMenu(selected_, 1); return 0;
      // The bar wraps: with five menus, Left on title 1 opens menu 5 and Right on title 5 opens
      // menu 1.
      case scan::Left: OpenMenu(selected_ > 1 ? selected_ - 1 : count, 1); return 0;
      case scan::Right: OpenMenu(selected_ < count ? selected_ + 1 : 1, 1); return 0;
      default: return -1;
    }
  }
  const MenuRecord& m = menus_[static_cast<size_t>(open_ - 1)];
  int n = static_cast<int>(m.entries.size());
  if (k.extended()) {
    switch (k.scan) {
      case scan::Left: OpenMenu(open_ > 1 ? open_ - 1 : count, 1); return 0;
      case scan::Right: OpenMenu(open_ < count ? open_ + 1 : 1, 1); return 0;
      case scan::Up:
        // Up on entry 1 asks from 0, which wraps to the last entry. A result of 0 means nothing is
        // selectable, and the highlight stays put.
        if (int e = NextSelectable(m, entry_ - 1, -1)) Highlight(e);
        return 0;
      case scan::Down:
        if (int e = NextSelectable(m, entry_ + 1, 1)) Highlight(e);
        return 0;
      case scan::Home:
        if (int e = NextSelectable(m, 1, 1)) Highlight(e);
        return 0;
      case scan::End:
        if (int e = NextSelectable(m, n, -1)) Highlight(e);
        return 0;
      default: return -1;
    }
  }
  if (k.ascii == '\r') return entry_ ? Choose(entry_) : 0;
  if (k.ascii == 27) {
    // With no entry highlighted there is no entry's help to show.
    ClosePullDown();
    help_.SetTopic(0);
    return 0;
  }
  // A letter that matches no entry is still consumed, so typing does not reach what lies beneath
  // an open pull-down.
  if (k.ascii > ' ') {
    int letter = UpperByte(k.ascii);
    for (int i = 1; i <= n; ++i) {
      const MenuItemRecord& e = m.entries[static_cast<size_t>(i - 1)];
      if (Selectable(e) && PickLetter(e) == letter) {
        // The first matching entry ends the search, so a later entry with the same letter is not
        // reached by it.
        if (hotChoosesAtOnce_) return Choose(i);
        Highlight(i);
        return 0;
      }
    }
    return 0;
  }
  return -1;
}

int MenuBar::HandleMouse(const InputEvent& e) {
  if (!on_ || menus_.empty() || e.type != InputEvent::Type::MouseLeft) return -1;
  if (e.row == 1) {
    std::vector<int> cols = TitleColumns();
    for (size_t i = 0; i < cols.size(); ++i) {
      int len = static_cast<int>(menus_[i].title.text.size());
      // "File" at column 3 answers to columns 3 to 6. A click between titles is consumed and
      // leaves an open pull-down alone.
      if (e.col >= cols[i] && e.col < cols[i] + len) {
        OpenMenu(static_cast<int>(i) + 1, 1);
        return 0;
      }
    }
    return 0;
  }
  if (!open_) return -1;
  const MenuRecord& m = menus_[static_cast<size_t>(open_ - 1)];
  int left = PullDownLeft(open_);
  int n = static_cast<int>(m.entries.size());
  // Row 2 is the top of the frame, rows 3 to n + 2 hold the entries and row n + 3 is the bottom. A
  // click on the frame or on an unselectable entry is consumed without effect.
  if (e.row >= 2 && e.row <= n + 3 && e.col >= left && e.col < left + m.width + 4) {
    int i = e.row - 2;
    if (i >= 1 && i <= n && e.col > left && e.col < left + m.width + 3 &&
        Selectable(m.entries[static_cast<size_t>(i - 1)]))
      return Choose(i);
    return 0;
  }
  // A click elsewhere closes the pull-down and goes on to what lies beneath.
  ClosePullDown();
  help_.SetTopic(0);
  return -1;
}

// ------------------------------------------------------------------ drawing

void MenuBar::DrawBar() {
  if (menus_.empty()) return;
  const MenuLook& look = look_;
  for (int c = 1; c <= kScreenCols; ++c)
    screen_.Put(1, c, {' ', static_cast<uint8_t>(look.barAttr())});
  std::vector<int> cols = TitleColumns();
  for (size_t i = 0; i < menus_.size(); ++i) {
    const MenuItemRecord& t = menus_[i].title;
    // The open menu's title takes precedence over selected_; a switched-off bar shows neither a
    // selection nor hot letters.
    bool sel = on_ && static_cast<int>(i) + 1 == (open_ ? open_ : selected_);
    int attr = sel ? look.selectedTitleAttr() : look.barAttr();
    int hot = HotIndex(t);
    for (size_t j = 0; j < t.text.size(); ++j) {
      int a = attr;
      if (static_cast<int>(j) == hot && on_)
        a = sel ? HotOnHighlight(look.titleHotAttr(), attr) : look.titleHotAttr();
      screen_.Put(1, cols[i] + static_cast<int>(j),
                {static_cast<uint8_t>(t.text[j]), static_cast<uint8_t>(a)});
    }
  }
}

void MenuBar::DrawMenus() {
  if (!on_ || menus_.empty()) return;
  DrawBar();
  if (!open_) return;
  const MenuLook& look = look_;
  const MenuRecord& m = menus_[static_cast<size_t>(open_ - 1)];
  int n = static_cast<int>(m.entries.size());
  int w = m.width;
  int left = PullDownLeft(open_);
  int border = look.pullDownBorder();
  uint8_t pa = static_cast<uint8_t>(look.pullDownAttr());
  screen_.DrawFrame(2, left, n + 2, w + 4, pa, border, look.pullDownShadow());
  bool pointers = PointerStyle(border);
  for (int i = 1; i <= n; ++i) {
    const MenuItemRecord& e = m.entries[static_cast<size_t>(i - 1)];
    int row = 2 + i;
    bool lit = i == entry_ && Selectable(e);
    uint8_t a = lit ? static_cast<uint8_t>(look.highlightAttr()) : pa;
    // With left 1 and width 10 the frame stands in columns 1 and 14, the marks in 2 and the text
    // in 3 to 12; column 13 stays blank.
    for (int c = left + 1; c <= left + w + 2; ++c) screen_.Put(row, c, {' ', a});
    if (e.kind == '}') {
      uint8_t l, line, r;
      SeparatorEnds(border, l, line, r);
      uint8_t sa = pointers ? static_cast<uint8_t>(look.separatorAttr()) : pa;
      for (int c = left + 1; c <= left + w + 2; ++c) screen_.Put(row, c, {line, sa});
      // Border 0 has no sides to join, so its line stays inside.
      if (border != 0) {
        screen_.Put(row, left, {l, sa});
        screen_.Put(row, left + w + 3, {r, sa});
      }
      continue;
    }
    if (e.kind == '~') {
      for (int c = left + 1; c <= left + w + 2; ++c) screen_.Put(row, c, {176, pa});
      continue;
    }
    if (e.kind != kSelectable && e.kind != kChecked && e.kind != 128) continue;
    int hot = Selectable(e) ? HotIndex(e) : -1;
    for (int j = 0; j < static_cast<int>(e.text.size()) && j < w; ++j) {
      uint8_t ca = a;
      if (j == hot)
        ca = static_cast<uint8_t>(lit ? HotOnHighlight(look.entryHotAttr(), a) : look.entryHotAttr());
      screen_.Put(row, left + 2 + j, {static_cast<uint8_t>(e.text[static_cast<size_t>(j)]), ca});
    }
    if (e.kind == kChecked) screen_.Put(row, left + 1, {kCheckMark, a});
    // The pointer shares its column with the check mark and, put last, covers it.
    if (lit && pointers) screen_.Put(row, left + 1, {kPointer, static_cast<uint8_t>(look.pointerAttr())});
  }
}

}  // namespace tk
