/*
 * Edits a line in place without changing its width: what Put inserts or Erase removes is balanced
 * by one blank at the end.
 */
#include "kit/lineedit.h"

namespace tk::lineedit {

bool Put(std::string& line, int pos, char c, bool insert) {
  if (pos < 0 || pos >= static_cast<int>(line.size())) return false;
  if (!insert) {
    line[static_cast<size_t>(pos)] = c;
    return true;
  }
  // Only a trailing blank may be given up: "ab " takes another character, "abc" refuses it.
  if (line.back() != ' ') return false;
  line.insert(line.begin() + pos, c);
  line.pop_back();
  return true;
}

void Erase(std::string& line, int pos) {
  if (pos < 0 || pos >= static_cast<int>(line.size())) return;
  line.erase(static_cast<size_t>(pos), 1);
  line.push_back(' ');
}

int TextLength(const std::string& line) {
  const size_t last = line.find_last_not_of(' ');
  return last == std::string::npos ? 0 : static_cast<int>(last) + 1;
}

}  // namespace tk::lineedit
