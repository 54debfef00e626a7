#include "document/storage.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "document/body.h"
#include "document/config.h"

namespace tk {

void LoadSettings(Program& program) {
  if (!FileExists(kConfigFile)) {
    OutFile created(kConfigFile, OutFile::Mode::Replace, kLocConfigCreate);
    created.Commit();
  }
  std::string bytes;
  long long size = 0;
  {
    InFile in(kConfigFile, kLocConfigRead);
    size = in.Size();
    bytes.resize(static_cast<size_t>(std::min<long long>(size, kConfigSize)));
    bytes.resize(in.Read(bytes.data(), bytes.size()));
  }
  Settings& s = program.settings;
  s = Settings{};
  ParseSettings(bytes, s);
  if (size > 0 && bytes.size() < kConfigSize) {
    program.MessageLine(std::string(kConfigFile) + " is too short (" + std::to_string(bytes.size()) +
                        " of " + std::to_string(kConfigSize) +
                        " bytes): the settings it does not hold keep their defaults");
  } else if (size > static_cast<long long>(kConfigSize)) {
    program.MessageLine(std::string(kConfigFile) + " is too long (" + std::to_string(size) +
                        " bytes): only its first " + std::to_string(kConfigSize) + " bytes are read");
  }
  program.bulletin.BodyColor = s.DefaultBodyColor;
  program.bulletin.HighlightColor = s.DefaultHighlightColor;
}

void SaveSettings(Program& program) {
  Settings& s = program.settings;
  // The padded values stay in memory, as a settings form would see them after a save.
  s.ColorExt = s.ColorExt.substr(0, std::min<size_t>(s.ColorExt.size(), 3)) + "   ";
  s.PlainExt = s.PlainExt.substr(0, std::min<size_t>(s.PlainExt.size(), 3)) + "   ";
  s.EditorCommand =
      s.EditorCommand.substr(0, std::min<size_t>(s.EditorCommand.size(), kEditorWidth)) +
      std::string(kEditorWidth, ' ');
  OutFile out(kConfigFile, OutFile::Mode::Replace, kLocConfigWrite);
  out.Write(SerializeSettings(s));
  out.Commit();
}

Result<LoadedBulletin> LoadBulletinFile(Program& program, const std::string& fileName) {
  FileNameParts parts = SplitFileName(fileName);
  std::string path = parts.drive + parts.directory;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += "\\";
  path += parts.base + parts.extension;

  // Everything is checked and the body copied to a temporary file (or, in automatic mode, held
  // open) before the bulletin or the body changes, so a failed load leaves both as they were.
  Bulletin loaded = program.bulletin;
  BulletinVersion version;
  try {
    InFile in(path, kLocBulletinOpen);
    char versionText[kVersionTextSize];
    size_t got = in.Read(versionText, sizeof versionText);
    if (got < sizeof versionText) throw FileError(kErrPastEnd, kLocBulletinRead, fileName, "the file ends early");
    version = RecognizeVersion(std::string_view(versionText, sizeof versionText));
    if (version == BulletinVersion::Unknown) return UnknownVersion(std::string_view(versionText, sizeof versionText));
    std::string fixed(versionText, sizeof versionText);
    fixed.resize(FixedPartSize(version));
    size_t rest = fixed.size() - kVersionTextSize;
    if (in.Read(fixed.data() + kVersionTextSize, rest) != rest)
      throw FileError(kErrPastEnd, kLocBulletinRead, fileName,
                      "the file ends inside its fixed part");
    ParseFixedPart(version, fixed, loaded);

    if (program.automatic()) {
      // An automatic run copies no body it does not need: a /T body taken before the load
      // stays, and otherwise the loaded file is held open and read where its body starts.
      if (!program.privateBody.fromCommandLine())
        HoldBody(program, in, static_cast<long long>(fixed.size()), fileName, kLocBulletinBody);
    } else {
      OutFile body = StartBody(program, kLocBulletinBody);
      const auto buf = std::make_unique_for_overwrite<char[]>(1 << 16);
      while (size_t n = in.Read(buf.get(), 1 << 16)) body.Write(std::string_view(buf.get(), n));
      CommitBody(program, body);
    }
  } catch (const FileError& e) {
    // A failure to write the body work file is the program's own; only reading is handled.
    if (e.location == kLocBulletinBody) throw;
    return Failure{e.number, "Load Failed - " + fileName + ": " + e.reason};
  }

  LoadedBulletin result{version, loaded.Name, MakePlainFileName(loaded.Name)};
  loaded.Modified = 0;
  program.bulletin = loaded;
  return result;
}

void WriteBulletinFile(Program& program) {
  Bulletin& b = program.bulletin;
  b.Name = PadTo(b.Name, 8);
  for (auto* box : {&b.Header, &b.Footer})
    for (auto& line : box->Lines) line = PadTo(line, kLineWidth);
  OutFile out(b.Name + ".TK", OutFile::Mode::Replace, kLocBulletinWrite);
  const std::string fixed = SerializeFixedPart(b);
  out.Write(fixed);
  const CopiedLines lines = CopyBodyLines(program, out, true, kLocBulletinSaveBody);
  // An automatic run makes the display file's lines from the ones just saved (the same bytes,
  // made once), so the new file is kept open for it.
  const int saved = program.automatic() ? out.DuplicateDescriptor() : -1;
  try {
    out.Commit();
  } catch (...) {
    if (saved >= 0) ::close(saved);
    throw;
  }
  if (saved >= 0)
    program.privateBody.KeepLines(saved, static_cast<long long>(fixed.size()), lines.bytes,
                                  lines.droppedEmptyLine, out.path());
  b.Modified = 0;
  program.MessageLine("Saved " + CleanText(b.Name) + ".TK...");
}

}  // namespace tk
