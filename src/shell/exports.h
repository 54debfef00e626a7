// The exports as the shell runs them: File, Export..., the /E words of automatic mode,
// tesserak --export and tesserak --gallery.
#pragma once
#include <string>
#include <vector>

#include "render/session.h"

namespace tk {

// ExportBulletin (File, Export): asks for the format and writes the bulletin beside its display files.
void ExportFromMenu(App& program);

// The exports an automatic run was asked for (program.run.autoExports), each logged. A failure
// ends an export-only run through the error trap; after a save it is a failed step.
void RunAutomaticExports(App& program);

// True when an /E word is a format the program writes (the rest after "=" is the file).
bool ValidExportWord(const std::string& word);

// tesserak --export FORMAT NAME [OUT] [--ice]: the words of the automatic run that does it,
// or a message and the status 2 for a command line it cannot use.
struct ExportCommand {
  std::vector<std::string> words;
  int status = 0;
  std::string error;
};
ExportCommand ParseExportCommand(const std::vector<std::string>& args);

// tesserak --gallery OUT [LIBRARY] [--ice]; the exit status, messages for standard error.
int RunGallery(const std::vector<std::string>& args, std::vector<std::string>& errors);

// The library the gallery shows when none is named: TESSERA2.TDL of the current folder, else
// the installed one (share/tesserak beside the program's bin folder); "" when there is none.
std::string GalleryLibrary();

}  // namespace tk
