/*
 * Builds repeatable sample data: fixed settings, and text that depends only on the requested size.
 * The two functions share no state. The settings go into the caller's program, while the body is
 * returned as a string for the caller to store.
 */
#include "bench_support.h"

namespace tk::bench {

namespace {
// A PC attribute: foreground 0-15, background 0-7.
constexpr int Attr(int fg, int bg) { return fg + 16 * bg; }
}  // namespace

void MakeTypicalBulletin(Program& program, const std::string& name) {
  Bulletin& b = program.doc.bulletin;
  b.Name = name;
  b.ColorMode = 'Y';
  b.ClearScreen = 1;
  b.NoPause = 1;
  b.PauseAtEnd = 1;
  // Assigns the whole box, so it must precede the single fields below.
  b.Header = DefaultBoxSettings();
  b.Header.TextColor = 14;
  // 9 + 16 * 1 = 25.
  b.Header.FillColor = Attr(9, 1);
  b.Header.BorderColor = Attr(11, 1);
  b.Header.ShadowColor = 8;
  b.Header.Alignment = 2;
  b.Header.Lines = {"The Lighthouse BBS", "Weekly News", "Node 1 - 33600 baud", "", ""};
  b.Footer = DefaultBoxSettings();
  b.Footer.TextColor = 15;
  b.Footer.FillColor = Attr(7, 4);
  b.Footer.BorderColor = Attr(12, 4);
  b.Footer.Alignment = 2;
  b.Footer.Lines = {"Call again soon!", "Sysop: Marge", "", "", ""};
  b.BodyColor = Attr(7, 0);
  b.HighlightColor = 15;
}

std::string TypicalBody(size_t bytes) {
  static const char* kLines[] = {
      "@0E@New this week:@07@ the file areas were sorted by date, newest first.",
      "The door games are back after the upgrade; scores were kept.",
      "@0B@Reminder:@07@ upload ratio is 1:5, ask the sysop for a credit.",
      "",
      "Message of the week from the echo: keep your taglines short, please.",
      "Network mail goes out nightly at 03:00; the board is down for 10 minutes.",
  };
  std::string body;
  // The loop overshoots by less than one line, which the spare 128 bytes cover.
  body.reserve(bytes + 128);
  for (size_t i = 0; body.size() < bytes; ++i) {
    body += kLines[i % (sizeof kLines / sizeof *kLines)];
    body += "\r\n";
  }
  body.resize(bytes);
  // The cut may fall inside a line, so its last two bytes become the line end; below two bytes,
  // bytes - 2 would wrap around.
  if (bytes >= 2) body.replace(bytes - 2, 2, "\r\n");
  return body;
}

}  // namespace tk::bench
