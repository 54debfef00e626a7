// Probe for the terminal tests: draws a fixed screen and shows every input event it receives.
// q quits (at the enlarge request, F10, Esc and Ctrl+C end it with the request's status); x hands the terminal to an outside command (TK_PROBE_OUTSIDE, or a short one) and
// takes it back; c shows or hides the cursor at row 10, column 20.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/signals.h"
#include "kit/terminal.h"

namespace {

std::vector<tk::Cell> g_cells(tk::kScreenRows * tk::kScreenCols);

void Put(int row, int col, int attr, const std::string& text) {
  for (size_t i = 0; i < text.size() && col + static_cast<int>(i) <= tk::kScreenCols; ++i)
    g_cells[static_cast<size_t>((row - 1) * tk::kScreenCols + col - 1) + i] =
        tk::Cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)};
}

std::string Describe(const tk::InputEvent& e) {
  using T = tk::InputEvent::Type;
  auto at = [&](const char* what) {
    return std::string(what) + " " + std::to_string(e.row) + " " + std::to_string(e.col);
  };
  switch (e.type) {
    case T::Key: return "KEY " + std::to_string(e.key.ascii) + " " + std::to_string(e.key.scan);
    case T::MouseLeft: return at("LEFT");
    case T::MouseRight: return at("RIGHT");
    case T::MouseDrag: return at("DRAG");
    case T::MouseRelease: return at("RELEASE");
    default: return "OTHER";
  }
}

}  // namespace

int main() {
  tk::InstallEndSignals();
  if (!tk::TerminalBackend::TerminalAvailable()) {
    std::fprintf(stderr, "tk-probe: no terminal\n");
    return 2;
  }
  tk::TerminalBackend term;
  Put(1, 1, 0x07, "TK-PROBE \xC9\xCD\xCD\xBB \xB1\xB1 \xB0\xB2\xDB");
  Put(2, 1, 0x1E, "BRIGHT");
  Put(2, 8, 0x04, "RED");
  Put(2, 12, 0x8F, "BLINK");
  Put(2, 18, 0x70, "INVERSE");
  Put(25, 80, 0x4F, "\xFE");  // the bottom-right cell
  int events = 0, resizes = 0;
  bool cursor = false;
  try {
    for (;;) {
      Put(24, 1, 0x07, "RESIZES " + std::to_string(resizes) + " MOUSE " +
                           (term.MouseAvailable() ? "YES" : "NO"));
      term.Present(g_cells, tk::kScreenRows, tk::kScreenCols, 10, 20, cursor);
      tk::InputEvent e;
      if (!term.Poll(e, 55)) continue;
      if (e.type == tk::InputEvent::Type::Resize) {
        ++resizes;
        continue;
      }
      if (e.type == tk::InputEvent::Type::Key && e.key == tk::keys::Ascii('q')) break;
      std::string line = "EVENT " + std::to_string(++events) + ": " + Describe(e);
      Put(25, 1, 0x07, line + std::string(60 - line.size(), ' '));
      if (e.type == tk::InputEvent::Type::Key && e.key == tk::keys::Ascii('c')) cursor = !cursor;
      if (e.type == tk::InputEvent::Type::Key && e.key == tk::keys::Ascii('x')) {
        term.Suspend();
        const char* outside = std::getenv("TK_PROBE_OUTSIDE");
        std::system(outside ? outside : "echo OUTSIDE-RUN; sleep 0.3");
        term.Resume();
      }
    }
  } catch (const tk::QuitAtEnlargeRequest& quit) {
    return quit.status;
  }
  return 0;
}
