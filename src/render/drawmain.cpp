// tesserak-draw: draws the PNG picture of one of tesserak's exports. tesserak starts it, writes
// the picture's text to it and takes the PNG from it (render/picture.h says how); it is not a
// command for the sysop.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "render/picture.h"
#include "services/files.h"

namespace {

// Reads standard input in blocks of its own.
class Input {
 public:
  // A band's length line and its bytes; false at the end of the input, with error set when the
  // input ended inside a band or its length is no number.
  bool NextBand(std::string& band, std::string& error) {
    std::string line;
    int ch;
    while ((ch = Get()) >= 0 && ch != '\n') line += static_cast<char>(ch);
    if (ch < 0 && line.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long length = std::strtoull(line.c_str(), &end, 10);
    if (ch < 0 || line.empty() || *end != '\0' || errno != 0 || length > (1ull << 31)) {
      error = "the picture's text holds no band length where one begins";
      return false;
    }
    band.resize(static_cast<size_t>(length));
    for (size_t done = 0; done < band.size();) {
      if (at_ == size_ && !Fill()) {
        error = "the picture's text ends inside a band";
        return false;
      }
      const size_t n = std::min(band.size() - done, size_ - at_);
      std::memcpy(band.data() + done, buffer_ + at_, n);
      at_ += n;
      done += n;
    }
    return true;
  }

 private:
  int Get() {
    if (at_ == size_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[at_++]);
  }
  bool Fill() {
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at_ = 0;
      size_ = static_cast<size_t>(n);
      return true;
    }
  }

  char buffer_[1 << 16];
  size_t at_ = 0, size_ = 0;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool ice = false;
  const char* rowsWord = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ice") == 0) ice = true;
    else if (!rowsWord) rowsWord = argv[i];
    else rowsWord = "";
  }
  char* end = nullptr;
  const unsigned long rows = rowsWord ? std::strtoul(rowsWord, &end, 10) : 0;
  if (!rowsWord || !*rowsWord || *end != '\0' || rows == 0 || rows > 1000000 || ::isatty(STDIN_FILENO)) {
    std::fprintf(stderr,
                 "Usage: %s [--ice] ROWS <TEXT >PICTURE.png\n"
                 "Draws a picture for tesserak's PNG exports from the text tesserak writes to it;\n"
                 "tesserak starts it itself.\n",
                 tk::kDrawProgram);
    return 2;
  }
  Input input;
  std::string error, inputError;
  int writeError = 0;
  const bool drawn = tk::DrawBands(
      rows, ice,
      [&](std::string& band) { return input.NextBand(band, inputError); },
      [&](std::string_view png) {
        if (writeError == 0) writeError = tk::WriteAll(STDOUT_FILENO, png.data(), png.size());
      },
      error);
  if (!drawn) return Fail(inputError.empty() ? error : inputError);
  if (writeError != 0)
    return Fail(std::string("the picture could not be handed back: ") + std::strerror(writeError));
  return 0;
}
