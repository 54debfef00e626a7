// The program's files on disk: the configuration read at start-up and rewritten after a
// settings form, a bulletin file loaded into the current bulletin and saved from it. The
// bytes are the codecs' (config.h, bulletinfile.h); this is where they meet the program state.
#pragma once
#include <string>

#include "document/bulletinfile.h"
#include "document/program.h"
#include "kit/result.h"

namespace tk {

// Location numbers of the configuration's file work.
constexpr int kLocConfigCreate = 101;  // creating an absent configuration
constexpr int kLocConfigRead = 102;    // reading it at start-up
constexpr int kLocConfigWrite = 103;   // writing it after a settings form

// Location numbers of the bulletin file's work.
constexpr int kLocBulletinOpen = 120;   // opening a bulletin file to load it
constexpr int kLocBulletinRead = 121;   // reading it
constexpr int kLocBulletinBody = 122;   // writing its body into the body work file
constexpr int kLocBulletinWrite = 123;  // writing Name + ".TK"
constexpr int kLocBulletinSaveBody = 124;  // reading the body work file for the save

// Start-up: reads TESSERA2.CFG (created empty when absent; an empty file gives the
// defaults), then gives the current bulletin the default body colours.
void LoadSettings(Program& program);

// Rewrites TESSERA2.CFG from the settings, atomically: a failure leaves the old file whole
// and throws FileError. The extensions and the editor command keep their padded values.
void SaveSettings(Program& program);

// What a load found: the version read, and the stored name when it held characters that
// cannot stand in a file name (renamed is then true and the bulletin has the plain name).
struct LoadedBulletin {
  BulletinVersion version = BulletinVersion::Unknown;
  std::string storedName;
  bool renamed = false;
};

// Loads the bulletin file fileName (its extension is ".TK") into the current bulletin and the
// body. A failed load leaves both exactly as they were and says why: kErrBadValue for an
// unknown version, otherwise the number of the failed file operation (53 not found, 62 a file
// that ends early, ...), each with the message line to show. A failure to write the body work
// file is the program's own and throws FileError. Reports nothing itself.
Result<LoadedBulletin> LoadBulletinFile(Program& program, const std::string& fileName);

// Writes the current bulletin and the body work file to Name + ".TK" (version 2.1) and
// reports the save. Replaces the file atomically; a failure throws FileError and reports nothing.
void WriteBulletinFile(Program& program);

}  // namespace tk
