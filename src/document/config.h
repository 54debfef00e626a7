// The configuration file TESSERA2.CFG: the Settings kept from one run to the next.
#pragma once
#include <string>
#include <string_view>

#include "document/program.h"

namespace tk {

constexpr size_t kConfigSize = 1322;

// Location numbers of the configuration's file work.
constexpr int kLocConfigCreate = 101;  // creating an absent configuration
constexpr int kLocConfigRead = 102;    // reading it at start-up
constexpr int kLocConfigWrite = 103;   // writing it after a settings form

// The 1322 bytes of settings, fields in file order; texts padded with blanks or cut.
std::string SerializeSettings(const Settings& settings);

// Reads the fields of bytes into settings in file order. A field that the bytes do not hold
// whole keeps the value settings had; bytes beyond the 1322nd are not read.
void ParseSettings(std::string_view bytes, Settings& settings);

// Start-up: reads TESSERA2.CFG (created empty when absent; an empty file gives the
// defaults), then gives the current bulletin the default body colours.
void LoadSettings(Program& program);

// Rewrites TESSERA2.CFG from the settings, atomically: a failure leaves the old file whole
// and throws FileError. The extensions and the editor command keep their padded values.
void SaveSettings(Program& program);

}  // namespace tk
