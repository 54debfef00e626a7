/*
 * Runs the modal dialogs: message box, list and file pickers, colour picker and one-line input.
 * Each opens a ModalWindow, shows it through the window stack and gives Run a draw function and an
 * event handler that share the method's local variables by reference. The handler leaves the
 * answer in a local and returns Close, and the method reads it once Run is over. A window that
 * cannot be opened gives the same result as a cancelled dialog. Both pickers go through RunList,
 * which fetches its entries by number from a callback; PickFile calls it again for each folder
 * entered.
 */
#include "kit/dialogs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "services/bytes.h"
#include "kit/compositor.h"
#include "services/files.h"
#include "kit/menubar.h"
#include "kit/modal.h"
#include "kit/windows.h"

namespace tk {

namespace {

bool IsKey(const InputEvent& e) { return e.type == InputEvent::Type::Key; }
bool IsExt(const InputEvent& e, uint8_t s) { return IsKey(e) && e.key.extended() && e.key.scan == s; }
// Extended keys have ascii 0, so passing 0 here would match all of them.
bool IsAscii(const InputEvent& e, uint8_t c) { return IsKey(e) && e.key.ascii == c; }

// The first letter of an entry, for typing ahead.
uint8_t FirstLetter(const std::string& s) {
  for (char c : s)
    if (c != ' ') return UpperByte(static_cast<uint8_t>(c));
  // A blank entry gives 0, which no typed key matches, since RunList looks up only bytes above the
  // space.
  return 0;
}

// Matches a name against a mask of "*" and "?" without regard to letter case.
bool MaskMatches(const std::string& mask, size_t m, const std::string& name, size_t n) {
  while (m < mask.size()) {
    char c = mask[m];
    if (c == '*') {
      // The star tries each remaining tail of the name, from taking nothing to taking all of it.
      // For "*.txt" and "a.txt", taking nothing fails on the "a", and taking one character matches
      // the rest.
      for (size_t k = n; k <= name.size(); ++k)
        if (MaskMatches(mask, m + 1, name, k)) return true;
      return false;
    }
    // Even "?" needs a character to stand for.
    if (n >= name.size()) return false;
    if (c != '?' && UpperByte(static_cast<uint8_t>(c)) != UpperByte(static_cast<uint8_t>(name[n])))
      return false;
    ++m;
    ++n;
  }
  // The whole name must be used up: mask "a" does not match "ab".
  return n == name.size();
}
}  // namespace

Dialogs::Dialogs(WindowStack& windows, InputSource& input, Compositor& screen,
                 const MenuBar& menus, lineedit::Mode& typing)
    : windows_(windows), input_(input), screen_(screen), menus_(menus), typing_(typing) {}

// ------------------------------------------------------------------ message box

int Dialogs::MessageBox(int row, int col, int attr, int hotAttr, const std::string& text,
                        const std::string& b1, char h1, const std::string& b2, char h2,
                        const std::string& b3, char h3) {
  // Answers are positions in this list, not parameter numbers: with b1 empty, b2 answers 1. 0
  // stands for Esc, a right click or a window that did not open.
  std::vector<std::pair<std::string, char>> buttons;
  if (!b1.empty()) buttons.emplace_back(b1, h1);
  if (!b2.empty()) buttons.emplace_back(b2, h2);
  if (!b3.empty()) buttons.emplace_back(b3, h3);
  int buttonsWidth = 0;
  // Four columns for "< " and " >" and two for the gap after the button. "OK" and "Cancel" need 8
  // + 12 = 20, so the box is at least 22 wide inside.
  for (auto& b : buttons) buttonsWidth += static_cast<int>(b.first.size()) + 6;
  int width = std::max(static_cast<int>(text.size()) + 4, buttonsWidth + 2);
  // 76 columns plus the border and the two-column shadow make 80, the full screen.
  width = std::min(width, 76);
  ModalWindow box(input_, {.rows = 5, .cols = width, .attr = attr, .border = 1, .shadow = 1, .effect = 1});
  if (!box) return 0;
  windows_.Show(box.handle(), row, col, 5, width);
  int selected = 0;
  int result = 0;
  std::vector<int> starts(buttons.size());
  auto draw = [&] {
    Window& w = box.window();
    w.Fill(Cell{' ', static_cast<uint8_t>(attr)});
    windows_.PrintAt(2, std::max(1, (width - static_cast<int>(text.size())) / 2 + 1), attr, text);
    // Sets out the row with equal margins, the last button's gap not counted. At width 22 with
    // "OK" and "Cancel", the labels start at columns 3 and 11, the second ends at 20, and two
    // columns stay free on either side.
    int c = (width - buttonsWidth) / 2 + 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
      // Kept for the mouse handler, which must test the same columns that were drawn.
      starts[i] = c;
      std::string label = "< " + buttons[i].first + " >";
      // The selected button swaps foreground and background: 0x30 becomes 0x03.
      int a = static_cast<int>(i) == selected ? ((attr & 0x0F) << 4) | ((attr >> 4) & 0x07) : attr;
      windows_.PrintAt(4, c, a, label);
      // This search heeds letter case, while the key handler does not: hot letter "o" marks
      // nothing in "OK", yet typing o still picks it.
      size_t hot = buttons[i].first.find(buttons[i].second);
      if (hot != std::string::npos)
        windows_.PrintAt(4, c + 2 + static_cast<int>(hot), hotAttr, std::string(1, buttons[i].first[hot]));
      c += static_cast<int>(label.size()) + 2;
    }
  };
  auto answer = [&](int button) {
    result = button;
    return Outcome::Close;
  };
  box.Run(draw, [&](const InputEvent& e) {
    const int count = static_cast<int>(buttons.size());
    if (e.type == InputEvent::Type::Key) {
      const Key& k = e.key;
      if (k.ascii == 27) return answer(0);
      if (k.ascii == '\r') return answer(selected + 1);
      if (k.ascii == '\t' || (k.extended() && k.scan == scan::Right)) {
        selected = (selected + 1) % count;
        return Outcome::Handled;
      }
      if (k.extended() && (k.scan == scan::ShiftTab || k.scan == scan::Left)) {
        // Adding count first keeps the value from going negative: with three buttons, 0 steps back
        // to 2.
        selected = (selected + count - 1) % count;
        return Outcome::Handled;
      }
      if (!k.extended()) {
        const char u = UpperChar(static_cast<char>(k.ascii));
        int chosen = 0;
        for (size_t i = 0; i < buttons.size(); ++i) {
          const char hu = UpperChar(buttons[i].second);
          // A hot letter of 0 means the button has none. The loop runs on after a match, so of two
          // buttons sharing a letter the later one wins.
          if (hu && hu == u) chosen = static_cast<int>(i) + 1;
        }
        if (chosen) return answer(chosen);
      }
      return Outcome::Ignored;
    }
    if (e.type == InputEvent::Type::MouseLeft) {
      Window& w = box.window();
      // The border occupies w.row and w.col, so these differences are already 1-based positions
      // inside the box, comparable with the row and columns used in draw.
      int r = e.row - w.row, cc = e.col - w.col;
      int chosen = 0;
      for (size_t i = 0; i < buttons.size(); ++i)
        if (r == 4 && cc >= starts[i] && cc < starts[i] + static_cast<int>(buttons[i].first.size()) + 4)
          chosen = static_cast<int>(i) + 1;
      return chosen ? answer(chosen) : Outcome::Ignored;
    }
    if (e.type == InputEvent::Type::MouseRight) return answer(0);
    return Outcome::Ignored;
  });
  return result;
}

// ------------------------------------------------------------------ the list shared by both pickers

namespace {
// The colours, border and shadow set here are what PickList shows when no menu look is loaded.
// PickFile replaces only the two colours and keeps this border and shadow.
struct ListDialog {
  int row = 0, col = 0, height = 0, width = 0;  // outer size, border included
  int attr = 0x30, highlight = 0x1F, border = 1, shadow = 1;
  std::string title;
  std::string footer;  // on the bottom border, cut at its start to fit
  int selection = 1;
};

// The entries of a list that holds them.
std::function<std::string(int)> EntriesOf(const std::vector<std::string>& items) {
  // Holds a reference, not a copy, so the vector must outlive the returned function. Entry numbers
  // start at 1.
  return [&items](int n) { return items[static_cast<size_t>(n - 1)]; };
}

// Runs a list of count entries in its own window; the chosen entry (1-based) or -1.
int RunList(WindowStack& windows, InputSource& input, const ListDialog& d, int count,
            const std::function<std::string(int)>& entry) {
  int b = d.border ? 1 : 0;
  // The lower limits leave at least one row and three columns of contents inside the border. A
  // height of 16 with a border gives 14 rows of entries.
  int outerRows = std::clamp(d.height, 1 + 2 * b, kScreenRows);
  int outerCols = std::clamp(d.width, 3 + 2 * b, kScreenCols);
  int rows = outerRows - 2 * b, cols = outerCols - 2 * b;
  ModalWindow list(input, {.rows = rows, .cols = cols, .attr = d.attr, .border = d.border, .shadow = d.shadow,
                          .options = d.border ? 0 : wopt::NoBorder});
  if (!list) return -1;
  const int h = list.handle();
  if (!d.title.empty()) {
    windows.Select(h);
    windows.SetTitle(2, d.title);
  }
  if (!d.footer.empty() && b) {
    // Cutting at the start keeps the deepest folder of a path readable. A list 40 wide has room
    // for 34 characters, so a longer footer becomes "..." and its last 31. The minimum of 4 keeps
    // room - 3 above zero.
    const size_t room = static_cast<size_t>(std::max(outerCols - 6, 4));
    std::string footer = d.footer;
    if (footer.size() > room) footer = "..." + footer.substr(footer.size() - (room - 3));
    // The window's own title, not the stack's, which keeps only the first 20 characters.
    if (Window* w = windows.Get(h)) w->SetTitle(5, footer);
  }
  windows.Show(h, d.row, d.col, rows, cols);
  // 0 stands for an empty list. Each movement below keeps it at 0 when count is 0, so Enter then
  // answers -1 and entry is never asked for a missing item.
  int sel = count ? std::clamp(d.selection, 1, count) : 0;
  int top = 1;
  int result = 0;
  auto draw = [&] {
    // The event handler only moves sel; the view follows here. With 14 rows and top 1, going to
    // entry 20 sets top to 7, which puts it on the last row.
    if (sel && sel < top) top = sel;
    if (sel && sel >= top + rows) top = sel - rows + 1;
    for (int r = 1; r <= rows; ++r) {
      int n = top + r - 1;
      std::string s = n <= count ? " " + entry(n) : "";
      // Padding to full width stretches the highlight bar across the window and wipes what the row
      // showed before; longer entries are cut.
      s.resize(static_cast<size_t>(cols), ' ');
      // PrintAt writes to the selected window, and entry is the caller's code, so the list is
      // selected again just before printing.
      windows.Select(h);
      windows.PrintAt(r, 1, n == sel ? d.highlight : d.attr, s);
    }
  };
  auto choose = [&](int chosen) {
    result = chosen;
    return Outcome::Close;
  };
  list.Run(draw, [&](const InputEvent& e) {
    if (IsAscii(e, 27) || e.type == InputEvent::Type::MouseRight) return choose(-1);
    if (IsAscii(e, '\r')) return choose(sel ? sel : -1);
    if (IsExt(e, scan::Up)) {
      sel = std::max(sel - 1, count ? 1 : 0);
    } else if (IsExt(e, scan::Down)) {
      sel = std::min(sel + 1, count);
    } else if (IsExt(e, scan::PgUp)) {
      sel = std::max(sel - rows, count ? 1 : 0);
    } else if (IsExt(e, scan::PgDn)) {
      sel = std::min(sel + rows, count);
    } else if (IsExt(e, scan::Home)) {
      sel = count ? 1 : 0;
    } else if (IsExt(e, scan::End)) {
      sel = count;
    } else if (IsKey(e) && !e.key.extended() && e.key.ascii > ' ' && count) {
      // Typing ahead: the next entry after the highlighted one that starts with the letter.
      uint8_t letter = UpperByte(e.key.ascii);
      for (int k = 1; k <= count; ++k) {
        // Starts after the highlighted entry and wraps around, reaching that entry last. With
        // count 5 and sel 3 the order is 4, 5, 1, 2, 3, so repeating a letter steps through its
        // entries.
        int n = (sel - 1 + k) % count + 1;
        if (FirstLetter(entry(n)) == letter) {
          sel = n;
          break;
        }
      }
    } else if (e.type == InputEvent::Type::MouseLeft) {
      const Window& w = list.window();
      // Turns the screen position into a 1-based one inside the border. A click on an entry
      // chooses it at once; one on an empty row or the border changes nothing.
      int r = e.row - w.row - b + 1, c = e.col - w.col - b + 1;
      if (r >= 1 && r <= rows && c >= 1 && c <= cols && top + r - 1 <= count)
        return choose(top + r - 1);
    } else {
      return Outcome::Ignored;
    }
    return Outcome::Handled;
  });
  return result;
}
}  // namespace

int Dialogs::PickList(int row, int col, int height, int width, int mode, int selection,
                      const std::vector<std::string>& items) {
  return PickList(row, col, height, width, mode, selection, static_cast<int>(items.size()),
                  EntriesOf(items));
}

int Dialogs::PickList(int row, int col, int height, int width, int /*mode*/, int selection,
                      int count, const std::function<std::string(int)>& entry) {
  ListDialog d;
  d.row = row;
  d.col = col;
  d.height = height;
  d.width = width;
  d.selection = selection;
  const MenuLook& look = menus_.Look();
  // A look of nothing but zeros counts as not loaded, and ListDialog's own defaults then stand.
  // Otherwise all four values come from the look, zeros included.
  bool lookLoaded = std::any_of(look.v.begin(), look.v.end(), [](int16_t v) { return v != 0; });
  if (lookLoaded) {
    d.attr = look.pickListAttr();
    d.highlight = look.pickListHighlightAttr();
    d.border = look.pickListBorder();
    d.shadow = look.pickListShadow();
  }
  return RunList(windows_, input_, d, count, entry);
}

std::string Dialogs::PickFile(int row, int col, int attr, int hotAttr, int barAttr,
                              const std::string& path, const std::string& mask,
                              const std::string& title) {
  namespace fs = std::filesystem;
  std::string pattern = mask.empty() ? "*" : mask;
  // Where the picker starts: the given folder, or the current one.
  std::string folder;
  if (!path.empty()) {
    std::error_code ec;
    std::string resolved = ResolveName(path);
    // A path that is missing or names a file leaves folder empty, which means the current folder.
    if (fs::is_directory(resolved, ec)) folder = resolved;
  }
  // Each pass lists one folder in a fresh window. Picking a file or leaving returns; picking a
  // folder changes folder and goes round again.
  for (;;) {
    std::error_code ec;
    fs::path here = folder.empty() ? fs::path(".") : fs::path(folder);
    std::vector<std::string> dirs, files;
    // The error_code forms keep an unreadable folder from throwing: the loop ends and the entries
    // read so far are shown, so the user can still go up.
    for (fs::directory_iterator it(here, ec), end; !ec && it != end; it.increment(ec)) {
      // Kept apart from ec, so that trouble with a single entry does not end the listing.
      std::error_code ec2;
      std::string name = it->path().filename().string();
      // The mask applies to files only; folders stay listed so the user can move through them.
      if (it->is_directory(ec2))
        dirs.push_back(name);
      else if (MaskMatches(pattern, 0, name, 0))
        files.push_back(name);
    }
    // Sorted by byte value, so "B" comes before "a". Folders go ahead of files in items, and the
    // starting selection below relies on the files being last.
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    std::vector<std::string> items;
    bool atRoot = fs::weakly_canonical(here, ec) == fs::weakly_canonical(here, ec).root_path();
    // At the root there is nowhere to go up to, so an empty root gives an empty list.
    if (!atRoot) items.push_back("..");
    // The trailing slash is how the code below tells a folder from a file; it is cut off again
    // before the name is used.
    for (const auto& d : dirs) items.push_back(d + "/");
    for (const auto& f : files) items.push_back(f);

    ListDialog d;
    d.row = row;
    d.col = col;
    d.height = 16;
    d.width = 40;
    d.attr = attr;
    d.highlight = barAttr;
    d.title = title;
    // The folder listed, and the first file of it highlighted (Enter on ".." would leave it).
    const fs::path shown = fs::weakly_canonical(fs::absolute(here, ec), ec);
    d.footer = " " + shown.string() + " ";
    // With "..", two folders and three files, 6 - 3 + 1 = 4 is the first file.
    d.selection = files.empty() ? 1 : static_cast<int>(items.size() - files.size()) + 1;
    (void)hotAttr;
    int chosen = RunList(windows_, input_, d, static_cast<int>(items.size()),
                         EntriesOf(items));
    if (chosen < 0) return "";
    const std::string& pick = items[static_cast<size_t>(chosen - 1)];
    fs::path base = folder.empty() ? fs::path(".") : fs::path(folder);
    if (pick == "..") {
      // Normalising works on the text alone and keeps the path short: going up from "." gives
      // "..", and entering "sub" and going up again gives "." instead of a growing chain.
      folder = (base / "..").lexically_normal().string();
    } else if (pick.back() == '/') {
      folder = (base / pick.substr(0, pick.size() - 1)).lexically_normal().string();
    } else {
      // Named as the sysop knows it: a file of the current folder by its name alone, however
      // the picker went up and back down to it.
      const fs::path picked = (base / pick).lexically_normal();
      std::error_code rel;
      const fs::path near = fs::proximate(picked, rel);
      // Falls back to the joined path when no relative one could be worked out.
      return rel || near.empty() ? picked.string() : near.string();
    }
  }
}

// ------------------------------------------------------------------ colour picker

bool Dialogs::PickColor(int row, int col, int attr, int16_t& value, const std::string& title,
                        int border, int shadow, const std::string& purpose) {
  // A cell of three columns for each of the 16 foregrounds, a row for each of the 8 backgrounds.
  constexpr int kRows = 13, kCols = 52, kGridRow = 2, kGridCol = 3;
  // Inside, row 1 holds the purpose, rows 2 to 9 the colour grid in columns 3 to 50, row 11 the
  // blink switch and the sample, and row 12 the key help.
  ModalWindow picker(input_, {.rows = kRows, .cols = kCols, .attr = attr, .border = border, .shadow = shadow,
                              .options = border ? 0 : wopt::NoBorder});
  if (!picker) return false;
  const int h = picker.handle();
  windows_.Select(h);
  if (!title.empty()) windows_.SetTitle(2, title);
  windows_.Show(h, row, col, kRows, kCols);
  // Takes the attribute apart: 158 gives foreground 14, background 1 and blink on. The statement
  // after Run puts it together the same way, 14 + 16 + 128.
  int fg = value & 15, bg = (value >> 4) & 7;
  bool blink = (value & 128) != 0;
  bool taken = false;
  auto draw = [&] {
    windows_.Select(h);
    windows_.HomeCursor();
    if (!purpose.empty()) windows_.PrintAt(1, kGridCol, attr, purpose.substr(0, kCols - kGridCol));
    for (int b = 0; b < 8; ++b)
      for (int f = 0; f < 16; ++f) {
        bool here = f == fg && b == bg;
        // Brackets mark the current choice. The character after \xFE must not be a hex digit, or
        // it would become part of the escape.
        std::string cell = here ? "[\xFE]" : " \xFE ";
        windows_.PrintAt(kGridRow + b, kGridCol + 3 * f, MakeAttr(f, b), cell);
      }
    windows_.PrintAt(kGridRow + 9, kGridCol, attr, std::string("Blink: [") + (blink ? "X" : " ") + "]");
    // Adding 16 to the foreground makes MakeAttr set the blink bit. The grid never blinks, so the
    // effect shows only in this sample.
    windows_.PrintAt(kGridRow + 9, kGridCol + 14, MakeAttr(fg + (blink ? 16 : 0), bg), " Sample Text ");
    windows_.PrintAt(kGridRow + 10, kGridCol, attr, "Arrows choose, B blinks, Enter takes, Esc leaves");
  };
  picker.Run(draw, [&](const InputEvent& e) {
    if (IsAscii(e, 27) || e.type == InputEvent::Type::MouseRight) return Outcome::Close;
    if (IsAscii(e, '\r')) {
      taken = true;
      return Outcome::Close;
    }
    if (IsExt(e, scan::Left)) {
      // Adding 15 modulo 16 steps back by one without going negative, so 0 wraps to 15; the
      // backgrounds do the same with 7 and 8.
      fg = (fg + 15) % 16;
    } else if (IsExt(e, scan::Right)) {
      fg = (fg + 1) % 16;
    } else if (IsExt(e, scan::Up)) {
      bg = (bg + 7) % 8;
    } else if (IsExt(e, scan::Down)) {
      bg = (bg + 1) % 8;
    } else if (IsAscii(e, 'b') || IsAscii(e, 'B') || IsAscii(e, ' ')) {
      blink = !blink;
    } else if (e.type == InputEvent::Type::MouseLeft) {
      const Window& w = picker.window();
      int b = w.bordered() ? 1 : 0;
      int r = e.row - w.row - b + 1, c = e.col - w.col - b + 1;
      int f = (c - kGridCol) / 3, g = r - kGridRow;
      // The column is tested by itself because division rounds toward zero: column 2 gives (2 - 3)
      // / 3 = 0 and would pass as the first colour.
      if (c >= kGridCol && f >= 0 && f < 16 && g >= 0 && g < 8) {
        // A second click on the chosen colour accepts it.
        if (f == fg && g == bg) {
          taken = true;
          return Outcome::Close;
        }
        fg = f;
        bg = g;
      } else if (r == kGridRow + 9 && c >= kGridCol && c < kGridCol + 10) {
        // The ten columns tested are those of "Blink: [X]".
        blink = !blink;
      } else {
        return Outcome::Ignored;
      }
    } else {
      return Outcome::Ignored;
    }
    return Outcome::Handled;
  });
  // On Esc or a right click the caller's value stays as it was.
  if (taken) value = static_cast<int16_t>(fg + 16 * bg + (blink ? 128 : 0));
  return taken;
}

// ------------------------------------------------------------------ one-line input

int Dialogs::InputLine(int row, int col, int attr, std::string& text, int /*mode*/) {
  // The size of text on entry is the width of the field, so the caller passes it as long as the
  // input may become. An empty text still opens a window one column wide, but nothing can be typed
  // into it.
  int len = static_cast<int>(text.size());
  ModalWindow line(input_, {.rows = 1, .cols = std::max(len, 1), .attr = attr, .options = wopt::NoBorder});
  if (!line) return 0;
  const int h = line.handle();
  windows_.Show(h, std::max(row, 1), std::max(col, 1), 1, std::max(len, 1));
  // The dialog's cursor goes with the window, an exception included.
  struct CursorOff {
    Compositor& screen;
    ~CursorOff() { screen.HideDialogCursor(); }
  } cursorOff{screen_};
  // Editing works on a copy, so leaving without Enter keeps the caller's text.
  std::string edit = text;
  int cur = 0;
  int result = 0;
  auto draw = [&] {
    Window& w = line.window();
    // Keep the cursor inside the part of the line that fits on the screen.
    if (cur < w.leftCol - 1) w.ScrollToColumn(cur + 1);
    // cur counts from 0 and leftCol from 1. With a window 10 wide and cur 12, the view scrolls to
    // column 4 and shows columns 4 to 13, the cursor on the last.
    if (cur >= w.leftCol - 1 + w.width) w.ScrollToColumn(cur - w.width + 2);
    w.ScrollToColumn(w.leftCol);
    windows_.Select(h);
    windows_.PrintAt(1, 1, attr, edit);
    if (len > 0)
      screen_.SetDialogCursor(w.row, w.col + std::min(cur, len - 1) - (w.leftCol - 1));
    else
      screen_.HideDialogCursor();
  };
  line.Run(draw, [&](const InputEvent& e) {
    // A right click leaves like Esc, with result 0; other events that are not keys are passed back
    // as ignored.
    if (!IsKey(e)) return e.type == InputEvent::Type::MouseRight ? Outcome::Close : Outcome::Ignored;
    const Key& k = e.key;
    if (k.ascii == 27) return Outcome::Close;
    if (k.ascii == '\r') {
      result = 1;
      return Outcome::Close;
    }
    if (k.extended()) {
      switch (k.scan) {
        case scan::Left: cur = std::max(cur - 1, 0); break;
        case scan::Right: cur = std::min(cur + 1, std::max(len - 1, 0)); break;
        case scan::Home: cur = 0; break;
        case scan::End: {
          const int n = lineedit::TextLength(edit);
          // The cursor stays on a cell of the field: a length of 10 in a field of 10 gives 9.
          // Length 0 is handled apart because len - 1 is -1 for an empty field.
          cur = n == 0 ? 0 : std::min(n, len - 1);
          break;
        }
        // The mode belongs to the Dialogs object, not to this call, so the next input line starts
        // in the mode chosen here.
        case scan::Ins: typing_.insert = !typing_.insert; break;
        case scan::Del: lineedit::Erase(edit, cur); break;
        default: break;
      }
    } else if (k.ascii == 8) {
      // Steps back first, so the character left of the cursor is the one removed.
      if (cur > 0) lineedit::Erase(edit, --cur);
    } else if (k.ascii >= 32 && k.ascii != 127 && cur < len) {
      if (!lineedit::Put(edit, cur, static_cast<char>(k.ascii), typing_.insert)) {
        screen_.backend().Beep();  // the line is full
        return Outcome::Handled;
      }
      // On the last cell the cursor stays put, since a position past the field could not be typed
      // into.
      if (cur < len - 1) ++cur;
    }
    return Outcome::Handled;
  });
  if (result == 1) text = edit;
  return result;
}

}  // namespace tk
