#include "render/display.h"

#include "document/body.h"
#include "services/cp437.h"
#include "render/bodycodes.h"
#include "render/boxrender.h"
#include "render/colorcode.h"

#include <cstring>
#include <memory>

namespace tk {

namespace {

// The box renderer's sink into display text.
class DisplaySink : public BoxSink {
 public:
  DisplaySink(Program& program, DisplayOut& out) : program_(program), out_(out) {}
  void SetColor(int fg, int bg) override { out_.Write(ColorCode(program_, fg, bg)); }
  void Put(std::string_view text) override {
    // A board reads a Ctrl-A (the smiling face) in box text as the start of a code: it goes out
    // as the code of a literal Ctrl-A.
    if (program_.doc.settings.CodeStyle != 4 || text.find('\x01') == std::string_view::npos) {
      out_.Write(text);
      return;
    }
    std::string escaped;
    for (char c : text) {
      escaped += c;
      if (c == '\x01') escaped += 'A';
    }
    out_.Write(escaped);
  }
  void EndLine() override {
    out_.Write(ColorCode(program_, 7, 0));
    out_.Write("\r\n");
  }

 private:
  Program& program_;
  DisplayOut& out_;
};

bool KeptControl(unsigned char c) {
  return c == 0x1B || c == '\r' || c == '\n' || c == '\f' || c == '\t' || c == '\b' || c == '\a';
}

// Whether the body holds a code of the style's set (for ANSI any ESC, for Ctrl-A any Ctrl-A):
// the colour a board keeps after such a body is not known. Bodies without the set's first byte
// are passed over a block at a time.
bool BodyHoldsCodes(Program& program, int style, int location) {
  const int lead = CodeLead(style);
  if (lead < 0) return false;
  // A /T body was looked at as it was taken.
  const int leads = program.automatic() ? program.run.privateBody.leads() : -1;
  if (leads >= 0) {
    const int bit = lead == 0x1B ? kLeadEsc : lead == 0x01 ? kLeadCtrlA : lead == '@' ? kLeadAt : kLeadPipe;
    if (!(leads & bit)) return false;
  }
  bool found = false;
  // A body read whole in its first block is looked at again where it is.
  std::string_view whole;
  InFile in = OpenBody(program, location);
  const size_t block = in.BlockFor(1 << 18);
  const auto buf = std::make_unique_for_overwrite<char[]>(block);
  for (bool first = true; size_t n = in.Read(buf.get(), block); first = false)
    if (std::memchr(buf.get(), lead, n)) {
      found = true;
      if (first && n < block && in.Read(buf.get() + n, block - n) == 0) whole = std::string_view(buf.get(), n);
      break;
    }
  if (!found || style == 3 || style == 4 || style == 6) return found;
  // An "@" or a "|" is a code only where the set's reader takes it for one.
  BodyCodeReader reader(style, 0x07);
  auto codeIn = [&](std::string_view line) {
    reader.Line(line, [](std::string_view) {}, [](int) {});
    return reader.readCode();
  };
  if (whole.data()) {
    for (std::string_view line; CutLine(whole, line);)
      if (codeIn(line)) return true;
    return false;
  }
  in = OpenBody(program, location);
  std::string line;
  while (in.ReadLine(line))
    if (codeIn(line)) return true;
  return false;
}

}  // namespace

void DisplayOut::WriteBody(Program& program, int readLocation) {
  InFile in = OpenBody(program, readLocation);
  std::string line;
  while (in.ReadLine(line)) WriteLine(line);
}

void FileDisplayOut::Write(std::string_view bytes) { out_.Write(utf8_ ? DisplayUtf8(bytes) : std::string(bytes)); }

void FileDisplayOut::WriteBody(Program& program, int readLocation) {
  // Code page 437 bodies go through as they are, a piece at a time, whatever their lines' length.
  if (!utf8_) CopyBodyLines(program, out_, false, readLocation);
  else DisplayOut::WriteBody(program, readLocation);
}

std::string DisplayUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char c : cp437) {
    if (c < 0x80 && (c >= 0x20 || KeptControl(c)) && c != 0x7F) out += static_cast<char>(c);
    else out += Utf8Of(Cp437ToUnicode(c));
  }
  return out;
}

std::string ScreenControlCodes(const Bulletin& b, int16_t style) {
  std::string codes;
  if (style == 1) {
    if (b.ClearScreen) codes += "@07@@CLS@";
    if (b.NoPause) codes += "@NOPAUSE@";
    if (b.NoStop) codes += "@NOSTOP@";
  } else if (style == 2) {
    if (b.ClearScreen) codes += "@X07\f";
  } else if (style == 3) {
    // The one letter compared as it stands: a lower-case "n" still clears the screen.
    if (b.ClearScreen && b.ColorMode != 'N') codes += "\x1b[0m\x1b[2J";
  } else if (style == 4) {
    // Ctrl-A and pipe codes are read by the board, not the terminal, so a plain file may hold
    // them as it holds at-sign macros. Neither set has a no-pause or no-stop code.
    if (b.ClearScreen) codes += "\x01L";
  } else if (style == 5) {
    if (b.ClearScreen) codes += "|CL";
  } else if (style == 6) {
    // Terminals of the VT100 family leave the cursor where it was on "[2J".
    if (b.ClearScreen && b.ColorMode != 'N') codes += "\x1b[0m\x1b[2J\x1b[H";
  }
  return codes;
}

std::string EndCodes(const Bulletin& b, int16_t style) {
  if (!b.PauseAtEnd) return {};
  if (style == 1) return "@PAUSE@";
  if (style == 4) return "\x01P";
  if (style == 5) return "|PA";
  return {};
}

void WriteDisplayStart(Program& program, const DesignRecord& header, DisplayOut& out) {
  Bulletin& b = program.doc.bulletin;
  ResetColorCode(program);
  out.Write(ScreenControlCodes(b, program.doc.settings.CodeStyle));
  DisplaySink sink(program, out);
  DrawBox(b, sink, header, ColorsOf(b.Header), b.Header.FillChar, b.Header.Lines);
  int fg = 0, bg = 0;
  SplitAttr(b.BodyColor, fg, bg);
  out.WriteLine(ColorCode(program, fg, bg));
}

void WriteDisplayEnd(Program& program, const DesignRecord& footer, DisplayOut& out, bool coded) {
  Bulletin& b = program.doc.bulletin;
  if (coded) ResetColorCode(program);
  DisplaySink sink(program, out);
  DrawBox(b, sink, footer, ColorsOf(b.Footer), b.Footer.FillChar, b.Footer.Lines);
  out.WriteLine(ColorCode(program, 7, 0));
  out.Write(EndCodes(b, program.doc.settings.CodeStyle));
}

bool BodyCodesReset(Program& program, int bodyReadLocation) {
  // After the sysop's own codes the footer's first colour is written in full, repeat or not.
  return UpperChar(program.doc.bulletin.ColorMode) != 'N' &&
         BodyHoldsCodes(program, program.doc.settings.CodeStyle, bodyReadLocation);
}

void WriteDisplay(Program& program, const DesignRecord& header, const DesignRecord& footer,
                  DisplayOut& out, int bodyReadLocation) {
  WriteDisplayStart(program, header, out);
  const bool coded = BodyCodesReset(program, bodyReadLocation);
  out.WriteBody(program, bodyReadLocation);
  WriteDisplayEnd(program, footer, out, coded);
}

}  // namespace tk
