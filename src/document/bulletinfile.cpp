#include "document/bulletinfile.h"

#include <vector>

#include "document/blocks.h"
#include "document/body.h"
#include "document/newbulletin.h"

namespace tk {

namespace {

constexpr const char* kWrittenVersion = "Tesserak 2.1";

int16_t Int16At(std::string_view b, size_t offset) {
  auto lo = static_cast<uint8_t>(b[offset]), hi = static_cast<uint8_t>(b[offset + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

void PutInt16(std::string& out, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  out.push_back(static_cast<char>(u & 0xFF));
  out.push_back(static_cast<char>(u >> 8));
}

// A cursor over the fixed part, fields taken in stored order.
struct FieldReader {
  std::string_view b;
  size_t pos;
  int16_t Int() {
    int16_t v = Int16At(b, pos);
    pos += 2;
    return v;
  }
  std::string Text(size_t n) {
    std::string t(b.substr(pos, n));
    pos += n;
    return t;
  }
  char Char() { return b[pos++]; }
};

// The seven integers of a version 2 box, in stored order.
void ReadBox2(FieldReader& r, BoxSettings& box) {
  box.TextColor = r.Int();
  box.FillColor = r.Int();
  box.BorderColor = r.Int();
  box.ShadowColor = r.Int();
  box.DesignNumber = r.Int();
  box.Alignment = r.Int();
  box.FillChar = r.Int();
}

// A version 1.4 box: six integers (border before fill), the fill character as a byte and
// the one 46-character line. The stored border colour counts from 0 where ours counts from 1.
void ReadBox14(FieldReader& r, BoxSettings& box) {
  box.TextColor = r.Int();
  box.BorderColor = static_cast<int16_t>(r.Int() + 1);
  box.FillColor = r.Int();
  box.ShadowColor = r.Int();
  box.DesignNumber = r.Int();
  box.Alignment = r.Int();
  box.FillChar = static_cast<uint8_t>(r.Char());
  box.Lines[0] = r.Text(46);
}

void WriteBox(std::string& out, const BoxSettings& box) {
  for (int16_t v : {box.TextColor, box.FillColor, box.BorderColor, box.ShadowColor,
                    box.DesignNumber, box.Alignment, box.FillChar})
    PutInt16(out, v);
}

}  // namespace

BulletinVersion RecognizeVersion(std::string_view versionText) {
  std::string v = UpperCase(CleanText(versionText));
  if (v == "TESSERAK 2.0") return BulletinVersion::V20;
  if (v == "TESSERAK 2.B") return BulletinVersion::V2B;
  if (v == "TESSERAK 2.1") return BulletinVersion::V21;
  if (v == "TESSERAK 1.4") return BulletinVersion::V14;
  return BulletinVersion::Unknown;
}

size_t FixedPartSize(BulletinVersion version) {
  switch (version) {
    case BulletinVersion::V14: return kFixedSize14;
    case BulletinVersion::V20:
    case BulletinVersion::V2B: return kFixedSize20;
    case BulletinVersion::V21: return kFixedSize21;
    default: return 0;
  }
}

void ParseFixedPart(BulletinVersion version, std::string_view bytes, Bulletin& b) {
  b.Name = std::string(8, ' ');
  for (auto* box : {&b.Header, &b.Footer})
    for (auto& line : box->Lines) line = std::string(kLineWidth, ' ');
  FieldReader r{bytes, kVersionTextSize};
  b.Name = r.Text(8);
  if (version == BulletinVersion::V14) {
    b.OutputDir = r.Int();
    b.ClearScreen = r.Int();
    b.NoPause = r.Int();
    b.NoStop = r.Int();
    int16_t color = r.Int();
    if (color == 0) b.ColorMode = 'N';
    else if (color == 1) b.ColorMode = 'Y';
    ReadBox14(r, b.Header);
    ReadBox14(r, b.Footer);
    b.BodyColor = 7;
    b.HighlightColor = 15;
    return;
  }
  b.ColorMode = r.Char();
  b.OutputDir = r.Int();
  b.ClearScreen = r.Int();
  b.NoPause = r.Int();
  b.NoStop = r.Int();
  ReadBox2(r, b.Header);
  for (auto& line : b.Header.Lines) line = r.Text(kLineWidth);
  ReadBox2(r, b.Footer);
  for (auto& line : b.Footer.Lines) line = r.Text(kLineWidth);
  b.BodyColor = r.Int();
  b.HighlightColor = r.Int();
  if (version == BulletinVersion::V21) b.PauseAtEnd = r.Int();
}

std::string SerializeFixedPart(const Bulletin& b) {
  std::string out = kWrittenVersion;
  out += PadTo(b.Name, 8);
  out.push_back(b.ColorMode);
  for (int16_t v : {b.OutputDir, b.ClearScreen, b.NoPause, b.NoStop}) PutInt16(out, v);
  WriteBox(out, b.Header);
  for (const auto& line : b.Header.Lines) out += PadTo(line, kLineWidth);
  WriteBox(out, b.Footer);
  for (const auto& line : b.Footer.Lines) out += PadTo(line, kLineWidth);
  for (int16_t v : {b.BodyColor, b.HighlightColor, b.PauseAtEnd}) PutInt16(out, v);
  out += std::string(10, ' ');
  return out;
}

ParseResult ParseBulletinBytes(std::string_view bytes, Bulletin& bulletin, std::string& body) {
  if (bytes.size() < kVersionTextSize) return ParseResult::Short;
  BulletinVersion version = RecognizeVersion(bytes.substr(0, kVersionTextSize));
  if (version == BulletinVersion::Unknown) return ParseResult::UnknownVersion;
  size_t fixed = FixedPartSize(version);
  if (bytes.size() < fixed) return ParseResult::Short;
  ParseFixedPart(version, bytes, bulletin);
  MakePlainFileName(bulletin.Name);
  body.assign(bytes.substr(fixed));
  return ParseResult::Loaded;
}

bool IsFileNameChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 32 && u != 127 && c != '/' && c != '\\' && c != ':';
}

bool MakePlainFileName(std::string& name) {
  bool changed = false;
  for (char& c : name)
    if (!IsFileNameChar(c)) {
      c = '_';
      changed = true;
    }
  return changed;
}

int LoadBulletin(Program& program, const std::string& givenName) {
  Kit& kit = program.kit;
  Bulletin& current = program.bulletin;
  std::string fileName = givenName;
  if (fileName.empty()) {
    if (current.Modified) {
      int answer = kit.MessageBox(0, 0, MakeAttr(0, 7), MakeAttr(15, 7), "Load Without Saving?",
                                  "No", 'N', "Yes", 'Y');
      if (answer != 2) {
        program.MessageLine("Nothing Done");
        return 0;
      }
    }
    fileName = kit.PickFile(0, 0, MakeAttr(0, 7), MakeAttr(15, 7), MakeAttr(15, 1), "", "*.TK",
                            "Load Bulletin");
    if (CleanText(fileName).empty()) return 0;
  }

  FileNameParts parts = SplitFileName(fileName);
  if (UpperCase(CleanText(parts.extension)) != ".TK") {
    kit.Tone();
    return kErrBadFileName;
  }
  std::string path = parts.drive + parts.directory;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += "\\";
  path += parts.base + parts.extension;

  // Everything is checked and the body copied to a temporary file before the bulletin or
  // the body work file changes, so a failed load leaves both as they were.
  Bulletin loaded = current;
  BulletinVersion version;
  try {
    InFile in(path, kLocBulletinOpen);
    char versionText[kVersionTextSize];
    size_t got = in.Read(versionText, sizeof versionText);
    if (got < sizeof versionText) throw FileError(kErrPastEnd, kLocBulletinRead, fileName, "the file ends early");
    version = RecognizeVersion(std::string_view(versionText, sizeof versionText));
    if (version == BulletinVersion::Unknown) {
      for (int i = 0; i < 3; ++i) kit.Tone();
      program.MessageLine("Unknown File Type - HEADER<> " +
                          std::string(versionText, sizeof versionText) + " <>");
      program.DrawStatusLine();
      return kErrBadValue;
    }
    std::string fixed(versionText, sizeof versionText);
    fixed.resize(FixedPartSize(version));
    size_t rest = fixed.size() - kVersionTextSize;
    if (in.Read(fixed.data() + kVersionTextSize, rest) != rest)
      throw FileError(kErrPastEnd, kLocBulletinRead, fileName,
                      "the file ends inside its fixed part");
    ParseFixedPart(version, fixed, loaded);

    OutFile body = StartBody(program, kLocBulletinBody);
    std::vector<char> buf(1 << 16);
    while (size_t n = in.Read(buf.data(), buf.size())) body.Write(std::string_view(buf.data(), n));
    CommitBody(program, body);
  } catch (const FileError& e) {
    // A failure to write the body work file is the program's own; only reading is handled.
    if (e.location == kLocBulletinBody) throw;
    program.MessageLine("Load Failed - " + fileName + ": " + e.reason);
    program.DrawStatusLine();
    return e.number;
  }

  std::string storedName = loaded.Name;
  bool renamed = MakePlainFileName(loaded.Name);
  loaded.Modified = 0;
  current = loaded;
  program.MessageLine("Loaded " + fileName +
                      (version == BulletinVersion::V14 ? "... (TK 1.4)" : "..."));
  if (renamed)
    program.MessageLine("Name " + TrimRight(storedName) +
                        " held characters not allowed in a file name; it is now " +
                        TrimRight(loaded.Name));
  program.DrawStatusLine();
  return 0;
}

void WriteBulletinFile(Program& program) {
  Bulletin& b = program.bulletin;
  b.Name = PadTo(b.Name, 8);
  for (auto* box : {&b.Header, &b.Footer})
    for (auto& line : box->Lines) line = PadTo(line, kLineWidth);
  OutFile out(b.Name + ".TK", OutFile::Mode::Replace, kLocBulletinWrite);
  out.Write(SerializeFixedPart(b));
  CopyBodyLines(program, out, true, kLocBulletinSaveBody);
  out.Commit();
  b.Modified = 0;
  program.MessageLine("Saved " + CleanText(b.Name) + ".TK...");
}

void SaveBulletinAs(Program& program, const std::function<void(Program&)>& saveAndGenerate) {
  Bulletin& b = program.bulletin;
  auto fill = [&](FormBlock& block) {
    block.SetText(1, PadTo(b.Name, 8));
    block.SetText(2, std::string(1, b.ColorMode));
    block.SetInt(3, b.OutputDir);
    block.SetInt(4, b.ClearScreen);
    block.SetInt(5, b.NoPause);
    block.SetInt(6, b.NoStop);
    block.SetInt(7, b.PauseAtEnd);
  };
  RunBulletinForm(program, "Save As", fill, [&](FormBlock& block) {
    std::string n = block.Text(1);
    bool goOn = true;
    if (FileExists(n + ".TK")) {
      goOn = program.kit.MessageBox(0, 0, MakeAttr(7, 1), MakeAttr(15, 1),
                                    "File '" + n + ".TK" + "' Exists!", "Overwrite", 'O', "Stop",
                                    'S') == 1;
    }
    if (goOn) {
      program.MessageLine("Saving As " + n + ".TK");
      TakeNameBlock(b, block);
      saveAndGenerate(program);
    } else {
      program.MessageLine("Filename " + n + ".TK Not Saved!");
    }
    program.DrawStatusLine();
  });
}

}  // namespace tk
