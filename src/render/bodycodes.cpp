#include "render/bodycodes.h"

#include <array>

namespace tk {

namespace {

// "@" and at most nine further characters can still become an at-sign code; one more and the
// pending text is shown as typed.
constexpr size_t kLongestPending = 10;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Boards read @X codes in upper-case hex only.
int UpperHexDigit(char c) { return c >= 'a' && c <= 'f' ? -1 : HexDigit(c); }

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The display-file macros of boards that read @X codes; "@DELAY:nn@" and "@POS:nn@" carry a number.
bool IsAtXMacro(std::string_view name) {
  static constexpr std::array<std::string_view, 13> kNames = {
      "CLS", "MORE", "PAUSE", "WAIT", "AUTOMORE", "POFF", "PON",
      "QOFF", "QON", "CLREOL", "BEEP", "XON", "XOFF"};
  for (std::string_view n : kNames)
    if (name == n) return true;
  for (std::string_view prefix : {std::string_view("DELAY:"), std::string_view("POS:")}) {
    if (!StartsWith(name, prefix) || name.size() == prefix.size()) continue;
    bool digits = true;
    for (char c : name.substr(prefix.size())) digits = digits && c >= '0' && c <= '9';
    if (digits) return true;
  }
  return false;
}

}  // namespace

void BodyCodeReader::Set(int attr, const SetAttr& setAttr) {
  attr_ = attr & 255;
  setAttr(attr_);
}

void BodyCodeReader::Line(std::string_view line, const Put& put, const SetAttr& setAttr) {
  switch (style_) {
    case 1: AtSign(line, put, setAttr); break;
    case 2: AtX(line, put, setAttr); break;
    case 3:
    case 6: Ansi(line, put, setAttr); break;
    case 4: CtrlA(line, put, setAttr); break;
    case 5: Pipe(line, put, setAttr); break;
    default: put(line); break;
  }
}

// "@" hex hex "@" sets the colour, other short "@...@" sequences (macros) vanish.
void BodyCodeReader::AtSign(std::string_view line, const Put& put, const SetAttr& setAttr) {
  bool inCode = false;
  std::string pending;  // the text collected since the "@" that opened the code
  for (char c : line) {
    if (!inCode) {
      if (c == '@') {
        inCode = true;
        pending = "@";
      } else {
        put(std::string_view(&c, 1));
      }
      continue;
    }
    pending += c;
    if (c == '@') {
      readCode_ = true;
      // A code whose two characters are not both hex digits is dropped like a macro and
      // leaves the colour as it is.
      if (pending.size() == 4) {
        const int hi = HexDigit(pending[1]), lo = HexDigit(pending[2]);
        if (hi >= 0 && lo >= 0) Set(hi * 16 + lo, setAttr);
      }
      inCode = false;
      pending.clear();
    } else if (pending.size() > kLongestPending) {
      put(pending);
      inCode = false;
      pending.clear();
    }
  }
  if (inCode) put(pending);
}

// "@X" and two upper-case hex digits; @X00 keeps the colour in force and @XFF brings it back,
// as the boards that read these codes do. The board's macros vanish.
void BodyCodeReader::AtX(std::string_view line, const Put& put, const SetAttr& setAttr) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '@' && i + 3 < line.size() && line[i + 1] == 'X') {
      const int hi = UpperHexDigit(line[i + 2]), lo = UpperHexDigit(line[i + 3]);
      if (hi >= 0 && lo >= 0) {
        const int attr = hi * 16 + lo;
        if (attr == 0x00) saved_ = attr_;
        else if (attr == 0xFF) { if (saved_ >= 0) Set(saved_, setAttr); }
        else Set(attr, setAttr);
        readCode_ = true;
        i += 4;
        continue;
      }
    }
    if (line[i] == '@') {
      const size_t end = line.find('@', i + 1);
      if (end != std::string_view::npos && IsAtXMacro(line.substr(i + 1, end - i - 1))) {
        readCode_ = true;
        i = end + 1;
        continue;
      }
    }
    put(line.substr(i, 1));
    ++i;
  }
}

// ESC "[" parameters "m" sets the colour as a BBS terminal does; other control sequences
// (clear screen, cursor moves) vanish, a lone ESC shows as typed. A sequence is parameter bytes
// (0x30-0x3F), intermediate bytes (0x20-0x2F) and one final byte (0x40-0x7E), as terminals read
// it; one broken by another byte, or cut off at the line's end, shows as typed up to there, and
// the reading goes on with the byte that broke it.
void BodyCodeReader::Ansi(std::string_view line, const Put& put, const SetAttr& setAttr) {
  static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '\x1b') readCode_ = true;
    if (line[i] != '\x1b' || i + 1 >= line.size() || line[i + 1] != '[') {
      put(line.substr(i, 1));
      ++i;
      continue;
    }
    size_t j = i + 2;
    while (j < line.size() && line[j] >= 0x30 && line[j] <= 0x3F) ++j;
    const size_t paramsEnd = j;
    while (j < line.size() && line[j] >= 0x20 && line[j] <= 0x2F) ++j;
    if (j >= line.size() || line[j] < 0x40 || line[j] > 0x7E) {
      put(line.substr(i, j - i));
      i = j;
      continue;
    }
    if (line[j] == 'm' && paramsEnd == j) {
      int attr = attr_;
      std::string_view params = line.substr(i + 2, j - i - 2);
      size_t k = 0;
      do {
        const size_t semi = params.find(';', k);
        const std::string_view p = params.substr(k, semi == std::string_view::npos ? std::string_view::npos : semi - k);
        int n = 0;
        bool number = true;
        for (char c : p) {
          if (c < '0' || c > '9') number = false;
          else if (n < 1000) n = n * 10 + (c - '0');
        }
        if (number) {
          if (n == 0) attr = 0x07;
          else if (n == 1) attr |= 0x08;
          else if (n == 22) attr &= ~0x08;
          else if (n == 5) attr |= 0x80;
          else if (n == 25) attr &= ~0x80;
          else if (n >= 30 && n <= 37) attr = (attr & ~0x07) | kPc[n - 30];
          else if (n == 39) attr = (attr & ~0x07) | 7;
          else if (n >= 40 && n <= 47) attr = (attr & ~0x70) | kPc[n - 40] << 4;
          else if (n == 49) attr &= ~0x70;
        }
        k = semi == std::string_view::npos ? params.size() + 1 : semi + 1;
      } while (k <= params.size());
      if (attr != attr_) Set(attr, setAttr);
    }
    i = j + 1;
  }
}

// Ctrl-A and one operand. The colour operands are read in either letter case; "A" is a
// literal Ctrl-A; every other operand is consumed by the board and vanishes.
void BodyCodeReader::CtrlA(std::string_view line, const Put& put, const SetAttr& setAttr) {
  static constexpr std::string_view kLetters = "KBGCRMYW", kDigits = "04261537";
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '\x01' || i + 1 >= line.size()) {
      put(line.substr(i, 1));
      ++i;
      continue;
    }
    const char op = line[i + 1];
    const char up = op >= 'a' && op <= 'z' ? static_cast<char>(op - 32) : op;
    readCode_ = true;
    i += 2;
    int attr = attr_;
    if (up == 'A') {
      put("\x01");
      continue;
    } else if (up == 'N' || up == '_') {
      attr = 0x07;
    } else if (op == '+') {
      pushed_.push_back(attr_);
    } else if (op == '-') {
      if (pushed_.empty()) attr = 0x07;
      else { attr = pushed_.back(); pushed_.pop_back(); }
    } else if (up == 'H') {
      attr |= 0x08;
    } else if (up == 'I' || up == 'E') {
      attr |= 0x80;  // blink and the bright background share the attribute's top bit
    } else if (auto f = kLetters.find(up); f != std::string_view::npos) {
      attr = (attr & ~0x07) | static_cast<int>(f);
    } else if (auto d = kDigits.find(up); d != std::string_view::npos) {
      attr = (attr & ~0x70) | static_cast<int>(d) << 4;
    }
    if (attr != attr_) Set(attr, setAttr);
  }
}

// "|" and two digits 00-31; the screen and pause codes of the boards that read pipe codes
// vanish; anything else after "|" shows as typed.
void BodyCodeReader::Pipe(std::string_view line, const Put& put, const SetAttr& setAttr) {
  static constexpr std::array<std::string_view, 7> kControls = {"CL", "PA", "PN", "PO", "AA", "AO", "DE"};
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '|' && i + 2 < line.size()) {
      const char a = line[i + 1], b = line[i + 2];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '9' && (a - '0') * 10 + (b - '0') <= 31) {
        const int n = (a - '0') * 10 + (b - '0');
        Set(n < 16 ? (attr_ & 0xF0) | n : (attr_ & 0x0F) | (n - 16) << 4, setAttr);
        readCode_ = true;
        i += 3;
        continue;
      }
      bool control = false;
      for (std::string_view c : kControls) control = control || line.substr(i + 1, 2) == c;
      if (control) {
        readCode_ = true;
        i += 3;
        continue;
      }
    }
    put(line.substr(i, 1));
    ++i;
  }
}

}  // namespace tk

namespace tk {

int CodeLead(int style) {
  switch (style) {
    case 1:
    case 2: return '@';
    case 3:
    case 6: return 0x1B;
    case 4: return 0x01;
    case 5: return '|';
    default: return -1;
  }
}

}  // namespace tk
