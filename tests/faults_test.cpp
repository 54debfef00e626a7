// Failing disks: every file operation of a command is made to fail in turn, with each of the
// usual errors, and afterwards nothing that was whole before is lost, no temporary file is
// left, the failure was reported, and the program goes on working.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/body.h"
#include "document/bulletinfile.h"
#include "document/config.h"
#include "document/designlib.h"
#include "document/storage.h"
#include "forms/bulletincommands.h"
#include "kit/scripted.h"
#include "render/output.h"
#include "shell/shell.h"
#include "tempfolder.h"

namespace tk {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void Write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A two-design library: a header box with a text row and a footer box of one row.
std::string SmallLibrary() {
  auto pad = [](std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  };
  auto row = [&](DesignRecord& d, int k, int kind, const std::string& templ,
                 std::initializer_list<int> marks) {
    d.RowKind[static_cast<size_t>(k)] = static_cast<int16_t>(kind);
    d.Template[static_cast<size_t>(k)] = pad(templ, 80);
    std::string m;
    for (int b : marks) m.push_back(static_cast<char>(b));
    d.Markers[static_cast<size_t>(k)] = pad(m, 20);
  };
  DesignRecord h = EmptyDesign(), f = EmptyDesign();
  h.Kind = 'H';
  h.Description = pad("Plain header", 50);
  row(h, 0, 1, "+------------------+", {129, '1'});
  row(h, 1, 2, "|                  |", {129, '1', 130, '~', 128 + 19, 148, '1'});
  row(h, 2, 1, "+------------------+", {129, '1'});
  f.Kind = 'F';
  f.Description = pad("Plain footer", 50);
  row(f, 0, 1, "=== `          ` ===", {129, '2', 133, 96, 128 + 14});
  return SerializeDesignRecord(h) + SerializeDesignRecord(f);
}

// The folder as a command finds it: a saved bulletin, its two display files in OUT, the
// configuration, the body work file and a file to import.
struct Scene {
  std::map<std::string, std::string> files;
  Scene() {
    Bulletin old;
    old.Name = "NEWS";
    old.ColorMode = 'B';
    old.OutputDir = 1;
    old.Header.Lines[0] = "Old news";
    files["NEWS.TK"] = SerializeFixedPart(old) + "old body\r\n";
    files["OUT/NEWS.TXT"] = "old plain display\r\n";
    files["OUT/NEWS.ANS"] = "old coded display\r\n";
    Settings s;
    s.Directories[0] = "OUT\\";
    s.PlainExt = "TXT";
    s.ColorExt = "ANS";
    files["TESSERA2.CFG"] = SerializeSettings(s);
    files["TESSERA2.DTA"] = "line one\r\n@0E@line two\r\n";
    files["IMPORT.TXT"] = "imported 1\r\nimported 2\r\n";
    files["BODY.TXT"] = "replacement body\r\n";
    files["TESSERA2.TDL"] = SmallLibrary();
  }
  void Lay() const {
    fs::create_directory("OUT");
    for (const auto& [name, bytes] : files) Write(name, bytes);
    for (const char* f : {"TESSERA2.API", "TESSERA2.HLP"})
      fs::copy_file(fs::path(TK_DATA_DIR) / f, f, fs::copy_options::overwrite_existing);
  }
};

// The files a failure must leave either as they were or as a fault-free run makes them.
const char* const kGuarded[] = {"NEWS.TK", "OUT/NEWS.TXT", "OUT/NEWS.ANS", "TESSERA2.CFG",
                                "TESSERA2.DTA", "IMPORT.TXT", "BODY.TXT"};

// The outcome of one run of a command.
struct Outcome {
  std::map<std::string, std::string> files;  // absent files are missing from the map
  std::vector<std::string> messages;         // MessageLine texts (interactive)
  std::string log;                           // TESSERA2.LOG (automatic)
  std::vector<std::string> finalOutput;      // what the plain screen would show
  std::vector<std::string> errorOutput;      // what standard error would show
  int status = 0;
  bool threw = false;                        // a FileError left the command (direct calls)
};

std::vector<std::string> LeftoverTemporaries() {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator("."))
    if (e.path().filename().string().rfind('.', 0) == 0) found.push_back(e.path().string());
  return found;
}

// One command, run on a fresh program in the laid-out folder. interactive commands run
// after an interactive start-up; automatic ones are a whole run of the program.
struct Command {
  const char* name;
  bool automatic;
  std::function<void(App&, ScriptedBackend&)> run;  // interactive: the command itself
  const char* commandLine;                              // automatic: the command line
  // Whether running the command again after a failure must give the fault-free result (a
  // form typed into again finds the values of the failed run in its fields).
  bool repeatable = true;
};

class FaultSweep : public testing::InTempDir {
 protected:

  // Runs command with the failAt-th file operation failing with err (0: no failure). Returns
  // the number of file operations seen through the seam.
  int RunOnce(const Command& c, int failAt, int err, Outcome& out) {
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    scene_.Lay();
    auto backend = std::make_unique<ScriptedBackend>();
    auto kit = std::make_unique<Kit>(*backend);
    auto program = std::make_unique<App>(*kit);
    int seen = 0;
    auto arm = [&] {
      SetFaultHook([&seen, failAt, err](FileOp, const std::string&) {
        return ++seen == failAt ? err : 0;
      });
    };
    if (c.automatic) {
      arm();
      try {
        out.status = RunShell(*program, c.commandLine);
      } catch (const ScriptExhausted&) {
        ADD_FAILURE() << c.name << ": the automatic run waited for input";
      }
    } else {
      try {
        out.status = RunShell(*program, "");
      } catch (const ScriptExhausted&) {
        out.status = -1;  // waiting in the event loop, as it should
      }
      EXPECT_EQ(out.status, -1) << "interactive start-up ended";
      // Start-up removes a left-over body work file; the command finds the bulletin's body.
      Write(kBodyFile, scene_.files.at(kBodyFile));
      auto original = program->services.onMessageLine;
      program->services.onMessageLine = [&out, original](const std::string& text) {
        out.messages.push_back(text);
        original(text);
      };
      arm();
      try {
        c.run(*program, *backend);
      } catch (const ScriptExhausted&) {
      } catch (const FileError&) {
        out.threw = true;
      }
    }
    SetFaultHook(nullptr);
    for (const char* f : kGuarded)
      if (fs::exists(f)) out.files[f] = Read(f);
    out.log = Read("TESSERA2.LOG");
    out.finalOutput = program->run.finalOutput;
    out.errorOutput = program->run.errorOutput;
    if (!c.automatic && failAt > 0 && !c.repeatable) {
      // The program goes on: the next command runs and reports nothing amiss.
      for (InputEvent e; backend->Pending();) backend->Poll(e, 0);
      size_t before = out.messages.size();
      program->MessageLine("still here");
      EXPECT_EQ(out.messages.size(), before + 1);
      out.messages.resize(before);
    } else if (!c.automatic && failAt > 0) {
      // The program goes on: the same command, now on a sound disk, does its whole work.
      // Keys the failed run left unread would answer the wrong questions.
      for (InputEvent e; backend->Pending();) backend->Poll(e, 0);
      std::vector<std::string> failed = std::move(out.messages);
      out.messages.clear();
      try {
        c.run(*program, *backend);
      } catch (const ScriptExhausted&) {
      }
      std::swap(failed, out.messages);
      for (const std::string& m : failed) {
        EXPECT_EQ(m.find("Error"), std::string::npos) << c.name << " after the failure: " << m;
      }
      for (const char* f : kGuarded) {
        if (fs::exists(f) && reference_.files.count(f)) {
          EXPECT_EQ(Read(f), reference_.files[f]) << c.name << " repeated after the failure: " << f;
        }
      }
    }
    return seen;
  }

  void Sweep(const Command& c) {
    const int total = RunOnce(c, 0, 0, reference_);
    ASSERT_GT(total, 0) << c.name << " does no file work";
    for (const std::string& m : reference_.messages) {
      ASSERT_EQ(m.find("Error"), std::string::npos) << c.name << ": " << m;
    }
    for (int n = 1; n <= total; ++n) {
      for (int err : {ENOSPC, EIO, EACCES, ENOENT}) {
        Outcome out;
        RunOnce(c, n, err, out);
        const std::string what = std::string(c.name) + ", operation " + std::to_string(n) +
                                 " failing with " + std::strerror(err);
        Check(c, out, what);
        ++injected_;
      }
    }
    if (!HasFailure())
      std::cout << "[ faults   ] " << c.name << ": " << total << " file operations, "
              << injected_ << " injected failures, nothing lost\n";
  }

  void Check(const Command& c, const Outcome& out, const std::string& what) {
    bool changed = false;
    if (out.log.find("Error While Copying") != std::string::npos) {
      // The run goes on with the body it loaded: the bulletin keeps its own body.
      const std::string tk = out.files.count("NEWS.TK") ? out.files.at("NEWS.TK") : "";
      EXPECT_EQ(tk.substr(std::min(tk.size(), kFixedSize21)), "old body\r\n") << what;
      EXPECT_EQ(LeftoverTemporaries(), std::vector<std::string>{}) << what;
      return;
    }
    for (const char* f : kGuarded) {
      // An automatic run starts by removing the body work file: it holds nothing to keep.
      if (c.automatic && std::string(f) == kBodyFile) continue;
      const auto before = scene_.files.find(f);
      const auto after = out.files.find(f);
      const auto fresh = reference_.files.find(f);
      const bool wasThere = before != scene_.files.end();
      const bool isThere = after != out.files.end();
      const bool asBefore = wasThere == isThere && (!isThere || after->second == before->second);
      const bool asFresh = (fresh != reference_.files.end()) == isThere &&
                           (!isThere || after->second == fresh->second);
      EXPECT_TRUE(asBefore || asFresh) << what << ": " << f << " is neither old nor new";
      if (!asFresh) changed = true;
    }
    EXPECT_EQ(LeftoverTemporaries(), std::vector<std::string>{}) << what;
    bool reported = false;
    if (c.automatic) {
      reported = out.status != 0 && !out.errorOutput.empty() &&
                 (out.log.find("Error Type") != std::string::npos || out.status != 4);
      if (!reported) {
        EXPECT_EQ(out.status, 0) << what << ": ended badly without a report";
        EXPECT_EQ(out.log.find("Error"), std::string::npos) << what;
      }
    } else {
      for (const std::string& m : out.messages)
        if (m.find("Error") != std::string::npos || m.find("Failed") != std::string::npos)
          reported = true;
      reported = reported || out.threw;
    }
    // A command that refused with a message of its own (a form that could not be read) has
    // changed nothing; a failure may also be absorbed by a fall-back, and then the work is done.
    bool untouched = true;
    for (const char* f : kGuarded) {
      if (c.automatic && std::string(f) == kBodyFile) continue;
      const bool had = scene_.files.count(f) > 0, has = out.files.count(f) > 0;
      if (had != has || (has && out.files.at(f) != scene_.files.at(f))) untouched = false;
    }
    if (!c.automatic && untouched && !out.messages.empty()) reported = true;
    if (!reported) {
      std::string said;
      for (const std::string& m : out.messages) said += "\n  " + m;
      EXPECT_FALSE(changed) << what << ": files differ but nothing was reported; messages:" << said;
    }
  }

  Scene scene_;
  Outcome reference_;
  int injected_ = 0;
};

void PrepareNews(App& p) {
  p.doc.bulletin.Name = "NEWS";
  p.doc.bulletinFile = "NEWS.TK";  // named, as after New or Load
  p.doc.bulletin.ColorMode = 'B';
  p.doc.bulletin.OutputDir = 1;
  p.doc.bulletin.Header.DesignNumber = 1;
  p.doc.bulletin.Footer.DesignNumber = 1;
  p.doc.bulletin.Header.Lines[0] = "Fresh news";
}

TEST_F(FaultSweep, SaveAndGenerateBothDisplayFiles) {
  Sweep({"save and generate", false,
         [](App& p, ScriptedBackend& keys) {
           PrepareNews(p);
           // Both display files exist: each question is answered "Overwrite".
           keys.Push(keys::Ascii('o')).Push(keys::Ascii('o'));
           RunCommand(p, tk::Command::SaveAndGenerate);
         },
         nullptr});
}

TEST_F(FaultSweep, ImportAppendsWholeOrNotAtAll) {
  Sweep({"import", false,
         [](App& p, ScriptedBackend& keys) {
           keys.Type("IMPORT.TXT").Push(keys::Enter());
           RunCommand(p, tk::Command::ImportBody);
         },
         nullptr});
}

TEST_F(FaultSweep, SaveAsOntoTheExistingFiles) {
  Sweep({"save as", false,
         [](App& p, ScriptedBackend& keys) {
           PrepareNews(p);
           // F10 accepts the name the form shows; the bulletin file and both display files
           // exist, and each question is answered "Overwrite".
           keys.Push(keys::F(10)).Push(keys::Ascii('o')).Push(keys::Ascii('o')).Push(keys::Ascii('o'));
           RunCommand(p, tk::Command::SaveBulletinAs);
         },
         nullptr});
}

TEST_F(FaultSweep, NewBulletin) {
  Sweep({"new bulletin", false,
         [](App& p, ScriptedBackend& keys) {
           keys.Type("FRESH").Push(keys::F(10));
           RunCommand(p, tk::Command::NewBulletin);
         },
         nullptr});
}

TEST_F(FaultSweep, DirectoriesFormSavesTheSettings) {
  Sweep({"directories form", false,
         [](App& p, ScriptedBackend& keys) {
           keys.Type("ARCHIVE").Push(keys::F(10));
           RunCommand(p, tk::Command::EditDirectories);
         },
         nullptr, false});
}

TEST_F(FaultSweep, SettingsSave) {
  Sweep({"settings save", false,
         [](App& p, ScriptedBackend&) {
           p.doc.settings.CodeStyle = 3;
           p.doc.settings.Directories[1] = "ARCHIVE";
           SaveSettings(p);
         },
         nullptr});
}

TEST_F(FaultSweep, LoadKeepsTheBodyOrReplacesItWhole) {
  Sweep({"load", false, [](App& p, ScriptedBackend&) { (void)LoadBulletin(p, "NEWS.TK"); },
         nullptr});
}

TEST_F(FaultSweep, AutomaticRunWithReplacementBody) {
  Sweep({"automatic run", true, nullptr, "/ANEWS /TBODY.TXT"});
}

}  // namespace
}  // namespace tk

namespace tk {
namespace {

// The plain file of a "B" bulletin, the first of its two, cannot be created: the bulletin in
// memory and the bulletin file still say "B", so the next save makes both files again.
TEST_F(FaultSweep, ABBulletinWhosePlainFileFailsStaysB) {
  scene_.Lay();
  ScriptedBackend backend;
  Kit kit(backend);
  App program(kit);
  ASSERT_EQ([&] {
    try {
      return RunShell(program, "");
    } catch (const ScriptExhausted&) {
      return -1;
    }
  }(), -1);
  std::vector<std::string> messages;
  program.services.onMessageLine = [&](const std::string& m) { messages.push_back(m); };
  PrepareNews(program);
  SetFaultHook([](FileOp op, const std::string& path) {
    return op == FileOp::Open && path.find("NEWS.TXT") != std::string::npos ? ENOSPC : 0;
  });
  backend.Push(keys::Ascii('o')).Push(keys::Ascii('o'));
  try {
    RunCommand(program, tk::Command::SaveAndGenerate);
  } catch (const ScriptExhausted&) {
  }
  SetFaultHook(nullptr);
  EXPECT_EQ(program.doc.bulletin.ColorMode, 'B');
  EXPECT_EQ(Read("NEWS.TK")[20], 'B');
  EXPECT_EQ(Read("OUT/NEWS.TXT"), scene_.files.at("OUT/NEWS.TXT"));
  EXPECT_EQ(Read("OUT/NEWS.ANS"), scene_.files.at("OUT/NEWS.ANS"));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().rfind("Error: OUT", 0), 0u) << messages.back();
}

}  // namespace
}  // namespace tk
