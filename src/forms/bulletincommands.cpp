/*
 * Runs the operator's commands on a bulletin's files and reports their outcome on the message
 * line. New and Save As pass their own fill and accepted callbacks to one form runner, which
 * checks the name before accepted touches the bulletin. Load and Import also take a file name
 * directly, so they can run without their prompts. The commands share program.doc: the bulletin,
 * its Modified flag and bulletinFile, the path that decides where a save goes. Whatever renames
 * the bulletin must therefore set bulletinFile before saving.
 */
#include "forms/bulletincommands.h"

#include <sys/stat.h>

#include <vector>

#include "document/body.h"
#include "document/bodylines.h"
#include "document/bulletinfile.h"
#include "document/storage.h"
#include "forms/formloop.h"
#include "services/cp437.h"
#include "kit/modal.h"
#include "render/output.h"

namespace tk {

// The order of the tests matters: the blank test comes first, so front() has a character to read,
// and the first failing test supplies the message.
std::optional<std::string> CheckBulletinName(const std::string& nameField) {
  if (CleanText(nameField).empty()) return "A Project Needs A Name!";
  // Trailing blanks pad the field and are no part of a DOS name, but leading ones would be kept
  // in the file's name while every message showed the name without them.
  if (nameField.front() == ' ')
    return "Project " + nameField + " - A File Name Cannot Start With A Blank!";
  for (char c : nameField)
    if (!IsFileNameChar(c)) return "Project " + nameField + " - Not Allowed In A File Name!";
  // Only the trimmed name is judged here, because the form pads it: "NEWS    " is tested as
  // "NEWS".
  if (!IsBulletinName(TrimRight(nameField)))
    return "Project " + nameField + " - A Name Holds Up To 8 Letters, Digits, _ Or -!";
  return std::nullopt;
}

// The plan's lambdas hold references to fill, accepted and locals of this function, so they are
// usable only while RunForm is running.
bool RunBulletinForm(App& program, const std::string& title,
                     const std::function<void(FormBlock&)>& fill,
                     const std::function<void(FormBlock&)>& accepted) {
  Kit& kit = program.session.kit;
  FormBlock block(1);
  FormPlan plan;
  plan.title = title;
  plan.fill = fill;
  plan.action = [&](FormBlock& f, int field) {
    if (static_cast<NameField>(field) != NameField::OutputDir) return false;
    std::vector<std::string> folders(1, "Current Directory");
    for (const auto& dir : program.doc.settings.Directories) folders.push_back(dir);
    // Row 1 is the current directory, so the stored value is the row less one: row 1 gives 0, and
    // row 3 gives 2, the second configured directory. A result outside 1 to 10 leaves the field
    // alone.
    int chosen = kit.PickList(0, 0, 12, 66, 0, 1, folders);
    if (chosen >= 1 && chosen <= 10) f.SetInt(NameField::OutputDir, static_cast<int16_t>(chosen - 1));
    return true;
  };
  // A name that cannot be used sends the operator back to the name item.
  plan.accept = [&](FormBlock& f) -> std::optional<Refusal> {
    // The refusal carries the number of the name item, and accepted does not run, so its callers
    // can rely on a name that passed the check.
    if (const std::optional<std::string> fault = CheckBulletinName(f.Text(NameField::Name)))
      return Refusal{static_cast<int>(NameField::Name), *fault};
    accepted(f);
    return std::nullopt;
  };
  return RunForm(program, plan, block);
}

// Leaves bulletinFile and Modified alone; both callers set the file name themselves, trimmed,
// since the name is copied just as the block holds it.
void TakeNameBlock(Bulletin& b, const FormBlock& block) {
  b.Name = block.Text(NameField::Name);
  // Keeps the first character only, the counterpart of the one-character string the fill callbacks
  // store.
  b.ColorMode = block.Text(NameField::ColorMode)[0];
  b.OutputDir = block.Int(NameField::OutputDir);
  b.ClearScreen = block.Int(NameField::ClearScreen);
  b.NoPause = block.Int(NameField::NoPause);
  b.NoStop = block.Int(NameField::NoStop);
  b.PauseAtEnd = block.Int(NameField::PauseAtEnd);
}

void NewBulletin(App& program) {
  Kit& kit = program.session.kit;
  Bulletin& b = program.doc.bulletin;
  if (b.Modified) {
    int answer = kit.MessageBox(0, 0, MakeAttr(0, 7), MakeAttr(15, 7), "Lose Current Bulletin?",
                                "No", 'N', "Yes", 'Y');
    // "Yes" is the second button, hence 2; every other answer keeps the current bulletin.
    if (answer != 2) {
      program.MessageLine("Nothing Done");
      return;
    }
  }
  auto fill = [&](FormBlock& block) {
    block.SetText(NameField::Name, std::string(8, ' '));
    block.SetText(NameField::ColorMode, "Y");
    block.SetInt(NameField::OutputDir, program.doc.settings.DefaultOutputDir);
    block.SetInt(NameField::ClearScreen, 1);
    block.SetInt(NameField::NoPause, 1);
    block.SetInt(NameField::NoStop, 0);
    block.SetInt(NameField::PauseAtEnd, 0);
  };
  RunBulletinForm(program, "New Bulletin", fill, [&](FormBlock& block) {
    std::string name = block.Text(NameField::Name);
    // The collision is found after the form has accepted the name, so returning here ends the
    // command with the bulletin and the body untouched.
    if (FileExists(TrimRight(name) + ".TK")) {
      program.MessageLine("Project " + name + " Already Exists!");
      program.DrawStatusLine();
      return;
    }
    // The old body goes only once the name is known to be free; from here on the command no longer
    // backs out.
    DeleteBodyFile();
    program.MessageLine("Project " + name + " Created!");
    TakeNameBlock(b, block);
    // With the file name set, a later SaveBulletin writes straight to it instead of going through
    // Save As.
    program.doc.bulletinFile = TrimRight(name) + ".TK";
    b.Modified = 0;
    program.DrawStatusLine();
  });
}

// A given name skips both the question about unsaved changes and the picker, so a caller that
// passes one must be ready to lose the current bulletin.
Result<> LoadBulletin(App& program, const std::string& givenName) {
  Kit& kit = program.session.kit;
  std::string fileName = givenName;
  if (fileName.empty()) {
    if (program.doc.bulletin.Modified) {
      int answer = kit.MessageBox(0, 0, MakeAttr(0, 7), MakeAttr(15, 7), "Load Without Saving?",
                                  "No", 'N', "Yes", 'Y');
      if (answer != 2) {
        program.MessageLine("Nothing Done");
        return {};
      }
    }
    fileName = kit.PickFile(0, 0, MakeAttr(0, 7), MakeAttr(15, 7), MakeAttr(15, 1), "", "*.TK",
                            "Load Bulletin");
    // A picker left without a choice counts as success, not as a failed load.
    if (CleanText(fileName).empty()) return {};
  }

  // The extension is compared in upper case, so news.tk passes as NEWS.TK does.
  if (UpperCase(CleanText(SplitFileName(fileName).extension)) != ".TK") {
    kit.Tone();
    return Failure{kErrBadFileName, fileName + " is no bulletin file name"};
  }
  Result<LoadedBulletin> loaded = LoadBulletinFile(program, fileName);
  if (!loaded.ok()) {
    // An unrecognized version sounds three tones; other load failures only show their message.
    if (loaded.error().number == kErrBadValue)
      for (int i = 0; i < 3; ++i) kit.Tone();
    program.MessageLine(loaded.error().message);
    program.DrawStatusLine();
    return loaded.error();
  }
  const LoadedBulletin& l = loaded.value();
  program.MessageLine("Loaded " + fileName +
                      (l.version == BulletinVersion::V14 ? "... (TK 1.4)" : "..."));
  // Name has already been replaced by the file's own when this runs. COPY.TK with NEWS stored
  // inside gives "COPY.TK Holds Bulletin NEWS - Saved As COPY".
  if (l.storedNameDiffers) {
    std::string stored = CleanText(l.storedName);
    for (char& c : stored)
      if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';  // the line stays one line
    const std::string line = l.fileName + (stored.empty() ? " Holds No Bulletin Name" : " Holds Bulletin " + stored) +
                             " - Saved As " + TrimRight(program.doc.bulletin.Name);
    program.MessageLine(line);
    // In an automatic run the same line also goes to the error output.
    if (program.automatic()) program.run.errorOutput.push_back("tesserak: " + line);
  }
  program.DrawStatusLine();
  return {};
}

void SaveBulletinAs(App& program) {
  Bulletin& b = program.doc.bulletin;
  auto fill = [&](FormBlock& block) {
    block.SetText(NameField::Name, PadTo(b.Name, 8));
    block.SetText(NameField::ColorMode, std::string(1, b.ColorMode));
    block.SetInt(NameField::OutputDir, b.OutputDir);
    block.SetInt(NameField::ClearScreen, b.ClearScreen);
    block.SetInt(NameField::NoPause, b.NoPause);
    block.SetInt(NameField::NoStop, b.NoStop);
    block.SetInt(NameField::PauseAtEnd, b.PauseAtEnd);
  };
  RunBulletinForm(program, "Save As", fill, [&](FormBlock& block) {
    std::string n = block.Text(NameField::Name);
    bool goOn = true;
    if (FileExists(n + ".TK")) {
      // "Overwrite" is the first button, so 1 means go on; any other answer drops the new name and
      // options.
      goOn = program.session.kit.MessageBox(0, 0, MakeAttr(7, 1), MakeAttr(15, 1),
                                    "File '" + n + ".TK" + "' Exists!", "Overwrite", 'O', "Stop",
                                    'S') == 1;
    }
    if (goOn) {
      program.MessageLine("Saving As " + n + ".TK");
      TakeNameBlock(b, block);
      // Must precede the save: BulletinFileName prefers bulletinFile over the bulletin's name, so
      // a stale value would direct the save to the previous file.
      program.doc.bulletinFile = TrimRight(n) + ".TK";
      SaveAndGenerate(program);
    } else {
      program.MessageLine("Filename " + n + ".TK Not Saved!");
    }
    program.DrawStatusLine();
  });
}

void SaveBulletin(App& program) {
  if (program.doc.bulletinFile.empty()) {
    program.MessageLine("The Bulletin Has No Name Yet - Save As Asks For One");
    SaveBulletinAs(program);
    return;
  }
  SaveAndGenerate(program);
}

namespace {

// True when both names lead to one existing file (links and other spellings included).
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // A name that cannot be examined counts as different, so an import goes ahead when there is no
  // body file yet.
  if (::stat(ResolveName(a).c_str(), &sa) != 0 || ::stat(ResolveName(b).c_str(), &sb) != 0)
    return false;
  // Device and inode together identify a file, whatever path led to it.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void ImportBody(App& program) {
  Kit& kit = program.session.kit;
  std::string text(46, ' ');
  {
    ModalWindow prompt(kit, {.rows = 4, .cols = 60, .attr = MakeAttr(0, 7), .border = 1, .shadow = 1,
                             .effect = 1, .options = wopt::CloseBoxCloses});
    if (!prompt) return;
    kit.SelectWindow(prompt.handle());
    kit.PrintAtWindowColor(1, 2, "Enter filename to import ");
    kit.ShowWindow(prompt.handle(), 10, 10, 25, 80);
    // Any result but 1 leaves without importing. The prompt's scope ends before ImportFile runs
    // and reports.
    if (kit.InputLine(12, 12, MakeAttr(7, 0), text, 0) != 1) return;
  }
  ImportFile(program, text);
}

void ImportFile(App& program, const std::string& typed) {
  std::string name = CleanText(typed);
  if (name.empty()) return;
  if (!FileExists(name)) {
    // This second look only chooses the wording, telling a folder from a name that leads nowhere.
    struct stat st;
    bool folder = ::stat(ResolveName(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    program.MessageLine("File " + name + (folder ? " Is A Folder - Not Imported!" : " Not Found!"));
    return;
  }
  // Importing the body into itself would append a second copy of its lines.
  if (SameFile(name, kBodyFile)) {
    program.MessageLine("File " + name + " Is The Body Itself - Not Imported!");
    return;
  }
  // This first opening serves the encoding test alone; both branches below replace it with a
  // stream for the copy.
  InFile in(name, loc::kImportRead);
  // A UTF-8 file is turned into code page 437 first, in a file of its own with no name.
  ConvertedText converted;
  if (ReadsAsUtf8(in)) {
    InFile text(name, loc::kImportRead);
    OutFile cp437(kBodyFile, OutFile::Mode::Private, loc::kImportRead);
    converted = CopyUtf8AsCp437(text, cp437);
    in = InFile::Adopt(cp437.ReleaseDescriptor(), name, loc::kImportRead);
  } else {
    in = InFile(name, loc::kImportRead);
  }
  // The body is rewritten whole beside the old one and put in its place at the end, so a
  // failed import leaves the body exactly as it was.
  OutFile out(kBodyFile, OutFile::Mode::Replace, loc::kImportAppend);
  // The old body goes in first, byte for byte, so the imported lines follow it. Without an old
  // body the new one holds just the import.
  if (FileExists(kBodyFile)) {
    InFile old(kBodyFile, loc::kImportAppend);
    std::vector<char> buf(1 << 16);
    while (size_t n = old.Read(buf.data(), buf.size())) out.Write(std::string_view(buf.data(), n));
  }
  bool any = CopyLines(in, out, false).bytes > 0;
  out.Commit();
  // Set after the commit, so an import that throws does not mark the bulletin as changed. A file
  // that yields no bytes is still reported as imported but leaves the flag alone.
  if (any) program.doc.bulletin.Modified = 1;
  program.MessageLine("File " + name + " Successfully Imported!");
  if (converted.unmapped > 0)
    program.MessageLine(UnmappedMessage(converted.unmapped, converted.firstUnmappedLine));
}

}  // namespace tk
