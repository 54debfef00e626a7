// The orderly exit and the error trap of automatic mode.
#include <sys/stat.h>

#include "shell/shell.h"

namespace tk {

void ExitProgram(App& p) {
  Kit& kit = p.session.kit;
  if (p.doc.bulletin.Modified == 1 && !p.automatic()) {
    int answer = kit.MessageBox(0, 0, MakeAttr(0, 7), MakeAttr(15, 7), "Exit Without Saving?", "No",
                                'N', "Yes", 'Y');
    if (answer != 2) return;
  }
  EndSession(p);
  throw ProgramEnd{0};
}

namespace {
// The body work file is there and holds a body.
bool BodyKept() {
  struct stat st {};
  return ::stat(ResolveName(kBodyFile).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

void PushBanner(App& p) {
  p.run.finalOutput.push_back(std::string("Tesserak ") + kVersion +
                          "  bulletin composer for bulletin-board sysops - goodbye!");
}
}  // namespace

void EndSession(App& p) {
  Kit& kit = p.session.kit;
  kit.ClearScreen(MakeAttr(7, 0));
  // The folder's work files are the interactive session's; an automatic run never had any.
  if (!p.automatic()) {
    DeleteFile(kBodyFile, loc::kExitDeleteBody);
    DeleteFile(kBackupFile, loc::kExitDeleteBackup);
  }
  kit.ClearScreen(MakeAttr(7, 0));
  PushBanner(p);
}

int EndAtEnlargeRequest(App& p, int status) {
  // F10 or Esc with unsaved changes came only after the one-line question was answered Q: the
  // sysop chose to quit without saving, as with Yes to the exit question. Ctrl+C is the
  // interrupt: the body work file stays, as after the signal.
  if (status != 0 && p.doc.bulletin.Modified == 1) {
    std::string said = "Unsaved changes were not saved";
    if (BodyKept())
      said += std::string("; the body stays in ") + kBodyFile + " and the next start keeps it as " +
              "TESSERA2.SAV";
    p.run.finalOutput.push_back(said + ".");
    return status;
  }
  try {
    EndSession(p);
  } catch (const FileError& e) {
    p.run.finalOutput.push_back("Error: " + e.file + " - " + e.reason);
  }
  // The interrupt key ends quietly, as the interrupt signal would.
  if (status != 0) p.run.finalOutput.clear();
  return status;
}

void ErrorTrap(App& p, int number, int location, const std::string& detail) {
  if (p.run.logChannel) {
    try {
      OutFile& log = *p.run.logChannel;
      log.WriteLine("");
      log.WriteLine("Error Type " + TrapNumber(number) + " at line " + TrapNumber(location));
      log.WriteLine("");
      log.WriteLine("-");
      log.Flush();
    } catch (const FileError&) {
      // Nothing is left to report to.
    }
  }
  p.run.errorOutput.push_back("tesserak: automatic run of " + p.run.autoBulletinFile + " stopped" +
                          (detail.empty() ? "" : ": " + detail) + " (Error Type " +
                          std::to_string(number) + " at line " + std::to_string(location) +
                          "; see " + kLogFile + ")");
  throw ProgramEnd{4};
}

}  // namespace tk
