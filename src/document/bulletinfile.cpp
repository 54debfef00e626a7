/*
 * Turns stored bulletin bytes into a Bulletin and back. ParseBulletinBytes takes the version from
 * the leading text, has ParseFixedPart read the fields in stored order, then cleans the name and
 * takes the bytes after the fixed part as the body. Fields are found by position alone, so the
 * readers, the writers and the kFixedSize constants have to change together. SerializeFixedPart
 * writes one layout whatever version was read, and leaves the body to its caller.
 */
#include "document/bulletinfile.h"

#include <cctype>

#include "services/bytes.h"
#include "services/files.h"

namespace tk {

namespace {

constexpr const char* kWrittenVersion = "Tesserak 2.1";

// The seven integers of a version 2 box, in stored order.
void ReadBox2(ByteReader& r, BoxSettings& box) {
  box.TextColor = r.I16();
  box.FillColor = r.I16();
  box.BorderColor = r.I16();
  box.ShadowColor = r.I16();
  box.DesignNumber = r.I16();
  box.Alignment = r.I16();
  box.FillChar = r.I16();
}

// A version 1.4 box: six integers (border before fill), the fill character as a byte and
// the one 46-character line. The stored border colour counts from 0 where ours counts from 1.
void ReadBox14(ByteReader& r, BoxSettings& box) {
  box.TextColor = r.I16();
  box.BorderColor = static_cast<int16_t>(r.I16() + 1);
  box.FillColor = r.I16();
  box.ShadowColor = r.I16();
  box.DesignNumber = r.I16();
  box.Alignment = r.I16();
  box.FillChar = static_cast<uint8_t>(r.Char());
  box.Lines[0] = r.Text(46);
}

void WriteBox(ByteWriter& out, const BoxSettings& box) {
  // Must stay in the order ReadBox2 reads, or saved boxes come back with their values swapped.
  for (int16_t v : {box.TextColor, box.FillColor, box.BorderColor, box.ShadowColor,
                    box.DesignNumber, box.Alignment, box.FillChar})
    out.I16(v);
}

Failure FixedPartCut() { return {kErrPastEnd, "the file ends inside its fixed part"}; }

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

Result<Bulletin> ParseFixedPart(BulletinVersion version, std::string_view bytes, Bulletin b) {
  // Comes before the length check: FixedPartSize gives 0 for an unknown version, so that check
  // would let it through.
  if (version == BulletinVersion::Unknown) return UnknownVersion(bytes.substr(0, kVersionTextSize));
  if (bytes.size() < FixedPartSize(version)) return FixedPartCut();
  b.Name = std::string(8, ' ');
  for (auto* box : {&b.Header, &b.Footer})
    for (auto& line : box->Lines) line = std::string(kLineWidth, ' ');
  ByteReader r(bytes, kVersionTextSize);
  b.Name = r.Text(8);
  if (version == BulletinVersion::V14) {
    b.OutputDir = r.I16();
    b.ClearScreen = r.I16();
    b.NoPause = r.I16();
    b.NoStop = r.I16();
    int16_t color = r.I16();
    // A value other than 0 or 1 leaves the ColorMode that came in with b.
    if (color == 0) b.ColorMode = 'N';
    else if (color == 1) b.ColorMode = 'Y';
    ReadBox14(r, b.Header);
    ReadBox14(r, b.Footer);
    // Version 1.4 holds no text colours, so these fixed ones replace the base's; PauseAtEnd keeps
    // the base's value.
    b.BodyColor = 7;
    b.HighlightColor = 15;
    return b;
  }
  b.ColorMode = r.Char();
  b.OutputDir = r.I16();
  b.ClearScreen = r.I16();
  b.NoPause = r.I16();
  b.NoStop = r.I16();
  ReadBox2(r, b.Header);
  for (auto& line : b.Header.Lines) line = r.Text(kLineWidth);
  ReadBox2(r, b.Footer);
  for (auto& line : b.Footer.Lines) line = r.Text(kLineWidth);
  b.BodyColor = r.I16();
  b.HighlightColor = r.I16();
  // The older layouts end before this field, so reading it there would take the first two body
  // bytes.
  if (version == BulletinVersion::V21) b.PauseAtEnd = r.I16();
  return b;
}

std::string SerializeFixedPart(const Bulletin& b) {
  ByteWriter out;
  out.Text(kWrittenVersion).Padded(b.Name, 8).Char(b.ColorMode);
  for (int16_t v : {b.OutputDir, b.ClearScreen, b.NoPause, b.NoStop}) out.I16(v);
  WriteBox(out, b.Header);
  for (const auto& line : b.Header.Lines) out.Padded(line, kLineWidth);
  WriteBox(out, b.Footer);
  for (const auto& line : b.Footer.Lines) out.Padded(line, kLineWidth);
  for (int16_t v : {b.BodyColor, b.HighlightColor, b.PauseAtEnd}) out.I16(v);
  // Fills up the fixed part: 12 + 8 + 1 + 8 bytes, two boxes of 14 + 350 and three integers make
  // 763, and ten blanks bring it to kFixedSize21, where the body starts.
  out.Text(std::string(10, ' '));
  return out.Take();
}

Result<ParsedBulletin> ParseBulletinBytes(std::string_view bytes, const Bulletin& base) {
  // Input too short to hold a version text is reported as cut off, not as an unknown type.
  if (bytes.size() < kVersionTextSize) return FixedPartCut();
  const BulletinVersion version = RecognizeVersion(bytes.substr(0, kVersionTextSize));
  Result<Bulletin> fixed = ParseFixedPart(version, bytes, base);
  if (!fixed.ok()) return fixed.error();
  ParsedBulletin parsed{std::move(fixed.value()), {}, version};
  MakePlainFileName(parsed.bulletin.Name);
  // The offset cannot pass the end, since ParseFixedPart has checked the length; a file of just
  // the fixed part gives an empty body.
  parsed.body.assign(bytes.substr(FixedPartSize(version)));
  return parsed;
}

Failure UnknownVersion(std::string_view versionText) {
  return {kErrBadValue, "Unknown File Type - HEADER<> " + std::string(versionText) + " <>"};
}

bool IsFileNameChar(char c) {
  // Unsigned, so that bytes from 0x80 up pass instead of counting as negative and below 32.
  auto u = static_cast<unsigned char>(c);
  return u >= 32 && u != 127 && c != '/' && c != '\\' && c != ':';
}

bool IsBulletinName(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

bool MakePlainFileName(std::string& name) {
  bool changed = false;
  // Replaces in place, so the length stays the same: "A/B:C" becomes "A_B_C".
  for (char& c : name)
    if (!IsFileNameChar(c)) {
      c = '_';
      changed = true;
    }
  return changed;
}

}  // namespace tk
