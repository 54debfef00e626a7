// The current bulletin, the settings of one framed box and the configuration values.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/bytes.h"

namespace tk {

// One framed box (header or footer). The seven integers are stored, copied and
// defaulted together, always in this order.
struct BoxSettings {
  int16_t TextColor = 0;
  int16_t FillColor = 0;
  int16_t BorderColor = 0;
  int16_t ShadowColor = 0;
  int16_t DesignNumber = 0;  // position in the design list of the box's kind, from 1
  int16_t Alignment = 0;     // 1 left, 2 centred, 3 right
  int16_t FillChar = 0;      // character code 0-255
  std::array<std::string, 5> Lines;  // at most 70 characters each

  bool operator==(const BoxSettings&) const = default;
};

struct Bulletin {
  std::string Name = "NONE";  // at most 8 characters
  char ColorMode = 'Y';       // Y, N, B ("Z" only while a B bulletin is generated)
  int16_t OutputDir = 0;      // 0 current directory, 1-9 an entry of Settings::Directories
  int16_t ClearScreen = 0;
  int16_t NoPause = 0;
  int16_t NoStop = 0;
  int16_t PauseAtEnd = 0;
  BoxSettings Header;
  BoxSettings Footer;
  int16_t BodyColor = 0;
  int16_t HighlightColor = 0;
  int16_t Modified = 0;

  bool operator==(const Bulletin&) const = default;
};

constexpr int kLineWidth = 70;
constexpr int kDirWidth = 60;
constexpr int kEditorWidth = 40;

// Default box settings of an empty configuration: 14, 7, 15, 8, 2, 1, 177, lines all blanks.
BoxSettings DefaultBoxSettings();

struct Settings {
  BoxSettings HeaderDefaults = DefaultBoxSettings();
  BoxSettings FooterDefaults = DefaultBoxSettings();
  int16_t DefaultBodyColor = 7;
  int16_t DefaultHighlightColor = 15;
  std::array<std::string, 9> Directories = BlankDirectories();
  std::string ColorExt = "BBS";
  std::string PlainExt = "BBS";
  int16_t CodeStyle = 1;  // 1 at-sign codes, 2 @X codes, 3 ANSI
  std::string EditorCommand = "TED";
  int16_t DefaultOutputDir = 0;

  static std::array<std::string, 9> BlankDirectories();
  bool operator==(const Settings&) const = default;
};

}  // namespace tk
