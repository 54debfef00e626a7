#include "kit/terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "services/bytes.h"
#include "services/cp437.h"
#include "services/files.h"
#include "services/signals.h"

// term.h defines macros named like terminal capabilities; none of them may leak into this file.
#undef lines
#undef columns

namespace tk {

struct TerminalBackend::Impl {
  SCREEN* screen = nullptr;
  termios found{};  // the modes the terminal had before the program took it over
  bool haveFound = false;
  // The size found at start and the one asked for; asked stays 0 x 0 when the terminal was big
  // enough.
  int foundRows = 0, foundCols = 0, askedRows = 0, askedCols = 0;
};

namespace {

constexpr int kEscDelayMs = 25;
// Reads in a row that poll(2) announced but that brought nothing, before the input counts as ended.
constexpr int kEmptyReadsAtEnd = 5;
// Codes for the Ctrl+cursor keys when the terminal description has none of its own.
constexpr int kOwnKeyBase = 0x7000;

// PC colour order (black, blue, green, cyan, red, magenta, brown, white) to curses colours.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr mmask_t kMouseMask =
    BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | REPORT_MOUSE_POSITION;

bool LocaleIsUtf8() {
  const char* set = nl_langinfo(CODESET);
  return set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
}

void UseUtf8Locale() {
  // Only the character type: numbers and dates in files must not follow the user's locale.
  std::setlocale(LC_CTYPE, "");
  if (LocaleIsUtf8()) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name) && LocaleIsUtf8()) return;
}

// The key code the terminal description gives a capability, defining our own code (and the
// common xterm sequence) where it has none.
int CtrlKeyCode(const char* capability, const char* xtermSequence, int ownCode) {
  int code = 0;
  const char* seq = tigetstr(capability);
  if (seq && seq != reinterpret_cast<const char*>(-1) && *seq) {
    code = key_defined(seq);
    if (code <= 0) {
      define_key(seq, ownCode);
      code = ownCode;
    }
  }
  int known = key_defined(xtermSequence);
  if (known == 0) {
    if (code <= 0) code = ownCode;
    define_key(xtermSequence, code);
  } else if (code <= 0 && known > 0) {
    code = known;
  }
  return code;
}

// Sequences that xterm-like terminals, the Linux console and PuTTY send for the PC keys. A terminal
// description that lacks some of them (vt100, say) still gets the keys when the terminal sends them.
void DefineCommonKeys() {
  static const struct {
    const char* seq;
    int code;
  } kCommon[] = {
      {"\033[A", KEY_UP},       {"\033[B", KEY_DOWN},     {"\033[C", KEY_RIGHT},
      {"\033[D", KEY_LEFT},     {"\033OA", KEY_UP},       {"\033OB", KEY_DOWN},
      {"\033OC", KEY_RIGHT},    {"\033OD", KEY_LEFT},     {"\033[H", KEY_HOME},
      {"\033[F", KEY_END},      {"\033OH", KEY_HOME},     {"\033OF", KEY_END},
      {"\033[1~", KEY_HOME},    {"\033[4~", KEY_END},     {"\033[7~", KEY_HOME},
      {"\033[8~", KEY_END},     {"\033[2~", KEY_IC},      {"\033[3~", KEY_DC},
      {"\033[5~", KEY_PPAGE},   {"\033[6~", KEY_NPAGE},   {"\033[Z", KEY_BTAB},
      {"\033OP", KEY_F(1)},     {"\033OQ", KEY_F(2)},     {"\033OR", KEY_F(3)},
      {"\033OS", KEY_F(4)},     {"\033[11~", KEY_F(1)},   {"\033[12~", KEY_F(2)},
      {"\033[13~", KEY_F(3)},   {"\033[14~", KEY_F(4)},   {"\033[[A", KEY_F(1)},
      {"\033[[B", KEY_F(2)},    {"\033[[C", KEY_F(3)},    {"\033[[D", KEY_F(4)},
      {"\033[[E", KEY_F(5)},    {"\033[15~", KEY_F(5)},   {"\033[17~", KEY_F(6)},
      {"\033[18~", KEY_F(7)},   {"\033[19~", KEY_F(8)},   {"\033[20~", KEY_F(9)},
      {"\033[21~", KEY_F(10)},  {"\033[23~", KEY_F(11)},  {"\033[24~", KEY_F(12)},
  };
  for (const auto& k : kCommon)
    if (key_defined(k.seq) == 0) define_key(k.seq, k.code);
}

// What the terminal is sent outside ncurses; a terminal that is gone takes nothing more.
void WriteAll(const std::string& bytes) { tk::WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()); }

// xterm's window operation 8: resize the text area to rows x cols characters.
std::string ResizeRequest(int rows, int cols) {
  return "\033[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
}

InputEvent KeyEvent(Key k) {
  InputEvent e;
  e.key = k;
  return e;
}

}  // namespace

namespace {

// The widest text that fits width, else brief word by word, a word wider than the terminal cut
// into pieces, so that the terminal never breaks a line itself.
std::vector<std::string> FitLines(const std::string& full, const std::string& brief, int cols) {
  size_t width = static_cast<size_t>(std::max(cols, 1));
  if (full.size() <= width) return {full};
  if (brief.size() <= width) return {brief};
  std::vector<std::string> lines;
  std::string line;
  for (size_t at = 0; at < brief.size();) {
    size_t end = brief.find(' ', at);
    if (end == std::string::npos) end = brief.size();
    std::string word = brief.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() <= width) {
      line += " " + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    for (; word.size() > width; word.erase(0, width)) lines.push_back(word.substr(0, width));
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> EnlargeRequestLines(int needRows, int needCols, int rows, int cols) {
  auto size = [](int w, int h, const char* by) {
    return std::to_string(w) + by + std::to_string(h);
  };
  return FitLines("Please enlarge the terminal to at least " + size(needCols, needRows, " x ") +
                      " (now " + size(cols, rows, " x ") + "). F10 or Esc quits.",
                  "Enlarge to " + size(needCols, needRows, "x") + " (now " + size(cols, rows, "x") +
                      "). F10 quits.",
                  cols);
}

std::vector<std::string> UnsavedQuestionLines(int cols) {
  return FitLines("Unsaved changes: Q quit without saving, any other key waits",
                  "Unsaved! Q quits, other keys wait", cols);
}

void TerminalBackend::SetUnsavedCheck(std::function<bool()> unsaved) { unsaved_ = std::move(unsaved); }

bool TerminalBackend::TerminalAvailable() {
  const char* term = std::getenv("TERM");
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && term && *term &&
         std::strcmp(term, "dumb") != 0;
}

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>()) {
  UseUtf8Locale();
  // ncurses sets the modes of its output's terminal; a signal handler puts these back.
  impl_->haveFound = tcgetattr(STDOUT_FILENO, &impl_->found) == 0;
  if (impl_->haveFound) RegisterTerminalRestore(STDOUT_FILENO, impl_->found, false);
  impl_->screen = newterm(nullptr, stdout, stdin);
  if (!impl_->screen) {
    ClearTerminalRestore();
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("Cannot use the terminal \"") + (term ? term : "") +
                             "\": no description of it is installed");
  }
  set_term(impl_->screen);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  curs_set(0);
  if (has_colors()) {
    start_color();
    // Bright foregrounds as colours 8-15 where the terminal has them, as bold otherwise.
    fgColors_ = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
    if (fgColors_ > 0 && COLOR_PAIRS > fgColors_ * 8) {
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < fgColors_; ++fg)
          init_pair(static_cast<short>(1 + fg + fgColors_ * bg),
                    static_cast<short>(kCursesColor[fg & 7] + (fg & 8)), kCursesColor[bg]);
      pairsFixed_ = true;
    }
  }
  DefineCommonKeys();
  keyCtrlHome_ = CtrlKeyCode("kHOM5", "\033[1;5H", kOwnKeyBase + 0);
  keyCtrlEnd_ = CtrlKeyCode("kEND5", "\033[1;5F", kOwnKeyBase + 1);
  keyCtrlLeft_ = CtrlKeyCode("kLFT5", "\033[1;5D", kOwnKeyBase + 2);
  keyCtrlRight_ = CtrlKeyCode("kRIT5", "\033[1;5C", kOwnKeyBase + 3);
  keyCtrlUp_ = CtrlKeyCode("kUP5", "\033[1;5A", kOwnKeyBase + 4);
  keyCtrlDown_ = CtrlKeyCode("kDN5", "\033[1;5B", kOwnKeyBase + 5);
  mouseinterval(0);
  mouse_ = mousemask(kMouseMask, nullptr) != 0;
  if (impl_->haveFound) RegisterTerminalRestore(STDOUT_FILENO, impl_->found, mouse_);
  SetMouseDrag(true);
  shown_.assign(static_cast<size_t>(rows_ * cols_), Cell{});
  last_ = shown_;
  AskToGrow();
  Relayout();
}

TerminalBackend::~TerminalBackend() {
  if (!suspended_) {
    SetMouseDrag(false);
    endwin();
    ClearTerminalRestore();
  }
  RestoreSize();
  delscreen(impl_->screen);
}

void TerminalBackend::AskToGrow() {
  if (!TooSmall()) return;
  // Most terminals open at 80 x 24, one row short; xterm and the terminals that follow it take
  // the request, the others ignore it and the enlarge request asks the sysop instead.
  impl_->foundRows = LINES;
  impl_->foundCols = COLS;
  impl_->askedRows = std::max(LINES, rows_);
  impl_->askedCols = std::max(COLS, cols_);
  putp(ResizeRequest(impl_->askedRows, impl_->askedCols).c_str());
  fflush(stdout);
}

void TerminalBackend::RestoreSize() {
  if (impl_->askedRows == 0) return;
  // Only a terminal that is still at the size asked for took the request; one the sysop has
  // resized since keeps the size the sysop gave it.
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row != impl_->askedRows ||
      ws.ws_col != impl_->askedCols)
    return;
  WriteAll(ResizeRequest(impl_->foundRows, impl_->foundCols));
}

void TerminalBackend::SetMouseDrag(bool on) {
  if (!mouse_) return;
  // Button-event tracking, so that moves with the button held come as drags. It goes through
  // ncurses' own output, after its own mouse set-up.
  putp(on ? "\033[?1002h" : "\033[?1002l");
  fflush(stdout);
}

bool TerminalBackend::TooSmall() const { return LINES < rows_ || COLS < cols_; }

short TerminalBackend::PairOf(int fg, int bg) const {
  if (fgColors_ < 16) fg &= 7;
  if (pairsFixed_) return static_cast<short>(1 + fg + fgColors_ * bg);
  // Too few colour pairs for every combination: ncurses hands them out as they are needed.
  int pair = alloc_pair(kCursesColor[fg & 7] + (fg & 8), kCursesColor[bg]);
  return pair > 0 ? static_cast<short>(pair) : 0;
}

int TerminalBackend::AttrOf(uint8_t pcAttr, short& pair) const {
  int fg = pcAttr & 15, bg = (pcAttr >> 4) & 7;
  int attrs = (pcAttr & 128) ? A_BLINK : A_NORMAL;
  pair = 0;
  if (fgColors_ > 0) {
    pair = PairOf(fg, bg);
    if (fgColors_ < 16 && (fg & 8)) attrs |= A_BOLD;
  } else {
    if (fg & 8) attrs |= A_BOLD;
    if (bg != 0) attrs |= A_REVERSE;
  }
  return attrs;
}

void TerminalBackend::DrawCell(int row, int col, Cell c) {
  short pair = 0;
  attr_t attrs = static_cast<attr_t>(AttrOf(c.attr, pair));
  wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(c.ch)), L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  // The bottom-right cell of a terminal exactly the screen's size reports an error for the
  // cursor that cannot advance; the cell itself is written.
  mvadd_wch(row, col, &cc);
}

void TerminalBackend::DrawAll() {
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) {
      size_t i = static_cast<size_t>(r * cols_ + c);
      DrawCell(r, c, last_[i]);
      shown_[i] = last_[i];
    }
}

void TerminalBackend::PlaceCursor() {
  bool visible = cursorVisible_ && cursorRow_ >= 1 && cursorRow_ <= rows_ && cursorCol_ >= 1 &&
                 cursorCol_ <= cols_;
  if (visible) {
    move(cursorRow_ - 1, cursorCol_ - 1);
    curs_set(1);
  } else if (curs_set(0) == ERR) {
    // A terminal that cannot hide its cursor gets it parked in the screen's last cell.
    move(rows_ - 1, cols_ - 1);
  }
}

void TerminalBackend::Relayout() {
  small_ = TooSmall();
  if (!small_) asking_ = false;
  erase();
  if (small_) {
    std::vector<std::string> lines =
        asking_ ? UnsavedQuestionLines(COLS) : EnlargeRequestLines(rows_, cols_, LINES, COLS);
    attrset(A_NORMAL);
    for (int i = 0; i < LINES && i < static_cast<int>(lines.size()); ++i) {
      const std::string& line = lines[static_cast<size_t>(i)];
      mvaddnstr(i, 0, line.c_str(), static_cast<int>(line.size()));
    }
    curs_set(0);
  } else {
    DrawAll();
    PlaceCursor();
  }
  refresh();
}

void TerminalBackend::Present(const std::vector<Cell>& cells, int rows, int cols, int cursorRow,
                              int cursorCol, bool cursorVisible) {
  cursorRow_ = cursorRow;
  cursorCol_ = cursorCol;
  cursorVisible_ = cursorVisible;
  size_t n = static_cast<size_t>(rows_ * cols_);
  bool sameShape = rows == rows_ && cols == cols_ && cells.size() >= n;
  if (sameShape) {
    std::copy(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(n), last_.begin());
  } else {
    // Another shape than the kit's screen: take what fits, blank the rest.
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < cols_; ++c) {
        size_t from = static_cast<size_t>(r * cols + c);
        last_[static_cast<size_t>(r * cols_ + c)] =
            (r < rows && c < cols && from < cells.size()) ? cells[from] : Cell{};
      }
  }
  if (suspended_ || small_) return;
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) {
      size_t i = static_cast<size_t>(r * cols_ + c);
      if (last_[i] == shown_[i]) continue;
      DrawCell(r, c, last_[i]);
      shown_[i] = last_[i];
    }
  PlaceCursor();
  refresh();
}

bool TerminalBackend::ReadCode(int& code, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    int ms = left.count() > 0 ? static_cast<int>(std::min<long long>(left.count(), 1 << 30)) : 0;
    if (deadline == Clock::time_point::max()) ms = -1;
    timeout(ms);
    code = getch();
    if (code != ERR) {
      emptyReads_ = 0;
      return true;
    }
    // Without this a terminal whose input has gone makes getch return at once, for ever.
    if (InputGone()) throw InputEnded{};
    if (ms == 0 || Clock::now() >= deadline) return false;
  }
}

bool TerminalBackend::InputGone() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) {
    emptyReads_ = 0;
    return false;
  }
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  // Input announced that ncurses could not read: at its end a terminal reports readable for good.
  return (p.revents & POLLIN) && ++emptyReads_ >= kEmptyReadsAtEnd;
}

bool TerminalBackend::Poll(InputEvent& event, int timeoutMs) {
  if (suspended_) Resume();
  Clock::time_point deadline = timeoutMs < 0 ? Clock::time_point::max()
                                             : Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int code = 0;
    if (!ReadCode(code, deadline)) return false;
    if (code == KEY_RESIZE) {
      Relayout();
      event = InputEvent{};
      event.type = InputEvent::Type::Resize;
      return true;
    }
    InputEvent e;
    if (!Translate(code, e)) continue;
    if (!small_) {
      event = e;
      return true;
    }
    // While the enlarge request shows, other input is read and dropped: it was not meant for
    // the screen the caller cannot see. The keys the request names end the program; with
    // unsaved changes the quit asks first, and any key but Q goes back to waiting.
    if (e.type != InputEvent::Type::Key) continue;
    if (e.key == keys::Ctrl('C')) throw QuitAtEnlargeRequest{{}, 128 + SIGINT};
    if (asking_) {
      asking_ = false;
      if (e.key == keys::Ascii('q') || e.key == keys::Ascii('Q')) throw QuitAtEnlargeRequest{{}, 0};
      Relayout();
      continue;
    }
    if (e.key == keys::F(10) || e.key == keys::Esc()) {
      if (!unsaved_ || !unsaved_()) throw QuitAtEnlargeRequest{{}, 0};
      asking_ = true;
      Relayout();
    }
  }
}

bool TerminalBackend::Translate(int code, InputEvent& event) {
  auto ext = [&](uint8_t s) {
    event = KeyEvent(keys::Ext(s));
    return true;
  };
  if (code == KEY_MOUSE) return TranslateMouse(event);
  if (code >= KEY_F(1) && code <= KEY_F(10)) return ext(static_cast<uint8_t>(58 + code - KEY_F0));
  if (code == KEY_F(11)) return ext(133);
  if (code == KEY_F(12)) return ext(134);
  if (code == keyCtrlHome_) return ext(scan::CtrlHome);
  if (code == keyCtrlEnd_) return ext(scan::CtrlEnd);
  if (code == keyCtrlLeft_) return ext(scan::CtrlLeft);
  if (code == keyCtrlRight_) return ext(scan::CtrlRight);
  if (code == keyCtrlUp_) return ext(scan::CtrlUp);
  if (code == keyCtrlDown_) return ext(scan::CtrlDown);
  switch (code) {
    case KEY_UP: return ext(scan::Up);
    case KEY_DOWN: return ext(scan::Down);
    case KEY_LEFT: return ext(scan::Left);
    case KEY_RIGHT: return ext(scan::Right);
    case KEY_HOME: case KEY_A1: case KEY_FIND: return ext(scan::Home);
    case KEY_END: case KEY_C1: case KEY_SELECT: return ext(scan::End);
    case KEY_PPAGE: case KEY_A3: return ext(scan::PgUp);
    case KEY_NPAGE: case KEY_C3: return ext(scan::PgDn);
    case KEY_IC: return ext(scan::Ins);
    case KEY_DC: return ext(scan::Del);
    case KEY_BTAB: return ext(scan::ShiftTab);
    case KEY_BACKSPACE: case 127: event = KeyEvent(keys::Backspace()); return true;
    case KEY_ENTER: event = KeyEvent(keys::Enter()); return true;
    default: break;
  }
  if (code < 0 || code > 255) return false;  // a key the kit has no use for
  if (code == 27) {
    // ncurses has waited the short delay already: a letter that came with the Esc is Alt+letter.
    int next = 0;
    if (ReadCode(next, Clock::now())) {
      if (IsAsciiLetter(next)) return ext(scan::AltLetter(static_cast<char>(next)));
      if (next == '[') {
        // A key sequence the terminal description does not know: drop it whole rather than
        // handing its bytes to the program as typing.
        auto deadline = Clock::now() + std::chrono::milliseconds(kEscDelayMs);
        int tail = 0;
        for (int i = 0; i < 16 && ReadCode(tail, deadline); ++i)
          if (tail >= 0x40 && tail <= 0x7E && !(next == '[' && i == 0 && tail == '[')) break;
        return false;
      }
      ungetch(next);
    }
    event = KeyEvent(keys::Esc());
    return true;
  }
  if (code == 0) return false;
  if (code < 0x80) {
    event = KeyEvent(keys::Ascii(static_cast<char>(code)));
    return true;
  }
  // A UTF-8 sequence, or a byte with the meta bit set.
  int need = (code >= 0xC2 && code <= 0xDF) ? 1 : (code >= 0xE0 && code <= 0xEF) ? 2
             : (code >= 0xF0 && code <= 0xF4)                                    ? 3
                                                                                  : -1;
  std::string bytes(1, static_cast<char>(code));
  auto deadline = Clock::now() + std::chrono::milliseconds(kEscDelayMs);
  for (int i = 0; i < need; ++i) {
    int next = 0;
    if (!ReadCode(next, deadline)) {
      need = -1;
      break;
    }
    if (next < 0x80 || next > 0xBF) {
      ungetch(next);
      need = -1;
      break;
    }
    bytes += static_cast<char>(next);
  }
  if (need < 0) {
    if (IsAsciiLetter(code & 0x7F)) return ext(scan::AltLetter(static_cast<char>(code & 0x7F)));
    return false;
  }
  std::string cp = Utf8ToCp437(bytes);
  if (cp.size() != 1 || (cp[0] == '?' && bytes != "?") || cp[0] == '\0') return false;
  event = KeyEvent(keys::Ascii(cp[0]));
  return true;
}

bool TerminalBackend::TranslateMouse(InputEvent& event) {
  MEVENT me;
  if (getmouse(&me) != OK) return false;
  int row = me.y + 1, col = me.x + 1;
  bool inside = row >= 1 && row <= rows_ && col >= 1 && col <= cols_;
  event = InputEvent{};
  event.row = std::max(1, std::min(row, rows_));
  event.col = std::max(1, std::min(col, cols_));
  if (me.bstate & BUTTON1_PRESSED) {
    if (!inside) return false;
    leftDown_ = true;
    event.type = InputEvent::Type::MouseLeft;
    return true;
  }
  if (me.bstate & BUTTON1_RELEASED) {
    if (!leftDown_) return false;
    leftDown_ = false;
    event.type = InputEvent::Type::MouseRelease;
    return true;
  }
  if (me.bstate & BUTTON3_PRESSED) {
    if (!inside) return false;
    event.type = InputEvent::Type::MouseRight;
    return true;
  }
  if ((me.bstate & REPORT_MOUSE_POSITION) && leftDown_) {
    event.type = InputEvent::Type::MouseDrag;
    return true;
  }
  return false;
}

void TerminalBackend::Beep() { beep(); }

void TerminalBackend::Suspend() {
  if (suspended_) return;
  SetMouseDrag(false);
  def_prog_mode();
  endwin();
  // The restore stays registered: an end signal while an outside program has the terminal ends
  // that program first and then puts back the modes found at start, whatever it left there.
  suspended_ = true;
  leftDown_ = false;
}

void TerminalBackend::ShowPlain(const std::string& line, bool clearFirst) {
  // The plain screen speaks the locale's UTF-8, as the terminal was set up for.
  WriteAll(std::string(clearFirst ? "\x1b[0m\x1b[H\x1b[2J" : "") + Cp437ToUtf8(line) + "\r\n");
}

void TerminalBackend::ClearPlainScreen() { WriteAll("\x1b[0m\x1b[H\x1b[2J"); }

void TerminalBackend::WaitForKey() {
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char key;
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void TerminalBackend::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  if (impl_->haveFound) RegisterTerminalRestore(STDOUT_FILENO, impl_->found, mouse_);
  reset_prog_mode();
  // The outside program may have left the terminal another size.
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS))
    resizeterm(ws.ws_row, ws.ws_col);
  // ncurses switches its own mouse mode back on with the first refresh; drag reporting must come
  // after it, or the terminal keeps only plain clicks.
  refresh();
  if (mouse_) mousemask(kMouseMask, nullptr);
  SetMouseDrag(true);
  clearok(curscr, TRUE);
  Relayout();
}

bool TerminalBackend::MouseAvailable() { return mouse_ || has_mouse(); }

std::time_t TerminalBackend::Now() { return std::time(nullptr); }

}  // namespace tk
