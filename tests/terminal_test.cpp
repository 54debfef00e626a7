// The terminal backend in a real terminal: the probe runs in a detached tmux session, the test types
// at it with send-keys and reads the screen back with capture-pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/terminal.h"
#include "tempfolder.h"

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

bool Have(const std::string& command) { return Shell(command + " >/dev/null && echo yes") == "yes\n"; }

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The n-th line (1-based) of a capture.
std::string LineOf(const std::string& text, int n) {
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    start = text.find('\n', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  return text.substr(start, text.find('\n', start) - start);
}

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("command -v tmux")) GTEST_SKIP() << "tmux is not installed: the terminal tests need it";
    static int serial = 0;
    socket_ = "tk-terminal-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  }
  void TearDown() override {
    if (!socket_.empty()) Shell(Tmux("kill-server"));
    terminfo_.reset();
  }

  // Without TMUX, so that a test run from inside tmux is not taken for a nested session.
  std::string Tmux(const std::string& args) const {
    return "env -u TMUX tmux -L " + socket_ + " " + args;
  }

  // Starts the probe in a session of the given size under the given terminal type.
  // Starts the probe in a session of the given size under the given terminal type; a terminal
  // description of our own is compiled first.
  void Start(int width, int height, const std::string& term, const char* terminfo = nullptr) {
    std::string env = "TERM=" + term;
    if (terminfo) {
      terminfo_.emplace("tk-terminfo");
      terminfoDir_ = terminfo_->path().string();
      std::string source = terminfoDir_ + "/terminal.src";
      FILE* f = std::fopen(source.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs(terminfo, f);
      std::fclose(f);
      if (!Have("command -v tic")) GTEST_SKIP() << "tic is not installed";
      ASSERT_EQ(Shell("tic -x -o " + terminfoDir_ + " " + source), "");
      env += " TERMINFO=" + terminfoDir_;
    }
    if (!Have("env " + env + " infocmp " + term)) GTEST_SKIP() << "no terminfo entry for " << term;
    std::string probe = std::string(TK_BINARY_DIR) + "/tk-probe";
    // The pane outlives the probe and shows how it ended.
    std::string command =
        "env " + env + " " + Quote(probe) + "; echo \"PROBE-EXIT $?\"; sleep 60";
    std::string out = Shell(Tmux("-f /dev/null new-session -d -s p -x " + std::to_string(width) +
                                 " -y " + std::to_string(height) + " " + Quote(command)));
    ASSERT_EQ(out, "") << "tmux could not start the probe";
  }

  std::string Capture(const std::string& options = "") const {
    return Shell(Tmux("capture-pane -p " + options + " -t p"));
  }
  void Send(const std::string& args) const { Shell(Tmux("send-keys -t p " + args)); }
  std::string Show(const std::string& format) const {
    return Shell(Tmux("display -p -t p " + Quote(format)));
  }

  // Polls the screen until it holds the text; *last is the last capture.
  bool WaitFor(const std::string& text, std::string* last = nullptr,
               const std::string& options = "") const {
    return WaitUntil([&](const std::string& screen) { return screen.find(text) != std::string::npos; },
                     last, options);
  }
  bool WaitUntil(const std::function<bool(const std::string&)>& ok, std::string* last = nullptr,
                 const std::string& options = "") const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string screen;
    bool seen = false;
    do {
      screen = Capture(options);
      seen = ok(screen);
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    } while (!seen && std::chrono::steady_clock::now() < deadline);
    if (last) *last = screen;
    return seen;
  }

  // Sends input and expects the probe's next event line; false when it did not come, as the
  // numbering of every later event is off then.
  bool Expect(const std::string& keys, const std::string& event) {
    std::string want = "EVENT " + std::to_string(++events_) + ": " + event + " ";
    Send(keys);
    std::string screen;
    bool seen = WaitFor(want, &screen);
    EXPECT_TRUE(seen) << "after send-keys " << keys << " expected \"" << want << "\", screen:\n"
                      << screen;
    return seen;
  }

  std::string socket_;
  std::optional<tk::testing::TempFolder> terminfo_;
  std::string terminfoDir_;
  int events_ = 0;
};

// The style of the first character of word in a line captured with escapes: "fg bg" as SGR
// colour numbers ("-" for the terminal's default), then bold, blink and reverse where set.
std::string StyleOf(const std::string& line, const std::string& word) {
  std::string fg = "-", bg = "-";
  bool bold = false, blink = false, reverse = false;
  size_t end = line.find(word);
  if (end == std::string::npos) return "no " + word;
  for (size_t i = 0; i < end; ++i) {
    if (line.compare(i, 2, "\033[") != 0) continue;
    size_t m = line.find('m', i);
    if (m == std::string::npos || m > end) break;
    std::vector<int> params;
    std::string body = line.substr(i + 2, m - i - 2);
    for (size_t p = 0; p <= body.size();) {
      size_t q = body.find(';', p);
      if (q == std::string::npos) q = body.size();
      params.push_back(q > p ? std::stoi(body.substr(p, q - p)) : 0);
      p = q + 1;
    }
    for (size_t k = 0; k < params.size(); ++k) {
      int v = params[k];
      if (v == 0) fg = bg = "-", bold = blink = reverse = false;
      else if (v == 1) bold = true;
      else if (v == 5) blink = true;
      else if (v == 7) reverse = true;
      else if (v == 39) fg = "-";
      else if (v == 49) bg = "-";
      else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) fg = std::to_string(v);
      else if (v >= 40 && v <= 47) bg = std::to_string(v);
      else if ((v == 38 || v == 48) && k + 2 < params.size()) {
        (v == 38 ? fg : bg) = "c" + std::to_string(params[k + 2]);
        k += 2;
      }
    }
    i = m;
  }
  return fg + " " + bg + (bold ? " bold" : "") + (blink ? " blink" : "") + (reverse ? " reverse" : "");
}

struct TermCase {
  const char* term;
  bool mouse;
  bool hidesCursor;  // else the cursor is parked in the last cell
  // Styles of the probe's samples: bright yellow on blue, red on black, blinking bright white on
  // black, black on white.
  const char* bright;
  const char* red;
  const char* blink;
  const char* inverse;
  const char* terminfo = nullptr;  // source of a terminal description of our own
};

void PrintTo(const TermCase& c, std::ostream* os) { *os << c.term; }

class TerminalKeys : public TerminalTest, public ::testing::WithParamInterface<TermCase> {};

TEST_P(TerminalKeys, DrawsCp437AndColoursAndDeliversKeysAndMouse) {
  const TermCase& tc = GetParam();
  Start(80, 25, tc.term, tc.terminfo);
  std::string screen;
  ASSERT_TRUE(WaitFor(std::string("RESIZES 0 MOUSE ") + (tc.mouse ? "YES" : "NO"), &screen))
      << screen;
  screen = Capture();
  EXPECT_EQ(LineOf(screen, 1), "TK-PROBE ╔══╗ ▒▒ ░▓█");
  // The last cell of the screen is drawn although the terminal is no bigger than the screen.
  std::string bottom = LineOf(screen, 25);
  EXPECT_EQ(CodePoints(bottom), 80u) << bottom;
  EXPECT_EQ(bottom.substr(bottom.size() - 3), "■");

  std::string colours = LineOf(Capture("-e"), 2);
  EXPECT_EQ(StyleOf(colours, "BRIGHT"), tc.bright) << colours;
  EXPECT_EQ(StyleOf(colours, "RED"), tc.red) << colours;
  EXPECT_EQ(StyleOf(colours, "BLINK"), tc.blink) << colours;
  EXPECT_EQ(StyleOf(colours, "INVERSE"), tc.inverse) << colours;
  const std::string noCursor = tc.hidesCursor ? "0\n" : "1 24 79\n";
  const std::string cursorFormat = tc.hidesCursor ? "#{cursor_flag}" : "#{cursor_flag} #{cursor_y} #{cursor_x}";
  EXPECT_EQ(Show(cursorFormat), noCursor) << "the cursor is hidden unless asked for";

  const std::vector<std::pair<std::string, std::string>> keys = {
      {"F1", "KEY 0 59"},        {"F2", "KEY 0 60"},      {"F10", "KEY 0 68"},
      {"C-s", "KEY 19 0"},       {"C-v", "KEY 22 0"},     {"C-l", "KEY 12 0"},
      {"C-n", "KEY 14 0"},       {"C-c", "KEY 3 0"},      {"M-f", "KEY 0 33"},
      {"M-X", "KEY 0 45"},       {"-H e6", "KEY 0 33"},   {"Escape", "KEY 27 0"},
      {"Enter", "KEY 13 0"},     {"Tab", "KEY 9 0"},      {"BTab", "KEY 0 15"},
      {"BSpace", "KEY 8 0"},     {"Up", "KEY 0 72"},      {"Down", "KEY 0 80"},
      {"Left", "KEY 0 75"},      {"Right", "KEY 0 77"},   {"PPage", "KEY 0 73"},
      {"NPage", "KEY 0 81"},     {"Home", "KEY 0 71"},    {"End", "KEY 0 79"},
      {"IC", "KEY 0 82"},        {"DC", "KEY 0 83"},      {"C-Home", "KEY 0 119"},
      {"C-End", "KEY 0 117"},    {"C-Left", "KEY 0 115"}, {"C-Right", "KEY 0 116"},
      {"C-Up", "KEY 0 141"},     {"C-Down", "KEY 0 145"}, {"-l a", "KEY 97 0"},
      {"-l 'é'", "KEY 130 0"},   {"-l '░'", "KEY 176 0"},
      // A letter typed after a lone Esc has been reported is a key of its own, not Alt+letter.
      {"Escape", "KEY 27 0"},    {"-l z", "KEY 122 0"},
      // A sequence no terminal description knows is dropped whole, not typed into a field.
      {"-H 1b 5b 39 39 7e 62", "KEY 98 0"},
  };
  for (const auto& [send, event] : keys)
    if (!Expect(send, event)) return;

  Expect("-l c", "KEY 99 0");
  EXPECT_EQ(Show("#{cursor_flag} #{cursor_y} #{cursor_x}"), "1 9 19\n");
  Expect("-l c", "KEY 99 0");
  EXPECT_EQ(Show(cursorFormat), noCursor);

  if (!tc.mouse) return;
  EXPECT_EQ(Show("#{mouse_button_flag}"), "1\n") << "drags are reported";
  // X10 mouse reports (ESC [ M button col+32 row+32): press at row 5 col 10, drag, release;
  // then a right press.
  Expect("-H 1b 5b 4d 20 2a 25", "LEFT 5 10");
  Expect("-H 1b 5b 4d 40 2c 26", "DRAG 6 12");
  Expect("-H 1b 5b 4d 23 2c 26", "RELEASE 6 12");
  Expect("-H 1b 5b 4d 22 21 21", "RIGHT 1 1");
  // A move without a button held is no drag.
  Send("-H 1b 5b 4d 43 30 30");
  Expect("-l b", "KEY 98 0");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalKeys,
    ::testing::Values(
        TermCase{"tmux-256color", true, true, "93 44", "31 40", "97 40 blink", "30 47"},
        // Eight colours: bright foregrounds are bold.
        TermCase{"screen", true, true, "33 44 bold", "31 40", "37 40 bold blink", "30 47"},
        // No colours: bright is bold, a background is reverse.
        TermCase{"vt100", false, false, "- - bold reverse", "- -", "- - bold blink", "- - reverse"},
        // Sixteen colours but too few colour pairs for all 128 combinations.
        TermCase{"tk-few-pairs", true, true, "93 44", "31 40", "97 40 blink", "30 47",
                 "tk-few-pairs|16 colours and 64 colour pairs,\n"
                 "\tcolors#16, pairs#64, use=tmux-256color,\n"}),
    [](const auto& each) {
      std::string name = each.param.term;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

// The request fits every width, so the terminal never breaks a line of it; the widest form that
// fits is shown, and every form says how to quit.
TEST(EnlargeRequest, FitsEveryWidthAndSaysHowToQuit) {
  struct Case {
    int rows, cols;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {24, 80, {"Please enlarge the terminal to at least 80 x 25 (now 80 x 24). F10 or Esc quits."}},
      {30, 79, {"Enlarge to 80x25 (now 79x30). F10 quits."}},
      {20, 60, {"Enlarge to 80x25 (now 60x20). F10 quits."}},
      {10, 39, {"Enlarge to 80x25 (now 39x10). F10", "quits."}},
      {10, 17, {"Enlarge to 80x25", "(now 17x10). F10", "quits."}},
      {5, 4, {"Enla", "rge", "to", "80x2", "5", "(now", "4x5)", ".", "F10", "quit", "s."}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tk::EnlargeRequestLines(25, 80, c.rows, c.cols), c.lines) << c.cols << " x " << c.rows;
  // Below three columns even "F10" is cut.
  for (int cols = 1; cols < 200; ++cols) {
    std::string all;
    for (const std::string& line : tk::EnlargeRequestLines(25, 80, 24, cols)) {
      EXPECT_LE(line.size(), static_cast<size_t>(cols)) << line;
      all += line;
    }
    if (cols >= 3) {
      EXPECT_NE(all.find("F10"), std::string::npos) << cols;
    }
    // So does the question about unsaved changes, and it always names the key that quits.
    std::string asked;
    for (const std::string& line : tk::UnsavedQuestionLines(cols)) {
      EXPECT_LE(line.size(), static_cast<size_t>(cols)) << line;
      asked += line;
    }
    EXPECT_NE(asked.find("Q"), std::string::npos) << cols;
  }
  EXPECT_EQ(tk::UnsavedQuestionLines(80),
            std::vector<std::string>{"Unsaved changes: Q quit without saving, any other key waits"});
  EXPECT_EQ(tk::UnsavedQuestionLines(40), std::vector<std::string>{"Unsaved! Q quits, other keys wait"});
}

TEST_F(TerminalTest, AsksForABiggerWindowUntilItIsLargeEnough) {
  Start(70, 20, "tmux-256color");
  std::string screen;
  ASSERT_TRUE(WaitFor("Enlarge to 80x25 (now 70x20). F10 quits.", &screen))
      << screen;
  // Typing at the request is not passed on.
  Send("-l a");
  Shell(Tmux("resize-window -t p -x 75 -y 22"));
  EXPECT_TRUE(WaitFor("Enlarge to 80x25 (now 75x22). F10 quits.", &screen))
      << screen;
  EXPECT_EQ(screen.find("TK-PROBE"), std::string::npos);
  Shell(Tmux("resize-window -t p -x 80 -y 25"));
  EXPECT_TRUE(WaitFor("RESIZES 2", &screen)) << screen;
  screen = Capture();
  EXPECT_EQ(LineOf(screen, 1), "TK-PROBE ╔══╗ ▒▒ ░▓█");
  EXPECT_EQ(LineOf(screen, 2), "BRIGHT RED BLINK INVERSE");
  EXPECT_EQ(screen.find("nlarge"), std::string::npos) << screen;
  Expect("-l b", "KEY 98 0");
}

// At the request the program cannot show its own screen, so the keys the request names end it:
// F10 and Esc with status 0, Ctrl+C with 130.
TEST_F(TerminalTest, TheEnlargeRequestEndsOnItsKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"F10", "PROBE-EXIT 0"}, {"Escape", "PROBE-EXIT 0"}, {"C-c", "PROBE-EXIT 130"}};
  for (const auto& [key, exit] : cases) {
    Shell(Tmux("kill-session -t p"));
    Start(80, 24, "tmux-256color");
    std::string screen;
    ASSERT_TRUE(WaitFor("Please enlarge the terminal to at least 80 x 25 (now 80 x 24). F10 or Esc quits.",
                        &screen))
        << screen;
    Send(key);
    EXPECT_TRUE(WaitFor(exit, &screen)) << key << ":\n" << screen;
  }
}

TEST_F(TerminalTest, HandsTheTerminalOverAndTakesItBack) {
  Start(80, 25, "tmux-256color");
  std::string screen;
  ASSERT_TRUE(WaitFor("RESIZES 0", &screen)) << screen;
  Send("-l x");
  EXPECT_TRUE(WaitFor("OUTSIDE-RUN", &screen)) << screen;
  EXPECT_EQ(screen.find("TK-PROBE"), std::string::npos) << "the outside program has the screen";
  // The window shrinks while the outside program runs, and grows again.
  Shell(Tmux("resize-window -t p -x 70 -y 20"));
  EXPECT_TRUE(WaitFor("Enlarge to 80x25 (now 70x20). F10 quits.", &screen))
      << screen;
  Shell(Tmux("resize-window -t p -x 80 -y 25"));
  EXPECT_TRUE(WaitFor("EVENT 1: KEY 120 0", &screen)) << screen;
  ++events_;
  screen = Capture();
  EXPECT_EQ(LineOf(screen, 1), "TK-PROBE ╔══╗ ▒▒ ░▓█");
  EXPECT_EQ(screen.find("OUTSIDE-RUN"), std::string::npos) << screen;
  EXPECT_EQ(Show("#{cursor_flag} #{mouse_button_flag}"), "0 1\n") << "drags are reported again";
  Expect("C-v", "KEY 22 0");
  Expect("-H 1b 5b 4d 20 2a 25", "LEFT 5 10");
}

}  // namespace
