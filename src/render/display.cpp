#include "render/display.h"

#include "document/body.h"
#include "services/cp437.h"
#include "render/boxrender.h"
#include "render/colorcode.h"

namespace tk {

namespace {

// The box renderer's sink into display text.
class DisplaySink : public BoxSink {
 public:
  DisplaySink(Program& program, DisplayOut& out) : program_(program), out_(out) {}
  void SetColor(int fg, int bg) override { out_.Write(ColorCode(program_, fg, bg)); }
  void Put(std::string_view text) override { out_.Write(text); }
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

void WriteDisplay(Program& program, const DesignRecord& header, const DesignRecord& footer,
                  DisplayOut& out, int bodyReadLocation) {
  Bulletin& b = program.doc.bulletin;
  ResetColorCode(program);
  out.Write(ScreenControlCodes(b, program.doc.settings.CodeStyle));
  DisplaySink sink(program, out);
  DrawBox(b, sink, header, ColorsOf(b.Header), b.Header.FillChar, b.Header.Lines);
  int fg = 0, bg = 0;
  SplitAttr(b.BodyColor, fg, bg);
  out.WriteLine(ColorCode(program, fg, bg));
  out.WriteBody(program, bodyReadLocation);
  DrawBox(b, sink, footer, ColorsOf(b.Footer), b.Footer.FillChar, b.Footer.Lines);
  out.WriteLine(ColorCode(program, 7, 0));
  out.Write(EndCodes(b, program.doc.settings.CodeStyle));
}

}  // namespace tk
