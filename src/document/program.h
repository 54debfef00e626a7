// The program state below the screen: the document a save stores, the run (its command line,
// automatic mode's log and body, what it prints at the end) and the services the shell fills in.
// The interactive session's part, the kit and its windows, is render/session.h's.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/bulletin.h"
#include "document/commands.h"
#include "document/designlib.h"
#include "services/files.h"

namespace tk {

constexpr const char* kVersion = "2.19";
constexpr const char* kFormFile = "TESSERA2.API";
constexpr const char* kHelpFile = "TESSERA2.HLP";
constexpr const char* kConfigFile = "TESSERA2.CFG";
constexpr const char* kBodyFile = "TESSERA2.DTA";
constexpr const char* kBackupFile = "TESSERA2.BAK";
constexpr const char* kLogFile = "TESSERA2.LOG";
constexpr int kLogLockWaitMs = 60000;

// Thrown by the error trap to end an automatic run at once.
struct ProgramEnd {
  int status;
};

// The body of an automatic run. The folder's TESSERA2.DTA (the sysop's session's) is never
// read, replaced or removed by cron: the body is read where it already is (the /T file, or the
// loaded bulletin file held open at its body's offset), or else from an unnamed file of the
// run's own. A held file is read again for every file the run writes; a save renames a new
// file over the old name, so the held descriptor keeps reading the old text.
// The bytes that start the codes of the code sets: ESC (ANSI), Ctrl-A, "@" (at-sign and @X
// codes), "|" (pipe codes).
constexpr int kLeadEsc = 1, kLeadCtrlA = 2, kLeadAt = 4, kLeadPipe = 8;

class PrivateBody {
 public:
  PrivateBody() = default;
  ~PrivateBody();
  PrivateBody(const PrivateBody&) = delete;
  PrivateBody& operator=(const PrivateBody&) = delete;
  bool held() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  long long offset() const { return offset_; }
  // The run's own unnamed file, which nothing else can change.
  bool own() const { return own_; }
  // The body came from the command line: loading the bulletin file leaves it.
  bool fromCommandLine() const { return fromCommandLine_; }
  // The name for messages about reading the body.
  const std::string& name() const { return name_; }
  // Takes the descriptor of a new body of the run's own, closing the old one.
  void Replace(int fd);
  // Takes the descriptor of a file that holds the body from offset to its end, size bytes
  // long when it was opened: a read that finds another size fails.
  void Borrow(int fd, long long offset, long long size, bool fromCommandLine, std::string name);
  // The body of the run's own (Replace) came from the command line: a load leaves it.
  void KeepOverLoad() { fromCommandLine_ = true; }
  // Which bytes that can start a code of a code set (kLeadEsc ...) the body holds, as a look at
  // a /T file found them; -1 when nobody looked. A new body (Replace, Borrow) forgets it.
  void NoteLeads(int leads) {
    leads_ = leads;
    unlooked_ = false;
  }
  int leads() const { return leads_; }
  // A /T file borrowed before anybody looked at its text (whether it reads as UTF-8, which
  // code leads it holds): the first read of it looks as well. A new body forgets it.
  void NoteUnlooked() { unlooked_ = true; }
  bool unlooked() const { return unlooked_; }
  long long size() const { return size_; }

  // The body's lines as a save wrote them (each ending with CR LF, an empty last line left
  // out) kept in a file of the run's: the bytes from offset on, length of them, in the file of
  // descriptor fd, which the body then owns. Later copies of the lines are made from there,
  // inside the kernel. A new body (Replace, Borrow) forgets them; what was noted of its code
  // leads holds for them.
  void KeepLines(int fd, long long offset, long long length, bool droppedEmptyLine, std::string name);
  bool linesKept() const { return linesFd_ >= 0; }
  int linesFd() const { return linesFd_; }
  long long linesOffset() const { return linesOffset_; }
  long long linesLength() const { return linesLength_; }
  bool linesDroppedEmptyLine() const { return linesDropped_; }
  const std::string& linesName() const { return linesName_; }

 private:
  void ForgetLines();
  int fd_ = -1;
  long long offset_ = 0;
  long long size_ = 0;
  bool own_ = true;
  bool fromCommandLine_ = false;
  std::string name_;
  int leads_ = -1;
  bool unlooked_ = false;
  int linesFd_ = -1;
  long long linesOffset_ = 0, linesLength_ = 0;
  bool linesDropped_ = false;
  std::string linesName_;
};

// What a save stores and the display files show: the current bulletin, the file it saves to,
// the settings and the two design lists.
struct Document {
  Bulletin bulletin;
  // The bulletin file a save writes: the file the bulletin was loaded from, or the one New or
  // Save As named (empty: the bulletin's name + ".TK" in the current folder).
  std::string bulletinFile;
  Settings settings;
  DesignList headerList;
  DesignList footerList;
};

// One run of the program: its command line, automatic mode's log and body, the colour code in
// force in the file being written, and what is printed once the terminal is given back.
struct RunState {
  std::array<std::string, 30> commandWords;  // [0] is word 1, as typed (paths keep their case)
  std::string commandLine;                   // the words joined by single blanks, upper-cased
  int16_t lastEmittedAttr = -1;              // the colour code in force, -1 none yet

  // The log of automatic mode; its presence is what automatic mode means. It is opened and
  // locked before start-up (pendingLog) and becomes the channel when the words name the run.
  std::unique_ptr<OutFile> logChannel;
  std::unique_ptr<OutFile> pendingLog;
  int logLockWaitMs = kLogLockWaitMs;  // how long a run waits for the other runs of its folder
  // A run of /A* on several workers writes its log block here (a descriptor of its own, which the
  // parent appends to the log in name order); the parent holds the folder's turn. -1: the log.
  int logBlockFd = -1;
  bool automatic() const { return logChannel != nullptr; }
  bool trapArmed = false;
  std::string autoBulletinFile;  // named by /A, with ".TK"
  std::string autoBodyFile;      // named by /T
  PrivateBody privateBody;       // the body of an automatic run, once loaded
  // The pages and pictures the run writes after its display files: /E words as typed
  // ("HTML", "PNG=file", ...). With exportOnly (--export) the run saves nothing.
  std::vector<std::string> autoExports;
  bool exportOnly = false;
  bool exportIce = false;  // --ice: pictures show blink as a bright background
  bool verbose = false;    // -v: each file an automatic run wrote is named on standard error

  // Lines printed on the plain screen once the terminal is given back (fatal
  // start-up messages, the exit banner).
  std::vector<std::string> finalOutput;
  // The failures of an automatic run, one line each, for standard error (cron mails them).
  std::vector<std::string> errorOutput;
  // A step of an automatic run failed and was logged, but the run went on (a /T copy).
  bool stepFailed = false;
};

// The shell's services, filled in by the shell at start-up, so that nothing below it includes
// the shell.
struct Services {
  std::function<void(const std::string&)> onMessageLine;
  std::function<void()> onDrawStatusLine;
  // Runs a command line with the terminal handed over; its wait status (-1: it could not run).
  std::function<int(const std::string&)> onRunExternal;
  // Told each command the shell runs (tests watch the dispatch with it).
  std::function<void(Command)> onCommand;

  void MessageLine(const std::string& text) const {
    if (onMessageLine) onMessageLine(text);
  }
  void DrawStatusLine() const {
    if (onDrawStatusLine) onDrawStatusLine();
  }
  int RunExternal(const std::string& command) const {
    return onRunExternal ? onRunExternal(command) : 0;
  }
};

// The state the document layer's steps work on: no screen in it. The commands above get it
// with the session beside it (render/session.h).
struct Program {
  Document doc;
  RunState run;
  Services services;

  bool automatic() const { return run.automatic(); }
  // An automatic run with -v names each file it wrote on standard error (the log keeps its
  // own lines for the boards' scripts).
  void NoteWritten(const std::string& file) {
    if (run.verbose && automatic()) run.errorOutput.push_back("tesserak: wrote " + file);
  }
  void MessageLine(const std::string& text) const { services.MessageLine(text); }
  void DrawStatusLine() const { services.DrawStatusLine(); }
  int RunExternal(const std::string& command) const { return services.RunExternal(command); }
};

}  // namespace tk
