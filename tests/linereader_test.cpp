// Reading text files line by line: every kind of line end, lines and line ends that straddle the
// reader's internal blocks, and raw reads that follow line reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/files.h"
#include "tempfolder.h"

namespace tk {
namespace {

class LineReaderTest : public testing::InTempDir {
 protected:
  static std::vector<std::string> Lines(const std::string& bytes) {
    std::ofstream("IN.TXT", std::ios::binary) << bytes;
    InFile in("IN.TXT", 0);
    std::vector<std::string> lines;
    std::string line;
    while (in.ReadLine(line)) lines.push_back(line);
    return lines;
  }
};

using V = std::vector<std::string>;

TEST_F(LineReaderTest, EveryLineEndEndsOneLine) {
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"\r\n\r\n", {"", ""}},
      {"a\r\r\nb\n\rc", {"a", "", "b", "", "c"}},
      {"x\n\n", {"x", ""}},
      {std::string("nul\0byte\r\n", 10), {std::string("nul\0byte", 8)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
    // Text held in memory is cut into the same lines.
    V cut;
    std::string_view text = c.bytes;
    for (std::string_view line; CutLine(text, line);) cut.emplace_back(line);
    EXPECT_EQ(cut, c.lines) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(LineReaderTest, LinesAndLineEndsAcrossBlocks) {
  // A CR LF whose LF is the first byte of the next 64 KB block is still one line end.
  for (size_t length : {65534u, 65535u, 65536u}) {
    std::string first(length, 'a');
    EXPECT_EQ(Lines(first + "\r\nnext\r\n"), (V{first, "next"})) << length;
  }
  std::string longLine(200000, 'z');
  EXPECT_EQ(Lines("a\r\n" + longLine + "\r\nb"), (V{"a", longLine, "b"}));

  // Files with only CR (or only LF) line ends, many blocks long.
  for (char end : {'\r', '\n'}) {
    std::string bytes;
    V expected;
    for (int i = 0; i < 30000; ++i) {
      expected.push_back("line " + std::to_string(i));
      bytes += expected.back() + end;
    }
    EXPECT_EQ(Lines(bytes), expected) << int(end);
  }
}

TEST_F(LineReaderTest, RawReadsGoOnWhereTheLastLineEnded) {
  std::ofstream("IN.TXT", std::ios::binary) << "head\r\nrest of the file";
  InFile in("IN.TXT", 0);
  std::string line;
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(line, "head");
  char buf[64];
  size_t n = in.Read(buf, 4);
  EXPECT_EQ(std::string(buf, n), "rest");
  n = in.Read(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), " of the file");
  EXPECT_EQ(in.Read(buf, sizeof buf), 0u);
  EXPECT_FALSE(in.ReadLine(line));

  // Moving a reader keeps what it had read ahead.
  std::ofstream("IN.TXT", std::ios::binary) << "1\r\n2\r\n3";
  InFile first("IN.TXT", 0);
  ASSERT_TRUE(first.ReadLine(line));
  InFile moved(std::move(first));
  V rest;
  while (moved.ReadLine(line)) rest.push_back(line);
  EXPECT_EQ(rest, (V{"2", "3"}));
}

}  // namespace
}  // namespace tk
