// Small readers of display files, written for the tests from the code sets' documented
// meaning and sharing nothing with the program's colour coder: they turn a display file back
// into screen cells (a CP437 character and a PC attribute each) the way a board would show it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/cp437.h"

namespace tk::testing {

struct ReadCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const ReadCell&) const = default;
};

// Rows of cells; a row ends at CR LF (a lone LF too). Cells are placed left to right.
struct ReadScreen {
  std::vector<std::vector<ReadCell>> rows{1};
  int attr = 0x07;
  bool cleared = false, paused = false;
  void Put(uint8_t ch) { rows.back().push_back({ch, static_cast<uint8_t>(attr)}); }
  void NewRow() { rows.emplace_back(); }
};

// Ctrl-A: one operand byte after 0x01. Letters replace the low three foreground bits,
// digits (ANSI order) the background, H and I add bright and blink, N is light grey on black.
inline int ApplyCtrlA(int attr, char op) {
  static const std::string_view kLetters = "KBGCRMYW", kDigits = "04261537";
  const char up = static_cast<char>(op >= 'a' && op <= 'z' ? op - 32 : op);
  if (up == 'N') return 0x07;
  if (up == 'H') return attr | 0x08;
  if (up == 'I') return attr | 0x80;
  if (auto i = kLetters.find(up); i != std::string_view::npos) return (attr & ~7) | static_cast<int>(i);
  if (auto i = kDigits.find(up); i != std::string_view::npos)
    return (attr & ~0x70) | static_cast<int>(i) << 4;
  return attr;
}

// A pipe code's number: below 16 the foreground nibble, 16-31 the background nibble with the
// blink bit.
inline int ApplyPipe(int attr, int n) {
  if (n < 16) return (attr & 0xF0) | n;
  return (attr & 0x0F) | (n - 16) << 4;
}

// ANSI SGR parameters as BBS terminals read them (0, 1, 5, 30-37, 40-47).
inline int ApplySgr(int attr, const std::vector<int>& params) {
  static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int p : params) {
    if (p == 0) attr = 0x07;
    else if (p == 1) attr |= 0x08;
    else if (p == 5) attr |= 0x80;
    else if (p >= 30 && p <= 37) attr = (attr & ~7) | kPc[p - 30];
    else if (p >= 40 && p <= 47) attr = (attr & ~0x70) | kPc[p - 40] << 4;
  }
  return attr;
}

// One UTF-8 sequence at text[i] as a code point; i moves past it.
inline char32_t NextUtf8(std::string_view text, size_t& i) {
  const auto c = static_cast<unsigned char>(text[i++]);
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  char32_t cp = more == 0 ? c : more == 1 ? (c & 0x1F) : more == 2 ? (c & 0x0F) : (c & 0x07);
  for (; more > 0 && i < text.size(); --more) cp = cp << 6 | (static_cast<unsigned char>(text[i++]) & 0x3F);
  return cp;
}

// An upper-case hex digit's value, or -1.
inline int HexValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Past a style-1 word ("@CLS@": "@", two or more capitals, "@") at i, or 0 when none is there.
inline size_t StyleOneWordEnd(std::string_view file, size_t i) {
  const size_t end = file.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ", i + 1);
  return end != std::string_view::npos && end > i + 2 && file[end] == '@' ? end + 1 : 0;
}

// Reads a display file of code style 1 (@BF@), 2 (@XBF), 4 (Ctrl-A), 5 (pipe), 3 or 6 (ANSI; 6
// with UTF-8 text). In styles 1 and 2 the first digit is the background (8-F blinking), the
// second the foreground; style 1's words (@CLS@, @PAUSE@, ...) are skipped.
inline ReadScreen ReadDisplay(std::string_view file, int style) {
  ReadScreen s;
  for (size_t i = 0; i < file.size();) {
    const char c = file[i];
    const auto atCode = [&](size_t at) {
      const int bg = HexValue(file[at]), fg = HexValue(file[at + 1]);
      s.attr = fg + 16 * (bg & 7) + (bg & 8 ? 128 : 0);
    };
    if (style == 1 && c == '@' && i + 3 < file.size() && HexValue(file[i + 1]) >= 0 &&
        HexValue(file[i + 2]) >= 0 && file[i + 3] == '@') {
      atCode(i + 1);
      i += 4;
    } else if (style == 1 && c == '@' && StyleOneWordEnd(file, i) != 0) {
      i = StyleOneWordEnd(file, i);
    } else if (style == 2 && c == '@' && i + 3 < file.size() && file[i + 1] == 'X' &&
               HexValue(file[i + 2]) >= 0 && HexValue(file[i + 3]) >= 0) {
      atCode(i + 2);
      i += 4;
    } else if (c == '\r' && i + 1 < file.size() && file[i + 1] == '\n') {
      s.NewRow();
      i += 2;
    } else if (c == '\n') {
      s.NewRow();
      ++i;
    } else if (style == 4 && c == '\x01' && i + 1 < file.size()) {
      const char op = file[i + 1];
      if (op == 'L' || op == 'l') s.cleared = true;
      else if (op == 'A' || op == 'a') s.Put(0x01);  // a literal Ctrl-A
      else if (op == 'P' || op == 'p') s.paused = true;
      else s.attr = ApplyCtrlA(s.attr, op);
      i += 2;
    } else if (style == 5 && c == '|' && i + 2 < file.size()) {
      const std::string_view code = file.substr(i + 1, 2);
      if (code == "CL") s.cleared = true;
      else if (code == "PA") s.paused = true;
      else if (code[0] >= '0' && code[0] <= '3' && code[1] >= '0' && code[1] <= '9' &&
               (code[0] - '0') * 10 + (code[1] - '0') <= 31)
        s.attr = ApplyPipe(s.attr, (code[0] - '0') * 10 + (code[1] - '0'));
      else {
        s.Put('|');
        ++i;
        continue;
      }
      i += 3;
    } else if ((style == 3 || style == 6) && c == '\x1b' && i + 1 < file.size() && file[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> params{0};
      bool any = false;
      while (j < file.size() && ((file[j] >= '0' && file[j] <= '9') || file[j] == ';')) {
        if (file[j] == ';') params.push_back(0);
        else params.back() = params.back() * 10 + (file[j] - '0');
        any = true;
        ++j;
      }
      if (j < file.size() && file[j] == 'm') s.attr = ApplySgr(s.attr, any ? params : std::vector<int>{0});
      else if (j < file.size() && file[j] == 'J') s.cleared = true;
      i = j + 1;
    } else if (style == 6) {
      const char32_t cp = NextUtf8(file, i);
      int byte = '?';
      for (int b = 0; b < 256; ++b)
        if (Cp437ToUnicode(static_cast<unsigned char>(b)) == cp && (b >= 0x20 || cp >= 0x80)) {
          byte = b;
          break;
        }
      if (cp < 0x20 || cp == 0x7F) byte = static_cast<int>(cp);  // a control kept as a control
      s.Put(static_cast<uint8_t>(byte));
    } else {
      s.Put(static_cast<uint8_t>(c));
      ++i;
    }
  }
  return s;
}

}  // namespace tk::testing
