// The bulletin preview against a real terminal: the display file written with ANSI codes is
// shown in tmux, and what tmux shows must be what the preview shows, cell by cell.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "services/cp437.h"
#include "render/output.h"
#include "render/preview.h"
#include "render_fixture.h"

namespace tk {
namespace {

using testing::At;
using testing::Blank;
using testing::Markers;
using testing::SetRow;

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

bool Have(const std::string& command) { return Shell(command + " >/dev/null && echo yes") == "yes\n"; }

struct TermCell {
  std::string ch = " ";  // UTF-8
  int attr = 7;
};
using TermScreen = std::vector<std::vector<TermCell>>;  // 25 rows of 80 cells

// The attribute of the SGR state; the terminal's default colours stand for light grey on black.
struct Sgr {
  int fg = -1, bg = -1;  // ANSI colour 0-7, -1 default
  bool bold = false, blink = false;
  int attr() const {
    static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI order to PC order
    int f = fg < 0 ? 7 : kPc[fg];
    if (bold) f |= 8;
    int b = bg < 0 ? 0 : kPc[bg];
    return f + 16 * b + (blink ? 128 : 0);
  }
  void Apply(const std::string& params) {
    std::vector<int> p;
    size_t start = 0;
    for (;;) {
      size_t semi = params.find(';', start);
      std::string part = params.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      p.push_back(part.empty() ? 0 : std::stoi(part));
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    for (size_t i = 0; i < p.size(); ++i) {
      int v = p[i];
      if (v == 0) *this = Sgr{};
      else if (v == 1) bold = true;
      else if (v == 22) bold = false;
      else if (v == 5) blink = true;
      else if (v == 25) blink = false;
      else if (v >= 30 && v <= 37) fg = v - 30;
      else if (v == 39) fg = -1;
      else if (v >= 40 && v <= 47) bg = v - 40;
      else if (v == 49) bg = -1;
      else if (v >= 90 && v <= 97) fg = v - 90, bold = true;
      else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
        int c = p[i + 2];
        (v == 38 ? fg : bg) = c & 7;
        if (v == 38 && c >= 8 && c < 16) bold = true;
        i += 2;
      }
    }
  }
};

// Cells of `capture-pane -p -e -N`: the SGR state runs on from line to line; cells beyond
// what a line holds are blank in the default colours.
TermScreen ParseCapture(const std::string& text) {
  TermScreen screen(kScreenRows, std::vector<TermCell>(kScreenCols));
  Sgr sgr;
  int row = 0, col = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++row, col = 0, ++i;
      continue;
    }
    if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = i + 2;
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7e)) ++end;
      if (end < text.size() && text[end] == 'm') sgr.Apply(text.substr(i + 2, end - i - 2));
      i = end + 1;
      continue;
    }
    size_t len = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
    if (row < kScreenRows && col < kScreenCols)
      screen[static_cast<size_t>(row)][static_cast<size_t>(col)] = {text.substr(i, len), sgr.attr()};
    ++col;
    i += len;
  }
  return screen;
}

// One tmux server with one 80 x 25 pane, reused for every display file.
class Terminal {
 public:
  explicit Terminal(const std::string& folder) : folder_(folder) {
    socket_ = "tk-preview-" + std::to_string(::getpid());
    ok_ = Shell(Tmux("-f /dev/null new-session -d -s v -x 80 -y 25 'sleep 600' \\; set -g status off")) == "";
  }
  ~Terminal() { Shell(Tmux("kill-server")); }
  bool ok() const { return ok_; }

  // Shows the CP437 file as a caller's terminal would and returns the screen.
  TermScreen Show(const std::string& file) {
    const std::string done = folder_ + "/shown." + std::to_string(++serial_);
    const std::string script = "printf '\\033[H\\033[2J'; iconv -f CP437 -t UTF-8 < '" + folder_ +
                               "/" + file + "'; touch '" + done + "'; exec sleep 600";
    Shell(Tmux("respawn-pane -k -t v \"sh -c \\\"" + script + "\\\"\""));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(done) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // tmux takes the output in as it arrives: read until two captures agree.
    std::string last, now = Capture();
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      last = now;
      now = Capture();
    } while (now != last && std::chrono::steady_clock::now() < deadline);
    return ParseCapture(now);
  }

 private:
  std::string Tmux(const std::string& args) const {
    return "LANG=C.UTF-8 tmux -u -L " + socket_ + " " + args;
  }
  std::string Capture() const { return Shell(Tmux("capture-pane -p -e -N -t v")); }
  std::string folder_, socket_;
  int serial_ = 0;
  bool ok_ = false;
};

// The visible width of a display-file line: its characters without the escape sequences.
int VisibleWidth(const std::string& line) {
  int w = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      while (i < line.size() && line[i] != 'm') ++i;
      continue;
    }
    ++w;
  }
  return w;
}

std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = bytes.find("\r\n", start)) != std::string::npos) {
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Template columns at which a fill field opens, in any row of the design.
std::vector<int> FillFieldStarts(const DesignRecord& d) {
  std::vector<int> columns;
  for (const std::string& m : d.Markers)
    for (size_t i = 0; i + 1 < m.size(); ++i)
      if (static_cast<unsigned char>(m[i]) > 128 && m[i + 1] == '~')
        columns.push_back(static_cast<unsigned char>(m[i]) - 128);
  return columns;
}

class PreviewInTerminal : public testing::InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    if (!Have("command -v tmux")) GTEST_SKIP() << "tmux is not installed: the preview is not compared with a terminal";
    if (!Have("command -v iconv")) GTEST_SKIP() << "iconv is not installed: the preview is not compared with a terminal";
    folder_ = std::filesystem::current_path().string();
  }

  // Writes bulletin `name` as an ANSI display file, previews it, shows the file in the
  // terminal and compares the two screens.
  void Compare(Terminal& terminal, const std::string& name, const DesignRecord& header,
               const DesignRecord& footer) {
    Bulletin& b = program.doc.bulletin;
    b.Name = name;
    b.ColorMode = 'Y';
    program.doc.settings.CodeStyle = 3;
    SaveAndGenerate(program);
    const std::string file = name + ".BBS";
    const std::vector<std::string> lines = FileLines(ReadBytes(file));
    EXPECT_THROW(PreviewBulletin(program), ScriptExhausted);  // the preview waits: its screen stands
    const TermScreen term = terminal.Show(file);
    const std::vector<int> fillStarts[] = {FillFieldStarts(header), FillFieldStarts(footer)};

    // The preview's rows are the file's lines; its last two rows hold the prompt.
    ASSERT_LE(lines.size(), static_cast<size_t>(kScreenRows - 2)) << name << ": the bulletin is too tall for one screen";
    for (size_t i = 0; i < lines.size(); ++i) {
      const int termRow = static_cast<int>(i) + 1;
      // A line of 80 characters ends on the last column in both: the next line starts on
      // the next row, with no empty row between.
      ASSERT_LE(VisibleWidth(lines[i]), kScreenCols) << name << " line " << termRow;
      int excused = -1;  // the colour in force when a fill field opened with text
      for (int col = 1; col <= kScreenCols; ++col) {
        const Cell p = backend.At(termRow, col);
        const TermCell& t = term[static_cast<size_t>(termRow - 1)][static_cast<size_t>(col - 1)];
        const std::string where = name + " line " + std::to_string(termRow) + " column " + std::to_string(col);
        EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(p.ch))), t.ch) << where;
        // Where the two sinks differ by definition: the file sink takes the text colour to be
        // in force when a fill field opens, so a field that opens with text (centred or right
        // aligned text as wide as the field) shows that text in the colour that was in force
        // until its first fill character; the window sink colours every character of a field
        // by what it is.
        const bool textColour = p.attr == (b.Header.TextColor & 255) || p.attr == (b.Footer.TextColor & 255);
        bool fieldStart = false;
        for (const auto& starts : fillStarts)
          for (int s : starts) fieldStart |= s == col;
        if (fieldStart) {
          const int before = col == 1 ? 7 : term[static_cast<size_t>(termRow - 1)][static_cast<size_t>(col - 2)].attr;
          excused = textColour && t.attr == before ? before : -1;
        }
        if (excused >= 0 && !(textColour && t.attr == excused)) excused = -1;
        if (p.attr == t.attr || excused >= 0) continue;
        ADD_FAILURE() << where << ": preview attribute " << int(p.attr) << ", terminal " << t.attr;
      }
    }
    // Nothing else on the terminal.
    for (size_t r = lines.size(); r < kScreenRows; ++r)
      for (const TermCell& t : term[r]) EXPECT_EQ(t.ch, " ") << name << " row " << r + 1;
  }

  std::string folder_;
};

TEST_F(PreviewInTerminal, ShowsWhatACallerSeesForEveryShippedDesign) {
  std::filesystem::copy_file(std::filesystem::path(TK_DATA_DIR) / kLibraryFile, kLibraryFile);
  ASSERT_TRUE(BuildDesignIndex(program.doc.headerList, program.doc.footerList).ok());
  const int nh = program.doc.headerList.count(), nf = program.doc.footerList.count();
  if (nh == 0 || nf == 0) GTEST_SKIP() << "the shipped library holds no header or no footer design";
  Terminal terminal(folder_);
  ASSERT_TRUE(terminal.ok()) << "tmux did not start";
  const std::vector<DesignRecord> records = ReadDesignFile(kLibraryFile);
  WriteBytes(kBodyFile, "Welcome to the board\r\n  Plain text of the body, no codes\r\n");
  Bulletin& b = program.doc.bulletin;
  for (int i = 0; i < std::max(nh, nf); ++i) {
    const int16_t h = static_cast<int16_t>(i % nh + 1), f = static_cast<int16_t>(i % nf + 1);
    const int16_t align = static_cast<int16_t>(1 + i % 3);
    b.Header = BoxSettings{0x1E, 0x03, 0x09, 0x08, h, align, 177, {"TESSERAK NEWS", "Second line", "", "", ""}};
    b.Footer = BoxSettings{0x4F, 0x02, 0x0C, 0x07, f, align, 176, {"Press a key", "More", "", "", ""}};
    b.BodyColor = 0x0A;
    Compare(terminal, "D" + std::to_string(i + 1),
            records[static_cast<size_t>(program.doc.headerList.RecordAt(h) - 1)],
            records[static_cast<size_t>(program.doc.footerList.RecordAt(f) - 1)]);
  }
}

// Designs of our own at the places where the sinks differ: rows of 80 columns and a fill
// field whose text starts in its first column; a bracketed field in every alignment.
TEST_F(PreviewInTerminal, ShowsWhatACallerSeesAtTheEdges) {
  const std::string h80(78, static_cast<char>(205)), blank78(78, ' ');
  DesignRecord wide = Blank('H', "Eighty columns");
  SetRow(wide, 1, 1, "\xC9" + h80 + "\xBB", Markers({At(1), '1', At(80), '2'}));
  // The fill field (columns 2-61) is narrower than a line of 70 characters: centred or right
  // aligned, the text starts in the field's first column.
  SetRow(wide, 2, 2, "\xBA" + blank78 + "\xBA", Markers({At(1), '1', At(2), '~', At(61), At(80), '1'}));
  SetRow(wide, 3, 1, "\xC8" + h80 + "\xBC", Markers({At(1), '1'}));
  SetRow(wide, 6, -1, "", Markers({}));
  DesignRecord bracket = Blank('F', "Bracketed");
  SetRow(bracket, 1, 2, std::string(40, static_cast<char>(196)), Markers({At(1), '1', At(3), 96, At(38)}));
  SetRow(bracket, 2, 1, "  " + std::string(20, static_cast<char>(220)), Markers({At(3), '2'}));
  WriteBytes(kLibraryFile, SerializeDesignRecord(wide) + SerializeDesignRecord(bracket));
  ASSERT_TRUE(BuildDesignIndex(program.doc.headerList, program.doc.footerList).ok());
  Terminal terminal(folder_);
  ASSERT_TRUE(terminal.ok()) << "tmux did not start";
  WriteBytes(kBodyFile, "Body\r\n");
  Bulletin& b = program.doc.bulletin;
  const std::string longText(70, 'L');
  for (int16_t align = 1; align <= 3; ++align) {
    b.Header = BoxSettings{0x1E, 0x03, 0x09, 0x08, 1, align, 177, {longText, "short", "", "", ""}};
    b.Footer = BoxSettings{0x4F, 0x02, 0x0C, 0x07, 1, align, 176, {"Press a key", "", "", "", ""}};
    b.BodyColor = 0x8B;  // blinking light cyan
    Compare(terminal, "E" + std::to_string(align), wide, bracket);
  }
}

}  // namespace
}  // namespace tk
