// The program's files on disk: the configuration read at start-up and rewritten after a
// settings form, a bulletin file loaded into the current bulletin and saved from it. The
// bytes are the codecs' (config.h, bulletinfile.h); this is where they meet the program state.
#pragma once
#include <optional>
#include <string>

#include "document/bulletinfile.h"
#include "document/program.h"
#include "services/result.h"

namespace tk {

struct AlsoCopy;

// Start-up: reads TESSERA2.CFG (created empty when absent; an empty file gives the
// defaults), then gives the current bulletin the default body colours.
void LoadSettings(Program& program);

// Rewrites TESSERA2.CFG from the settings, atomically: a failure leaves the old file whole
// and throws FileError. The extensions and the editor command keep their padded values.
void SaveSettings(Program& program);

// What a load found: the version read, and the name stored inside. The bulletin takes its name
// from its file, so a copied file saves as itself, never over the file it was copied from.
struct LoadedBulletin {
  BulletinVersion version = BulletinVersion::Unknown;
  std::string storedName;  // the name stored inside, which the bulletin does not take
  std::string fileName;    // the loaded file's own name, as the folder spells it
  // The stored name is another than the file's (letter case and trailing blanks aside).
  bool storedNameDiffers = false;
};

// The file a save of the current bulletin writes.
std::string BulletinFileName(const Program& program);

// Why a file's base name cannot be a bulletin's name (more than 8 characters, a blank, a
// character no file name holds), or nothing when it can.
std::optional<std::string> BaseNameFault(const std::string& base);

// Loads the bulletin file fileName (its extension is ".TK") into the current bulletin and the
// body. A failed load leaves both exactly as they were and says why: kErrBadValue for an
// unknown version, otherwise the number of the failed file operation (53 not found, 62 a file
// that ends early, ...), each with the message line to show. A failure to write the body work
// file is the program's own and throws FileError. Reports nothing itself.
Result<LoadedBulletin> LoadBulletinFile(Program& program, const std::string& fileName);

// Writes the current bulletin and the body work file to its bulletin file (version 2.1) and
// reports the save. Replaces the file atomically; a failure throws FileError and reports nothing.
// With also, the body's lines go to that file too as they are copied (see CopyBodyLines).
void WriteBulletinFile(Program& program, AlsoCopy* also = nullptr);

}  // namespace tk
