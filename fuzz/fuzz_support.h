// Shared pieces of the fuzz targets: a private working folder and a byte cursor over the input.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace tk::fuzz {

// The private folder, removed with the files in it when the process ends normally (a run
// that stops on a finding keeps it, with the files of the input that failed).
inline char privateFolder[32];
inline void RemovePrivateFolder() {
  if (DIR* d = ::opendir(privateFolder)) {
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        ::unlinkat(::dirfd(d), e->d_name, 0);
    ::closedir(d);
  }
  ::rmdir(privateFolder);
}

// Moves the process into a fresh folder of its own, so targets that write files never touch
// the folder they were started in. The folder is made in memory (/dev/shm) where the machine
// has it: a target that saves puts every input's file on the disk, and a disk's flushes would
// make such a target a hundred times slower than its code.
inline void EnterPrivateFolder() {
  static bool done = false;
  if (done) return;
  char shm[] = "/dev/shm/tk-fuzz-XXXXXX";
  char tmp[] = "/tmp/tk-fuzz-XXXXXX";
  char* templ = ::mkdtemp(shm) ? shm : tmp;
  if ((templ == tmp && !::mkdtemp(tmp)) || ::chdir(templ) != 0) {
    std::perror("tk-fuzz: private folder");
    std::abort();
  }
  std::strcpy(privateFolder, templ);
  std::atexit(RemovePrivateFolder);
  done = true;
}

// Writes a file of the private folder anew. Plain system calls: a stdio stream would allocate
// its buffer for every input only to copy the bytes once.
inline void WriteWhole(const char* name, std::string_view bytes) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(name);
    std::abort();
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      std::perror(name);
      std::abort();
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  ::close(fd);
}

// Picks one input in eight for the work that costs much and depends little on the input (the
// screen composed around windows of a fixed place and size). The choice is the input's length,
// so a found input makes the same choice every time it runs; the fuzzer lengthens and shortens
// inputs all the time, so inputs of every kind fall on both sides of it.
inline bool OneInEight(size_t size) { return size % 8 == 7; }

// Takes fixed-size pieces off the front of the input; past its end every piece is zero.
struct Cursor {
  std::string_view rest;
  uint8_t Byte() {
    if (rest.empty()) return 0;
    auto b = static_cast<uint8_t>(rest[0]);
    rest.remove_prefix(1);
    return b;
  }
  int16_t Int16() {
    uint16_t lo = Byte(), hi = Byte();
    return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
  }
  std::string Text(size_t n) {
    size_t k = n < rest.size() ? n : rest.size();
    std::string t(rest.substr(0, k));
    rest.remove_prefix(k);
    return t;
  }
};

}  // namespace tk::fuzz
