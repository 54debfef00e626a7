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

// Ctrl-A codes from the attribute in force to target. Only "N" clears bright and blink, so
// the plain way there (letters for what changed) and the way over "N" (light grey on black
// first) are both counted and the shorter one taken; an unknown attribute in force (-1) can
// only be left by "N". Blink is "I", not the iCE "E": the files are for blinking terminals.
std::string CtrlACode(int inForce, int target) {
  auto steps = [target](int from) {
    std::string s;
    if ((target & 8) && !(from & 8)) s += "\x01H";
    if ((target & 128) && !(from & 128)) s += "\x01I";
    if ((target & 7) != (from & 7)) {
      s += '\x01';
      s += "KBGCRMYW"[target & 7];
    }
    // The digits are in ANSI order: "1" is red.
    if (((target >> 4) & 7) != ((from >> 4) & 7)) {
      s += '\x01';
      s += "04261537"[(target >> 4) & 7];
    }
    return s;
  };
  std::string viaNormal = "\x01N" + steps(0x07);
  if (inForce < 0 || ((inForce & 8) && !(target & 8)) || ((inForce & 128) && !(target & 128)))
    return viaNormal;
  std::string plain = steps(inForce);
  return viaNormal.size() < plain.size() ? viaNormal : plain;
}

// Pipe codes: the foreground "|00"-"|15", the background with its blink bit "|16"-"|31", only
// the half that changed. Whether a foreground code keeps the blink bit is not known for every
// board, so on a blinking pair a new foreground is followed by its background again.
std::string PipeCode(int inForce, int target) {
  auto code = [](int n) {
    std::string s = "|";
    s += static_cast<char>('0' + n / 10);
    s += static_cast<char>('0' + n % 10);
    return s;
  };
  const bool fgChanged = inForce < 0 || (inForce & 15) != (target & 15);
  const bool bgChanged = inForce < 0 || (inForce >> 4) != (target >> 4);
  std::string s;
  if (fgChanged) s += code(target & 15);
  if (bgChanged || (fgChanged && (target & 128))) s += code(16 + (target >> 4));
  return s;
}

}  // namespace

void ResetColorCode(Program& program) { program.run.lastEmittedAttr = -1; }

std::string ColorCode(Program& program, int fg, int bg) {
  if (UpperChar(program.doc.bulletin.ColorMode) == 'N') return {};
  fg &= 31;
  bg &= 7;
  const bool blink = (fg & 16) != 0;
  const int colour = fg & 15;
  std::string code;
  switch (program.doc.settings.CodeStyle) {
    case 1:
    case 2:
      // Blink travels in the background digit (8-F), the way the preview reads it back.
      code = program.doc.settings.CodeStyle == 1 ? "@" : "@X";
      code += kHex[bg + (blink ? 8 : 0)];
      code += kHex[colour];
      if (program.doc.settings.CodeStyle == 1) code += '@';
      break;
    case 4:
      code = CtrlACode(program.run.lastEmittedAttr, MakeAttr(fg, bg));
      break;
    case 5:
      code = PipeCode(program.run.lastEmittedAttr, MakeAttr(fg, bg));
      break;
    case 3:
    case 6:  // the same sequences; only the text around them is UTF-8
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
  if (attr == program.run.lastEmittedAttr) code.clear();
  program.run.lastEmittedAttr = static_cast<int16_t>(attr);
  return code;
}

}  // namespace tk
