// Automatic mode: load, swap in a body, save and generate, log every step, end.
#include <unistd.h>

#include "document/body.h"
#include "forms/bulletincommands.h"
#include "render/output.h"
#include "shell/exports.h"
#include "shell/shell.h"

namespace tk {

namespace {

std::string Stamp(App& p) {
  std::time_t now = p.session.kit.backend().Now();
  return DateText(now) + " " + TimeText(now);
}

// Lines the log takes at one moment go to it in one write.
void LogLines(App& p, std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (&line != lines.begin()) text += "\r\n";
    text += line;
  }
  p.MessageLine(text);
}

void LogOpening(App& p) {
  LogLines(p, {"-", std::string("Tesserak ") + kVersion + " Automatic Mode Started at " + Stamp(p), "",
               "Command Line Parameters : " + p.run.commandLine, ""});
}

}  // namespace

void OpenAutomaticLog(App& p) {
  // The runs of one folder take turns, and take them with the sysop's saves: each holds the log
  // from here to its end, so two never save one bulletin at once and log blocks never mix.
  if (p.run.logBlockFd >= 0) {
    p.run.pendingLog = std::make_unique<OutFile>(p.run.logBlockFd, kLogFile, loc::kLogOpen);
    p.run.logBlockFd = -1;
    return;
  }
  try {
    p.run.pendingLog = TakeFolderTurn(p.run.logLockWaitMs, loc::kLogOpen);
  } catch (const FileError& e) {
    p.run.errorOutput.push_back("tesserak: cannot open " + std::string(kLogFile) + ": " + e.reason);
    throw ProgramEnd{3};
  }
  if (!p.run.pendingLog) {
    p.run.errorOutput.push_back("tesserak: " + std::string(kLogFile) +
                            " stayed locked by other runs of this folder for " +
                            std::to_string(p.run.logLockWaitMs / 1000) + " s; nothing was written");
    throw ProgramEnd{6};
  }
}

void LogFatalStartUp(App& p, const std::string& line) {
  if (!p.run.logChannel) p.run.logChannel = std::move(p.run.pendingLog);
  try {
    LogOpening(p);
    p.MessageLine(line);
    p.MessageLine("");
    p.MessageLine("-");
  } catch (const ProgramEnd&) {
    // The log failed as well; standard error still hears of it.
  }
}

bool ScanAutomaticWords(App& p) {
  p.run.autoBulletinFile.clear();
  p.run.autoBodyFile.clear();
  for (const std::string& word : p.run.commandWords) {
    if (IsOption(word, "/A")) {
      // Every /A word names the run; the log was opened and locked once, before start-up.
      if (!p.run.logChannel) p.run.logChannel = std::move(p.run.pendingLog);
      p.run.autoBulletinFile = word.substr(2) + ".TK";
      p.run.trapArmed = p.automatic();
    } else if (IsOption(word, "/T")) {
      p.run.autoBodyFile = word.substr(2);
    }
  }
  return p.automatic();
}

int RunAutomaticMode(App& p) {
  try {
    LogOpening(p);
    // The /T file is opened before the load, so that the load keeps no copy of a body that is
    // to be replaced: the body is then read straight from the /T file. A /T file that cannot
    // be opened leaves the loaded body in place, so the save cannot store an empty body over
    // the bulletin's own.
    const bool bodyTaken = p.run.autoBodyFile.empty() || TakeBodyFrom(p, p.run.autoBodyFile, loc::kAutoCopyBody);
    const Result<> loaded = LoadBulletin(p, p.run.autoBulletinFile);
    if (!loaded.ok())
      ErrorTrap(p, loaded.error().number, loc::kAutoLoad, p.run.autoBulletinFile + " could not be loaded");
    if (!p.run.autoBodyFile.empty()) {
      if (!bodyTaken) {
        p.MessageLine("Error While Copying " + p.run.autoBodyFile + " to " + kBodyFile + "!");
        const bool input = p.run.autoBodyFile == "-";
        p.run.errorOutput.push_back("tesserak: " +
                                (input ? std::string("standard input") : p.run.autoBodyFile) +
                                (input && ::isatty(0) ? " is a terminal (/T- reads a pipe or a file)"
                                                      : " could not be read") +
                                "; " + p.run.autoBulletinFile + " keeps its stored body");
        p.run.stepFailed = true;
      }
    }
    if (!p.run.exportOnly) SaveAndGenerate(p);
    RunAutomaticExports(p);
    LogLines(p, {"", std::string("Tesserak ") + kVersion + " Automatic Mode Ended at " + Stamp(p)});
    // The orderly exit without its question, which is the interactive session's. The status is
    // returned, not thrown: a run that goes well throws nothing, and the first throw of a
    // process pays for setting up the unwinder.
    EndSession(p);
  } catch (const FileError& e) {
    ErrorTrap(p, e.number, e.location, e.file + ": " + e.reason);
  } catch (const std::bad_alloc&) {
    ErrorTrap(p, kErrOutOfMemory, loc::kNone, "out of memory");
  } catch (const ProgramEnd& end) {
    if (end.status == 0 && p.run.stepFailed) throw ProgramEnd{5};
    throw;
  } catch (const InputStopped&) {
    throw;
  } catch (const std::exception& e) {
    ErrorTrap(p, kErrBadValue, loc::kNone, e.what());
  }
  return p.run.stepFailed ? 5 : 0;
}

}  // namespace tk
