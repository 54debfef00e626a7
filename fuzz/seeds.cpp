// Writes the seed corpora of the fuzz targets: small valid files of every format, made with
// the program's own writers where it has them and laid out byte by byte where it has not.
// Usage: tk-fuzz-seeds OUTDIR   (one subfolder per target)
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "document/bulletinfile.h"
#include "document/config.h"
#include "document/designlib.h"

namespace {

std::string root;

void Put(const std::string& target, const std::string& name, const std::string& bytes) {
  std::string dir = root + "/" + target;
  ::mkdir(dir.c_str(), 0755);
  std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

void I16(std::string& s, int v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void I32(std::string& s, long v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// A bulletin file seeds both the parser and the whole load.
void PutBulletin(const std::string& name, const std::string& bytes) {
  Put("bulletin", name, bytes);
  Put("load", name, bytes);
}
void Bulletins() {
  tk::Bulletin b;
  b.Name = "NEWS";
  b.Header.Lines[0] = "Welcome";
  b.Footer.Lines[0] = "Bye";
  b.Header.DesignNumber = 1;
  b.Footer.DesignNumber = 1;
  std::string v21 = tk::SerializeFixedPart(b);
  PutBulletin("v21", v21 + "Body line @0E@ one\r\nline two\r\n");
  PutBulletin("v21-empty", v21);
  std::string v20 = v21.substr(0, tk::kFixedSize20);
  v20.replace(0, 12, "Tesserak 2.0");
  PutBulletin("v20", v20 + "Old body\r\n");
  v20.replace(0, 12, "tesserak 2.b");
  PutBulletin("v2b", v20);
  // Version 1.4: the shorter layout with one 46-character line per box.
  std::string v14 = "TESSERAK 1.4" + Pad("OLD", 8);
  for (int v : {0, 1, 0, 0, 1}) I16(v14, v);
  for (int v : {14, 2, 7, 8, 1, 2}) I16(v14, v);
  v14 += static_cast<char>(177) + Pad("Header text", 46);
  for (int v : {14, 2, 7, 8, 1, 2}) I16(v14, v);
  v14 += static_cast<char>(176) + Pad("Footer text", 46);
  PutBulletin("v14", v14 + "Body\r\n");
}

void Configs() {
  tk::Settings s;
  Put("config", "defaults", tk::SerializeSettings(s));
  s.Directories[0] = "OUT\\";
  s.ColorExt = "ANS";
  s.PlainExt = "TXT";
  s.CodeStyle = 3;
  Put("config", "dirs", tk::SerializeSettings(s));
  Put("config", "short", tk::SerializeSettings(s).substr(0, 700));
}

// A design record drawn from markers of every kind.
tk::DesignRecord Design(char kind, const std::string& top, const std::string& mid) {
  tk::DesignRecord d = tk::EmptyDesign();
  d.Kind = kind;
  d.Description = Pad(std::string(kind == 'F' ? "Footer" : "Header") + " seed", 50);
  auto marks = [](std::initializer_list<int> v) {
    std::string m;
    for (int x : v) m.push_back(static_cast<char>(x));
    return Pad(m, 20);
  };
  d.Template[0] = Pad(top, 80);
  d.RowKind[0] = 1;
  d.Markers[0] = marks({129, '1', 130, '3', 128 + 40, '2'});
  d.Template[1] = Pad(mid, 80);
  d.RowKind[1] = 2;
  d.Markers[1] = marks({129, '1', 131, '~', 128 + 38, 128 + 39, '0'});
  d.Template[2] = Pad(top, 80);
  d.RowKind[2] = 1;
  d.Markers[2] = marks({129, '1', 133, 96, 128 + 30});
  d.RowKind[5] = -1;
  return d;
}

void Libraries() {
  std::string top = "\xC9" + std::string(38, '\xCD') + "\xBB";
  std::string mid = "\xBA" + std::string(38, ' ') + "\xBA";
  std::string lib;
  for (char kind : {'H', 'F', ' ', 'h'}) lib += tk::SerializeDesignRecord(Design(kind, top, mid));
  // The box settings the target takes first: colours, design 1, centred, fill 177, two lines.
  std::string box;
  for (int v : {14, 7, 15, 8, 1, 2, 177}) I16(box, v);
  box += static_cast<char>(5);
  box += "Hello";
  box += static_cast<char>(3);
  box += "Bye";
  for (int i = 0; i < 3; ++i) box += '\0';
  std::string settings = box + box + std::string(1, '\1') + "Y";
  Put("designlib", "four", settings + lib);
  Put("designlib", "one", settings + lib.substr(0, tk::kDesignRecordSize));
}

// A form file: sections 1 (forms), 2 (menu sets), 3 and 4 empty, 5 (bar look).
std::string FormFile(bool hugeListBox = false) {
  std::vector<std::string> forms;
  {
    std::string f;
    I16(f, 0);
    I16(f, 3);
    struct Item { const char* caption; int kind, type, row, col, width, offset, length, number; };
    // The third item is a push button, or a list box as large as the fields allow (a damaged
    // file once made every redraw of such a box take seconds).
    const Item third = hugeListBox ? Item{"List", 9, 6, 5, 2, 32767, 19, 0, 3}
                                   : Item{"Ok", 2, 6, 5, 2, 6, 19, 0, 3};
    for (const Item& it : {Item{"Name", 1, 3, 2, 2, 8, 0, 8, 1}, Item{"Colour", 3, 6, 3, 2, 1, 9, 0, 2},
                           third}) {
      std::string r = Pad(it.caption, 20);
      r += it.caption[0];
      const int decimals = it.kind == 9 ? 32767 : 0;
      for (int v : {it.row, it.col, it.width, decimals, 0x70, 0x1F, 3, it.kind == 9 ? 1 : 0, it.kind,
                    it.type, 1, it.number, 0, 1, 0, it.offset, it.length})
        I16(r, v);
      f += r;
    }
    forms.push_back(f);
  }
  std::string menu;
  I16(menu, 0);
  I16(menu, 2);
  auto item = [](std::string& s, int kind, int help, char hot, const std::string& text) {
    s.push_back(static_cast<char>(kind));
    I16(s, help);
    s.push_back(hot);
    I16(s, static_cast<int>(text.size()));
    s += text;
  };
  for (int m = 0; m < 2; ++m) {
    I16(menu, 3);
    I16(menu, 16);
    item(menu, 129, 0, 'F', m ? "Edit" : "File");
    item(menu, 129, 2, 'N', "New");
    item(menu, '}', 0, 0, "");
    item(menu, 130, 3, 'S', "Save");
  }
  std::string look;
  I16(look, 0);
  for (int v = 0; v < 23; ++v) I16(look, v < 10 ? 0x70 + v : 1);

  std::string head(82, ' ');
  I16(head, 0);
  I16(head, 5);
  for (int n : {1, 1, 0, 0, 1}) I16(head, n);
  size_t tables = head.size() + 3 * 2;
  size_t pos = tables;
  std::string body;
  std::vector<size_t> at;
  for (const std::string* e : {&forms[0], &menu, &look}) {
    at.push_back(pos + body.size() + 1);
    body += *e;
  }
  for (size_t p : at) I16(head, static_cast<int>(p));
  return head + body;
}

std::string HelpFile() {
  // One screen of 3 rows by 10 columns: a run of attributes, literal characters and a run.
  std::string screen;
  I16(screen, 1 | (1 << 4) | (1 << 14));
  I16(screen, 0x1F);
  screen += "  ";
  for (int v : {5, 10, 3, 10, 3, 10}) screen.push_back(static_cast<char>(v));
  std::string attrs = {'\x88', '\x1F', 30, 0};
  std::string chars = "Help page!";
  chars += std::string{'\x1C', ' ', 20, 0};
  I16(screen, static_cast<int>(attrs.size()));
  I16(screen, static_cast<int>(chars.size()));
  I16(screen, 0);
  screen.push_back(1);
  screen.push_back(4);
  screen += "Help" + attrs + chars;
  std::string head(80, ' ');
  I16(head, 2);
  I32(head, static_cast<long>(head.size() + 8 + 1));
  I32(head, static_cast<long>(head.size() + 4 + 1));
  return head + screen;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tk-fuzz-seeds OUTDIR\n");
    return 2;
  }
  root = argv[1];
  ::mkdir(root.c_str(), 0755);
  Bulletins();
  Configs();
  Libraries();
  std::string api = FormFile();
  Put("form", "forms", api);
  Put("form", "huge-list-box", FormFile(true));
  Put("menu", "forms", api);
  Put("help", "two-screens", HelpFile());
  Put("splitwords", "auto", "/ANEWS /TBODY.TXT /S");
  Put("splitwords", "blanks", "   X  /NR   ");
  Put("bodyscan", "codes", "@0E@Yellow @X1F text @CLS@ @PAUSE@\n@@ @1@ @ZZ@ @0123456789\nplain");
  return 0;
}
