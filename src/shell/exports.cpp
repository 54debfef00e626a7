/*
 * Turns requests for an HTML page or PNG picture into calls of the renderer, from the menu, an
 * automatic run or the command line. ParseExportCommand writes nothing: it rewrites its arguments
 * as /A and /E words, the form SplitExportWord takes apart when RunAutomaticExports works through
 * the list. RunGallery stands apart from the bulletin, drawing a design library into cells and
 * writing those. A picture cut short is reported on every path but fails none of them.
 */
#include "shell/exports.h"

#include "services/datafiles.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "render/export.h"
#include "render/gallery.h"
#include "render/output.h"
#include "shell/shell.h"

namespace tk {

namespace {

bool IsIce(const std::string& word) { return UpperCase(word) == "--ICE"; }

// "PNG=file" into its format and file; the file is "" when not given.
std::optional<ExportFormat> SplitExportWord(const std::string& word, std::string& file) {
  // Drops the "/E" unchecked, so a word shorter than two characters would throw here. Only the
  // first "=" splits: "/EPNG=a=b.png" gives the format PNG and the file "a=b.png".
  const std::string body = word.substr(2);
  const size_t eq = body.find('=');
  file = eq == std::string::npos ? "" : body.substr(eq + 1);
  return ParseExportFormat(body.substr(0, eq));
}

std::string DefaultExportName(App& p, ExportFormat format) {
  // The name is trimmed so that trailing blanks do not end up before the dot.
  return OutputPrefix(p) + TrimRight(p.doc.bulletin.Name) + "." + ExtensionOf(format);
}

}  // namespace

bool ValidExportWord(const std::string& word) {
  std::string file;
  // IsOption has to come first: it proves the word is long enough for SplitExportWord.
  return IsOption(word, "/E") && SplitExportWord(word, file).has_value();
}

void ExportFromMenu(App& p) {
  Kit& kit = p.session.kit;
  const int answer = kit.MessageBox(0, 0, MakeAttr(0, 7), MakeAttr(15, 7), "Export The Bulletin As",
                                    "HTML page", 'H', "PNG picture", 'P', "Cancel", 'C');
  if (answer != 1 && answer != 2) {
    p.MessageLine("Nothing Exported");
    return;
  }
  const ExportFormat format = answer == 1 ? ExportFormat::Html : ExportFormat::Png;
  const std::string name = DefaultExportName(p, format);
  // The question is asked only when the file exists, and any answer but Overwrite leaves it
  // untouched.
  if (FileExists(name) &&
      kit.MessageBox(0, 0, MakeAttr(7, 1), MakeAttr(15, 1), "File '" + name + "' Exists!",
                     "Overwrite", 'O', "Cancel", 'C') != 1) {
    p.MessageLine("Nothing Exported");
    return;
  }
  // A FileError is not caught here but in the command's guard, so "Exported" appears only after a
  // finished write.
  const ExportResult result = ExportBulletin(p, format, name, false);
  p.MessageLine("Exported " + name);
  if (const std::string cut = CutMessage(result); !cut.empty()) p.MessageLine(cut);
}

void RunAutomaticExports(App& p) {
  for (const std::string& word : p.run.autoExports) {
    std::string file;
    const std::optional<ExportFormat> format = SplitExportWord(word, file);
    if (!format) continue;  // refused before the run started
    if (file.empty()) file = DefaultExportName(p, *format);
    try {
      const ExportResult result = ExportBulletin(p, *format, file, p.run.exportIce);
      p.MessageLine("Exported " + file);
      p.NoteWritten(file);
      if (const std::string cut = CutMessage(result); !cut.empty()) {
        p.MessageLine(cut);
        p.run.errorOutput.push_back("tesserak: " + cut);
      }
    } catch (const FileError& e) {
      // Rethrowing drops the words still to come; otherwise the loop goes on with the next export.
      if (p.run.exportOnly) throw;
      // The display files are written; the page or picture that failed is a failed step.
      p.MessageLine("Error While Exporting " + e.file + ": " + e.reason);
      p.run.errorOutput.push_back("tesserak: " + e.file + ": " + e.reason + " (" +
                              p.run.autoBulletinFile + " was saved; the export failed)");
      p.run.stepFailed = true;
    }
  }
}

ExportCommand ParseExportCommand(const std::vector<std::string>& args) {
  ExportCommand c;
  std::vector<std::string> plain;
  bool ice = false, verbose = false;
  for (const std::string& a : args) {
    if (IsIce(a)) ice = true;
    else if (a == "-v") verbose = true;
    else if (a != "--export") plain.push_back(a);
  }
  if (plain.size() < 2 || plain.size() > 3) {
    c.status = 2;
    c.error = "tesserak: usage: tesserak --export FORMAT NAME [OUT] [--ice] (FORMAT html or png)";
    return c;
  }
  const std::optional<ExportFormat> format = ParseExportFormat(plain[0]);
  if (!format) {
    c.status = 2;
    c.error = "tesserak: unknown export format \"" + plain[0] + "\" (html or png)";
    return c;
  }
  std::string name = plain[1];
  // Takes the ending in any case, "news.tk" becoming "news"; a name that is just ".TK" stays, as
  // cutting it would leave nothing.
  if (name.size() > 3 && UpperCase(name.substr(name.size() - 3)) == ".TK") name.resize(name.size() - 3);
  // Naming the file even by default keeps RunAutomaticExports from choosing DefaultExportName,
  // which would add the output prefix.
  const std::string out = plain.size() == 3 ? plain[2] : name + "." + ExtensionOf(*format);
  c.words = {"/A" + name, "/E" + std::string(ExtensionOf(*format)) + "=" + out};
  if (ice) c.words.push_back("--ice");
  if (verbose) c.words.push_back("-v");
  return c;
}

std::string GalleryLibrary() {
  if (FileExists(kLibraryFile)) return ResolveName(kLibraryFile);
  const std::string path = DataFilePath(kLibraryFile);
  // Getting the bare name back from DataFilePath counts as not found, since the current folder was
  // already tried.
  return path == kLibraryFile ? std::string() : path;
}

// Returns 2 for unusable arguments, 1 when the library is missing, unreadable or empty, 4 when the
// output cannot be written, and 0 otherwise.
int RunGallery(const std::vector<std::string>& args, std::vector<std::string>& errors) {
  std::vector<std::string> plain;
  bool ice = false;
  for (const std::string& a : args) {
    if (IsIce(a)) ice = true;
    else if (a != "--gallery") plain.push_back(a);
  }
  if (plain.empty() || plain.size() > 2) {
    errors.push_back("tesserak: usage: tesserak --gallery OUT.html|OUT.png [LIBRARY] [--ice]");
    return 2;
  }
  const std::string& out = plain[0];
  const std::string ext = UpperCase(std::filesystem::path(out).extension().string());
  // ".HTM" is matched by hand as a second spelling of HTML. A name without an extension passes ""
  // on, because substr(1) of an empty string would throw.
  const std::optional<ExportFormat> format =
      ext == ".HTM" ? ExportFormat::Html : ParseExportFormat(ext.empty() ? "" : ext.substr(1));
  if (!format) {
    errors.push_back("tesserak: " + out + ": the gallery is written as .html or .png");
    return 2;
  }
  const std::string library = plain.size() == 2 ? plain[1] : GalleryLibrary();
  if (library.empty()) {
    errors.push_back(std::string("tesserak: no design library: ") + kLibraryFile +
                     " is neither in this folder nor installed");
    return 1;
  }
  try {
    std::vector<DesignRecord> headers, footers;
    ReadDesignLists(library, headers, footers);
    if (headers.empty() && footers.empty()) {
      errors.push_back("tesserak: " + library + " holds no designs");
      return 1;
    }
    const std::string title = "Tesserak design gallery - " + library;
    // Only a picture has a row limit; for a page, -1 becomes the largest size_t, in effect no
    // limit.
    const size_t limit = *format == ExportFormat::Png ? kPngMaxRows : static_cast<size_t>(-1);
    const CellGrid grid = GalleryCells(headers, footers, library, limit);
    const ExportResult result = WriteCells(grid, *format, out, title, ice);
    if (const std::string cut = CutMessage(result); !cut.empty()) errors.push_back("tesserak: " + cut);
  } catch (const FileError& e) {
    // Reading and writing failures both arrive here, and only the error's location tells them
    // apart.
    errors.push_back("tesserak: " + e.file + ": " + e.reason);
    // The library read, the page or picture not written.
    return e.location == loc::kExportWrite ? 4 : 1;
  }
  return 0;
}

}  // namespace tk
