#include "render/preview.h"

#include <string_view>

#include "document/body.h"
#include "document/designlib.h"
#include "kit/modal.h"
#include "render/boxrender.h"

namespace tk {

namespace {

constexpr const char* kBulletinPrompt = "Press [ENTER] or Right Mouse Button...";
constexpr const char* kBoxPrompt = "Press [ENTER], [ESC], or Right Mouse Button to Continue...";
constexpr char kDoubleLine = static_cast<char>(205);
// "@" and at most nine further characters can still become a code; one more and the
// pending text is shown as typed.
constexpr size_t kLongestPending = 10;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Makes the view current; false (and says so) when no window was free for it.
bool ViewOpened(Program& program, const ModalWindow& view) {
  if (!view) {
    program.MessageLine("Error: no free window for the preview");
    return false;
  }
  program.kit.SelectWindow(view.handle());
  return true;
}

void WaitFor(ModalWindow& view, bool f1Ends) {
  view.RunEvents([f1Ends](int e) {
    const bool ends =
        e == ev::Enter || e == ev::Esc || e == ev::RightButton || (f1Ends && e == ev::F1);
    return ends ? Outcome::Close : Outcome::Ignored;
  });
}

// Puts the status line (and with it the clock) back however the preview ends.
struct StatusLineRestorer {
  Program& program;
  ~StatusLineRestorer() { program.DrawStatusLine(); }
};

// Shows one body line at the window's cursor: "@" hex hex "@" sets the window colour, other
// short "@...@" sequences (macros) vanish, everything else is printed.
void ShowBodyLine(Kit& kit, std::string_view line) {
  bool inCode = false;
  std::string pending;  // the text collected since the "@" that opened the code
  for (char c : line) {
    if (!inCode) {
      if (c == '@') {
        inCode = true;
        pending = "@";
      } else {
        kit.PrintAtCursor(std::string(1, c));
      }
      continue;
    }
    pending += c;
    if (c == '@') {
      // "@" hex hex "@" is a colour; a code whose two characters are not both hex digits
      // is dropped like a macro and leaves the colour as it is.
      if (pending.size() == 4) {
        const int hi = HexDigit(pending[1]), lo = HexDigit(pending[2]);
        if (hi >= 0 && lo >= 0) kit.SetWindowAttr(hi * 16 + lo);
      }
      inCode = false;
      pending.clear();
    } else if (pending.size() > kLongestPending) {
      kit.PrintAtCursor(pending);
      inCode = false;
      pending.clear();
    }
  }
  if (inCode) kit.PrintAtCursor(pending);
}

void ShowBody(Kit& kit) {
  CreateBodyIfAbsent();
  InFile body(kBodyFile, kLocPreviewReadBody);
  std::string line;
  while (body.ReadLine(line)) {
    ShowBodyLine(kit, line);
    kit.NewLine();
  }
}

void PreviewBox(Program& program, const DesignList& list, char kind, const BoxColors& colors,
                const std::array<std::string, 5>& lines, int16_t& designNumber, int fillChar) {
  Kit& kit = program.kit;
  const DesignRecord record = LookupDesign(list, kind, designNumber, 1);
  ModalWindow view(kit, 16, kScreenCols, 7, 0, 0, 0, wopt::NoBorder);
  if (!ViewOpened(program, view)) return;
  kit.HomeCursor();
  kit.SetWindowColor(12, 0);
  kit.PrintAtCursor(std::string(kScreenCols, kDoubleLine));
  kit.SetWindowColor(15, 0);
  kit.PrintAtCursor("Desc : " + CleanText(record.Description));
  kit.SetWindowColor(7, 0);
  kit.PrintAtCursor(" (" + std::to_string(designNumber) + ")");
  kit.NewLine();
  kit.NewLine();
  WindowSink sink(kit);
  DrawBox(program.bulletin, sink, record, colors, fillChar, lines);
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

void PreviewBulletin(Program& program) {
  Kit& kit = program.kit;
  Bulletin& b = program.bulletin;
  kit.SetClock(0, 0, 0, 0, false);
  StatusLineRestorer restorer{program};
  const DesignRecord header = LookupDesign(program.headerList, 'H', b.Header.DesignNumber, 2);
  const DesignRecord footer = LookupDesign(program.footerList, 'F', b.Footer.DesignNumber, 2);
  ModalWindow view(kit, kScreenRows, kScreenCols, 7, 0, 0, 0,
                   wopt::NoBorder | wopt::CloseBoxCloses);
  if (!ViewOpened(program, view)) return;
  kit.ShowWindow(view.handle(), 0, 0, kScreenRows, kScreenCols);
  WindowSink sink(kit);
  DrawBox(b, sink, header, ColorsOf(b.Header), b.Header.FillChar, b.Header.Lines);
  int fg = 7, bg = 0;
  SplitAttr(b.BodyColor & 255, fg, bg);
  kit.SetWindowColor(fg, bg);
  kit.NewLine();
  ShowBody(kit);
  DrawBox(b, sink, footer, ColorsOf(b.Footer), b.Footer.FillChar, b.Footer.Lines);
  kit.SetWindowColor(14, 0);
  kit.NewLine();
  kit.PrintAtCursor(kBulletinPrompt);
  WaitFor(view, true);
}

void PreviewHeaderBox(Program& program, int text, int fill, int border, int shadow,
                      const std::array<std::string, 5>& lines, int16_t& designNumber, int fillChar) {
  PreviewBox(program, program.headerList, 'H', {text, fill, border, shadow}, lines, designNumber,
             fillChar);
}

void PreviewFooterBox(Program& program, int text, int fill, int border, int shadow,
                      const std::array<std::string, 5>& lines, int16_t& designNumber, int fillChar) {
  PreviewBox(program, program.footerList, 'F', {text, fill, border, shadow}, lines, designNumber,
             fillChar);
}

}  // namespace tk
