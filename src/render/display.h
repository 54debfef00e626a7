// The display text of the current bulletin, written to a display file.
#pragma once
#include <string>
#include <string_view>

#include "document/designlib.h"
#include "document/program.h"

namespace tk {

// Where display text goes. The body is copied through WriteBody, so a file can take it a piece
// at a time.
class DisplayOut {
 public:
  virtual ~DisplayOut() = default;
  virtual void Write(std::string_view bytes) = 0;
  void WriteLine(std::string_view line) {
    Write(line);
    Write("\r\n");
  }
  // Every line of the body, each followed by CR LF; readLocation names a failed read.
  virtual void WriteBody(Program& program, int readLocation);
};

// A display file. With utf8 the code page 437 text becomes UTF-8 on its way out (code style 6).
class FileDisplayOut : public DisplayOut {
 public:
  FileDisplayOut(OutFile& out, bool utf8) : out_(out), utf8_(utf8) {}
  void Write(std::string_view bytes) override;
  void WriteBody(Program& program, int readLocation) override;

 private:
  OutFile& out_;
  bool utf8_;
};

// Code page 437 text as UTF-8 for a terminal that reads UTF-8: every byte becomes its glyph
// by the one table, except the controls a display file uses as controls (ESC, CR, LF, FF,
// TAB, BS, BEL).
std::string DisplayUtf8(std::string_view cp437);

// The screen-control codes at the top of a display file and the pause at its end, by code style.
std::string ScreenControlCodes(const Bulletin& b, int16_t style);
std::string EndCodes(const Bulletin& b, int16_t style);

// The whole display text of the bulletin in the program's code style and the bulletin's
// colour mode: screen-control codes, header box, body, footer box, end codes.
void WriteDisplay(Program& program, const DesignRecord& header, const DesignRecord& footer,
                  DisplayOut& out, int bodyReadLocation);
// The same in its three parts, for a writer that has the body's lines from elsewhere: what goes
// before the body (screen-control codes, header box, the body's colour), whether the body holds
// codes of the style's set (after them the footer's colours are written in full), and what
// follows the body.
void WriteDisplayStart(Program& program, const DesignRecord& header, DisplayOut& out);
bool BodyCodesReset(Program& program, int bodyReadLocation);
void WriteDisplayEnd(Program& program, const DesignRecord& footer, DisplayOut& out, bool coded);

}  // namespace tk
