#include "render/colorcode.h"

#include "kit/cells.h"

namespace tk {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The PC colour order mapped onto the ANSI colour numbers 30-37 / 40-47.
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The foreground part after the leading "0;" (and "5;" when blinking): "1;" for the
// bright half, then the colour unless it is light grey or white, which the reset restores.
std::string AnsiForeground(int fg) {
  std::string part;
  if (fg & 8) part += "1;";
  int base = fg & 7;
  if (base != 7) {
    part += '3';
    part += static_cast<char>('0' + kAnsiColor[base]);
    part += ';';
  }
  return part;
}

}  // namespace

void ResetColorCode(Program& program) { program.lastEmittedAttr = -1; }

std::string ColorCode(Program& program, int fg, int bg) {
  if (UpperChar(program.bulletin.ColorMode) == 'N') return {};
  fg &= 31;
  bg &= 7;
  const bool blink = (fg & 16) != 0;
  const int colour = fg & 15;
  std::string code;
  switch (program.settings.CodeStyle) {
    case 1:
    case 2:
      // Blink travels in the background digit (8-F), the way the preview reads it back.
      code = program.settings.CodeStyle == 1 ? "@" : "@X";
      code += kHex[bg + (blink ? 8 : 0)];
      code += kHex[colour];
      if (program.settings.CodeStyle == 1) code += '@';
      break;
    case 3:
      code = "\x1b[0;";
      if (blink) code += "5;";
      code += AnsiForeground(colour);
      code += '4';
      code += static_cast<char>('0' + kAnsiColor[bg]);
      code += 'm';
      break;
    default:
      break;
  }
  const int attr = MakeAttr(fg, bg);
  if (attr == program.lastEmittedAttr) code.clear();
  program.lastEmittedAttr = static_cast<int16_t>(attr);
  return code;
}

}  // namespace tk
