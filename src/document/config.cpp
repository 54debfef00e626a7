#include "document/config.h"

#include <algorithm>

#include "services/bytes.h"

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
  ByteWriter out;
  void Int(int16_t& v) { out.I16(v); }
  void Text(std::string& t, size_t width) { out.Padded(t, width); }
};

// A field the bytes do not hold whole keeps its value; once one is missing, so are the rest.
struct Reader {
  ByteReader in;
  void Int(int16_t& v) {
    if (in.Has(2)) v = in.I16();
    else in.Invalidate();
  }
  void Text(std::string& t, size_t width) {
    if (in.Has(width)) t = in.Text(width);
    else in.Invalidate();
  }
};

}  // namespace

std::string SerializeSettings(const Settings& settings) {
  Settings copy = settings;
  Writer w;
  VisitFields(copy, w);
  return w.out.Take();
}

Result<Settings> ParseSettings(std::string_view bytes, Settings base) {
  Reader r{ByteReader(bytes.substr(0, std::min(bytes.size(), kConfigSize)))};
  VisitFields(base, r);
  return base;
}

}  // namespace tk
