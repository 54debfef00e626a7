// Bulletin files Name + ".TK": the four stored versions, loading, writing and save-as.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "document/program.h"

namespace tk {

// Location numbers of the bulletin file's work.
constexpr int kLocBulletinOpen = 120;   // opening a bulletin file to load it
constexpr int kLocBulletinRead = 121;   // reading it
constexpr int kLocBulletinBody = 122;   // writing its body into the body work file
constexpr int kLocBulletinWrite = 123;  // writing Name + ".TK"
constexpr int kLocBulletinSaveBody = 124;  // reading the body work file for the save

enum class BulletinVersion { Unknown, V14, V20, V2B, V21 };

constexpr size_t kVersionTextSize = 12;
constexpr size_t kFixedSize14 = 148;
constexpr size_t kFixedSize20 = 761;  // versions 2.0 and 2.B
constexpr size_t kFixedSize21 = 773;

// The version that the first 12 bytes of a file name (blanks and letter case do not matter).
BulletinVersion RecognizeVersion(std::string_view versionText);
// Length of the fixed part of a version; 0 for an unknown one.
size_t FixedPartSize(BulletinVersion version);

// Reads the fixed part of a known version from bytes (at least FixedPartSize bytes) into
// bulletin: the fields the version holds replace the old ones; Name and the box lines are
// cleared first, so the lines a version lacks are blank. Other fields keep their values.
void ParseFixedPart(BulletinVersion version, std::string_view bytes, Bulletin& bulletin);

// The fixed part of version 2.1 (773 bytes); Name padded to 8, lines to 70.
std::string SerializeFixedPart(const Bulletin& bulletin);

// A whole bulletin file in memory (for tests and fuzzing): the fields go into bulletin and
// the body section into body. Nothing changes unless the result is Loaded.
enum class ParseResult { Loaded, UnknownVersion, Short };
ParseResult ParseBulletinBytes(std::string_view bytes, Bulletin& bulletin, std::string& body);

// Characters that cannot stand in a plain file name: path separators, ":" and control
// characters. Replaces each with "_"; true when something was replaced.
bool IsFileNameChar(char c);
bool MakePlainFileName(std::string& name);

// Loads the bulletin file fileName; with an empty name asks for one with the file picker
// (after the question when the bulletin was modified). A failed load leaves the bulletin and
// the body work file exactly as they were, reports why and returns the error trap's number:
// 53 file not found, 62 a file that ends early, 5 an unknown version, 64 a name without ".TK",
// or the number of the failed file operation. 0 when loaded, cancelled or nothing was done.
int LoadBulletin(Program& program, const std::string& fileName);

// Writes the current bulletin and the body work file to Name + ".TK" (version 2.1) and
// reports the save. Replaces the file atomically; a failure throws FileError and reports nothing.
void WriteBulletinFile(Program& program);

// The save-as dialog; on acceptance runs saveAndGenerate (the output writer's
// SaveAndGenerate, which render/output.h passes in its one-argument form).
void SaveBulletinAs(Program& program, const std::function<void(Program&)>& saveAndGenerate);

}  // namespace tk
