// Bulletin files Name + ".TK" as bytes: the four stored versions read, version 2.1 written.
#pragma once
#include <string>
#include <string_view>

#include "document/bulletin.h"
#include "services/result.h"

namespace tk {

enum class BulletinVersion { Unknown, V14, V20, V2B, V21 };

constexpr size_t kVersionTextSize = 12;
constexpr size_t kFixedSize14 = 148;
constexpr size_t kFixedSize20 = 761;  // versions 2.0 and 2.B
constexpr size_t kFixedSize21 = 773;

// The version that the first 12 bytes of a file name (blanks and letter case do not matter).
BulletinVersion RecognizeVersion(std::string_view versionText);
// Length of the fixed part of a version; 0 for an unknown one.
size_t FixedPartSize(BulletinVersion version);

// Reads the fixed part of version from bytes over base: the fields the version holds replace
// base's; Name and the box lines are cleared first, so the lines a version lacks are blank.
// Other fields keep base's values. Bytes that end inside the fixed part fail with kErrPastEnd,
// an unknown version with kErrBadValue.
Result<Bulletin> ParseFixedPart(BulletinVersion version, std::string_view bytes, Bulletin base);

// The fixed part of version 2.1 (773 bytes); Name padded to 8, lines to 70.
std::string SerializeFixedPart(const Bulletin& bulletin);

// A whole bulletin file in memory: the fields it holds laid over base (by ParseFixedPart),
// its name made a plain file name, and the body section as it is stored. A file that ends
// inside its fixed part fails with kErrPastEnd, an unknown version with kErrBadValue.
struct ParsedBulletin {
  Bulletin bulletin;
  std::string body;
  BulletinVersion version = BulletinVersion::Unknown;
};
Result<ParsedBulletin> ParseBulletinBytes(std::string_view bytes, const Bulletin& base);
// The failure of a file whose first 12 bytes name no version, with the bytes in its message.
Failure UnknownVersion(std::string_view versionText);

// Characters that cannot stand in a plain file name: path separators, ":" and control
// characters. Replaces each with "_"; true when something was replaced.
bool IsFileNameChar(char c);
bool MakePlainFileName(std::string& name);
// True for a bulletin name: 1-8 letters, digits, "_" or "-" (the help of the name field).
bool IsBulletinName(std::string_view name);

}  // namespace tk
