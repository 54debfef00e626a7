#include "document/storage.h"

#include <sys/stat.h>

#include <cerrno>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "document/body.h"
#include "document/config.h"

namespace tk {

void LoadSettings(Program& program) {
  // Resolved once: a name that is not there costs a listing of the folder at each resolution.
  const Resolution config = ResolveFile(kConfigFile);
  // Only a name that leads to nothing at all is absent: a FIFO or a folder there is refused by
  // the read below, as ever.
  struct stat st;
  const bool nothingThere =
      !config.found && (config.missing != 0 ? config.missing == ENOENT
                                            : ::lstat(config.path.c_str(), &st) != 0 && errno == ENOENT);
  if (nothingThere || !FileExists(config)) {
    // An automatic run (its log opened before start-up) needs no file for the defaults and
    // leaves the folder as it found it; the interactive program creates it for its forms.
    if ((program.run.pendingLog || program.automatic()) && nothingThere) {
      program.doc.settings = ParseSettings("").value();
      program.doc.bulletin.BodyColor = program.doc.settings.DefaultBodyColor;
      program.doc.bulletin.HighlightColor = program.doc.settings.DefaultHighlightColor;
      return;
    }
    OutFile created(kConfigFile, config, OutFile::Mode::Replace, loc::kConfigCreate);
    created.Commit();
  }
  std::string bytes;
  long long size = 0;
  {
    InFile in(kConfigFile, loc::kConfigRead);
    size = in.Size();
    bytes.resize(static_cast<size_t>(std::min<long long>(size, kConfigSize)));
    bytes.resize(in.Read(bytes.data(), bytes.size()));
  }
  Settings& s = program.doc.settings;
  s = ParseSettings(bytes).value();
  if (size > 0 && bytes.size() < kConfigSize) {
    program.MessageLine(std::string(kConfigFile) + " is too short (" + std::to_string(bytes.size()) +
                        " of " + std::to_string(kConfigSize) +
                        " bytes): the settings it does not hold keep their defaults");
  } else if (size > static_cast<long long>(kConfigSize)) {
    program.MessageLine(std::string(kConfigFile) + " is too long (" + std::to_string(size) +
                        " bytes): only its first " + std::to_string(kConfigSize) + " bytes are read");
  }
  program.doc.bulletin.BodyColor = s.DefaultBodyColor;
  program.doc.bulletin.HighlightColor = s.DefaultHighlightColor;
}

void SaveSettings(Program& program) {
  Settings& s = program.doc.settings;
  // The padded values stay in memory, as a settings form would see them after a save.
  s.ColorExt = s.ColorExt.substr(0, std::min<size_t>(s.ColorExt.size(), 3)) + "   ";
  s.PlainExt = s.PlainExt.substr(0, std::min<size_t>(s.PlainExt.size(), 3)) + "   ";
  s.EditorCommand =
      s.EditorCommand.substr(0, std::min<size_t>(s.EditorCommand.size(), kEditorWidth)) +
      std::string(kEditorWidth, ' ');
  OutFile out(kConfigFile, OutFile::Mode::Replace, loc::kConfigWrite);
  out.Write(SerializeSettings(s));
  out.Commit();
}

std::string BulletinFileName(const Program& program) {
  return program.doc.bulletinFile.empty() ? TrimRight(program.doc.bulletin.Name) + ".TK" : program.doc.bulletinFile;
}

std::optional<std::string> BaseNameFault(const std::string& base) {
  if (base.empty()) return "it has no name before .TK";
  if (base.size() > 8) return "its name has more than 8 characters";
  for (char c : base)
    if (c == ' ' || c == '.' || !IsFileNameChar(c)) return "its name holds a blank, a dot or a control character";
  return std::nullopt;
}

Result<LoadedBulletin> LoadBulletinFile(Program& program, const std::string& fileName) {
  FileNameParts parts = SplitFileName(fileName);
  std::string path = parts.drive + parts.directory;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += "\\";
  path += parts.base + parts.extension;

  // Everything is checked and the body copied to a temporary file (or, in automatic mode, held
  // open) before the bulletin or the body changes, so a failed load leaves both as they were.
  Bulletin loaded = program.doc.bulletin;
  BulletinVersion version;
  // The file's own name, as the folder spells it, is the bulletin's name and the file its saves
  // write: a copy saves as itself.
  const Resolution found = ResolveFile(path);
  const std::string& resolved = found.path;
  const std::string own = std::filesystem::path(resolved).filename().string();
  const std::string base = TrimRight(own.substr(0, own.size() - std::min<size_t>(own.size(), 3)));
  try {
    InFile in(path, found, loc::kBulletinOpen);
    if (const std::optional<std::string> fault = BaseNameFault(base))
      return Failure{kErrBadFileName, "Load Failed - " + fileName + ": " + *fault +
                                          ", so it cannot be a bulletin's; rename the file"};
    char versionText[kVersionTextSize];
    size_t got = in.Read(versionText, sizeof versionText);
    if (got < sizeof versionText) throw FileError(kErrPastEnd, loc::kBulletinRead, fileName, "the file ends early");
    version = RecognizeVersion(std::string_view(versionText, sizeof versionText));
    if (version == BulletinVersion::Unknown) return UnknownVersion(std::string_view(versionText, sizeof versionText));
    std::string fixed(versionText, sizeof versionText);
    fixed.resize(FixedPartSize(version));
    size_t rest = fixed.size() - kVersionTextSize;
    if (in.Read(fixed.data() + kVersionTextSize, rest) != rest)
      throw FileError(kErrPastEnd, loc::kBulletinRead, fileName,
                      "the file ends inside its fixed part");
    Result<Bulletin> parsed = ParseFixedPart(version, fixed, loaded);
    if (!parsed.ok())
      return Failure{parsed.errorNumber(), "Load Failed - " + fileName + ": " + parsed.errorMessage()};
    loaded = std::move(parsed.value());

    if (program.automatic()) {
      // An automatic run copies no body it does not need: a /T body taken before the load
      // stays, and otherwise the loaded file is held open and read where its body starts.
      if (!program.run.privateBody.fromCommandLine())
        HoldBody(program, in, static_cast<long long>(fixed.size()), fileName, loc::kBulletinBody);
    } else {
      OutFile body = StartBody(program, loc::kBulletinBody);
      const auto buf = std::make_unique_for_overwrite<char[]>(1 << 16);
      while (size_t n = in.Read(buf.get(), 1 << 16)) body.Write(std::string_view(buf.get(), n));
      CommitBody(program, body);
    }
  } catch (const FileError& e) {
    // A failure to write the body work file is the program's own; only reading is handled.
    if (e.location == loc::kBulletinBody) throw;
    return Failure{e.number, "Load Failed - " + fileName + ": " + e.reason};
  }

  LoadedBulletin result{version, loaded.Name, own,
                        UpperCase(TrimRight(loaded.Name)) != UpperCase(base)};
  // A stored name that is the file's in other letters keeps its letters, so the display files
  // keep the names they always had (news.tk storing NEWS writes NEWS.BBS).
  if (result.storedNameDiffers) loaded.Name = base;
  loaded.Modified = 0;
  program.doc.bulletin = loaded;
  program.doc.bulletinFile = resolved;
  return result;
}

void WriteBulletinFile(Program& program, AlsoCopy* also) {
  Bulletin& b = program.doc.bulletin;
  b.Name = PadTo(b.Name, 8);
  for (auto* box : {&b.Header, &b.Footer})
    for (auto& line : box->Lines) line = PadTo(line, kLineWidth);
  OutFile out(BulletinFileName(program), OutFile::Mode::Replace, loc::kBulletinWrite);
  const std::string fixed = SerializeFixedPart(b);
  out.Write(fixed);
  bool bodyChanged = false;
  CopiedLines lines = CopyBodyLines(program, out, true, loc::kBulletinSaveBody, &bodyChanged, also);
  if (bodyChanged) {
    // A /T body that turned out to be UTF-8: the file is written again from the converted body.
    out = OutFile(BulletinFileName(program), OutFile::Mode::Replace, loc::kBulletinWrite);
    out.Write(fixed);
    lines = CopyBodyLines(program, out, true, loc::kBulletinSaveBody, &bodyChanged);
  }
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
    program.run.privateBody.KeepLines(saved, static_cast<long long>(fixed.size()), lines.bytes,
                                  lines.droppedEmptyLine, out.path());
  b.Modified = 0;
  program.MessageLine("Saved " + CleanText(b.Name) + ".TK...");
  program.NoteWritten(BulletinFileName(program));
}

}  // namespace tk
