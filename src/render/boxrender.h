// The header/footer box renderer and its two sinks.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "document/designlib.h"
#include "document/program.h"
#include "kit/kit.h"
#include "render/cellgrid.h"

namespace tk {

struct BoxColors {
  int text = 0, fill = 0, border = 0, shadow = 0;  // attributes
};

// The four colours of a box's settings, as the display file and the preview draw them.
BoxColors ColorsOf(const BoxSettings& box);

class BoxSink {
 public:
  virtual ~BoxSink() = default;
  virtual void SetColor(int fg, int bg) = 0;
  virtual void Put(std::string_view text) = 0;
  virtual void EndLine() = 0;
  // The window sink colours every character of an open field.
  virtual bool PerCharacterColors() const { return false; }
};

// A sink the whole bulletin is drawn into: its body's lines end without a change of colour,
// which carries from one line to the next.
class BulletinSink : public BoxSink {
 public:
  virtual void NewLine() = 0;
};

// Writes into a display file; colour changes become colour codes.
class FileSink : public BoxSink {
 public:
  FileSink(Program& program, OutFile& out) : program_(program), out_(out) {}
  void SetColor(int fg, int bg) override;
  void Put(std::string_view text) override;
  void EndLine() override;

 private:
  Program& program_;
  OutFile& out_;
};

// Draws into the kit's current window.
class WindowSink : public BulletinSink {
 public:
  explicit WindowSink(Kit& kit) : kit_(kit) {}
  void SetColor(int fg, int bg) override;
  void Put(std::string_view text) override;
  void EndLine() override;
  void NewLine() override;
  bool PerCharacterColors() const override { return true; }

 private:
  Kit& kit_;
};

// Draws into cells the way the display file's codes draw on a terminal: a colour is set where
// it changes, not for every character of a field, and a plain bulletin shows no colours.
class CellSink : public BulletinSink {
 public:
  CellSink(CellWriter& cells, bool plain) : cells_(cells), plain_(plain) {}
  void SetColor(int fg, int bg) override;
  void Put(std::string_view text) override;
  void EndLine() override;
  void NewLine() override;

 private:
  CellWriter& cells_;
  bool plain_;
};

// Fill fields are aligned by bulletin.Header.Alignment, bracketed fields by
// bulletin.Footer.Alignment, whichever box is drawn.
void DrawRow(const Bulletin& bulletin, BoxSink& sink, const DesignRecord& record, int k,
             const BoxColors& colors, int fillChar, const std::array<std::string, 5>& lines);
void DrawBox(const Bulletin& bulletin, BoxSink& sink, const DesignRecord& record,
             const BoxColors& colors, int fillChar, const std::array<std::string, 5>& lines);

}  // namespace tk
