// The configuration file TESSERA2.CFG as bytes: the Settings kept from one run to the next.
#pragma once
#include <string>
#include <string_view>

#include "document/bulletin.h"
#include "services/result.h"

namespace tk {

constexpr size_t kConfigSize = 1322;

// The 1322 bytes of settings, fields in file order; texts padded with blanks or cut.
std::string SerializeSettings(const Settings& settings);

// Reads the fields of bytes over base in file order. A field that the bytes do not hold whole
// keeps base's value; bytes beyond the 1322nd are not read. Any bytes are settings (a short
// file keeps the values it lacks), so the answer is never a failure.
Result<Settings> ParseSettings(std::string_view bytes, Settings base = {});

}  // namespace tk
