// Automatic runs of the built program in temporary folders: the folder fixture, bulletin and
// configuration files made byte by byte, and the log's lines with their stamps masked.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tempfolder.h"

namespace autorun {

namespace fs = std::filesystem;

inline std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

inline void PutInt(std::string& b, size_t at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void PutText(std::string& b, size_t at, const std::string& text, size_t width) {
  std::string t = text;
  t.resize(width, ' ');
  b.replace(at, width, t);
}

// A version 2.1 bulletin file.
inline std::string Bulletin21(const std::string& name, int outputDir, const std::string& body) {
  std::string b(773, ' ');
  PutText(b, 0, "Tesserak 2.1", 12);
  PutText(b, 12, name, 8);
  b[20] = 'Y';
  PutInt(b, 21, outputDir);
  for (size_t at = 23; at < 29; at += 2) PutInt(b, at, 0);
  const int box[7] = {14, 7, 15, 8, 2, 1, 177};
  for (int i = 0; i < 7; ++i) PutInt(b, 29 + 2 * i, box[i]);
  PutText(b, 43, "WELCOME", 70);
  for (int i = 0; i < 7; ++i) PutInt(b, 393 + 2 * i, box[i]);
  PutText(b, 407, "GOODBYE", 70);
  PutInt(b, 757, 7);
  PutInt(b, 759, 15);
  PutInt(b, 761, 0);
  return b + body;
}

// A configuration whose first output directory is dir.
inline std::string ConfigWithDirectory(const std::string& dir, const std::string& colorExt = "BBS") {
  std::string c(1322, ' ');
  const int box[7] = {14, 7, 15, 8, 2, 1, 177};
  for (size_t base : {size_t{0}, size_t{364}})
    for (int i = 0; i < 7; ++i) PutInt(c, base + 2 * i, box[i]);
  PutInt(c, 728, 7);
  PutInt(c, 730, 15);
  PutText(c, 732, dir, 60);
  PutText(c, 1272, colorExt, 3);
  PutText(c, 1275, "BBS", 3);
  PutInt(c, 1278, 1);
  PutText(c, 1280, "TED", 40);
  PutInt(c, 1320, 0);
  return c;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// Dates and times vary; they are masked.
inline std::string Mask(const std::string& line) {
  static const std::regex stamp(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d)");
  return std::regex_replace(line, stamp, "<stamp>");
}

class AutomaticRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    out_ = dir_.string() + ".stdout";
    err_ = dir_.string() + ".stderr";
    for (const char* f : {"TESSERA2.API", "TESSERA2.HLP", "TESSERA2.TDL"})
      fs::copy_file(fs::path(TK_DATA_DIR) / f, dir_ / f);
  }
  void TearDown() override {
    fs::remove(out_);
    fs::remove(err_);
  }

  // Runs the program in the folder (or the folder given) without a terminal, args as a shell
  // would split them; the exit status. What it printed is kept outside the folder, so a run that
  // lists the folder does not find it; a run that hangs is killed after 30 s (status 137).
  int Run(const std::string& args, const fs::path& in = {}) {
    const fs::path where = in.empty() ? dir_ : in;
    std::string cmd = "cd '" + where.string() + "' && " +
                      (feed_.empty() ? std::string() : "cat '" + feed_ + "' | ") +
                      "env -u TERM " + env_ + " timeout -s KILL 30 '" + program_ + "' " + args +
                      (feed_.empty() ? " </dev/null" : "") + " >'" + out_.string() + "' 2>'" +
                      err_.string() + "'";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Out() const { return Read(out_); }
  std::string Err() const { return Read(err_); }
  std::vector<std::string> Log() {
    std::vector<std::string> masked;
    for (const auto& l : Lines(Read(dir_ / "TESSERA2.LOG"))) masked.push_back(Mask(l));
    return masked;
  }
  tk::testing::TempFolder folder_{"tk-auto"};
  fs::path dir_, out_, err_;
  std::string feed_;  // when set, the file piped into the program's standard input
  std::string env_;   // NAME=value words for the program's environment
  // The program Run starts: the built one, which reads the build tree's data files when the
  // folder lacks one.
  std::string program_ = TK_PROGRAM;
};

inline const std::vector<std::string> kClosing = {"", "Tesserak 2.19 Automatic Mode Ended at <stamp>"};

inline std::vector<std::string> Opening(const std::string& commandLine) {
  return {"-", "Tesserak 2.19 Automatic Mode Started at <stamp>", "",
          "Command Line Parameters : " + commandLine, ""};
}

inline std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace autorun
