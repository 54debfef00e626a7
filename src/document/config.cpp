#include "document/config.h"

#include <vector>

namespace tk {

namespace {

// One pass over the fields in file order, shared by the reader and the writer so the
// two can never disagree about the layout.
template <class Visitor>
void VisitFields(Settings& s, Visitor&& field) {
  auto box = [&](BoxSettings& b) {
    field.Int(b.TextColor);
    field.Int(b.FillColor);
    field.Int(b.BorderColor);
    field.Int(b.ShadowColor);
    field.Int(b.DesignNumber);
    field.Int(b.Alignment);
    field.Int(b.FillChar);
  };
  box(s.HeaderDefaults);
  for (auto& line : s.HeaderDefaults.Lines) field.Text(line, kLineWidth);
  box(s.FooterDefaults);
  for (auto& line : s.FooterDefaults.Lines) field.Text(line, kLineWidth);
  field.Int(s.DefaultBodyColor);
  field.Int(s.DefaultHighlightColor);
  for (auto& dir : s.Directories) field.Text(dir, kDirWidth);
  field.Text(s.ColorExt, 3);
  field.Text(s.PlainExt, 3);
  field.Int(s.CodeStyle);
  field.Text(s.EditorCommand, kEditorWidth);
  field.Int(s.DefaultOutputDir);
}

struct Writer {
  std::string out;
  void Int(int16_t& v) {
    auto u = static_cast<uint16_t>(v);
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  void Text(std::string& t, size_t width) { out += PadTo(t, width); }
};

struct Reader {
  std::string_view in;
  size_t pos = 0;
  bool Has(size_t n) const { return pos + n <= in.size(); }
  void Int(int16_t& v) {
    if (Has(2)) {
      auto lo = static_cast<uint8_t>(in[pos]), hi = static_cast<uint8_t>(in[pos + 1]);
      v = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    }
    pos += 2;
  }
  void Text(std::string& t, size_t width) {
    if (Has(width)) t.assign(in.substr(pos, width));
    pos += width;
  }
};

}  // namespace

std::string SerializeSettings(const Settings& settings) {
  Settings copy = settings;
  Writer w;
  VisitFields(copy, w);
  return w.out;
}

void ParseSettings(std::string_view bytes, Settings& settings) {
  Reader r{bytes.substr(0, std::min(bytes.size(), kConfigSize))};
  VisitFields(settings, r);
}

void LoadSettings(Program& program) {
  if (!FileExists(kConfigFile)) {
    OutFile created(kConfigFile, OutFile::Mode::Replace, kLocConfigCreate);
    created.Commit();
  }
  std::string bytes;
  long long size = 0;
  {
    InFile in(kConfigFile, kLocConfigRead);
    size = in.Size();
    bytes.resize(static_cast<size_t>(std::min<long long>(size, kConfigSize)));
    bytes.resize(in.Read(bytes.data(), bytes.size()));
  }
  Settings& s = program.settings;
  s = Settings{};
  ParseSettings(bytes, s);
  if (size > 0 && bytes.size() < kConfigSize) {
    program.MessageLine(std::string(kConfigFile) + " is too short (" + std::to_string(bytes.size()) +
                        " of " + std::to_string(kConfigSize) +
                        " bytes): the settings it does not hold keep their defaults");
  } else if (size > static_cast<long long>(kConfigSize)) {
    program.MessageLine(std::string(kConfigFile) + " is too long (" + std::to_string(size) +
                        " bytes): only its first " + std::to_string(kConfigSize) + " bytes are read");
  }
  program.bulletin.BodyColor = s.DefaultBodyColor;
  program.bulletin.HighlightColor = s.DefaultHighlightColor;
}

void SaveSettings(Program& program) {
  Settings& s = program.settings;
  // The padded values stay in memory, as a settings form would see them after a save.
  s.ColorExt = s.ColorExt.substr(0, std::min<size_t>(s.ColorExt.size(), 3)) + "   ";
  s.PlainExt = s.PlainExt.substr(0, std::min<size_t>(s.PlainExt.size(), 3)) + "   ";
  s.EditorCommand =
      s.EditorCommand.substr(0, std::min<size_t>(s.EditorCommand.size(), kEditorWidth)) +
      std::string(kEditorWidth, ' ');
  OutFile out(kConfigFile, OutFile::Mode::Replace, kLocConfigWrite);
  out.Write(SerializeSettings(s));
  out.Commit();
}

}  // namespace tk
