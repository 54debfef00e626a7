// The menu bar on screen row 1 and its pull-down menus.
#include <algorithm>
#include <cctype>

#include "kit/bytes.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "kit/menu.h"

namespace tk {

namespace {
// Entries of either kind can be highlighted and chosen; kChecked differs only in the check mark
// drawn before its text.
constexpr int kSelectable = 129, kChecked = 130;
constexpr uint8_t kCheckMark = 251, kPointer = 16;

bool Selectable(const MenuItemRecord& e) { return e.kind == kSelectable || e.kind == kChecked; }


// Where the hot letter first occurs in the text (exact spelling first, then any case); -1 none.
int HotIndex(const MenuItemRecord& item) {
  if (item.hot == 0 || item.hot == ' ') return -1;
  // The exact spelling lets a record point at a later letter: hot 'E' in "Save Entry" marks index
  // 5, not the small e at 3.
  size_t at = item.text.find(static_cast<char>(item.hot));
  if (at != std::string::npos) return static_cast<int>(at);
  for (size_t i = 0; i < item.text.size(); ++i)
    if (UpperByte(static_cast<uint8_t>(item.text[i])) == UpperByte(item.hot)) return static_cast<int>(i);
  return -1;
}

// The letter that picks the item: its hot letter, else the first letter of its text.
int PickLetter(const MenuItemRecord& item) {
  // The result is in upper case, ready to compare with LetterOfAlt and with a typed key put
  // through UpperByte. A blank text gives 0, which matches no key.
  if (item.hot != 0 && item.hot != ' ') return UpperByte(item.hot);
  for (char c : item.text)
    if (c != ' ') return UpperByte(static_cast<uint8_t>(c));
  return 0;
}

// Separator junctions that meet the sides of each frame style.
void SeparatorEnds(int border, uint8_t& left, uint8_t& line, uint8_t& right) {
  // Styles 9-12 take the junctions of 1-4, so 10 is joined like 2.
  int style = (border >= 9 && border <= 12) ? border - 8 : border;
  switch (style) {
    case 0: left = 196; line = 196; right = 196; break;
    case 2: left = 199; line = 196; right = 182; break;
    case 3: left = 198; line = 205; right = 181; break;
    case 4: left = 199; line = 196; right = 182; break;
    default: left = 195; line = 196; right = 180; break;
  }
}

bool PointerStyle(int border) { return border == 0 || (border >= 9 && border <= 12); }
}  // namespace

// ------------------------------------------------------------------ loading and commands

void Kit::SetMenuOptions(int hotChoosesAtOnce, int keepOpen) {
  menu_->hotChoosesAtOnce = hotChoosesAtOnce;
  menu_->keepOpen = keepOpen;
}

void Kit::LoadMenuRecords(const MenuLook& look, const std::vector<MenuRecord>& menus) {
  menu_->look = look;
  menu_->menus = menus;
  // Entry numbers must stay below 100, because a menu code is menu * 100 + entry; the cut to 20
  // keeps them there.
  if (menu_->menus.size() > static_cast<size_t>(15)) menu_->menus.resize(15);
  for (auto& m : menu_->menus) {
    if (m.entries.size() > static_cast<size_t>(20)) m.entries.resize(20);
    // The frame and its padding add four columns to the width, so the widest pull-down just fills
    // the screen.
    m.width = static_cast<int16_t>(std::clamp<int>(m.width, 0, kScreenCols - 4));
  }
  // The old positions may not exist in the new set, so the pull-down closes and the first title is
  // selected. Whether the bar is on, and the code chosen last, stay as they were.
  menu_->open = 0;
  menu_->entry = 0;
  menu_->selected = 1;
}

bool Kit::LoadMenu(const std::string& file, int set, int part) {
  std::vector<uint8_t> data = ReadKitFile(file);
  errorValue_ = 0;
  if (data.empty()) {
    errorValue_ = static_cast<int>(ApiError::File);
    return false;
  }
  ApiError error = ApiError::None;
  if (part == -1) {
    auto look = ReadMenuLook(data, error);
    if (!look) {
      errorValue_ = static_cast<int>(error == ApiError::None ? ApiError::Entry : error);
      return false;
    }
    // Only the look changes: the menus already loaded go back in as they are, though an open
    // pull-down closes as after any load.
    LoadMenuRecords(*look, menu_->menus);
    return true;
  }
  auto menus = ReadMenuSet(data, set, error);
  if (!menus) {
    errorValue_ = static_cast<int>(error == ApiError::None ? ApiError::Entry : error);
    return false;
  }
  LoadMenuRecords(menu_->look, *menus);
  return true;
}

namespace {
// First selectable entry at or after from (1-based), searching forwards or backwards with wrap.
int NextSelectable(const MenuRecord& m, int from, int step) {
  int n = static_cast<int>(m.entries.size());
  if (n == 0) return 0;
  int i = from;
  // Looks at each entry at most once, so a menu of nothing but separators ends with 0. The wrap
  // comes before the test, so callers may pass one step beyond either end: with three entries,
  // from 0 and step -1 starts at entry 3.
  for (int tries = 0; tries < n; ++tries) {
    if (i < 1) i = n;
    if (i > n) i = 1;
    if (Selectable(m.entries[static_cast<size_t>(i - 1)])) return i;
    i += step;
  }
  return 0;
}

void Highlight(Kit::MenuState& ms, Kit& kit, int entry) {
  ms.entry = entry;
  // F1 asks for the topic of the highlighted entry, so it moves with the highlight. An entry of 0
  // leaves the topic alone.
  if (ms.open && entry > 0)
    kit.SetCurrentHelpTopic(
        ms.menus[static_cast<size_t>(ms.open - 1)].entries[static_cast<size_t>(entry - 1)].helpTopic);
}

void OpenMenu(Kit::MenuState& ms, Kit& kit, int menu, int entry) {
  if (menu < 1 || menu > static_cast<int>(ms.menus.size())) return;
  ms.open = menu;
  ms.selected = menu;
  const MenuRecord& m = ms.menus[static_cast<size_t>(menu - 1)];
  // The highlight lands on the first selectable entry from the wanted one on, or on 0 when the
  // menu has none.
  Highlight(ms, kit, NextSelectable(m, entry < 1 ? 1 : entry, 1));
}

void ClosePullDown(Kit::MenuState& ms) {
  // The title of the closed menu stays selected on the bar, so Down or Enter opens the same menu
  // again.
  if (ms.open) ms.selected = ms.open;
  ms.open = 0;
  ms.entry = 0;
}

int Choose(Kit::MenuState& ms, Kit& kit, int entry) {
  Highlight(ms, kit, entry);
  // The second entry of the third menu gives 302. This must come before ClosePullDown, which sets
  // open to 0.
  ms.lastCode = ms.open * 100 + entry;
  if (!ms.keepOpen) ClosePullDown(ms);
  return ev::Menu;
}

// Screen column of each title on the bar.
std::vector<int> TitleColumns(const Kit::MenuState& ms) {
  std::vector<int> cols;
  // The first title starts in column 3 and two blanks part each from the next: "File" at 3 puts
  // the following title at 9.
  int c = 3;
  for (const auto& m : ms.menus) {
    cols.push_back(c);
    c += static_cast<int>(m.title.text.size()) + 2;
  }
  return cols;
}

// Left column of a pull-down: its text stands under the title's text.
int PullDownLeft(const Kit::MenuState& ms, int menu) {
  const MenuRecord& m = ms.menus[static_cast<size_t>(menu - 1)];
  int ow = m.width + 4;
  int left = TitleColumns(ms)[static_cast<size_t>(menu - 1)] - 2;
  // Near the right edge the pull-down shifts left until it fits. On 80 columns a width of 20 makes
  // a frame of 24, so a title at column 70 gives 57 instead of 68.
  return std::max(1, std::min(left, kScreenCols - ow + 1));
}
}  // namespace

void Kit::MenuBarOn() { menu_->on = true; }

void Kit::MenuBarOff() {
  menu_->on = false;
  ClosePullDown(*menu_);
}

void Kit::MenuBarCommand(int code, const std::string& cmd) {
  std::string c;
  // Verbs are compared in lower case, so any spelling of case will do; an unknown verb does
  // nothing.
  for (char ch : cmd) c += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  int menu = code / 100, entry = code % 100;
  if (c == "ap") {
    OpenMenu(*menu_, *this, menu, 1);
  } else if (c == "move") {
    if (menu_->open != menu) OpenMenu(*menu_, *this, menu, 1);
    if (menu_->open != menu) return;
    const MenuRecord& m = menu_->menus[static_cast<size_t>(menu - 1)];
    if (entry >= 1 && entry <= static_cast<int>(m.entries.size())) {
      // A separator or another entry that cannot be chosen passes the highlight on to the next
      // selectable one, wrapping at the end.
      int e = NextSelectable(m, entry, 1);
      if (e) Highlight(*menu_, *this, e);
    }
  }
}

// ------------------------------------------------------------------ input

int Kit::MenuKey(const Key& k) {
  MenuState& ms = *menu_;
  if (!ms.on || ms.menus.empty()) return -1;
  int count = static_cast<int>(ms.menus.size());
  if (k.extended()) {
    // Alt letters are tested before anything else, so they switch menus even while a pull-down is
    // open or a form has the focus.
    if (char letter = scan::LetterOfAlt(k.scan)) {
      for (int i = 0; i < count; ++i)
        if (PickLetter(ms.menus[static_cast<size_t>(i)].title) == letter) {
          OpenMenu(*menu_, *this, i + 1, 1);
          return 0;
        }
      return -1;
    }
  }
  // While no pull-down is open, a window with a form keeps the arrows and Enter for itself; once
  // one is open the menu takes them.
  bool formWindow = false;
  if (Window* w = GetWindow(current_)) formWindow = w->hasForm();
  if (!ms.open) {
    // With the bar alone on screen the arrows and Enter open the selected title's menu.
    if (formWindow || !k.extended()) {
      if (!formWindow && k.ascii == '\r') {
        OpenMenu(*menu_, *this, ms.selected, 1);
        return 0;
      }
      return -1;
    }
    switch (k.scan) {
      case scan::Down: OpenMenu(*menu_, *this, ms.selected, 1); return 0;
      case scan::Left: OpenMenu(*menu_, *this, ms.selected > 1 ? ms.selected - 1 : count, 1); return 0;
      case scan::Right: OpenMenu(*menu_, *this, ms.selected < count ? ms.selected + 1 : 1, 1); return 0;
      default: return -1;
    }
  }
  const MenuRecord& m = ms.menus[static_cast<size_t>(ms.open - 1)];
  int n = static_cast<int>(m.entries.size());
  if (k.extended()) {
    switch (k.scan) {
      case scan::Left: OpenMenu(*menu_, *this, ms.open > 1 ? ms.open - 1 : count, 1); return 0;
      case scan::Right: OpenMenu(*menu_, *this, ms.open < count ? ms.open + 1 : 1, 1); return 0;
      case scan::Up:
        // From the first entry, or with none highlighted, the search starts outside the list and
        // wraps to the last selectable entry.
        if (int e = NextSelectable(m, ms.entry - 1, -1)) Highlight(*menu_, *this, e);
        return 0;
      case scan::Down:
        if (int e = NextSelectable(m, ms.entry + 1, 1)) Highlight(*menu_, *this, e);
        return 0;
      case scan::Home:
        if (int e = NextSelectable(m, 1, 1)) Highlight(*menu_, *this, e);
        return 0;
      case scan::End:
        if (int e = NextSelectable(m, n, -1)) Highlight(*menu_, *this, e);
        return 0;
      default: return -1;
    }
  }
  // Enter with nothing highlighted is still consumed, so it does not reach the window beneath the
  // open menu.
  if (k.ascii == '\r') return ms.entry ? Choose(*menu_, *this, ms.entry) : 0;
  if (k.ascii == 27) {
    // With no entry highlighted there is no entry's help to show.
    ClosePullDown(ms);
    helpTopic_ = 0;
    return 0;
  }
  if (k.ascii > ' ') {
    int letter = UpperByte(k.ascii);
    for (int i = 1; i <= n; ++i) {
      const MenuItemRecord& e = m.entries[static_cast<size_t>(i - 1)];
      if (Selectable(e) && PickLetter(e) == letter) {
        if (ms.hotChoosesAtOnce) return Choose(*menu_, *this, i);
        Highlight(*menu_, *this, i);
        return 0;
      }
    }
    // A letter that picks no entry is swallowed for the same reason.
    return 0;
  }
  return -1;
}

int Kit::MenuMouse(const InputEvent& e) {
  MenuState& ms = *menu_;
  if (!ms.on || ms.menus.empty() || e.type != InputEvent::Type::MouseLeft) return -1;
  if (e.row == 1) {
    std::vector<int> cols = TitleColumns(ms);
    for (size_t i = 0; i < cols.size(); ++i) {
      int len = static_cast<int>(ms.menus[i].title.text.size());
      if (e.col >= cols[i] && e.col < cols[i] + len) {
        OpenMenu(*menu_, *this, static_cast<int>(i) + 1, 1);
        return 0;
      }
    }
    // The whole of row 1 belongs to the bar, so a click between titles is consumed too.
    return 0;
  }
  if (!ms.open) return -1;
  const MenuRecord& m = ms.menus[static_cast<size_t>(ms.open - 1)];
  int left = PullDownLeft(ms, ms.open);
  int n = static_cast<int>(m.entries.size());
  // The frame covers rows 2 to n + 3, with entry i on row i + 2: a click on row 5 means entry 3.
  // Clicks on the border or on an entry that cannot be chosen are consumed and leave the menu
  // open.
  if (e.row >= 2 && e.row <= n + 3 && e.col >= left && e.col < left + m.width + 4) {
    int i = e.row - 2;
    if (i >= 1 && i <= n && e.col > left && e.col < left + m.width + 3 &&
        Selectable(m.entries[static_cast<size_t>(i - 1)]))
      return Choose(*menu_, *this, i);
    return 0;
  }
  // A click elsewhere closes the pull-down and goes on to what lies beneath.
  ClosePullDown(ms);
  helpTopic_ = 0;
  return -1;
}

// ------------------------------------------------------------------ drawing

void Kit::DrawMenuBar() {
  MenuState& ms = *menu_;
  if (ms.menus.empty()) return;
  const MenuLook& look = ms.look;
  for (int c = 1; c <= kScreenCols; ++c)
    PutScreen(1, c, {' ', static_cast<uint8_t>(look.barAttr())});
  std::vector<int> cols = TitleColumns(ms);
  for (size_t i = 0; i < ms.menus.size(); ++i) {
    const MenuItemRecord& t = ms.menus[i].title;
    // An open menu decides which title is lit; otherwise it is the one the arrows would start
    // from.
    bool sel = ms.on && static_cast<int>(i) + 1 == (ms.open ? ms.open : ms.selected);
    int attr = sel ? look.selectedTitleAttr() : look.barAttr();
    int hot = HotIndex(t);
    for (size_t j = 0; j < t.text.size(); ++j) {
      int a = (static_cast<int>(j) == hot && ms.on) ? look.titleHotAttr() : attr;
      PutScreen(1, cols[i] + static_cast<int>(j),
                {static_cast<uint8_t>(t.text[j]), static_cast<uint8_t>(a)});
    }
  }
}

void Kit::DrawMenus() {
  MenuState& ms = *menu_;
  if (!ms.on || ms.menus.empty()) return;
  DrawMenuBar();
  if (!ms.open) return;
  const MenuLook& look = ms.look;
  const MenuRecord& m = ms.menus[static_cast<size_t>(ms.open - 1)];
  int n = static_cast<int>(m.entries.size());
  int w = m.width;
  int left = PullDownLeft(ms, ms.open);
  int border = look.pullDownBorder();
  uint8_t pa = static_cast<uint8_t>(look.pullDownAttr());
  // The frame must be drawn first, since separators write their junctions over its sides.
  DrawFrame(2, left, n + 2, w + 4, pa, border, look.pullDownShadow());
  bool pointers = PointerStyle(border);
  for (int i = 1; i <= n; ++i) {
    const MenuItemRecord& e = m.entries[static_cast<size_t>(i - 1)];
    int row = 2 + i;
    bool lit = i == ms.entry && Selectable(e);
    uint8_t a = lit ? static_cast<uint8_t>(look.highlightAttr()) : pa;
    for (int c = left + 1; c <= left + w + 2; ++c) PutScreen(row, c, {' ', a});
    if (e.kind == '}') {
      uint8_t l, line, r;
      SeparatorEnds(border, l, line, r);
      uint8_t sa = pointers ? static_cast<uint8_t>(look.separatorAttr()) : pa;
      for (int c = left + 1; c <= left + w + 2; ++c) PutScreen(row, c, {line, sa});
      // Style 0 has no sides for a junction to meet.
      if (border != 0) {
        PutScreen(row, left, {l, sa});
        PutScreen(row, left + w + 3, {r, sa});
      }
      continue;
    }
    if (e.kind == '~') {
      for (int c = left + 1; c <= left + w + 2; ++c) PutScreen(row, c, {176, pa});
      continue;
    }
    // Kind 128 is shown as plain text: it gets no hot letter and never the highlight. Any further
    // kind leaves its row blank.
    if (e.kind != kSelectable && e.kind != kChecked && e.kind != 128) continue;
    int hot = Selectable(e) ? HotIndex(e) : -1;
    for (int j = 0; j < static_cast<int>(e.text.size()) && j < w; ++j) {
      // On the highlighted row the hot letter takes the row's own colour.
      uint8_t ca = (j == hot && !lit) ? static_cast<uint8_t>(look.entryHotAttr()) : a;
      PutScreen(row, left + 2 + j, {static_cast<uint8_t>(e.text[static_cast<size_t>(j)]), ca});
    }
    if (e.kind == kChecked) PutScreen(row, left + 1, {kCheckMark, a});
    // The pointer shares its cell with the check mark and is drawn last, so it hides the mark
    // while a checked entry is highlighted.
    if (lit && pointers) PutScreen(row, left + 1, {kPointer, static_cast<uint8_t>(look.pointerAttr())});
  }
}

}  // namespace tk
