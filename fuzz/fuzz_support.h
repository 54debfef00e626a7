// Shared pieces of the fuzz targets: a private working folder and a byte cursor over the input.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tk::fuzz {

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
  done = true;
}

inline void WriteWhole(const char* name, std::string_view bytes) {
  std::FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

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
