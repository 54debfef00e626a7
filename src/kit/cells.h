// Screen cells, colour attributes and key codes shared by the kit and its backends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tk {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// One screen cell: a code-page-437 byte and a PC attribute byte.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

// fg 0-31 (16 and up: blinking fg - 16), bg 0-7.
inline int MakeAttr(int fg, int bg) { return (fg & 15) + 16 * (bg & 7) + ((fg & 16) ? 128 : 0); }
inline void SplitAttr(int attr, int& fg, int& bg) {
  fg = (attr & 15) + ((attr & 128) ? 16 : 0);
  bg = (attr >> 4) & 7;
}

// A key as DOS reports it: an ASCII byte, or 0 and a scan code for extended keys.
struct Key {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  bool operator==(const Key&) const = default;
  bool extended() const { return ascii == 0; }
  // The key string that BindKey takes: one byte, or NUL and the scan code.
  std::string str() const {
    return ascii ? std::string(1, static_cast<char>(ascii)) : std::string{'\0', static_cast<char>(scan)};
  }
};

// Scan codes of the extended keys the program uses.
namespace scan {
constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67,
                  F10 = 68;
constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                  PgDn = 81, Ins = 82, Del = 83, ShiftTab = 15, CtrlHome = 119, CtrlEnd = 117,
                  CtrlLeft = 115, CtrlRight = 116, CtrlUp = 141, CtrlDown = 145;
// Alt+letter: scan code of the letter's key.
uint8_t AltLetter(char letter);  // 0 when not a letter
char LetterOfAlt(uint8_t scanCode);  // 0 when not an Alt+letter code
}  // namespace scan

namespace keys {
inline Key Ascii(char c) { return Key{static_cast<uint8_t>(c), 0}; }
inline Key Ext(uint8_t s) { return Key{0, s}; }
inline Key Enter() { return Ascii('\r'); }
inline Key Esc() { return Ascii(27); }
inline Key Tab() { return Ascii('\t'); }
inline Key Backspace() { return Ascii(8); }
inline Key Ctrl(char letter) { return Ascii(static_cast<char>(letter & 31)); }
inline Key F(int n) { return Ext(static_cast<uint8_t>(n <= 10 ? 58 + n : 0)); }
inline Key Alt(char letter) { return Ext(scan::AltLetter(letter)); }
}  // namespace keys

// What a backend delivers.
struct InputEvent {
  enum class Type { Key, MouseLeft, MouseRight, MouseDrag, MouseRelease, Resize, Tick };
  Type type = Type::Key;
  Key key;
  int row = 0, col = 0;  // 1-based screen position of a mouse event
};

}  // namespace tk
