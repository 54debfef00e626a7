// Shared by the document-file tests: a fresh working folder, whole-file helpers and a
// program on the scripted kit whose messages a test can read.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "document/bulletin.h"
#include "render/session.h"
#include "services/files.h"
#include "kit/scripted.h"
#include "tempfolder.h"

namespace tk::testing {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// What a file operation gives: "" when it went through, else the FileError's number and reason.
inline std::string Opening(const std::function<void()>& open) {
  try {
    open();
    return "";
  } catch (const FileError& e) {
    return std::to_string(e.number) + " " + e.reason;
  }
}

// Opening, run in a child process, so that an operation that blocks (a pipe without a
// writer) or never ends (a copy of /dev/zero) fails the test instead of stopping the suite.
inline std::string InChild(const std::function<void()>& open) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string said = Opening(open);
    (void)!::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  bool ended = false;
  pollfd p{out[0], POLLIN, 0};
  for (char buf[256]; ::poll(&p, 1, 10000) == 1;) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) {
      ended = true;
      break;
    }
    said.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!ended) return "blocked";
  return WIFEXITED(status) ? said : "ended by signal " + std::to_string(WTERMSIG(status));
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A program on the scripted kit; messages land in messages, status-line repaints are counted.
struct TestProgram {
  ScriptedBackend backend;
  Kit kit{backend};
  App program{kit};
  std::vector<std::string> messages;
  int statusLines = 0;
  TestProgram() {
    kit.KitInit();
    program.services.onMessageLine = [this](const std::string& m) { messages.push_back(m); };
    program.services.onDrawStatusLine = [this] { ++statusLines; };
  }
};

inline std::string Int16Bytes(int v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// A form file whose form 1 edits the name block (name, colour mode, output directory and the
// four flags as check boxes; help topics 21-27 by item) and a help file whose screen 1 is a
// plain backdrop of 10 x 50 (screen 0, shown for any other topic, is a help page), so the commands of form 1 run on the scripted kit.
inline void WriteBulletinFormFixture() {
  auto i16 = [](std::string& out, int v) { out += Int16Bytes(v); };
  std::string items;
  auto item = [&](int number, int row, int kind, int type, int width, int offset, int length) {
    std::string rec = PadTo("Item " + std::to_string(number), 20);
    rec.push_back(' ');
    for (int v : {row, 20, width, 0, 0x70, 0x1F, 20 + number, 0, kind, type, 0, number, 0, 1, 0,
                  offset, length})
      i16(rec, v);
    items += rec;
  };
  item(1, 2, 1, 1, 8, 0, 8);   // name
  item(2, 3, 1, 3, 1, 8, 1);   // colour mode, upper case
  item(3, 4, 1, 6, 2, 9, 2);   // output directory
  for (int f = 4; f <= 7; ++f) item(f, f + 1, 3, 6, 12, 11 + 2 * (f - 4), 2);
  std::string api(82, ' ');
  i16(api, 0);
  i16(api, 1);                      // one section
  i16(api, 1);                      // with one entry
  i16(api, static_cast<int>(api.size() + 2 + 1));  // at the next position
  i16(api, 0);
  i16(api, 7);
  api += items;
  Spit("TESSERA2.API", api);

  auto screen = [&](int rows, int cols, bool helpPage) {
    std::string s;
    i16(s, helpPage ? 1 | 1 << 14 : 1);  // border style 1
    i16(s, 0x70);
    s += "  ";
    s += std::string{5, 10, static_cast<char>(rows), static_cast<char>(cols), static_cast<char>(rows),
                     static_cast<char>(cols)};
    i16(s, 4);
    i16(s, 4);
    i16(s, 0);
    s += std::string(2, '\0');
    s += std::string{'\x88', '\x70'} + Int16Bytes(rows * cols);
    s += std::string{'\x1c', ' '} + Int16Bytes(rows * cols);
    return s;
  };
  std::string first = screen(3, 20, true), second = screen(10, 50, false);
  std::string hlp(80, ' ');
  i16(hlp, 2);
  int at = 80 + 2 + 8 + 1;
  hlp += Int16Bytes(at) + Int16Bytes(0);
  at += static_cast<int>(first.size());
  hlp += Int16Bytes(at) + Int16Bytes(0);
  hlp += first + second;
  Spit("TESSERA2.HLP", hlp);
}

}  // namespace tk::testing
