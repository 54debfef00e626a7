// The command-line splitter.
#include "shell/shell.h"

// Splits the same bytes twice, first as given and then upper-cased, reusing one array of thirty
// words.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::array<std::string, 30> words;
  tk::SplitWords(std::string(reinterpret_cast<const char*>(data), size), words);
  tk::SplitWords(tk::UpperCase(std::string(reinterpret_cast<const char*>(data), size)), words);
  return 0;
}
