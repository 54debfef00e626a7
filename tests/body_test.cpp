#include "docfiles_support.h"
#include "document/body.h"

namespace tk {
namespace {
using testing::Slurp;
using testing::Spit;
using testing::TestProgram;

class Body : public testing::InTempDir {};

TEST_F(Body, LinesAreCopiedWithLineEndsAndTheSaveDropsAnEmptyLastLine) {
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
        OutFile out("copy", OutFile::Mode::Replace, 0);
        CopyBodyLines(out, forSave, 0);
        out.Commit();
      }
      EXPECT_EQ(Slurp("copy"), forSave ? c.forSave : c.forOutput) << ::testing::PrintToString(c.work);
    }
  }
}

TEST_F(Body, AnAbsentWorkFileIsCreatedEmptyByItsReaders) {
  OutFile out("copy", OutFile::Mode::Replace, 0);
  CopyBodyLines(out, false, 0);
  out.Commit();
  EXPECT_TRUE(testing::Exists(kBodyFile));
  EXPECT_EQ(Slurp(kBodyFile), "");
}

TEST_F(Body, ImportingThreeLinesTwiceGivesSix) {
  Spit("news.txt", "one\r\ntwo\r\nthree");
  TestProgram t;
  ImportFile(t.program, "  news.txt   ");
  EXPECT_EQ(Slurp(kBodyFile), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(t.program.bulletin.Modified, 1);
  ImportFile(t.program, "NEWS.TXT");
  EXPECT_EQ(Slurp(kBodyFile), "one\r\ntwo\r\nthree\r\none\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(t.messages, (std::vector<std::string>{"File news.txt Succesfully Imported!",
                                                  "File NEWS.TXT Succesfully Imported!"}));
}

TEST_F(Body, ImportsThatAddNothing) {
  std::filesystem::create_directory("folder");
  Spit("empty.txt", "");
  std::filesystem::create_symlink(kBodyFile, "link.txt");
  struct Case {
    std::string name, message;
  } cases[] = {
      {"", ""},
      {"     ", ""},
      {"empty.txt", "File empty.txt Succesfully Imported!"},
      {"missing.txt", "File missing.txt Not Found!"},
      {"folder", "File folder Not Found!"},
      {kBodyFile, std::string("File ") + kBodyFile + " Is The Body Itself - Not Imported!"},
      {"./tessera2.dta", "File ./tessera2.dta Is The Body Itself - Not Imported!"},
      {"link.txt", "File link.txt Is The Body Itself - Not Imported!"},
  };
  for (const auto& c : cases) {
    Spit(kBodyFile, "body\r\n");
    TestProgram t;
    ImportFile(t.program, c.name);
    EXPECT_EQ(Slurp(kBodyFile), "body\r\n") << c.name;
    EXPECT_EQ(t.program.bulletin.Modified, 0) << c.name;
    EXPECT_EQ(t.messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
}

}  // namespace
}  // namespace tk
