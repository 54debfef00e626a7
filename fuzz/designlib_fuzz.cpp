// The design library: a random library file, its two indexes, the lookup, and the box
// renderer drawing the found designs with random box settings into a display file and a window.
// The display file is one file in the private folder (in memory), emptied after every input.
// The window is drawn into for every input whose library was read; the screen is composed
// with it for one input in eight (OneInEight): the window's place and size are fixed, so
// composing only copies the cells the renderer wrote, and it took an eighth of every input's
// time.
#include <unistd.h>

#include <cstdlib>

#include "document/designlib.h"
#include "fuzz_support.h"
#include "kit/kitprobe.h"
#include "kit_harness.h"
#include "render/boxrender.h"

namespace {

tk::BoxSettings TakeBox(tk::fuzz::Cursor& c) {
  tk::BoxSettings box;
  box.TextColor = c.Int16();
  box.FillColor = c.Int16();
  box.BorderColor = c.Int16();
  box.ShadowColor = c.Int16();
  box.DesignNumber = c.Int16();
  box.Alignment = c.Int16();
  box.FillChar = c.Int16();
  // Lines of any length up to well past the 70 a form allows.
  for (auto& line : box.Lines) line = c.Text(c.Byte() % 96);
  return box;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tk::fuzz::EnterPrivateFolder();
  // One display file for the whole process, appended to and emptied after every input: opening
  // a file of its own for each input cost more than drawing into it.
  static tk::OutFile out("FUZZ.BBS", tk::OutFile::Mode::Append, 0);
  tk::fuzz::Cursor c{std::string_view(reinterpret_cast<const char*>(data), size)};
  // The index, the lookup and the display file use the document's state alone; the kit is
  // taken (and reset after the input) only for the window.
  tk::Program program;
  program.doc.bulletin.Header = TakeBox(c);
  program.doc.bulletin.Footer = TakeBox(c);
  program.doc.settings.CodeStyle = static_cast<int16_t>(c.Byte() % 5);
  program.doc.bulletin.ColorMode = static_cast<char>(c.Byte());
  // The rest of the input is the library file.
  tk::fuzz::WriteWhole(tk::kLibraryFile, c.rest);
  if (!tk::BuildDesignIndex(program.doc.headerList, program.doc.footerList).ok()) return 0;

  tk::Bulletin& b = program.doc.bulletin;
  tk::DesignRecord header = tk::LookupDesign(program.doc.headerList, 'H', b.Header.DesignNumber, 2);
  tk::DesignRecord footer = tk::LookupDesign(program.doc.footerList, 'F', b.Footer.DesignNumber, 1);
  {
    program.run.lastEmittedAttr = -1;
    tk::FileSink sink(program, out);
    tk::DrawBox(b, sink, header, tk::ColorsOf(b.Header), b.Header.FillChar, b.Header.Lines);
    tk::DrawBox(b, sink, footer, tk::ColorsOf(b.Footer), b.Footer.FillChar, b.Footer.Lines);
    out.Flush();
    if (::truncate("FUZZ.BBS", 0) != 0) std::abort();
  }
  tk::fuzz::KitLease lease;
  tk::Kit& kit = lease.kit();
  int h = tk::KitProbe(kit).FreeWindowHandle();
  tk::KitProbe(kit).OpenWindow(h, 25, 80, 7, 0, 0, 0, 0);
  kit.SelectWindow(h);
  tk::WindowSink sink(kit);
  tk::DrawBox(b, sink, header, tk::ColorsOf(b.Header), b.Header.FillChar, b.Header.Lines);
  tk::DrawBox(b, sink, footer, tk::ColorsOf(b.Footer), b.Footer.FillChar, b.Footer.Lines);
  kit.ShowWindow(h, 0, 0, 25, 80);
  if (tk::fuzz::OneInEight(size)) tk::KitProbe(kit).Composed();
  return 0;
}
