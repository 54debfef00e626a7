#include "render/gallery.h"

#include "render/boxrender.h"
#include "render/colorcode.h"

namespace tk {

namespace {

// The box renderer's sink into ANSI text.
class AnsiSink : public BoxSink {
 public:
  AnsiSink(Program& program, std::string& out) : program_(program), out_(out) {}
  void SetColor(int fg, int bg) override { out_ += ColorCode(program_, fg, bg); }
  void Put(std::string_view text) override { out_.append(text); }
  void EndLine() override {
    out_ += ColorCode(program_, 7, 0);
    out_ += "\r\n";
  }

 private:
  Program& program_;
  std::string& out_;
};

const std::array<std::string, 5> kSampleLines = {"Sample Line One", "Sample Line Two",
                                                 "Sample Line Three", "Sample Line Four",
                                                 "Sample Line Five"};

}  // namespace

std::string GalleryCaption(char kind, int position, const std::string& description) {
  return std::string(kind == 'H' ? "Header " : "Footer ") + std::to_string(position) + "  " +
         CleanText(description);
}

void ReadDesignLists(const std::string& path, std::vector<DesignRecord>& headers,
                     std::vector<DesignRecord>& footers) {
  headers.clear();
  footers.clear();
  for (DesignRecord& d : ReadDesignFile(path)) {
    const char kind = UpperChar(d.Kind);
    if (kind != 'F') headers.push_back(d);
    if (kind != 'H') footers.push_back(std::move(d));
  }
}

std::string GalleryAnsi(Program& program, const std::vector<DesignRecord>& headers,
                        const std::vector<DesignRecord>& footers, const std::string& libraryName) {
  // The gallery is drawn by the same renderer as a bulletin, in ANSI codes; whatever the
  // program held is put back.
  const Bulletin savedBulletin = program.bulletin;
  const int16_t savedStyle = program.settings.CodeStyle;
  const int16_t savedEmitted = program.lastEmittedAttr;
  struct Restore {
    Program& p;
    const Bulletin& b;
    int16_t style, emitted;
    ~Restore() {
      p.bulletin = b;
      p.settings.CodeStyle = style;
      p.lastEmittedAttr = emitted;
    }
  } restore{program, savedBulletin, savedStyle, savedEmitted};

  Bulletin& b = program.bulletin;
  b.ColorMode = 'Y';
  b.Header = DefaultBoxSettings();
  b.Footer = DefaultBoxSettings();
  b.Header.Lines = kSampleLines;
  b.Footer.Lines = kSampleLines;
  program.settings.CodeStyle = 3;
  ResetColorCode(program);

  std::string out;
  AnsiSink sink(program, out);
  auto caption = [&](const std::string& text, int fg) {
    out += ColorCode(program, fg, 0);
    out += text;
    sink.EndLine();
  };
  caption("Tesserak design gallery: " + libraryName + " - " + std::to_string(headers.size()) +
              " header and " + std::to_string(footers.size()) + " footer designs",
          15);
  auto drawList = [&](const std::vector<DesignRecord>& list, char kind, const BoxSettings& box) {
    for (size_t i = 0; i < list.size(); ++i) {
      sink.EndLine();
      caption(GalleryCaption(kind, static_cast<int>(i) + 1, list[i].Description), 14);
      DrawBox(b, sink, list[i], ColorsOf(box), box.FillChar, box.Lines);
    }
  };
  drawList(headers, 'H', b.Header);
  drawList(footers, 'F', b.Footer);
  out += ColorCode(program, 7, 0);
  return out;
}

}  // namespace tk
