/*
 * Shows the bulletin, or a single box design, in a borderless window and waits for the operator to
 * close it. Both previews look up their designs first, make a new window current and then draw
 * into it, partly through a WindowSink and partly by printing on the kit. The window has to be
 * current before anything is printed, because the print calls name no window. DrawBulletin itself
 * knows of no window: it writes to the sink it is given, in the order header, body, footer.
 */
#include "render/preview.h"

#include <string_view>

#include "document/body.h"
#include "document/designlib.h"
#include "kit/modal.h"
#include "render/bodycodes.h"
#include "render/boxrender.h"

namespace tk {

namespace {

constexpr const char* kBulletinPrompt = "Press [ENTER] or Right Mouse Button...";
constexpr const char* kBoxPrompt = "Press [ENTER], [ESC], or Right Mouse Button to Continue...";
constexpr char kDoubleLine = static_cast<char>(205);
// Makes the view current; false (and says so) when no window was free for it.
bool ViewOpened(App& program, const ModalWindow& view) {
  if (!view) {
    program.MessageLine("Error: no free window for the preview");
    return false;
  }
  program.session.kit.SelectWindow(view.handle());
  return true;
}

// Events that do not end the preview are answered as ignored, so the wait goes on. With f1Ends, F1
// closes the view as well; the bulletin preview asks for this, the box preview does not.
void WaitFor(ModalWindow& view, bool f1Ends) {
  view.RunEvents([f1Ends](int e) {
    const bool ends =
        e == ev::Enter || e == ev::Esc || e == ev::RightButton || (f1Ends && e == ev::F1);
    return ends ? Outcome::Close : Outcome::Ignored;
  });
}

// Puts the status line (and with it the clock) back however the preview ends.
struct StatusLineRestorer {
  App& program;
  ~StatusLineRestorer() { program.DrawStatusLine(); }
};

void PreviewBox(App& program, const DesignList& list, char kind, const BoxColors& colors,
                const std::array<std::string, 5>& lines, int16_t& designNumber, int fillChar) {
  Kit& kit = program.session.kit;
  // The lookup comes before the window because it may correct designNumber, which is printed below
  // beside the description. The correction therefore stands even when no window is free.
  const DesignRecord record = LookupDesign(list, kind, designNumber, 1);
  ModalWindow view(kit, {.rows = 16, .cols = kScreenCols, .options = wopt::NoBorder});
  if (!ViewOpened(program, view)) return;
  kit.HomeCursor();
  kit.SetWindowColor(12, 0);
  // A full row of 80 carries the cursor on to row 2, so the description needs no NewLine before
  // it.
  kit.PrintAtCursor(std::string(kScreenCols, kDoubleLine));
  kit.SetWindowColor(15, 0);
  kit.PrintAtCursor("Desc : " + CleanText(record.Description));
  kit.SetWindowColor(7, 0);
  kit.PrintAtCursor(" (" + std::to_string(designNumber) + ")");
  kit.NewLine();
  kit.NewLine();
  WindowSink sink(kit);
  DrawBox(program.doc.bulletin, sink, record, colors, fillChar, lines);
  // The prompt goes on row 14 whatever the height of the box; the two line ends after it lead to
  // row 16, the window's last, for the closing rule.
  kit.LocateCursor(14, 1);
  kit.SetWindowColor(14, 0);
  kit.PrintAtCursor(kBoxPrompt);
  kit.NewLine();
  kit.NewLine();
  kit.SetWindowColor(12, 0);
  // 79, not 80: the 80th character would carry the cursor past the last row and scroll.
  kit.PrintAtCursor(std::string(kScreenCols - 1, kDoubleLine));
  kit.ShowWindow(view.handle(), 0, 0, kScreenRows, kScreenCols);
  WaitFor(view, false);
}

}  // namespace

void DrawBulletin(const Bulletin& b, BulletinSink& sink, const DesignRecord& header,
                  const DesignRecord& footer, int bodyStyle, const std::function<InFile()>& openBody) {
  DrawBox(b, sink, header, ColorsOf(b.Header), b.Header.FillChar, b.Header.Lines);
  int fg = 7, bg = 0;
  SplitAttr(b.BodyColor & 255, fg, bg);
  sink.SetColor(fg, bg);
  sink.NewLine();
  // Opened here and not by the caller beforehand, so the header is already drawn when openBody
  // runs.
  InFile body = openBody();
  // One reader serves the whole body, and the loop sets no colour at a line's end: a colour set by
  // a code stays on the sink until another code changes it.
  BodyCodeReader reader(bodyStyle, b.BodyColor & 255);
  std::string line;
  while (body.ReadLine(line)) {
    reader.Line(
        line, [&](std::string_view text) { sink.Put(text); },
        [&](int attr) {
          SplitAttr(attr, fg, bg);
          sink.SetColor(fg, bg);
        });
    sink.NewLine();
  }
  DrawBox(b, sink, footer, ColorsOf(b.Footer), b.Footer.FillChar, b.Footer.Lines);
}

void PreviewBulletin(App& program) {
  Kit& kit = program.session.kit;
  Bulletin& b = program.doc.bulletin;
  kit.SetClock(0, 0, 0, 0, false);
  // Declared before the view, so it is destroyed after it: the status line is drawn again once the
  // window object is gone, and also on the early return.
  StatusLineRestorer restorer{program};
  const DesignRecord header = LookupDesign(program.doc.headerList, 'H', b.Header.DesignNumber, 2);
  const DesignRecord footer = LookupDesign(program.doc.footerList, 'F', b.Footer.DesignNumber, 2);
  ModalWindow view(kit, {.rows = kScreenRows, .cols = kScreenCols,
                         .options = wopt::NoBorder | wopt::CloseBoxCloses});
  if (!ViewOpened(program, view)) return;
  kit.ShowWindow(view.handle(), 0, 0, kScreenRows, kScreenCols);
  WindowSink sink(kit);
  DrawBulletin(b, sink, header, footer, program.doc.settings.CodeStyle, [] {
    CreateBodyIfAbsent();
    return InFile(kBodyFile, loc::kPreviewBody);
  });
  kit.SetWindowColor(14, 0);
  kit.NewLine();
  kit.PrintAtCursor(kBulletinPrompt);
  WaitFor(view, true);
}

// The list and the kind letter must belong together. The four colours are plain ints put into
// BoxColors by position, so a swapped pair would still compile.
void PreviewHeaderBox(App& program, int text, int fill, int border, int shadow,
                      const std::array<std::string, 5>& lines, int16_t& designNumber, int fillChar) {
  PreviewBox(program, program.doc.headerList, 'H', {text, fill, border, shadow}, lines, designNumber,
             fillChar);
}

void PreviewFooterBox(App& program, int text, int fill, int border, int shadow,
                      const std::array<std::string, 5>& lines, int16_t& designNumber, int fillChar) {
  PreviewBox(program, program.doc.footerList, 'F', {text, fill, border, shadow}, lines, designNumber,
             fillChar);
}

}  // namespace tk
