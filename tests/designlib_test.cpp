#include <gtest/gtest.h>

#include "document/designlib.h"
#include "render_fixture.h"

namespace tk {
namespace {

using testing::At;
using testing::Blank;
using testing::Markers;
using testing::SetRow;

class DesignLibrary : public testing::InTempFolder {
 protected:
  // Writes a library whose records carry the given kind letters; record r is described
  // as "Design r" and has one kind-1 row whose template is the record number.
  static void WriteLibrary(const std::string& kinds) {
    std::string bytes;
    for (size_t r = 0; r < kinds.size(); ++r) {
      DesignRecord d = Blank(kinds[r], "Design " + std::to_string(r + 1));
      SetRow(d, 1, 1, std::to_string(r + 1), Markers({}));
      bytes += SerializeDesignRecord(d);
    }
    WriteBytes(kLibraryFile, bytes);
  }
  static std::string RowOf(const DesignRecord& d) { return TrimRight(d.Template[0]); }
};

TEST(DesignRecordBytes, FieldsSitAtTheirOffsets) {
  DesignRecord d = Blank('h', "Double frame");
  SetRow(d, 2, 2, "#~~#", Markers({At(1), '1', At(2), '~', At(3)}));
  SetRow(d, 6, -1, "cont", Markers({}));
  const std::string bytes = SerializeDesignRecord(d);
  ASSERT_EQ(bytes.size(), 714u);
  EXPECT_EQ(bytes.substr(0, 50), testing::Blank(' ', "Double frame").Description);
  EXPECT_EQ(bytes.substr(130, 4), "#~~#");
  EXPECT_EQ(bytes.substr(450, 4), "cont");
  EXPECT_EQ(bytes.substr(552, 2), std::string("\x02\x00", 2));
  EXPECT_EQ(bytes.substr(554, 20), d.Markers[1]);
  EXPECT_EQ(bytes.substr(640, 2), "\xFF\xFF");
  EXPECT_EQ(bytes[662], 'h');
  EXPECT_EQ(bytes.substr(663), std::string(51, ' '));

  const DesignRecord back = ParseDesignRecord(bytes).value();
  EXPECT_EQ(back.RowKind[1], 2);
  EXPECT_EQ(back.RowKind[5], -1);
  EXPECT_EQ(back.Markers[1], d.Markers[1]);
  EXPECT_EQ(SerializeDesignRecord(back), bytes);
}

TEST_F(DesignLibrary, IndexesByKindLetterInAnyCase) {
  struct Case {
    std::string kinds;
    std::vector<int16_t> header, footer;
    std::string message = "";
  } cases[] = {
      {"HF ", {1, 3}, {2, 3}},
      {"hf ", {1, 3}, {2, 3}},
      {"FxHh", {2, 3, 4}, {1, 2}},
      // Without a single design every box would be empty and every design number rewritten.
      {"", {}, {}, "TESSERA2.TDL Holds No Designs!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("kinds \"" + c.kinds + "\"");
    WriteLibrary(c.kinds);
    DesignList header, footer;
    EXPECT_EQ(BuildDesignIndex(header, footer).errorMessage(), c.message);
    EXPECT_EQ(header.RecordNumbers, c.header);
    EXPECT_EQ(footer.RecordNumbers, c.footer);
    ASSERT_EQ(header.Descriptions.size(), c.header.size());
    for (size_t p = 0; p < c.header.size(); ++p)
      EXPECT_EQ(header.Descriptions[p], Blank(' ', "Design " + std::to_string(c.header[p])).Description);
  }
}

TEST_F(DesignLibrary, LengthNotAWholeNumberOfRecordsIsCorrupt) {
  WriteBytes(kLibraryFile, std::string(715, ' '));
  DesignList header, footer;
  EXPECT_EQ(BuildDesignIndex(header, footer).errorMessage(), "Corrupt Header File");
}

TEST_F(DesignLibrary, MissingLibraryIsAFileError) {
  DesignList header, footer;
  EXPECT_THROW((void)BuildDesignIndex(header, footer), FileError);
  int16_t d = 1;
  EXPECT_THROW(LookupDesign(header, 'H', d, 2), FileError);
}

// Lookups on a library of kinds "HF H" (records 1-4): the header list holds 1, 3, 4.
TEST_F(DesignLibrary, LookupFallsBackAndWritesTheNumberBack) {
  WriteLibrary("HF H");
  DesignList header, footer;
  ASSERT_TRUE(BuildDesignIndex(header, footer).ok());
  struct Case {
    std::vector<int16_t> records;  // the list's record numbers
    char kind;
    int16_t number;
    int fallback;
    std::string row;  // record drawn
    int16_t numberAfter;
  } cases[] = {
      {{1, 3, 4}, 'H', 3, 2, "4", 3},    // plain hit
      {{0, 3, 4}, 'H', 1, 2, "3", 2},    // record number 0: position 2
      {{9, 3, 4}, 'H', 1, 2, "3", 2},    // record beyond the file
      {{9, 3, 4}, 'H', 1, 1, "2", 1},    // browsers: position 1, itself out of range: record 2
      {{1, 3, 4}, 'H', 7, 2, "3", 2},    // position beyond the list
      {{1, 3, 4}, 'H', 0, 1, "1", 1},    // position 0, browser fall-back
      {{1, 3, 4}, 'H', -3, 2, "3", 2},   // negative position
      {{1, 2, 4}, 'H', 2, 2, "2", 2},    // record 2 is a footer, drawn as record 2 anyway
      {{2, 1}, 'F', 2, 2, "2", 2},       // header record in a footer box: record 2
      {{2, 4}, 'f', 2, 2, "2", 2},       // lower-case kind asked for
      {{4}, 'H', 5, 2, "2", 2},          // list too short for the fall-back: record 2
      {{}, 'F', 1, 2, "2", 2},           // empty list: record 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("number " + std::to_string(c.number) + " kind " + c.kind);
    DesignList list;
    list.RecordNumbers = c.records;
    list.Descriptions.assign(c.records.size(), std::string(50, ' '));
    int16_t number = c.number;
    const DesignRecord d = LookupDesign(list, c.kind, number, c.fallback);
    EXPECT_EQ(RowOf(d), c.row);
    EXPECT_EQ(number, c.numberAfter);
  }
}

TEST_F(DesignLibrary, NoRecordToFallBackOnGivesAnEmptyDesign) {
  WriteLibrary("F");
  DesignList list;  // empty header list
  int16_t number = 1;
  DesignRecord d = LookupDesign(list, 'H', number, 2);
  EXPECT_EQ(number, 2);
  for (int16_t kind : d.RowKind) EXPECT_EQ(kind, 0);
  list.RecordNumbers = {1};  // a footer record looked up as a header, no record 2
  list.Descriptions = {std::string(50, ' ')};
  number = 1;
  d = LookupDesign(list, 'H', number, 2);
  EXPECT_EQ(number, 1);
  for (int16_t kind : d.RowKind) EXPECT_EQ(kind, 0);

  WriteLibrary("");
  number = 1;
  d = LookupDesign(list, 'H', number, 2);
  for (int16_t kind : d.RowKind) EXPECT_EQ(kind, 0);
}

TEST_F(DesignLibrary, ReadsEveryWholeRecord) {
  WriteLibrary("HF ");
  WriteBytes(kLibraryFile, ReadBytes(kLibraryFile) + "xx");
  const auto all = ReadDesignFile(kLibraryFile);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(RowOf(all[2]), "3");
  EXPECT_EQ(all[1].Kind, 'F');
}

}  // namespace
}  // namespace tk
