#include "render/output.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "document/body.h"
#include "document/bodylines.h"
#include "document/storage.h"
#include "render/boxrender.h"
#include "render/colorcode.h"
#include "render/display.h"

namespace tk {

namespace {

// The extension field: the first three characters as they stand, except that a character
// that cannot stand in a file name (a path separator above all) becomes "_": the display file
// goes into the output folder whatever a configuration file holds.
std::string ExtensionField(const std::string& ext) {
  std::string field = PadTo(ext, 3);
  MakePlainFileName(field);
  return field;
}

}  // namespace

std::string OutputPrefix(const App& program) {
  int16_t dir = program.doc.bulletin.OutputDir;
  if (dir < 1 || dir > 9) return {};
  std::string folder = CleanText(program.doc.settings.Directories[static_cast<size_t>(dir - 1)]);
  // An entry written without its final separator (a configuration edited by hand) still
  // names a folder, not the start of a file name.
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
    folder += folder.find('/') != std::string::npos ? '/' : '\\';
  return folder;
}

namespace {

// A display file the first pass of a "B" save wrote: the file (by device and inode, whatever
// name or link led to it) and how many of its bytes were there before that pass appended.
struct WrittenFile {
  dev_t device;
  ino_t inode;
  long long kept;
};

bool Identify(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// The bulletin file just saved, asked about a display file seen with one link. An automatic save
// keeps a descriptor of the file it renamed into place, which is the one file that display file
// can then be; a bulletin file with other hard links was written over in place (its descriptor
// is of the text written over it), and only its name tells which file it is.
bool IdentifySaved(const App& program, const struct stat& display, struct stat& st) {
  const PrivateBody& body = program.run.privateBody;
  if (display.st_nlink == 1 && body.linesKept() && ::fstat(body.linesFd(), &st) == 0 && st.st_nlink > 0)
    return true;
  return Identify(ResolveName(BulletinFileName(program)), st);
}

// One display file. storedMode is the colour mode the bulletin file is saved with; written
// gathers the display files this save wrote, so its second file is not asked about the first:
// it is written in place of what the first wrote, after what the sysop kept of the old file.
// noteWritten: a display file of this save follows, which needs to know this one.
void GenerateOnce(App& program, char storedMode, std::vector<WrittenFile>& written, bool noteWritten) {
  Bulletin& b = program.doc.bulletin;
  DesignRecord header = LookupDesign(program.doc.headerList, 'H', b.Header.DesignNumber, 2);
  DesignRecord footer = LookupDesign(program.doc.footerList, 'F', b.Footer.DesignNumber, 2);
  std::string prefix = OutputPrefix(program);

  const bool plain = UpperChar(b.ColorMode) == 'N';
  std::string ext = ExtensionField(plain ? program.doc.settings.PlainExt : program.doc.settings.ColorExt);
  if (!plain && UpperChar(b.ColorMode) != 'Y') b.ColorMode = 'B';

  std::string fileName = prefix + TrimRight(b.Name) + "." + ext;
  // Resolved once: a name that is not there yet costs a listing of its folder each time.
  const Resolution display = ResolveFile(fileName);
  const bool utf8 = program.doc.settings.CodeStyle == 6;
  // An automatic run that copies the body into the bulletin file writes the first display
  // file's lines in the same pass: its new file is begun first, up to the body. Whatever goes
  // wrong with it there only ends that, and the display file is then written after the save as
  // ever. (The automatic run asks nothing, and a first display file keeps nothing of an old one.)
  std::optional<OutFile> begun;
  AlsoCopy also;
  if (program.automatic() && !utf8 && written.empty() && !program.run.privateBody.linesKept()) {
    try {
      begun.emplace(fileName, display, OutFile::Mode::Replace, loc::kOutputWrite);
      FileDisplayOut start(*begun, false);
      WriteDisplayStart(program, header, start);
      also.out = &*begun;
    } catch (const FileError&) {
      begun.reset();
    }
  }

  const char drawMode = b.ColorMode;
  b.ColorMode = storedMode ? storedMode : drawMode;
  WriteBulletinFile(program, also.out ? &also : nullptr);
  b.ColorMode = drawMode;
  if (also.failed) begun.reset();

  OutFile::Mode mode = OutFile::Mode::Replace;
  struct stat st;
  const bool exists = Identify(display.path, st);
  // An extension of "TK" (and no output folder) would write the display file over the
  // bulletin file just saved; so would a display file that is a link to it, or another name
  // of it (a hard link is rewritten in place).
  struct stat saved;
  if (exists && IdentifySaved(program, st, saved) && saved.st_dev == st.st_dev && saved.st_ino == st.st_ino)
    throw FileError(kErrFileExists, loc::kOutputWrite, fileName,
                    "the display file would replace the bulletin file; choose another extension");
  const auto own = std::find_if(written.begin(), written.end(), [&](const WrittenFile& w) {
    return exists && w.device == st.st_dev && w.inode == st.st_ino;
  });
  const long long kept = own != written.end() ? own->kept : 0;
  bool asked = false;  // the folder may have changed while the sysop answered
  if (own == written.end() && !program.automatic() && FileExists(fileName)) {
    asked = true;
    int answer = program.session.kit.MessageBox(
        0, 0, MakeAttr(7, 1), MakeAttr(15, 1),
        "File '" + prefix + PadTo(b.Name, 8) + "." + ext + "' Exists!", "Overwrite", 'O', "Append",
        'A', "Cancel", 'C');
    if (answer == 2) mode = OutFile::Mode::Append;
    else if (answer != 1) return;
  }
  const long long before = mode == OutFile::Mode::Append && exists ? st.st_size : 0;
  OutFile out = begun ? std::move(*begun)
                : asked ? OutFile(fileName, mode, loc::kOutputWrite)
                        : OutFile(fileName, display, mode, loc::kOutputWrite);
  if (kept > 0) {
    InFile old(fileName, loc::kOutputWrite);
    out.CopyFrom(old.Descriptor(), 0, kept, fileName, loc::kOutputWrite);
  }
  FileDisplayOut text(out, utf8);
  if (begun) {
    // The body's lines are in: the bulletin file's, with the empty last line it leaves out.
    const bool coded = BodyCodesReset(program, loc::kOutputBody);
    if (program.run.privateBody.linesDroppedEmptyLine()) text.Write("\r\n");
    WriteDisplayEnd(program, footer, text, coded);
  } else {
    WriteDisplay(program, header, footer, text, loc::kOutputBody);
  }
  out.Commit();
  if (noteWritten && own == written.end() && Identify(ResolveName(fileName), st))
    written.push_back({st.st_dev, st.st_ino, before});
  program.NoteWritten(fileName);
  // The log of automatic mode keeps its lines; the sysop is told where the file went.
  if (!program.automatic())
    program.MessageLine((mode == OutFile::Mode::Append || kept > 0 ? "Appended To " : "Wrote ") +
                        fileName);
}

}  // namespace

std::unique_ptr<OutFile> TakeFolderTurn(int waitMs, int location) {
  auto log = std::make_unique<OutFile>(kLogFile, OutFile::Mode::Append, location);
  if (!log->LockExclusive(waitMs)) return nullptr;
  return log;
}

void SaveAndGenerate(App& program) {
  Bulletin& b = program.doc.bulletin;
  // A run of cron saving the same bulletin meanwhile would leave some of its files with its body
  // and some with the sysop's; the turn is held to the end of the save.
  std::unique_ptr<OutFile> turn;
  if (!program.automatic()) {
    turn = TakeFolderTurn(program.run.logLockWaitMs, loc::kOutputWrite);
    // Two lines, so that the message window shows all of it.
    if (!turn) {
      program.MessageLine(std::string(kLogFile) + " stayed locked by other runs of this folder");
      throw FileError(kErrPermission, loc::kOutputWrite, kLogFile,
                      "waited " + std::to_string((program.run.logLockWaitMs + 999) / 1000) +
                          " s; nothing was saved");
    }
  }
  std::vector<WrittenFile> written;
  if (UpperChar(b.ColorMode) != 'B') {
    GenerateOnce(program, 0, written, false);
    return;
  }
  // A "B" bulletin: the plain file, then the coded one. The bulletin file says "B" both times
  // and the bulletin ends as "B" however the runs end, so a failure in either run can neither
  // store nor leave behind the mode of a single run.
  struct RestoreBoth {
    Bulletin& b;
    ~RestoreBoth() { b.ColorMode = 'B'; }
  } restore{b};
  b.ColorMode = 'N';
  GenerateOnce(program, 'B', written, true);
  b.ColorMode = 'Z';
  GenerateOnce(program, 'B', written, false);
}

}  // namespace tk
