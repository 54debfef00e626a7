// The three descriptions of the command line a sysop reads, `tesserak --help`, the manual page
// and the README, name the same options, the same code styles and the same exit statuses, each
// status with the same options in its cases.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include <sys/wait.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "automatic_support.h"

namespace {

using Options = std::set<std::string>;

std::string HelpText() {
  std::string text;
  FILE* pipe = ::popen((std::string("'") + TK_PROGRAM + "' --help").c_str(), "r");
  if (!pipe) return text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
  ::pclose(pipe);
  return text;
}

// The manual page with its escapes read: "\-" is "-", "\c" joins lines, "\(em" is a dash.
std::string ManText() {
  std::string raw = autorun::Read(std::string(TK_SOURCE_DIR) + "/docs/tesserak.1"), text;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      if (raw[i + 1] == '-') text += '-';
      if (raw[i + 1] == '(') i += 2;
      ++i;
      continue;
    }
    text += raw[i];
  }
  return text;
}

// The part of text from the line starting with from up to the line starting with to.
std::string Section(const std::string& text, const std::string& from, const std::string& to) {
  const size_t start = text.rfind(from, 0) == 0 ? 0 : text.find("\n" + from);
  EXPECT_NE(start, std::string::npos) << from;
  if (start == std::string::npos) return {};
  const size_t end = text.find("\n" + to, start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The options a text names: --words, -v, and /S, /NR, /A, /A*, /T, /E at the start of a word.
Options OptionsIn(const std::string& text) {
  Options found;
  // "--menu/--site" names both; "share/tesserak" and "a-b" name nothing.
  auto wordStart = [&](size_t i) {
    if (i == 0) return true;
    const unsigned char p = static_cast<unsigned char>(text[i - 1]);
    return !std::isalnum(p) && p != '-' && p != '.' && p != '_' && (p != '/' || text[i] == '-');
  };
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (!wordStart(i)) continue;
    const auto at = [&](size_t k) { return k < text.size() ? text[k] : ' '; };
    if (text[i] == '-' && at(i + 1) == '-' && std::islower(static_cast<unsigned char>(at(i + 2)))) {
      size_t j = i + 2;
      while (j < text.size() && (std::islower(static_cast<unsigned char>(text[j])) || text[j] == '-')) ++j;
      while (text[j - 1] == '-') --j;
      found.insert(text.substr(i, j - i));
    } else if (text[i] == '-' && at(i + 1) == 'v' && !std::isalnum(static_cast<unsigned char>(at(i + 2)))) {
      found.insert("-v");
    } else if (text[i] == '/') {
      const char c = at(i + 1);
      if (c == 'N' && at(i + 2) == 'R') found.insert("/NR");
      else if (c == 'A' && at(i + 2) == '*') found.insert("/A*");
      else if (c == 'S' && !std::isalnum(static_cast<unsigned char>(at(i + 2)))) found.insert("/S");
      else if (c == 'A' || c == 'T' || c == 'E') found.insert(std::string("/") + c);
    }
  }
  return found;
}

// Status -> the text of its cases, from a section whose entries start at lines for which
// entry gives the status ("" for a line that continues the entry before).
using Statuses = std::map<std::string, std::string>;
template <class Entry>
Statuses StatusesIn(const std::string& section, Entry entry) {
  Statuses statuses;
  std::string current;
  size_t start = 0;
  while (start < section.size()) {
    size_t end = section.find('\n', start);
    if (end == std::string::npos) end = section.size();
    const std::string line = section.substr(start, end - start);
    start = end + 1;
    if (const std::string status = entry(line); !status.empty()) current = status;
    if (!current.empty()) statuses[current] += line + "\n";
  }
  return statuses;
}

std::string Leading(const std::string& line, size_t from) {
  size_t i = from;
  while (i < line.size() && line[i] == ' ') ++i;
  if (line.compare(i, 7, "128 + n") == 0 || line.compare(i, 5, "128+n") == 0) return "128+n";
  size_t j = i;
  while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
  return j > i && (j == line.size() || line[j] == ' ') ? line.substr(i, j - i) : "";
}

struct Described {
  const char* what;
  Options options;
  Statuses statuses;
  std::set<std::string> codeStyles;
};

std::vector<Described> AllThree() {
  const std::string help = HelpText();
  const std::string man = ManText();
  const std::string readme = autorun::Read(std::string(TK_SOURCE_DIR) + "/README.md");
  auto keys = [](const Statuses& s) {
    std::set<std::string> k;
    for (const auto& [status, text] : s) k.insert(status);
    return k;
  };
  std::vector<Described> all;
  {
    Described d{"tesserak --help", OptionsIn(Section(help, "Usage:", "Code styles:")), {}, {}};
    d.statuses = StatusesIn(Section(help, "Exit status:", "\n"), [](const std::string& l) {
      return l.rfind("  ", 0) == 0 && l.size() > 2 && l[2] != ' ' ? Leading(l, 2) : "";
    });
    d.codeStyles = keys(StatusesIn(Section(help, "Code styles:", "\n"), [](const std::string& l) {
      return l.rfind("  ", 0) == 0 && l.size() > 2 && l[2] != ' ' ? Leading(l, 2) : "";
    }));
    all.push_back(d);
  }
  {
    Described d{"docs/tesserak.1", OptionsIn(Section(man, ".SH SYNOPSIS", ".SH CODE STYLES")), {}, {}};
    auto tagged = [](const std::string& l) { return l.rfind(".B ", 0) == 0 ? Leading(l, 3) : ""; };
    d.statuses = StatusesIn(Section(man, ".SH EXIT STATUS", ".SH EXAMPLES"), tagged);
    d.codeStyles = keys(StatusesIn(Section(man, ".SH CODE STYLES", ".SH KEYS"), tagged));
    all.push_back(d);
  }
  {
    Described d{"README.md", OptionsIn(Section(readme, "## Command line", "### Exit status")), {}, {}};
    auto row = [](const std::string& l) { return l.rfind("| ", 0) == 0 ? Leading(l, 2) : ""; };
    d.statuses = StatusesIn(Section(readme, "### Exit status", "For `/A*`"), row);
    d.codeStyles = keys(StatusesIn(Section(readme, "### Code styles", "Any other number"), row));
    all.push_back(d);
  }
  return all;
}

TEST(UsageDocs, HelpManualAndReadmeNameTheSameOptionsStylesAndStatuses) {
  const Options program = {"/S",    "/NR",   "/A",      "/A*",    "/T",    "/E",        "--ice", "--export",
                           "--gallery", "--menu", "--site", "--png", "--site-url", "--jobs", "--help", "--version", "-v"};
  const std::set<std::string> styles = {"1", "2", "3", "4", "5", "6"};
  const std::vector<Described> all = AllThree();
  for (const Described& d : all) {
    SCOPED_TRACE(d.what);
    EXPECT_EQ(d.options, program);
    EXPECT_EQ(d.codeStyles, styles);
    std::set<std::string> statuses;
    for (const auto& [status, text] : d.statuses) statuses.insert(status);
    EXPECT_EQ(statuses, (std::set<std::string>{"0", "1", "2", "3", "4", "5", "6", "128+n"}));
  }
  // Each status names the same options among its cases in all three.
  for (const auto& [status, text] : all[0].statuses)
    for (size_t i = 1; i < all.size(); ++i) {
      const auto other = all[i].statuses.find(status);
      if (other == all[i].statuses.end()) continue;
      EXPECT_EQ(OptionsIn(other->second), OptionsIn(text))
          << "status " << status << ": " << all[i].what << " against " << all[0].what;
    }
}

}  // namespace

namespace {

// Every tool the build makes (one a tools/*.cpp) answers --help with its synopsis, status 0.
TEST(UsageDocs, EveryToolAnswersHelp) {
  int tools = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TK_SOURCE_DIR) + "/tools")) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string tool = entry.path().stem().string();
    SCOPED_TRACE(tool);
    ++tools;
    std::string out;
    FILE* pipe = ::popen(("'" + std::string(TK_BINARY_DIR) + "/" + tool + "' --help 2>&1").c_str(), "r");
    ASSERT_TRUE(pipe);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_EQ(out.rfind("usage: " + tool + " ", 0), 0u) << out;
  }
  EXPECT_GT(tools, 0);
}

}  // namespace
