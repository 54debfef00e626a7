// Shared helpers of the rendering and design-library tests: a fresh folder per test,
// a program on a scripted kit, and small builders for design records.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "document/designlib.h"
#include "render/session.h"
#include "kit/scripted.h"
#include "tempfolder.h"

namespace tk::testing {

// Runs the test in a fresh temporary folder and restores the working folder afterwards.
class InTempFolder : public InTempDir {
 protected:
  static void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string ReadBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ScriptedBackend backend;
  Kit kit{backend};
  App program{kit};

 private:
  std::filesystem::path old_, dir_;
};

// The position byte of a marker entry at template column c.
constexpr int At(int column) { return 128 + column; }

// A marker string from its bytes, padded with blanks to 20.
inline std::string Markers(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  s.resize(20, ' ');
  return s;
}

// A record with every field blank and all rows kind 0.
inline DesignRecord Blank(char kind = ' ', const std::string& description = "") {
  DesignRecord d = EmptyDesign();
  d.Kind = kind;
  d.Description = description;
  d.Description.resize(50, ' ');
  return d;
}

// Sets row k (1-6) of a record: kind, template (padded to 80) and markers.
inline void SetRow(DesignRecord& d, int k, int kind, std::string templ, std::string markers) {
  templ.resize(80, ' ');
  d.Template[static_cast<size_t>(k - 1)] = templ;
  d.RowKind[static_cast<size_t>(k - 1)] = static_cast<int16_t>(kind);
  d.Markers[static_cast<size_t>(k - 1)] = markers;
}

}  // namespace tk::testing
