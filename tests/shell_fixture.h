// A program on the scripted backend, started in a fresh temporary folder holding the data files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/scripted.h"
#include "shell/shell.h"
#include "tempfolder.h"

namespace tk::testing {

class ShellFixture : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // The default editor stands for the sysop's own; in a test that is a command that does
    // nothing, never a real editor waiting on the test's terminal.
    ::setenv("VISUAL", "true", 1);
    for (const char* f : {"TESSERA2.API", "TESSERA2.HLP", "TESSERA2.TDL"})
      std::filesystem::copy_file(std::filesystem::path(TK_DATA_DIR) / f, dir_ / f);
  }
  // Starts the program with the command line and runs it until it ends or the script runs out.
  // Returns the exit status, or -1 when it was still waiting for input.
  int Run(const std::string& line) {
    try {
      return RunShell(program, line);
    } catch (const ScriptExhausted&) {
      return -1;
    }
  }
  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ScriptedBackend screen;
  Kit kit{screen};
  App program{kit};
};

}  // namespace tk::testing
