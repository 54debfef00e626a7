// Hostile and damaged files of every format: truncated, oversized, with a wrong mark, with
// counts and positions pointing outside the file, with extreme numbers in every integer field,
// with NUL bytes and very long lines. Each is met with a plain message or a sound fall-back.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "document/body.h"
#include "document/bulletinfile.h"
#include "document/config.h"
#include "document/storage.h"
#include "forms/bulletincommands.h"
#include "forms/defaults.h"
#include "kit/apifile.h"
#include "kit/kitprobe.h"
#include "render/boxrender.h"
#include "render/output.h"
#include "render/preview.h"
#include "render_fixture.h"

namespace tk {
namespace {

using testing::At;
using testing::Blank;
using testing::InTempFolder;
using testing::Markers;
using testing::SetRow;

// The two limits of a 16-bit integer plus values around zero; 256 has a low byte of 0 and a high
// byte of 1, so code that reads only one of the bytes takes it for 0.
const int16_t kExtremes[] = {-32768, -1, 0, 256, 32767};

// Overwrites two bytes in place, low byte first, so 256 becomes 00 01 and -1 becomes FF FF. The
// string must already reach at + 2; its length never changes, which keeps the later fields at
// their offsets.
void PutInt(std::string& b, size_t at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Gives each test a fresh folder with a small design library, and collects the program's message
// lines so that a test can compare their exact wording.
class BadInput : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    // The callback captures this, so it must not be called after the fixture is gone.
    program.services.onMessageLine = [this](const std::string& m) { messages.push_back(m); };
    DesignRecord h = Blank('H', "Header");
    SetRow(h, 1, 1, "+--------+", Markers({At(1), '1'}));
    SetRow(h, 2, 2, "|        |", Markers({At(1), '1', At(2), '~', At(9), At(10), '1'}));
    DesignRecord f = Blank('F', "Footer");
    SetRow(f, 1, 1, "= `    ` =", Markers({At(1), '2', At(3), 96, At(8)}));
    // Two of each kind, so that the fall-back position 2 exists in both lists.
    const std::string two = SerializeDesignRecord(h) + SerializeDesignRecord(f);
    // The records lie in the order header, footer, header, footer, so the index has to sort them
    // by kind rather than take them as two blocks.
    WriteBytes(kLibraryFile, two + two);
    // A fatal failure here keeps the test body from running against empty design lists.
    ASSERT_TRUE(BuildDesignIndex(program.doc.headerList, program.doc.footerList).ok());
  }
  // Yields an empty string when nothing was reported, so a missing message shows up as a failed
  // comparison instead of a call to back() on an empty vector.
  std::string LastMessage() const { return messages.empty() ? "" : messages.back(); }

  // Saves and generates into a folder without display files, so nothing asks a question.
  void SaveFresh() {
    // Only the extension .BBS in capitals matches; NEWS.TK and the library stay in place.
    for (const auto& e : std::filesystem::directory_iterator("."))
      if (e.path().extension() == ".BBS") std::filesystem::remove(e.path());
    SaveAndGenerate(program);
  }

  std::vector<std::string> messages;
};

// A bulletin file of a version: its fixed part followed by body.
std::string BulletinBytes(BulletinVersion v, const std::string& body) {
  Bulletin b;
  b.Name = "NEWS";
  b.Header.Lines[0] = "Hello";
  // The older layouts are cut out of this newest one. The mark takes the first 12 bytes, and for
  // 2.0 the bytes after it are kept up to that version's fixed size.
  std::string fixed = SerializeFixedPart(b);
  if (v == BulletinVersion::V20) fixed = "Tesserak 2.0" + fixed.substr(12, kFixedSize20 - 12);
  if (v == BulletinVersion::V14) {
    // Mark 12, the next 8 bytes kept, then zeros for the rest: 12 + 8 + (kFixedSize14 - 20) gives
    // exactly kFixedSize14.
    fixed = "Tesserak 1.4" + fixed.substr(12, 8) + std::string(kFixedSize14 - 20, '\0');
    fixed[42] = fixed[101] = static_cast<char>(177);
  }
  return fixed + body;
}

// A file shorter than its fixed part must fail and change nothing; from the fixed size on it
// loads, with whatever part of the body is there. At len equal to fixed the body is empty, and the
// body file must become empty too. Cuts inside the 12-byte mark count as a short file, not as an
// unknown type.
TEST_F(BadInput, BulletinFileCutAtEveryLength) {
  for (BulletinVersion v : {BulletinVersion::V21, BulletinVersion::V20, BulletinVersion::V14}) {
    const std::string whole = BulletinBytes(v, "body\r\n");
    const size_t fixed = FixedPartSize(v);
    for (size_t len = 0; len <= whole.size(); ++len) {
      WriteBytes("NEWS.TK", whole.substr(0, len));
      WriteBytes(kBodyFile, "kept\r\n");
      program.doc.bulletin = Bulletin{};
      // A name that is not in the file makes a half-finished load visible when the bulletin is
      // compared with its copy.
      program.doc.bulletin.Name = "BEFORE";
      const Bulletin before = program.doc.bulletin;
      messages.clear();
      const int r = LoadBulletin(program, "NEWS.TK").errorNumber();
      const std::string what = std::to_string(fixed) + "-byte layout cut at " + std::to_string(len);
      if (len < fixed) {
        EXPECT_EQ(r, kErrPastEnd) << what;
        EXPECT_EQ(program.doc.bulletin, before) << what;
        EXPECT_EQ(ReadBytes(kBodyFile), "kept\r\n") << what;
        // rfind with position 0 tests only whether the text starts with the prefix; the reason
        // that follows is left open.
        EXPECT_EQ(LastMessage().rfind("Load Failed - NEWS.TK: ", 0), 0u) << what << ": " << LastMessage();
      } else {
        EXPECT_EQ(r, 0) << what;
        EXPECT_EQ(ReadBytes(kBodyFile), whole.substr(fixed, len - fixed)) << what;
      }
    }
  }
}

TEST_F(BadInput, BulletinFileWithAWrongMark) {
  const std::string body = BulletinBytes(BulletinVersion::V21, "body\r\n").substr(12);
  // Each mark is exactly 12 bytes long, so the rest of the file keeps its offsets and the mark
  // alone is at fault. The NUL mark is built by count because a literal would end at its first
  // NUL, and the expected message must carry those NULs as well.
  for (const std::string& mark : std::vector<std::string>{"Tesserak 3.0", "Tesserak2.1 ", std::string(12, '\0'), "TK 2.1      ",
                           "\xFF\xFE" "Tesserak 2"}) {
    WriteBytes("NEWS.TK", mark + body);
    WriteBytes(kBodyFile, "kept\r\n");
    const int r = LoadBulletin(program, "NEWS.TK").errorNumber();
    EXPECT_EQ(r, kErrBadValue) << mark;
    EXPECT_EQ(LastMessage(), "Unknown File Type - HEADER<> " + mark + " <>");
    EXPECT_EQ(ReadBytes(kBodyFile), "kept\r\n");
  }
  // Long enough for a fixed part, so the refusal has to come from the mark and not from the
  // length.
  WriteBytes("NEWS.TK", std::string(5000, '\xFF'));
  EXPECT_EQ(LoadBulletin(program, "NEWS.TK").errorNumber(), kErrBadValue) << "oversized rubbish";
  EXPECT_EQ(LoadBulletin(program, "ABSENT.TK").errorNumber(), kErrFileNotFound);
  EXPECT_EQ(LastMessage().rfind("Load Failed - ABSENT.TK: ", 0), 0u) << LastMessage();
}

// Every integer field of a version 2.1 file, and the colour-mode letter, at its extremes: the
// bulletin loads, saves, generates and previews, and its design numbers end up in their lists.
TEST_F(BadInput, BulletinFileWithExtremeNumbersInEveryField) {
  // Byte offsets of the 16-bit fields. The loop below adds two runs of seven, 29 to 41 and 393 to
  // 405, which makes 21 fields and, with five values each, 105 rounds.
  std::vector<size_t> fields = {21, 23, 25, 27, 757, 759, 761};
  for (size_t i = 0; i < 7; ++i) {
    fields.push_back(29 + 2 * i);
    fields.push_back(393 + 2 * i);
  }
  const std::string whole = BulletinBytes(BulletinVersion::V21, "@0E@body\r\n");
  for (size_t at : fields) {
    for (int16_t v : kExtremes) {
      std::string bytes = whole;
      PutInt(bytes, at, v);
      // Only the low byte fits, so the letter becomes either 0 (for -32768, 0 and 256) or FF (for
      // -1 and 32767).
      bytes[20] = static_cast<char>(v & 0xFF);  // the colour-mode letter rides along
      WriteBytes("NEWS.TK", bytes);
      const std::string what = "offset " + std::to_string(at) + " = " + std::to_string(v);
      ASSERT_TRUE(LoadBulletin(program, "NEWS.TK").ok()) << what;
      SaveFresh();
      const Bulletin& b = program.doc.bulletin;
      // Design numbers count from 1, so 0 is as much out of range as -1 or 32767 and must have
      // been replaced by now.
      EXPECT_GE(b.Header.DesignNumber, 1) << what;
      EXPECT_LE(b.Header.DesignNumber, program.doc.headerList.count()) << what;
      EXPECT_GE(b.Footer.DesignNumber, 1) << what;
      EXPECT_LE(b.Footer.DesignNumber, program.doc.footerList.count()) << what;
      // SaveFresh removed the display file of the round before, so this one was generated in this
      // round.
      EXPECT_TRUE(std::filesystem::exists("NEWS.BBS")) << what;
      // The key is queued before the call because the preview runs on this same thread; nothing
      // could push it once the preview waits.
      backend.Push(keys::Enter());
      PreviewBulletin(program);
    }
  }
}

TEST_F(BadInput, BodyWithNulBytesAndAMegabyteLine) {
  const std::string big(1 << 20, 'x');
  // The explicit length 5 keeps the text after the NUL; without it the string would end after the
  // letter a.
  const std::string body = std::string("a\0b\r\n", 5) + big + "\r\n" + std::string(3, '\0') + "\r\n";
  WriteBytes("NEWS.TK", BulletinBytes(BulletinVersion::V21, body));
  ASSERT_TRUE(LoadBulletin(program, "NEWS.TK").ok());
  EXPECT_EQ(ReadBytes(kBodyFile), body);
  SaveFresh();
  // The body already ends in a line end, so it must come back byte for byte with nothing added.
  EXPECT_EQ(ReadBytes("NEWS.TK").substr(kFixedSize21), body);
  EXPECT_NE(ReadBytes("NEWS.BBS").find(std::string("a\0b\r\n", 5) + big + "\r\n"), std::string::npos);
}

// On Linux ru_maxrss is in kilobytes. It is a high-water mark of the whole process that never
// falls, so memory taken by earlier tests in the same run counts too.
long PeakKilobytes() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A body of a gigabyte (a sparse file: one line of NUL bytes) is streamed through the save
// and the generation, never held in memory.
TEST_F(BadInput, GigabyteBodyIsStreamed) {
  constexpr off_t kGig = off_t{1} << 30;
  {
    int fd = ::open(kBodyFile, O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Extending the file this way writes no data; the gap reads back as NUL bytes.
    ASSERT_EQ(::ftruncate(fd, kGig), 0);
    ::close(fd);
  }
  program.doc.bulletin.Name = "NEWS";
  SaveFresh();
  // The 2 extra bytes are the line end added to a body that has none; the body in the test above
  // ends in one and grows by nothing.
  EXPECT_EQ(std::filesystem::file_size("NEWS.TK"), static_cast<uintmax_t>(kFixedSize21 + kGig + 2));
  EXPECT_GT(std::filesystem::file_size("NEWS.BBS"), static_cast<uintmax_t>(kGig));
  std::filesystem::remove("NEWS.TK");
  std::filesystem::remove("NEWS.BBS");
  // The limit is 400 MiB, well below the 1024 MiB that a single copy of the body would need.
  EXPECT_LT(PeakKilobytes(), 400L * 1024) << "the body was read into memory";
}

// The ends of the configuration's fields, in file order.
std::vector<size_t> ConfigFieldEnds() {
  std::vector<size_t> ends;
  size_t at = 0;
  // Adds a width to the running offset and records the result, so calls must follow the file
  // order. One box is 14 + 5 * kLineWidth bytes; with the second box at 364, as the test of
  // extreme numbers has it, a line is 70 bytes wide.
  auto field = [&](size_t n) { ends.push_back(at += n); };
  for (int box = 0; box < 2; ++box) {
    for (int i = 0; i < 7; ++i) field(2);
    for (int i = 0; i < 5; ++i) field(kLineWidth);
  }
  field(2);
  field(2);
  for (int i = 0; i < 9; ++i) field(kDirWidth);
  field(3);
  field(3);
  field(2);
  field(kEditorWidth);
  field(2);
  return ends;
}

TEST_F(BadInput, ConfigurationCutAtEveryLengthAndOversized) {
  // Values that differ from the defaults, spread from the first box to the last field, let the
  // comparison tell a field that was read from one that was left alone.
  Settings custom;
  custom.HeaderDefaults.TextColor = 31;
  custom.FooterDefaults.Lines[4] = "Last footer line";
  custom.Directories[8] = "OUT";
  custom.CodeStyle = 3;
  custom.EditorCommand = "vi";
  custom.DefaultOutputDir = 9;
  const std::string whole = SerializeSettings(custom);
  const std::string defaults = SerializeSettings(Settings{});
  const std::vector<size_t> ends = ConfigFieldEnds();
  // The table of ends is kept by hand; if it no longer added up to the real size, the expected
  // values below would be wrong.
  ASSERT_EQ(ends.back(), kConfigSize);
  // Goes byte by byte up to the full size, then in two jumps to 350 and 700 bytes too many.
  for (size_t len = 0; len <= kConfigSize + 700; len += (len < kConfigSize ? 1 : 350)) {
    WriteBytes(kConfigFile, whole.substr(0, len) + std::string(len > kConfigSize ? len - kConfigSize : 0, 'x'));
    messages.clear();
    LoadSettings(program);
    size_t kept = 0;  // the fields wholly inside the file are read, the rest keep their defaults
    // The ends ascend, so the last one that fits wins. At 3 bytes the ends are 2, 4 and so on, so
    // kept is 2 and the half-read second number must keep its default.
    for (size_t e : ends)
      if (e <= len) kept = e;
    const std::string what = "configuration of " + std::to_string(len) + " bytes";
    EXPECT_EQ(SerializeSettings(program.doc.settings), whole.substr(0, kept) + defaults.substr(kept)) << what;
    // An empty file is accepted as quietly as one of the right size; any other length brings
    // exactly one message.
    if (len == 0 || len == kConfigSize) {
      EXPECT_TRUE(messages.empty()) << what;
    } else {
      ASSERT_EQ(messages.size(), 1u) << what;
      EXPECT_NE(messages[0].find(len < kConfigSize ? "too short" : "too long"), std::string::npos) << what;
    }
  }
}

TEST_F(BadInput, ConfigurationWithExtremeNumbersInEveryField) {
  // The four single numbers after the boxes; the loop adds the seven numbers of each box, the
  // second box starting at 364.
  std::vector<size_t> fields = {728, 730, 1278, 1320};
  for (size_t i = 0; i < 7; ++i) {
    fields.push_back(2 * i);
    fields.push_back(364 + 2 * i);
  }
  Settings s;
  s.Directories[0] = "OUT";
  const std::string whole = SerializeSettings(s);
  for (size_t at : fields) {
    for (int16_t v : kExtremes) {
      std::string bytes = whole;
      PutInt(bytes, at, v);
      WriteBytes(kConfigFile, bytes);
      LoadSettings(program);
      // Loading only stores the numbers. Applying the defaults and copying the output directory
      // brings them into the bulletin, so that saving and generating have to cope with them.
      ApplyHeaderDefaults(program);
      ApplyFooterDefaults(program);
      program.doc.bulletin.Name = "NEWS";
      program.doc.bulletin.OutputDir = program.doc.settings.DefaultOutputDir;
      SaveFresh();
      EXPECT_TRUE(std::filesystem::exists("NEWS.TK")) << at << " = " << v;
    }
  }
}

TEST_F(BadInput, DesignLibraryCutAtEveryLength) {
  const std::string whole = ReadBytes(kLibraryFile);
  // The last round goes one byte past the end, so a stray byte after four whole records is tried
  // as well.
  for (size_t len = 0; len <= whole.size() + 1; ++len) {
    WriteBytes(kLibraryFile, len <= whole.size() ? whole.substr(0, len) : whole + "x");
    DesignList h, f;
    const std::string r = BuildDesignIndex(h, f).errorMessage();
    // An empty message means success. Any whole number of records passes, even a single one, which
    // leaves the footer list empty; one byte more or less makes the file corrupt.
    EXPECT_EQ(r, len == 0                         ? "TESSERA2.TDL Holds No Designs!"
                 : len % kDesignRecordSize == 0 ? ""
                                                : "Corrupt Header File")
        << len;
  }
}

// Designs whose numbers and marker strings point outside their templates, drawn with extreme
// box settings: every line of a plain display file stays within the 80 columns of a template.
TEST_F(BadInput, DesignsPointingOutsideTheirTemplates) {
  const std::string full(80, '\xDB');
  struct Case {
    const char* what;
    int kind;
    std::string markers;
  };
  // Position bytes start at 128 for column 0, as the fourth label shows, so 255 means column 127,
  // well past the 80 columns of a template.
  const Case cases[] = {
      {"a marker past the template", 1, Markers({255, '1', 255, '~', 255})},
      {"a field ending before it starts", 2, Markers({At(40), '~', At(5), At(60), 96, At(41)})},
      {"a field ending past the template", 2, Markers({At(70), '~', 255})},
      {"a field ending at column 0", 2, Markers({At(3), 96, 128})},
      {"a field cut off by the end of the string", 2, Markers({At(1), '1', At(2), '2', At(3), '3', At(4), '0', At(5), '1', At(6), '2', At(7), '3', At(8), '0', At(9), '1', At(10), '~'})},
      {"an unknown code", 2, Markers({At(1), 'Z', At(2), '~', At(9)})},
      {"bytes below 128 and NUL", 2, Markers({0, 1, 127, At(2), '~', At(9)})},
      {"a row kind out of range", 32767, Markers({At(1), '1'})},
      {"a negative row kind", -32768, Markers({At(1), '1'})},
  };
  const std::string longLine(200, 'L');
  for (const Case& c : cases) {
    DesignRecord d = Blank('H', c.what);
    for (int k = 1; k <= 6; ++k) SetRow(d, k, c.kind, full, c.markers);
    // One row gets an unknown kind of its own on top of the case, 7 beside the field rows and -1
    // otherwise, so known and unknown kinds meet in one design.
    d.RowKind[5] = static_cast<int16_t>(c.kind == 2 ? 7 : -1);
    for (int16_t v : kExtremes) {
      Bulletin& b = program.doc.bulletin;
      b.ColorMode = 'N';
      b.Header.Alignment = b.Footer.Alignment = v;
      const BoxColors colors{v, v, v, v};
      // Lines longer than a template, all blank, very short and empty, so that clipping and
      // filling are both exercised.
      const std::array<std::string, 5> lines = {longLine, std::string(70, ' '), "x", "", longLine};
      {
        // The inner block ends the life of the sink and the file before BOX.TXT is read back.
        OutFile out("BOX.TXT", OutFile::Mode::Replace, 0);
        FileSink sink(program, out);
        DrawBox(b, sink, d, colors, v, lines);
        out.Commit();
      }
      const std::string text = ReadBytes("BOX.TXT");
      size_t start = 0;
      // Measures the bytes between line ends and steps over the two bytes of each CR LF.
      for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 80u) << c.what << ", settings " << v;
      // The same design goes to a window as well. Nothing is compared there; drawing must simply
      // return. The window is closed each time because 9 cases with 5 settings would otherwise
      // leave 45 open.
      int h = KitProbe(kit).FreeWindowHandle();
      KitProbe(kit).OpenWindow(h, 25, 80, 7, 0, 0, 0, 0);
      kit.SelectWindow(h);
      WindowSink window(kit);
      DrawBox(b, window, d, colors, v, lines);
      KitProbe(kit).CloseWindow(h);
    }
  }
}

// Unlike PutInt this grows the buffer with zeros when needed, so a test can place a number past
// the present end and leave a zeroed gap before it.
void Put16(std::vector<uint8_t>& f, size_t at, int v) {
  if (f.size() < at + 2) f.resize(at + 2, 0);
  f[at] = static_cast<uint8_t>(v & 0xFF);
  f[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Form files whose section counts, entry positions and item counts point outside the file:
// nothing is found, or what is found lies inside the file.
TEST_F(BadInput, FormFilesPointingOutside) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  // Builds 82 blanks, a zero word, the section count at 84 and the entry counts from 86. The two
  // need not agree, which is how a false section count is made. With five counts the entry
  // positions begin at 86 + 10 = 96.
  auto header = [](int sections, std::initializer_list<int> counts) {
    std::vector<uint8_t> f(82, ' ');
    Put16(f, 82, 0);
    Put16(f, 84, sections);
    size_t at = 86;
    // The expression moves at forward and still writes to the old place, so the first count lands
    // at 86.
    for (int c : counts) Put16(f, (at += 2) - 2, c);
    return f;
  };
  std::vector<Case> cases;
  cases.push_back({"an empty file", {}});
  // The section count occupies bytes 84 and 85, so a file of 85 bytes ends in the middle of it.
  cases.push_back({"a file ending inside its header", std::vector<uint8_t>(85, 0)});
  cases.push_back({"a negative section count", header(-1, {})});
  cases.push_back({"a huge section count", header(32767, {1})});
  {
    // Three entries in all, hence three positions at 96, 98 and 100. Positions count from 1, so
    // the 0 in the last one lies before the start of the file.
    auto f = header(5, {1, 1, 0, 0, 1});
    Put16(f, 96, 60000);  // form 1 far past the end
    Put16(f, 98, 65535);
    Put16(f, 100, 0);
    cases.push_back({"entry positions past the end", f});
  }
  {
    auto f = header(5, {-3, 32767, 0, 0, -1});
    cases.push_back({"negative and huge entry counts", f});
  }
  for (int items : {32767, -1, -32768, 1000}) {
    auto f = header(5, {1, 0, 0, 0, 0});
    Put16(f, 96, 99);  // position 99 is offset 98
    Put16(f, 98, 0);
    Put16(f, 100, items);
    // Room for a single 55-byte item brings the file to 102 + 55 = 157 bytes, far less than the
    // counts claim.
    f.resize(f.size() + 55, 0);
    cases.push_back({"an item count beyond the file", f});
  }
  {
    // One entry each in the second and fifth section; both positions are 101, which is offset 100,
    // right behind the two positions.
    auto f = header(5, {0, 1, 0, 0, 1});
    Put16(f, 96, 101);
    Put16(f, 98, 101);
    Put16(f, 100, 0);
    Put16(f, 102, 15);                     // menus
    for (int m = 0; m < 15; ++m) Put16(f, 104 + 4 * m, 32767);  // entries each, never stored
    cases.push_back({"menu counts beyond the file", f});
  }
  for (const Case& c : cases) {
    for (int form : {-1, 0, 1, 2, 32767}) {
      const Result<FormRecord> rec = ReadFormEntry(c.file, form);
      if (rec.ok()) {
        // Finding the form is allowed, but its items must fit in the file at 55 bytes each: at
        // most two in the 157-byte file.
        EXPECT_LE(rec.value().items.size() * 55, c.file.size()) << c.what;
      }
      for (int s : {-1, 0, 1, 5, 6}) {
        // A position equal to the file size still passes; it points just behind the last byte.
        if (auto pos = FindApiEntry(c.file, s, form)) {
          EXPECT_LE(*pos, c.file.size()) << c.what;
        }
      }
    }
    if (const Result<std::vector<MenuRecord>> menus = ReadMenuSet(c.file, 1); menus.ok()) {
      size_t entries = 0;
      // The menu itself counts as one record beside its entries. At 6 bytes each, the 15 menus
      // without entries need 90 bytes of that file's 162.
      for (const auto& m : menus.value()) entries += m.entries.size() + 1;
      EXPECT_LE(entries * 6, c.file.size()) << c.what;
    }
    // Only has to return; the cast marks the result as dropped on purpose.
    static_cast<void>(ReadMenuLook(c.file));
  }
}

// Help files whose screen table, plane lengths and run counts point outside the file or the
// window's buffer: a screen is either not found or exactly its buffer's size.
TEST_F(BadInput, HelpFilesPointingOutside) {
  // Writes 80 blanks, the screen count at 80 and a table of 4-byte positions from 82, low byte
  // first. With one position the screen starts at offset 86, which is position 87 counted from 1.
  auto file = [](int count, std::initializer_list<long> positions, const std::string& screen) {
    std::vector<uint8_t> f(80, ' ');
    Put16(f, 80, count);
    for (long p : positions)
      for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>((p >> (8 * i)) & 0xFF));
    f.insert(f.end(), screen.begin(), screen.end());
    return f;
  };
  // A 20-byte screen head: rows and columns stand in it twice, then the two plane lengths at 12
  // and 14, low byte first. The lengths are free to disagree with the planes that follow.
  auto screen = [](int rows, int cols, int a, int c, const std::string& planes) {
    std::string s(20, '\0');
    s[8] = static_cast<char>(rows);
    s[9] = static_cast<char>(cols);
    s[10] = static_cast<char>(rows);
    s[11] = static_cast<char>(cols);
    s[12] = static_cast<char>(a & 0xFF);
    s[13] = static_cast<char>((a >> 8) & 0xFF);
    s[14] = static_cast<char>(c & 0xFF);
    s[15] = static_cast<char>((c >> 8) & 0xFF);
    s[18] = 1;
    s[19] = static_cast<char>(200);  // a title longer than what follows
    return s + planes;
  };
  // Each run is four bytes with its count in the last two, as the cut-off case below shows. FF FF
  // read unsigned is 65535, against a buffer of 2 * 3 = 6 cells.
  const std::string runs = std::string("\x88\x1F\xFF\xFF", 4) + std::string("\x1C\x41\xFF\xFF", 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  const Case cases[] = {
      {"an empty file", {}},
      {"a negative screen count", file(-5, {85}, screen(2, 2, 0, 0, ""))},
      {"a count beyond the table", file(32767, {85}, screen(2, 2, 0, 0, ""))},
      {"positions past the end and before the start", file(3, {-1, 0, 0x7FFFFFFF}, "")},
      {"plane lengths past the end", file(1, {87}, screen(3, 3, 65535, 65535, "ab"))},
      {"runs far longer than the buffer", file(1, {87}, screen(2, 3, 4, 4, runs))},
      {"a run cut off inside its count", file(1, {87}, screen(2, 3, 3, 0, "\x88\x1F\x05"))},
      {"a buffer of no rows", file(1, {87}, screen(0, 80, 4, 4, runs))},
      {"the largest buffer", file(1, {87}, screen(255, 255, 4, 4, runs))},
  };
  for (const Case& c : cases) {
    HelpScreenCount(c.file);
    for (int topic : {-1, 0, 1, 2, 32767}) {
      auto s = ReadStoredScreen(c.file, topic);
      if (!s) continue;
      // However long or short the runs are, the buffer must be filled to exactly its own size; the
      // largest one has 255 * 255 = 65025 cells.
      EXPECT_EQ(s->cells.size(), static_cast<size_t>(s->rows) * static_cast<size_t>(s->cols)) << c.what;
      // The head claims a title of 200 bytes, while a file with both runs is only 80 + 2 + 4 + 20
      // + 8 = 114 bytes long, so the claim cannot be taken at its word.
      EXPECT_LE(s->title.size(), c.file.size()) << c.what;
      // A handle of 0 means that no window was opened, so there is nothing to close.
      if (int h = KitProbe(kit).ShowScreen(*s, 2)) KitProbe(kit).CloseWindow(h);
    }
  }
}

}  // namespace
}  // namespace tk

namespace tk {
namespace {

// A list box as large as a form file can make it (32767 lines of 32767 columns) is drawn
// only where the window is, and at once: its first lines still show.
TEST_F(BadInput, HugeListBoxDrawsOnlyInsideItsWindow) {
  // Visiting 32767 * 32767 cells would be over a thousand million steps for a window of 10 by 40,
  // so the drawing has to clip before it loops.
  FormItemRecord box;
  box.caption = std::string(20, ' ');
  box.kind = item::ListBox;
  box.dataType = dtype::Int16;
  box.row = 2;
  box.col = 3;
  box.width = 32767;     // lines
  box.decimals = 32767;  // columns
  box.group = 1;
  box.itemNumber = 1;
  box.state = 1;
  box.firstLine = 1;
  // The window is bound to this local block, so the block must outlive the drawing below; its two
  // 16-bit numbers match the item's data type.
  int16_t block[2] = {1, 0};
  KitProbe(kit).SetListBoxItems({"Alpha", "Beta"});
  const int h = KitProbe(kit).FreeWindowHandle();
  KitProbe(kit).OpenWindow(h, 10, 40, 7, 1, 0, 0, 0);
  kit.BindFormData(h, block, sizeof block);
  ASSERT_TRUE(KitProbe(kit).LoadFormRecords(h, {box}).ok());
  kit.ShowWindow(h, 5, 5, 10, 40);
  kit.SelectWindow(h);
  kit.ShowFormFields();
  // The checks below look at what reached the backend, so the redraw has to come first.
  kit.RedrawScreen();
  EXPECT_TRUE(backend.Contains("Alpha"));
  EXPECT_TRUE(backend.Contains("Beta"));
}

}  // namespace
}  // namespace tk
