// Shared by the document-file tests: a fresh working folder, whole-file helpers and a
// program on the scripted kit whose messages a test can read.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/program.h"
#include "kit/scripted.h"

namespace tk::testing {

// Runs a test in a new empty folder and removes it afterwards.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "tk-docfiles-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    SetFaultHook(nullptr);
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;

 private:
  std::filesystem::path old_;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A program on the scripted kit; messages land in messages, status-line repaints are counted.
struct TestProgram {
  ScriptedBackend backend;
  Kit kit{backend};
  Program program{kit};
  std::vector<std::string> messages;
  int statusLines = 0;
  TestProgram() {
    kit.KitInit();
    program.messageLine = [this](const std::string& m) { messages.push_back(m); };
    program.drawStatusLine = [this] { ++statusLines; };
  }
};

inline std::string Int16Bytes(int v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

}  // namespace tk::testing
