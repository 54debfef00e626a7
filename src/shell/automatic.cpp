// Automatic mode: load, swap in a body, save and generate, log every step, end.
#include "render/output.h"
#include "shell/shell.h"

namespace tk {

bool ScanAutomaticWords(Program& p) {
  p.LogChannel.reset();
  p.AutoBulletinFile.clear();
  p.AutoBodyFile.clear();
  for (const std::string& word : p.CommandWords) {
    std::string w = UpperCase(word);
    if (size_t a = w.find("/A"); a != std::string::npos) {
      p.LogChannel.reset();
      try {
        p.LogChannel = std::make_unique<OutFile>(kLogFile, OutFile::Mode::Append, loc::kLogOpen);
      } catch (const FileError& e) {
        p.finalOutput.push_back("Cannot open " + std::string(kLogFile) + ": " + e.reason);
        throw ProgramEnd{3};
      }
      p.AutoBulletinFile = word.substr(a + 2) + ".TK";
      p.trapArmed = true;
    }
    if (size_t t = w.find("/T"); t != std::string::npos) p.AutoBodyFile = word.substr(t + 2);
  }
  return p.automatic();
}

void RunAutomaticMode(Program& p) {
  auto stamp = [&p] {
    std::time_t now = p.kit.backend().Now();
    return DateText(now) + " " + TimeText(now);
  };
  try {
    p.MessageLine("-");
    p.MessageLine(std::string("Tesserak ") + kVersion + " Automatic Mode Started at " + stamp());
    p.MessageLine("");
    p.MessageLine("Command Line Parameters : " + p.CommandLine);
    p.MessageLine("");
    int failure = LoadBulletin(p, p.AutoBulletinFile);
    if (failure != 0) ErrorTrap(p, failure, loc::kAutoLoad);
    if (!p.AutoBodyFile.empty()) {
      // The copy replaces the body work file only once it is whole: a /T file that cannot
      // be read leaves the loaded body in place, so the save cannot store an empty body
      // over the bulletin's own.
      if (!CopyFile(p.AutoBodyFile, kBodyFile, loc::kAutoCopyBody))
        p.MessageLine("Error While Copying " + p.AutoBodyFile + " to " + kBodyFile + "!");
    }
    SaveAndGenerate(p);
    p.MessageLine("");
    p.MessageLine(std::string("Tesserak ") + kVersion + " Automatic Mode Ended at " + stamp());
    ExitProgram(p);
  } catch (const FileError& e) {
    ErrorTrap(p, e.number, e.location);
  } catch (const std::bad_alloc&) {
    ErrorTrap(p, kErrOutOfMemory, 0);
  } catch (const std::exception& e) {
    if (dynamic_cast<const ScriptExhausted*>(&e)) throw;
    ErrorTrap(p, kErrBadValue, 0);
  }
  throw ProgramEnd{0};
}

}  // namespace tk
