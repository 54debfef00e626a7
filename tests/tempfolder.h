// The one temporary folder of the tests: a fresh folder under the system's temporary folder,
// removed with everything in it when its owner goes.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "services/files.h"

namespace tk::testing {

class TempFolder {
 public:
  // parent: where the folder is made (another file system, /dev/shm, for a test that needs one).
  explicit TempFolder(const std::string& prefix = "tk-test",
                      const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder " + pattern);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a test in a new empty folder, gives the working folder back and removes the folder
// afterwards; a fault hook a test left set is taken away too.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_.emplace();
    dir_ = folder_->path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    SetFaultHook(nullptr);
    std::filesystem::current_path(previous_);
    folder_.reset();
  }
  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
  std::optional<TempFolder> folder_;
};

}  // namespace tk::testing
