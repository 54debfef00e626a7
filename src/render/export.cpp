#include "render/export.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>
#include <vector>

#include "document/body.h"
#include "services/cp437.h"
#include "services/datafiles.h"
#include "render/boxrender.h"
#include "render/picture.h"
#include "render/preview.h"

namespace tk {

namespace {

constexpr const char* kPcColours[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

void AppendEscaped(std::string& out, unsigned char ch) {
  switch (ch) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += Utf8Of(Cp437ToUnicode(ch));
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) AppendEscaped(out, c);
  return out;
}

std::string ClassesOf(int attr) {
  std::string c = "f" + std::to_string(attr & 15) + " b" + std::to_string((attr >> 4) & 7);
  if (attr & 128) c += " k";
  return c;
}

}  // namespace

std::optional<ExportFormat> ParseExportFormat(std::string_view word) {
  const std::string w = UpperCase(std::string(word));
  if (w == "HTML") return ExportFormat::Html;
  if (w == "PNG") return ExportFormat::Png;
  return std::nullopt;
}

const char* ExtensionOf(ExportFormat format) { return format == ExportFormat::Html ? "html" : "png"; }

namespace {

// Draws the bulletin into the writer (see BulletinCells).
CellGrid DrawBulletinCells(Program& program, CellWriter& cells, int bodyReadLocation) {
  Bulletin& b = program.doc.bulletin;
  // A "B" bulletin shows its coloured file; a plain one its body as typed, codes and all.
  const bool plain = UpperChar(b.ColorMode) == 'N';
  const DesignRecord header = LookupDesign(program.doc.headerList, 'H', b.Header.DesignNumber, 2);
  const DesignRecord footer = LookupDesign(program.doc.footerList, 'F', b.Footer.DesignNumber, 2);
  CellSink sink(cells, plain);
  DrawBulletin(b, sink, header, footer, plain ? 0 : program.doc.settings.CodeStyle,
               [&] { return OpenBody(program, bodyReadLocation); });
  sink.EndLine();
  return cells.Take();
}

std::string HtmlHead(std::string_view title) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      Escaped(title) +
      "</title>\n<style>\n"
      "body { background: #000; margin: 1em; }\n"
      // Fonts that hold the box-drawing and block characters of code page 437.
      "pre.tk { font-family: \"DejaVu Sans Mono\", \"Cascadia Mono\", Consolas, \"Liberation Mono\", "
      "\"Noto Sans Mono\", Menlo, \"Courier New\", monospace; font-size: 16px; line-height: 1; "
      "color: #aaaaaa; background: #000; margin: 0; white-space: pre; }\n";
  for (int i = 0; i < 16; ++i)
    page += ".f" + std::to_string(i) + " { color: " + kPcColours[i] + "; }\n";
  for (int i = 0; i < 8; ++i)
    page += ".b" + std::to_string(i) + " { background: " + kPcColours[i] + "; }\n";
  page +=
      ".k { animation: tk-blink 1.066s step-end infinite; }\n"
      "@keyframes tk-blink { 50% { color: transparent; } }\n"
      "@media (prefers-reduced-motion: reduce) { .k { animation: none; } }\n"
      "</style>\n</head>\n<body>\n<pre class=\"tk\">";
  return page;
}

constexpr std::string_view kHtmlEnd = "</pre>\n</body>\n</html>\n";

// One row of kCols cells, its runs of one colour each a span, blanks at its end left out.
void AppendHtmlRow(std::string& page, const Cell* row) {
  int last = CellGrid::kCols;
  while (last > 0 && row[last - 1] == Cell{}) --last;
  for (int c = 0; c < last;) {
    const int attr = row[c].attr;
    int end = c;
    while (end < last && row[end].attr == attr) ++end;
    page += "<span class=\"" + ClassesOf(attr) + "\">";
    for (; c < end; ++c) AppendEscaped(page, row[c].ch);
    page += "</span>";
  }
  page += '\n';
}

}  // namespace

CellGrid BulletinCells(Program& program, size_t maxRows, int bodyReadLocation) {
  CellWriter cells(maxRows);
  return DrawBulletinCells(program, cells, bodyReadLocation);
}

std::string HtmlPage(const CellGrid& grid, std::string_view title) {
  std::string page = HtmlHead(title);
  for (size_t r = 0; r < grid.rows(); ++r) AppendHtmlRow(page, &grid.at(r, 0));
  page += kHtmlEnd;
  return page;
}

namespace {

// The cells' text for the picture, band by band, and the rows the picture shows.
struct PictureText {
  std::vector<std::string> bands;  // kBandRows rows each, the last one fewer
  size_t rows = 0;
};

PictureText PictureTextOf(const CellGrid& grid) {
  PictureText text;
  text.rows = std::max<size_t>(AnsiDrawnRows(grid), 1);
  for (size_t first = 0; first < text.rows; first += kBandRows)
    text.bands.push_back(AnsiOfCells(grid, first, first + kBandRows));
  return text;
}

// The drawing program: beside the program in its build tree, else in lib/tesserak of the tree the
// program is installed in (bin/ and lib/ side by side, as share/ is for the data files); empty
// when the program's own folder is unknown.
const std::string& DrawProgramPath() {
  static const std::string path = [] {
    const std::string& folder = ProgramFolder();
    if (folder.empty()) return std::string();
    std::string beside = folder + "/" + kDrawProgram;
    if (::access(beside.c_str(), X_OK) == 0) return beside;
    return folder + "/../lib/tesserak/" + kDrawProgram;
  }();
  return path;
}

// A descriptor closed when it goes.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// A running drawing program and the program's ends of its input, its output and its errors.
struct DrawProcess {
  pid_t pid = -1;
  Fd in, out, said;

  int Wait() {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }
};

// Starts the drawing program for a picture of rows rows; false with the reason in error.
bool StartDrawProgram(const std::string& program, size_t rows, bool ice, DrawProcess& p,
                      std::string& error) {
  // The text goes through a socket, written with MSG_NOSIGNAL: a drawing program that ended early
  // is a failed write here, never a SIGPIPE that ends the program.
  int in[2], out[2], said[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
    error = std::string("no socket for the drawing program: ") + std::strerror(errno);
    return false;
  }
  p.in.fd = in[0];
  Fd childIn(in[1]);
  if (::pipe2(out, O_CLOEXEC) != 0) {
    error = std::string("no pipe for the drawing program: ") + std::strerror(errno);
    return false;
  }
  p.out.fd = out[0];
  Fd childOut(out[1]);
  if (::pipe2(said, O_CLOEXEC) != 0) {
    error = std::string("no pipe for the drawing program: ") + std::strerror(errno);
    return false;
  }
  p.said.fd = said[0];
  Fd childSaid(said[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childIn.fd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, childOut.fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, childSaid.fd, STDERR_FILENO);
  // The program's signal handlers and held signals are not the drawing program's.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string rowsWord = std::to_string(rows);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  if (ice) argv.push_back(const_cast<char*>("--ice"));
  argv.push_back(rowsWord.data());
  argv.push_back(nullptr);
  const int spawned = ::posix_spawn(&p.pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    error = "the drawing program " + program + " cannot be started (" + std::strerror(spawned) +
            "); reinstall tesserak";
    return false;
  }
  return true;
}

// Why the drawing program failed, from its status and the last line it said.
std::string DrawFailure(const std::string& program, int status, std::string said) {
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  if (const size_t nl = said.rfind('\n'); nl != std::string::npos) said.erase(0, nl + 1);
  if (!said.empty()) return said;
  if (WIFSIGNALED(status))
    return "the drawing program " + program + " was ended by signal " + std::to_string(WTERMSIG(status));
  return "the drawing program " + program + " ended with status " + std::to_string(WEXITSTATUS(status));
}

// Draws the text as a picture with the drawing program and hands its PNG bytes to put as they
// come; false with the reason in error. put may throw: the drawing program is then ended and
// waited for, and the exception goes on.
bool DrawPicture(const PictureText& text, bool ice, const std::function<void(std::string_view)>& put,
                 std::string& error) {
  const std::string& program = DrawProgramPath();
  if (program.empty()) {
    error = "the drawing program cannot be found: the program's own path cannot be read";
    return false;
  }
  DrawProcess draw;
  if (!StartDrawProgram(program, text.rows, ice, draw, error)) return false;

  // The bands go out as the picture comes back, so neither side waits on a full pipe: each band
  // is its length on a line, then its bytes.
  size_t band = 0, sent = 0;
  std::string header;
  auto startBand = [&] {
    sent = 0;
    if (band < text.bands.size()) header = std::to_string(text.bands[band].size()) + "\n";
    else draw.in.Close();
  };
  startBand();
  std::string said;
  char buffer[1 << 16];
  try {
    while (draw.out.fd >= 0 || draw.said.fd >= 0) {
      pollfd fds[3];
      nfds_t count = 0;
      for (const Fd* f : {&draw.in, &draw.out, &draw.said})
        if (f->fd >= 0) fds[count++] = {f->fd, static_cast<short>(f == &draw.in ? POLLOUT : POLLIN), 0};
      if (::poll(fds, count, -1) < 0) {
        if (errno == EINTR) continue;
        throw std::system_error(errno, std::generic_category(), "poll");
      }
      for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        if (fds[i].fd == draw.in.fd) {
          const std::string_view piece = sent < header.size()
                                             ? std::string_view(header).substr(sent)
                                             : std::string_view(text.bands[band]).substr(sent - header.size());
          const ssize_t n = ::send(draw.in.fd, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
          if (n < 0) {
            draw.in.Close();  // it stopped reading; what it says tells why
          } else if ((sent += static_cast<size_t>(n)) == header.size() + text.bands[band].size()) {
            ++band;
            startBand();
          }
          continue;
        }
        Fd& from = fds[i].fd == draw.out.fd ? draw.out : draw.said;
        const ssize_t n = ::read(from.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) from.Close();
        else if (&from == &draw.out) put(std::string_view(buffer, static_cast<size_t>(n)));
        else if (said.size() < 4096) said.append(buffer, static_cast<size_t>(n));
      }
    }
  } catch (...) {
    ::kill(draw.pid, SIGKILL);
    draw.Wait();
    throw;
  }
  draw.in.Close();
  const int status = draw.Wait();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = DrawFailure(program, status, said);
  return false;
}

// Draws the text and writes the picture to outName (replaced whole, or left as it was).
void WritePicture(const PictureText& text, bool ice, const std::string& outName) {
  std::string error;
  OutFile out(outName, OutFile::Mode::Replace, loc::kExportWrite);
  if (!DrawPicture(text, ice, [&](std::string_view png) { out.Write(png); }, error))
    throw FileError(kErrBadValue, loc::kExportWrite, outName, "no picture drawn: " + error);
  out.Commit();
}

}  // namespace

std::string PngImage(const CellGrid& grid, bool ice, std::string& error) {
  std::string png;
  if (!DrawPicture(PictureTextOf(grid), ice, [&](std::string_view bytes) { png.append(bytes); }, error))
    png.clear();
  return png;
}

ExportResult WriteCells(const CellGrid& grid, ExportFormat format, const std::string& outName,
                        std::string_view title, bool ice) {
  if (format == ExportFormat::Png) {
    WritePicture(PictureTextOf(grid), ice, outName);
  } else {
    OutFile out(outName, OutFile::Mode::Replace, loc::kExportWrite);
    out.Write(HtmlPage(grid, title));
    out.Commit();
  }
  return ExportResult{outName, grid.rows(), grid.neededRows};
}

ExportResult ExportBulletin(Program& program, ExportFormat format, const std::string& outName,
                            bool ice) {
  if (format == ExportFormat::Html) {
    // The page is written row by row as the rows are drawn: no body is too long for memory.
    OutFile out(outName, OutFile::Mode::Replace, loc::kExportWrite);
    out.Write(HtmlHead(TrimRight(program.doc.bulletin.Name)));
    std::string row;
    CellWriter cells(static_cast<size_t>(-1), [&](const Cell* cellsOfRow) {
      row.clear();
      AppendHtmlRow(row, cellsOfRow);
      out.Write(row);
    });
    const size_t rows = DrawBulletinCells(program, cells, loc::kExportBody).neededRows;
    out.Write(kHtmlEnd);
    out.Commit();
    return ExportResult{outName, rows, rows};
  }
  // Rows past the cut are counted as the body is read, not kept; the cells go once their text
  // is made (it is the smaller).
  PictureText text;
  ExportResult result{outName, 0, 0};
  {
    const CellGrid grid = BulletinCells(program, kPngMaxRows);
    text = PictureTextOf(grid);
    result.rows = grid.rows();
    result.needed = grid.neededRows;
  }
  WritePicture(text, ice, outName);
  return result;
}

std::string CutMessage(const ExportResult& result) {
  if (result.needed <= result.rows) return {};
  return result.file + ": the bulletin has " + std::to_string(result.needed) +
         " rows; the picture shows the first " + std::to_string(result.rows) +
         " (one picture holds at most " + std::to_string(kPngMaxRows) + ")";
}

}  // namespace tk
