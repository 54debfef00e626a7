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

std::string CleanText(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '\0') c = ' ';
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

std::string TrimRight(std::string_view text) {
  size_t e = text.find_last_not_of(' ');
  if (e == std::string_view::npos) return {};
  return std::string(text.substr(0, e + 1));
}

std::string PadTo(std::string_view text, size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCase(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = UpperChar(c);
  return s;
}

}  // namespace tk
