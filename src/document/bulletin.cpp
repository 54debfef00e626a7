/*
 * Builds the starting values for a box and the directory list, with text filled by blanks to full
 * field width rather than left empty.
 */
#include "document/bulletin.h"

namespace tk {

BoxSettings DefaultBoxSettings() {
  BoxSettings b;
  b.TextColor = 14;
  b.FillColor = 7;
  b.BorderColor = 15;
  b.ShadowColor = 8;
  b.DesignNumber = 2;
  b.Alignment = 1;
  b.FillChar = 177;
  for (auto& line : b.Lines) line = std::string(kLineWidth, ' ');
  return b;
}

std::array<std::string, 9> Settings::BlankDirectories() {
  std::array<std::string, 9> d;
  for (auto& e : d) e = std::string(kDirWidth, ' ');
  return d;
}

}  // namespace tk
