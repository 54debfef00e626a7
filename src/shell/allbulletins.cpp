#include "shell/allbulletins.h"

#include <dirent.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unordered_map>

#include "services/files.h"
#include "render/output.h"
#include "shell/headless.h"
#include "shell/shell.h"

namespace tk {

namespace {

bool IsBulletinFileName(const std::string& name) {
  return name.size() > 3 && UpperCase(name.substr(name.size() - 3)) == ".TK";
}

// How bad a run's ending is, for the status of the whole: the higher the worse.
int Severity(int status) {
  switch (status) {
    case 0: return 0;
    case 5: return 1;  // finished, a step failed
    case 4: return 2;  // ended by the trap
    case 1: return 3;  // a fatal start-up message
    case 6: return 4;  // the log stayed locked
    case 3: return 5;  // the log could not be written
    default: return 6;  // a signal, or a status this program does not give
  }
}

}  // namespace

bool WantsAllBulletins(const std::vector<std::string>& words) {
  bool all = false;
  for (const std::string& w : words)
    if (IsOption(w, "/A")) all = w.size() == 3 && w[2] == '*';
  return all;
}

std::vector<std::string> BulletinFilesHere(std::string* error) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator listing(".", ec);
  if (ec && error) *error = ec.message();
  for (const auto& entry : listing) {
    const std::string name = entry.path().filename().string();
    std::error_code typeError;
    if (IsBulletinFileName(name) && entry.is_regular_file(typeError)) names.push_back(name);
  }
  // Name order as the sysop reads a listing of DOS names: letter case does not count.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string ua = UpperCase(a), ub = UpperCase(b);
    return ua != ub ? ua < ub : a < b;
  });
  return names;
}

namespace {

// Runs beyond the workers that may wait, ended, for an earlier one to be written to the log.
constexpr size_t kRunsAhead = 64;
constexpr int kMostJobs = 1024;
// The end of a run's block file, after what it printed: the lengths of its log block, of its
// standard output and of its standard error, and this mark.
constexpr std::uint64_t kBlockMark = 0x544b52554e454e44;  // "TKRUNEND"

// One bulletin's run in a child process. The child writes its log block, then what it prints,
// into a file of its own; the parent writes them out in name order when the run is over.
struct ChildRun {
  std::vector<std::string> words;
  pid_t pid = -1;
  int block = -1;
  int status = -1;       // -1 while it runs
  bool exited = false;   // ended with _exit, so the file ends with the mark
  std::string startError;  // the run could not be started: this instead of its output
};

// The names of the folder for the resolver of every run, in place of a listing of the folder
// each time a run looks for a name that is not there under its own spelling (a new display
// file, the settings file of a folder without one): with a thousand bulletins, the listings
// of every run were most of the work, and runs listing the folder at once waited for each other.
// It holds the folder as /A* found it, and every name a run has looked for and not found since
// (the names a run creates: it looks for each before it writes it), in memory the runs share.
// A name that matches none of them is missing; one that matches one other spelling, still
// there, is that file; anything else (several spellings, a file gone since) is left to a
// listing.
class FolderNames {
 public:
  FolderNames() = default;
  FolderNames(const FolderNames&) = delete;
  FolderNames& operator=(const FolderNames&) = delete;
  ~FolderNames() {
    if (shared_) ::munmap(shared_, sizeof(Shared));
  }

  // Lists the folder; false (the runs list it themselves) when it cannot.
  bool Prepare() {
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    DIR* d = ::opendir(".");
    if (!d) {
      ::munmap(memory, sizeof(Shared));
      return false;
    }
    while (dirent* e = ::readdir(d)) listed_.emplace(UpperCase(e->d_name), e->d_name);
    ::closedir(d);
    shared_ = static_cast<Shared*>(memory);
    return true;
  }

  bool Ready() const { return shared_ != nullptr; }

  bool Find(const std::string& name, std::string& found) {
    if (!shared_ || name.empty() || name.size() > kSlotName || shared_->full.load(std::memory_order_acquire))
      return false;
    const std::string upper = UpperCase(name);
    const std::uint32_t hash = Hash(upper);
    std::vector<std::string> others;
    bool announced = false;
    const auto note = [&](std::string_view spelling) {
      if (spelling == name) return;
      if (std::find(others.begin(), others.end(), spelling) == others.end()) others.emplace_back(spelling);
    };
    for (auto [at, end] = listed_.equal_range(upper); at != end; ++at) note(at->second);
    const std::uint32_t used = std::min<std::uint32_t>(shared_->claimed.load(std::memory_order_acquire), kSlots);
    for (std::uint32_t i = 0; i < used; ++i) {
      const Slot& slot = shared_->slots[i];
      if (slot.length.load(std::memory_order_acquire) != name.size() || slot.hash != hash) continue;
      const std::string_view spelling(slot.name, name.size());
      if (!SameIgnoringCase(spelling, name)) continue;
      if (spelling == name) announced = true;
      note(spelling);
    }
    if (others.empty()) {
      // Missing, and told to the other runs, since this run may now create it under this spelling.
      if (!announced && !Announce(name, hash)) return false;
      found.clear();
      return true;
    }
    struct stat st;
    if (others.size() > 1 || ::lstat(others.front().c_str(), &st) != 0) return false;
    found = others.front();
    return true;
  }

 private:
  static constexpr std::uint32_t kSlots = 16384;
  static constexpr size_t kSlotName = 54;
  struct Slot {
    std::atomic<std::uint32_t> length;  // 0 until the name is there
    std::uint32_t hash;
    char name[kSlotName];
  };
  struct Shared {
    std::atomic<std::uint32_t> claimed;
    std::atomic<std::uint32_t> full;
    Slot slots[kSlots];
  };
  static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

  static std::uint32_t Hash(const std::string& upper) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : upper) h = (h ^ c) * 16777619u;
    return h;
  }

  bool Announce(const std::string& name, std::uint32_t hash) {
    const std::uint32_t i = shared_->claimed.fetch_add(1, std::memory_order_acq_rel);
    if (i >= kSlots) {
      // No room to tell the others: from now on every run lists the folder.
      shared_->full.store(1, std::memory_order_release);
      return false;
    }
    Slot& slot = shared_->slots[i];
    slot.hash = hash;
    std::memcpy(slot.name, name.data(), name.size());
    slot.length.store(static_cast<std::uint32_t>(name.size()), std::memory_order_release);
    return true;
  }

  std::unordered_multimap<std::string, std::string> listed_;  // by the name in capitals
  Shared* shared_ = nullptr;
};

[[noreturn]] void RunInChild(const std::vector<std::string>& words, int block, FolderNames& names) {
  if (names.Ready())
    SetFolderLookup([&names](const std::string& name, std::string& found) { return names.Find(name, found); });
  int status = 0;
  std::vector<std::string> output, errors;
  {
    HeadlessBackend backend;
    Kit kit(backend);
    App program(kit);
    program.run.logBlockFd = ::dup(block);
    if (program.run.logBlockFd < 0) {
      std::fprintf(stderr, "tesserak: cannot open %s: %s\n", kLogFile, std::strerror(errno));
      ::_exit(3);
    }
    status = RunShell(program, words);
    output = program.run.finalOutput;
    errors = program.run.errorOutput;
  }
  std::string out, err;
  if (::isatty(STDOUT_FILENO))
    for (const auto& l : output) out += l + "\n";
  for (const auto& l : errors) err += l + "\n";
  const off_t logged = ::lseek(block, 0, SEEK_END);
  const std::uint64_t tail[] = {static_cast<std::uint64_t>(logged < 0 ? 0 : logged), out.size(),
                                err.size(), kBlockMark};
  std::string rest = out + err;
  rest.append(reinterpret_cast<const char*>(tail), sizeof tail);
  if (logged >= 0) WriteAll(block, rest.data(), rest.size());
  ::_exit(status);
}

// The block files of runs written out, emptied, for the next runs: the parent makes as few as
// the runs it has going at once.
std::vector<int>& SpareBlocks() {
  static std::vector<int> spare;
  return spare;
}

void StartRun(ChildRun& run, FolderNames& names) {
  if (!SpareBlocks().empty()) {
    run.block = SpareBlocks().back();
    SpareBlocks().pop_back();
  } else {
    run.block = ::memfd_create("tesserak-run", MFD_CLOEXEC);
  }
  if (run.block < 0) {
    run.startError = "tesserak: /A*: cannot start the run of " + run.words.back() + ": " + std::strerror(errno);
    run.status = 4;
    return;
  }
  std::fflush(nullptr);
  run.pid = ::fork();
  if (run.pid < 0) {
    run.startError = "tesserak: /A*: cannot start the run of " + run.words.back() + ": " + std::strerror(errno);
    run.status = 4;
    return;
  }
  // A process of its own: the run starts from a clean program state, and whatever ends it
  // (the trap, a signal, a fault) ends that one run only.
  if (run.pid == 0) RunInChild(run.words, run.block, names);
}

// A run's block file as the parent reads it: mapped, not copied.
class BlockBytes {
 public:
  explicit BlockBytes(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) return;
    void* at = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) return;
    data_ = static_cast<const char*>(at);
    size_ = static_cast<size_t>(st.st_size);
  }
  BlockBytes(const BlockBytes&) = delete;
  BlockBytes& operator=(const BlockBytes&) = delete;
  ~BlockBytes() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  std::string_view View() const { return {data_, size_}; }

 private:
  const char* data_ = nullptr;
  size_t size_ = 0;
};

// Done with a block file: kept, emptied, for a later run, or closed when it cannot be emptied.
void PutBack(int fd) {
  if (::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0) SpareBlocks().push_back(fd);
  else ::close(fd);
}

void WriteText(FILE* to, std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

}  // namespace

int RunAllBulletins(const std::vector<std::string>& words, int jobs, std::vector<std::string>& errors) {
  for (const std::string& w : words)
    if (IsOption(w, "/T")) {
      errors.push_back("tesserak: /A* regenerates every bulletin with its own body; " + w +
                       " cannot serve them all, so nothing was run");
      return 2;
    }
  std::string listError;
  const std::vector<std::string> files = BulletinFilesHere(&listError);
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  if (ec || !listError.empty()) {
    errors.push_back("tesserak: /A* cannot read the current folder" + (ec ? std::string() : " " + here) + ": " +
                     (ec ? ec.message() : listError) + "; nothing was run");
    return 1;
  }
  if (files.empty()) {
    errors.push_back("tesserak: /A* found no bulletin files (NAME.TK) in " + here + "; nothing was run");
    return 1;
  }
  // The whole of /A* is one turn of the folder: its runs save and log while it holds the log's
  // lock, so they take turns with other runs and with the sysop's saves as a whole; each writes
  // its log block into a file of its own, which is added to the log when its turn in name
  // order comes.
  std::unique_ptr<OutFile> log;
  try {
    log = TakeFolderTurn(kLogLockWaitMs, loc::kLogOpen);
  } catch (const FileError& e) {
    errors.push_back("tesserak: cannot open " + std::string(kLogFile) + ": " + e.reason);
    return 3;
  }
  if (!log) {
    errors.push_back("tesserak: " + std::string(kLogFile) + " stayed locked by other runs of this folder for " +
                     std::to_string(kLogLockWaitMs / 1000) + " s; nothing was written");
    return 6;
  }
  // Work every run would do alike, done once for all of them: the folder's names, and the
  // time zone (read from its file by the first stamp of each run otherwise).
  FolderNames names;
  names.Prepare();
  ::tzset();
  std::vector<ChildRun> runs(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    runs[i].words = words;
    for (std::string& w : runs[i].words)
      if (w.size() == 3 && UpperCase(w) == "/A*") w = "/A" + files[i].substr(0, files[i].size() - 3);
  }
  const size_t workers = static_cast<size_t>(std::clamp(jobs, 1, kMostJobs));
  int worst = 0;
  std::vector<std::string> failed;
  std::string logError;
  size_t started = 0, written = 0, running = 0;
  while (written < runs.size()) {
    while (running < workers && started < runs.size() && started - written < workers + kRunsAhead) {
      StartRun(runs[started], names);
      if (runs[started].pid > 0) ++running;
      ++started;
    }
    // The runs that are over, in name order: the log block, then what the run printed.
    while (written < started && runs[written].status >= 0) {
      ChildRun& run = runs[written++];
      int status = run.status;
      if (!run.startError.empty()) {
        WriteText(stderr, run.startError + "\n");
      } else {
        const BlockBytes block(run.block);  // let go of before its file is emptied
        const std::string_view bytes = block.View();
        size_t logged = bytes.size(), outBytes = 0, errBytes = 0;
        std::uint64_t tail[4];
        if (run.exited && bytes.size() >= sizeof tail) {
          std::memcpy(tail, bytes.data() + bytes.size() - sizeof tail, sizeof tail);
          if (tail[3] == kBlockMark && tail[0] + tail[1] + tail[2] + sizeof tail == bytes.size()) {
            logged = tail[0];
            outBytes = tail[1];
            errBytes = tail[2];
          }
        }
        if (logError.empty() && logged > 0) {
          try {
            log->Write(std::string_view(bytes).substr(0, logged));
            log->Flush();
          } catch (const FileError& e) {
            logError = e.reason;
            WriteText(stderr, "tesserak: cannot write " + std::string(kLogFile) + ": " + e.reason + "\n");
          }
        }
        if (!logError.empty() && status == 0) status = 3;
        WriteText(stdout, bytes.substr(logged, outBytes));
        WriteText(stderr, bytes.substr(logged + outBytes, errBytes));
      }
      if (run.block >= 0) PutBack(run.block);
      if (status != 0) failed.push_back(files[written - 1] + " (" + std::to_string(status) + ")");
      if (Severity(status) > Severity(worst)) worst = status;
    }
    if (running == 0) continue;
    int wstatus = 0;
    const pid_t pid = ::waitpid(-1, &wstatus, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      // No child is left to wait for: the runs still counted as running cannot be heard of.
      for (size_t i = written; i < started; ++i)
        if (runs[i].status < 0) runs[i].status = 4;
      running = 0;
      continue;
    }
    for (size_t i = written; i < started; ++i)
      if (runs[i].pid == pid && runs[i].status < 0) {
        runs[i].exited = WIFEXITED(wstatus);
        runs[i].status = WIFSIGNALED(wstatus) ? 128 + WTERMSIG(wstatus)
                         : WIFEXITED(wstatus) ? WEXITSTATUS(wstatus)
                                              : 4;
        --running;
        break;
      }
  }
  for (int fd : SpareBlocks()) ::close(fd);
  SpareBlocks().clear();
  if (!failed.empty()) {
    std::string list;
    for (const std::string& f : failed) list += (list.empty() ? "" : ", ") + f;
    errors.push_back("tesserak: /A*: " + std::to_string(files.size() - failed.size()) + " of " +
                     std::to_string(files.size()) + " bulletins regenerated; failed: " + list +
                     "; see " + kLogFile);
  }
  return worst;
}

int DefaultJobs() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::clamp(CPU_COUNT(&cores), 1, kMostJobs);
}

bool TakeJobs(std::vector<std::string>& words, int& jobs, std::string& error) {
  jobs = DefaultJobs();
  for (size_t i = 0; i < words.size();) {
    std::string value;
    size_t taken = 0;
    if (words[i] == "--jobs") {
      if (i + 1 == words.size()) {
        error = "tesserak: --jobs needs a number of workers (1 to " + std::to_string(kMostJobs) +
                "); nothing was run";
        return false;
      }
      value = words[i + 1];
      taken = 2;
    } else if (words[i].rfind("--jobs=", 0) == 0) {
      value = words[i].substr(7);
      taken = 1;
    } else {
      ++i;
      continue;
    }
    const bool digits = !value.empty() && value.size() <= 4 &&
                        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int n = digits ? std::stoi(value) : 0;
    if (n < 1 || n > kMostJobs) {
      error = "tesserak: --jobs " + value + ": not a number of workers from 1 to " +
              std::to_string(kMostJobs) + "; nothing was run";
      return false;
    }
    jobs = n;
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(i),
                words.begin() + static_cast<std::ptrdiff_t>(i + taken));
  }
  return true;
}

int RunAutomaticInChild(const std::vector<std::string>& words) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::fprintf(stderr, "tesserak: /A*: cannot start the run of %s: %s\n",
                 words.empty() ? "?" : words.back().c_str(), std::strerror(errno));
    return 4;
  }
  if (pid == 0) {
    // A process of its own: the run starts from a clean program state, and whatever ends it
    // (the trap, a signal, a fault) ends that one run only.
    int status = 0;
    std::vector<std::string> output, errors;
    {
      HeadlessBackend backend;
      Kit kit(backend);
      App program(kit);
      status = RunShell(program, words);
      output = program.run.finalOutput;
      errors = program.run.errorOutput;
    }
    if (::isatty(STDOUT_FILENO))
      for (const auto& l : output) std::printf("%s\n", l.c_str());
    for (const auto& l : errors) std::fprintf(stderr, "%s\n", l.c_str());
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 4;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

}  // namespace tk
