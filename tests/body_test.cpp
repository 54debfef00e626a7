/*
 * Checks how a bulletin's body text moves between files: copying the work file kBodyFile out,
 * importing text into it, and saving from a body taken from another file. The tests work on real
 * files in a temporary directory: Spit writes the input, a document function runs on a
 * TestProgram, and Slurp reads back the bytes to compare, along with the messages the program
 * gave. Copies go through an OutFile that is committed before the result is read. The last two
 * tests reach the import through its prompt, with keys queued beforehand and the screen checked
 * afterwards.
 */
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "docfiles_support.h"
#include "document/body.h"
#include "document/storage.h"
#include "forms/bulletincommands.h"
#include "kit/kitprobe.h"

namespace tk {
namespace {
using testing::Slurp;
using testing::Spit;
using testing::TestProgram;

class Body : public testing::InTempDir {
 protected:
  TestProgram work_;  // an interactive program: its body is the work file
};

TEST_F(Body, LinesAreCopiedWithLineEndsAndTheSaveDropsAnEmptyLastLine) {
  // Each row gives one work file and its two copies. The save drops one empty last line, not a
  // whole run of them: "a", "", "" comes out as "a", "". A last line without an end gains CR LF in
  // both copies.
  struct Case {
    std::string work, forSave, forOutput;
  } cases[] = {
      {"", "", ""},
      {"\r\n", "", "\r\n"},
      {"a\r\n\r\n", "a\r\n", "a\r\n\r\n"},
      {"a\r\n\r\n\r\n", "a\r\n\r\n", "a\r\n\r\n\r\n"},
      {"\r\n\r\nb", "\r\n\r\nb\r\n", "\r\n\r\nb\r\n"},
      {"a\r\nlast without end", "a\r\nlast without end\r\n", "a\r\nlast without end\r\n"},
  };
  for (const auto& c : cases) {
    for (bool forSave : {true, false}) {
      Spit(kBodyFile, c.work);
      {
        // The block ends the OutFile's life before Slurp opens the same file, so the comparison
        // sees the committed result.
        OutFile out("copy", OutFile::Mode::Replace, 0);
        CopyBodyLines(work_.program, out, forSave, 0);
        out.Commit();
      }
      EXPECT_EQ(Slurp("copy"), forSave ? c.forSave : c.forOutput) << ::testing::PrintToString(c.work);
    }
  }
}

// What the copy must give, line by line: CR LF, LF and a lone CR each end a line.
std::string LinesWithCrLf(const std::string& text, bool dropEmptyLastLine) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      line += text[i];
      continue;
    }
    lines.push_back(line);
    line.clear();
    // CR LF is one line end, so its LF is skipped here; otherwise "a\r\nb" would give an extra
    // empty line between a and b.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  // Text after the last line end still counts as a line. For "a\r\n\nb" the list is a, empty, b;
  // for "a\r\n\n" it is a, empty, and the save's flag then takes off the empty one.
  if (!line.empty()) lines.push_back(line);
  if (dropEmptyLastLine && !lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

TEST_F(Body, EveryKindOfLineEndAlsoWhereTheCopyCutsTheTextIntoBlocks) {
  const size_t block = 1 << 18;  // the piece the copy reads at a time
  // The fixed seed lets a failing run be repeated with the same build.
  std::mt19937 random(7);
  std::string mixed;
  for (size_t n = 0; n < 3 * block; ++n) {
    const unsigned r = random() % 40;
    // Of the 40 values, 0 gives a lone CR, 1 an LF and 2 a CR LF pair; the other 37 give letters,
    // so lines are mostly short and their ends fall at irregular places around the cuts.
    mixed += r == 0 ? '\r' : r == 1 ? '\n' : r == 2 ? '\r' : static_cast<char>('a' + r % 26);
    if (r == 2) mixed += '\n';
  }
  // Line ends close together, in every combination, where the copy looks at many bytes at once.
  std::string dense;
  // The six pieces average 13/6 bytes, so the text comes to a little over two blocks and has line
  // ends near the cuts.
  for (size_t n = 0; n < block + 300; ++n) {
    const unsigned r = random() % 6;
    dense += r == 0 ? "\r" : r == 1 ? "\n" : r == 2 ? "\r\n" : r == 3 ? "\n\n\n\n\n\n\n\n" : r == 4 ? "" : "t";
  }
  std::string lfRuns;
  // Runs of 0 to 69 LFs with 0 to 2 letters between them, so the runs start and stop at shifting
  // positions.
  for (size_t n = 0; n < 700; ++n) lfRuns += std::string(random() % 70, '\n') + std::string(random() % 3, 'w');
  const std::string cases[] = {
      dense,
      lfRuns,
      std::string(block + 17, '\n'),              // empty lines ended by LF alone, across a cut
      std::string(block / 2, '\n') + "\r" + std::string(block, '\n'),
      std::string(40, 'y') + std::string(15, '\n') + "\r\n" + std::string(33, 'y') + "\r",
      "lf\nonly\n",
      "cr\ronly\r",
      "mixed\r\n\nends\rand\n\r\n\r",
      std::string(block - 1, 'x') + "\r\ny",       // CR LF split between two blocks
      std::string(block - 2, 'x') + "\r\n\r\n",  // the empty last line in the next block
      std::string(block - 1, 'x') + "\r\rz",       // two lone CRs around the cut
      std::string(3 * block + 5, 'l'),             // one line longer than a block, no end
      mixed,
  };
  for (const std::string& text : cases) {
    for (bool forSave : {true, false}) {
      Spit(kBodyFile, text);
      {
        OutFile out("copy", OutFile::Mode::Replace, 0);
        CopyBodyLines(work_.program, out, forSave, 0);
        out.Commit();
      }
      // Compared inside EXPECT_TRUE, so a mismatch reports the size and the first 20 bytes instead
      // of printing texts of several hundred thousand characters.
      EXPECT_TRUE(Slurp("copy") == LinesWithCrLf(text, forSave))
          << "text of " << text.size() << " bytes starting "
          << ::testing::PrintToString(text.substr(0, 20))
          << (forSave ? ", for the save" : ", for the display file");
    }
  }
}

TEST_F(Body, AnAbsentWorkFileIsCreatedEmptyByItsReaders) {
  // No work file has been written at this point, so the copy itself has to bring it into being.
  OutFile out("copy", OutFile::Mode::Replace, 0);
  CopyBodyLines(work_.program, out, false, 0);
  out.Commit();
  EXPECT_TRUE(testing::Exists(kBodyFile));
  EXPECT_EQ(Slurp(kBodyFile), "");
}

TEST_F(Body, ImportingThreeLinesTwiceGivesSix) {
  // The third line has no end. The import must add one, or the second import would continue on the
  // same line as "three".
  Spit("news.txt", "one\r\ntwo\r\nthree");
  TestProgram t;
  ImportFile(t.program, "  news.txt   ");
  EXPECT_EQ(Slurp(kBodyFile), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(t.program.doc.bulletin.Modified, 1);
  // The name differs from the file's in case and still finds it; the message repeats the name as
  // typed, without the blanks around it.
  ImportFile(t.program, "NEWS.TXT");
  EXPECT_EQ(Slurp(kBodyFile), "one\r\ntwo\r\nthree\r\none\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(t.messages, (std::vector<std::string>{"File news.txt Successfully Imported!",
                                                  "File NEWS.TXT Successfully Imported!"}));
}

// An imported file is read as UTF-8 when it is valid UTF-8 holding a byte above 0x7F, else as
// code page 437 bytes; TESSERAK_CHARSET forces one reading.
TEST_F(Body, ImportReadsUtf8AsUtf8AndAnythingElseAsCodePage437) {
  struct Case {
    const char* what;
    std::string input, charset, body, note;
  } cases[] = {
      {"ASCII", "plain\n", "", "plain\r\n", ""},
      {"UTF-8", "\u2550 caf\u00e9\n", "", "\xCD caf\x82\r\n", ""},
      {"code page 437", "\xCD caf\x82\n", "", "\xCD caf\x82\r\n", ""},
      {"invalid UTF-8", "caf\xE9\n", "", "caf\xE9\r\n", ""},
      {"a byte-order mark", "\xEF\xBB\xBF\u00e9\n", "", "\x82\r\n", ""},
      {"outside code page 437", "a\nb\nc\n\u20ac \u2713 \u2603\n", "", "a\r\nb\r\nc\r\n? ? ?\r\n",
       "3 Characters Have No Code Page 437 Form And Became ?: First In Line 4"},
      {"forced code page 437", "\u00e9\n", "cp437", "\xC3\xA9\r\n", ""},
      {"forced UTF-8", "\xE9\n", "utf-8", "?\r\n", "1 Character Has No Code Page 437 Form And Became ?: First In Line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spit("in.txt", c.input);
    // Imports append to the work file, so it is emptied for each row.
    Spit(kBodyFile, "");
    // Set just for the rows that name a charset and unset after the import, so the next row
    // chooses its reading by itself again.
    if (!c.charset.empty()) ::setenv("TESSERAK_CHARSET", c.charset.c_str(), 1);
    TestProgram t;
    ImportFile(t.program, "in.txt");
    ::unsetenv("TESSERAK_CHARSET");
    EXPECT_EQ(Slurp(kBodyFile), c.body);
    std::vector<std::string> messages{"File in.txt Successfully Imported!"};
    if (!c.note.empty()) messages.push_back(c.note);
    EXPECT_EQ(t.messages, messages);
  }
}

TEST_F(Body, ImportsThatAddNothing) {
  std::filesystem::create_directory("folder");
  Spit("empty.txt", "");
  // The link points at the work file, which the loop below creates. The import has to recognise
  // that file through a link or another spelling of its path, or it would append the body to
  // itself.
  std::filesystem::create_symlink(kBodyFile, "link.txt");
  struct Case {
    std::string name, message;
  } cases[] = {
      {"", ""},
      {"     ", ""},
      {"empty.txt", "File empty.txt Successfully Imported!"},
      {"missing.txt", "File missing.txt Not Found!"},
      {"folder", "File folder Is A Folder - Not Imported!"},
      {"FOLDER/", "File FOLDER/ Is A Folder - Not Imported!"},
      {kBodyFile, std::string("File ") + kBodyFile + " Is The Body Itself - Not Imported!"},
      {"./tessera2.dta", "File ./tessera2.dta Is The Body Itself - Not Imported!"},
      {"link.txt", "File link.txt Is The Body Itself - Not Imported!"},
  };
  for (const auto& c : cases) {
    Spit(kBodyFile, "body\r\n");
    TestProgram t;
    ImportFile(t.program, c.name);
    EXPECT_EQ(Slurp(kBodyFile), "body\r\n") << c.name;
    // Importing an empty file reports success yet leaves the bulletin unmodified, as no line was
    // added.
    EXPECT_EQ(t.program.doc.bulletin.Modified, 0) << c.name;
    EXPECT_EQ(t.messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
}

// An automatic run reads its /T body where it is, and another program may cut it short or
// add to it meanwhile: a body that has not the size it had when it was taken is a failed read,
// and the bulletin file stays as it was.
TEST_F(Body, ABodyThatChangesSizeWhileItIsReadFailsTheSave) {
  // These are 32 bytes, so the cut to 12 falls inside the second line.
  const std::string taken = "line one\r\nline two\r\nline three\r\n";
  const struct {
    const char* what;
    off_t size;  // the /T file's size when it is read; -1 leaves it
    std::string added;
  } cases[] = {
      {"cut short", 12, ""}, {"emptied", 0, ""}, {"grown", -1, "line four\r\n"}, {"unchanged", -1, ""}};
  for (const auto& c : cases) {
    Spit("NEWS.TK", "old bulletin file");
    Spit("TAKEN.TXT", taken);
    TestProgram t;
    t.program.run.logChannel = std::make_unique<OutFile>(kLogFile, OutFile::Mode::Append, 0);
    t.program.doc.bulletin.Name = "NEWS";
    // The size that counts is the one at this call; the file is changed after it and before the
    // save.
    ASSERT_TRUE(TakeBodyFrom(t.program, "TAKEN.TXT", 0));
    if (c.size >= 0) {
      ASSERT_EQ(::truncate("TAKEN.TXT", c.size), 0);
    }
    if (!c.added.empty()) Spit("TAKEN.TXT", taken + c.added);
    std::string said;
    try {
      WriteBulletinFile(t.program);
    } catch (const FileError& e) {
      said = e.file + ": " + e.reason;
    }
    const bool same = c.size < 0 && c.added.empty();
    EXPECT_EQ(said, same ? "" : "TAKEN.TXT: changed size while it was read") << c.what;
    if (same) {
      // The body follows a fixed part of 773 bytes. Its last line is not empty, so the save has
      // nothing to drop.
      EXPECT_EQ(Slurp("NEWS.TK").substr(773), taken) << c.what;
    } else {
      EXPECT_EQ(Slurp("NEWS.TK"), "old bulletin file") << c.what;
    }
  }
}

}  // namespace
}  // namespace tk

namespace tk {
namespace {

TEST_F(Body, ThePromptImportsWhatIsTyped) {
  testing::Spit("news.txt", "one\r\ntwo\r\nthree\r\n");
  TestProgram t;
  for (int round = 1; round <= 2; ++round) {
    // The keys are queued first because ImportBody reads them while it runs and returns when the
    // prompt is done.
    t.backend.Type("  news.txt").Push(keys::Enter());
    ImportBody(t.program);
    // The prompt window's frame at row 10, column 10; the input field at row 12, column 12.
    EXPECT_EQ(t.backend.At(10, 10).ch, 218);
    // Column 71 is the left edge 10 plus 60 columns inside plus 1; row 15 below is 10 plus 4 plus
    // 1.
    EXPECT_EQ(t.backend.At(10, 71).ch, 191) << "60 columns inside the frame";
    EXPECT_EQ(t.backend.At(15, 10).ch, 192) << "4 rows inside the frame";
    EXPECT_EQ(t.backend.Text(11, 12, 25), "Enter filename to import ");
    EXPECT_EQ(t.backend.At(11, 12).attr, MakeAttr(0, 7));
    EXPECT_EQ(t.backend.Text(12, 12, 46), PadTo("  news.txt", 46));
    EXPECT_EQ(t.backend.At(12, 12).attr, MakeAttr(7, 0));
    // A field of 46 columns starting at 12 ends at 57, so 58 must already have another colour.
    EXPECT_EQ(t.backend.At(12, 57).attr, MakeAttr(7, 0));
    EXPECT_NE(t.backend.At(12, 58).attr, MakeAttr(7, 0)) << "46 columns wide";
  }
  EXPECT_EQ(Slurp(kBodyFile), "one\r\ntwo\r\nthree\r\none\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(t.messages, (std::vector<std::string>{"File news.txt Successfully Imported!",
                                                  "File news.txt Successfully Imported!"}));
  EXPECT_EQ(KitProbe(t.kit).FreeWindowHandle(), 1);
}

TEST_F(Body, EscOrABlankEntryDoesNothing) {
  testing::Spit("news.txt", "one\r\n");
  // One script types a letter and then leaves with Esc, the other presses Enter in an empty field.
  for (std::vector<Key> script : {std::vector<Key>{keys::Ascii('x'), keys::Esc()},
                                  std::vector<Key>{keys::Enter()}}) {
    TestProgram t;
    for (const Key& k : script) t.backend.Push(k);
    ImportBody(t.program);
    EXPECT_TRUE(t.messages.empty());
    // Leaving the prompt must not even create the work file, unlike a copy that finds it absent.
    EXPECT_FALSE(testing::Exists(kBodyFile));
    EXPECT_EQ(KitProbe(t.kit).FreeWindowHandle(), 1);
  }
}

}  // namespace
}  // namespace tk
