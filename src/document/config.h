// The configuration file TESSERA2.CFG as bytes: the Settings kept from one run to the next.
#pragma once
#include <string>
#include <string_view>

#include "document/bulletin.h"

namespace tk {

constexpr size_t kConfigSize = 1322;

// The 1322 bytes of settings, fields in file order; texts padded with blanks or cut.
std::string SerializeSettings(const Settings& settings);

// Reads the fields of bytes into settings in file order. A field that the bytes do not hold
// whole keeps the value settings had; bytes beyond the 1322nd are not read.
void ParseSettings(std::string_view bytes, Settings& settings);

}  // namespace tk
