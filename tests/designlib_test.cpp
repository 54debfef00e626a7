#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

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
  static DesignList ListOf(const std::vector<long long>& records) {
    DesignList list;
    for (long long r : records) list.Add(r);
    return list;
  }
  // The records of a list, position by position.
  static std::vector<long long> Records(const DesignList& list) {
    std::vector<long long> records;
    for (int p = 1; p <= list.count(); ++p) records.push_back(list.RecordAt(p));
    return records;
  }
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
    std::vector<long long> header, footer;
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
    EXPECT_EQ(Records(header), c.header);
    EXPECT_EQ(Records(footer), c.footer);
    if (c.header.empty()) continue;
    DesignDescriptions descriptions(header);
    for (size_t p = 0; p < c.header.size(); ++p)
      EXPECT_EQ(descriptions.At(static_cast<int>(p + 1)),
                Blank(' ', "Design " + std::to_string(c.header[p])).Description);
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

// Lookups on a library of kinds "HF H" (records 1-4): the header list holds 1, 3, 4. A list
// that names records after the fourth is the index of a library that was cut short after it.
TEST_F(DesignLibrary, LookupFallsBackAndWritesTheNumberBack) {
  WriteLibrary("HF H");
  DesignList header, footer;
  ASSERT_TRUE(BuildDesignIndex(header, footer).ok());
  struct Case {
    std::vector<long long> records;  // the list's record numbers
    char kind;
    int16_t number;
    int fallback;
    std::string row;  // record drawn
    int16_t numberAfter;
  } cases[] = {
      {{1, 3, 4}, 'H', 3, 2, "4", 3},    // plain hit
      {{1, 3, 9}, 'H', 3, 2, "3", 2},    // record beyond the file: position 2
      {{3, 9, 10}, 'H', 3, 2, "2", 2},   // position 2 beyond the file as well: record 2
      {{9}, 'H', 1, 1, "2", 1},          // browsers: position 1, itself out of range: record 2
      {{1, 3, 4}, 'H', 7, 2, "3", 2},    // position beyond the list
      {{1, 3, 4}, 'H', 0, 1, "1", 1},    // position 0, browser fall-back
      {{1, 3, 4}, 'H', -3, 2, "3", 2},   // negative position
      {{1, 2, 4}, 'H', 2, 2, "2", 2},    // record 2 is a footer, drawn as record 2 anyway
      {{1, 2}, 'F', 1, 2, "2", 1},       // header record in a footer box: record 2
      {{2, 4}, 'f', 2, 2, "2", 2},       // lower-case kind asked for
      {{4}, 'H', 5, 2, "2", 2},          // list too short for the fall-back: record 2
      {{}, 'F', 1, 2, "2", 2},           // empty list: record 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("number " + std::to_string(c.number) + " kind " + c.kind);
    int16_t number = c.number;
    const DesignRecord d = LookupDesign(ListOf(c.records), c.kind, number, c.fallback);
    EXPECT_EQ(RowOf(d), c.row);
    EXPECT_EQ(number, c.numberAfter);
  }
}

// The library the lists were read from is held open; cut short in place meanwhile, a lookup of a
// record it no longer holds falls back as for any record outside the file, and one it still
// holds is drawn as ever.
TEST_F(DesignLibrary, AHeldLibraryCutShortFallsBackOnWhatItStillHolds) {
  WriteLibrary("HH H");
  DesignList header, footer;
  ASSERT_TRUE(BuildDesignIndex(header, footer).ok());  // header list: records 1-4
  std::filesystem::resize_file(kLibraryFile, 3 * kDesignRecordSize);
  struct Case {
    int16_t number;
    std::string row;
    int16_t numberAfter;
  } cases[] = {{4, "2", 2}, {3, "3", 3}, {1, "1", 1}};
  for (const auto& c : cases) {
    int16_t number = c.number;
    EXPECT_EQ(RowOf(LookupDesign(header, 'H', number, 2)), c.row) << c.number;
    EXPECT_EQ(number, c.numberAfter) << c.number;
  }
}

TEST_F(DesignLibrary, NoRecordToFallBackOnGivesAnEmptyDesign) {
  WriteLibrary("F");
  DesignList list;  // empty header list
  int16_t number = 1;
  DesignRecord d = LookupDesign(list, 'H', number, 2);
  EXPECT_EQ(number, 2);
  for (int16_t kind : d.RowKind) EXPECT_EQ(kind, 0);
  list = DesignList{1};  // a footer record looked up as a header, no record 2
  number = 1;
  d = LookupDesign(list, 'H', number, 2);
  EXPECT_EQ(number, 1);
  for (int16_t kind : d.RowKind) EXPECT_EQ(kind, 0);

  WriteLibrary("");
  number = 1;
  d = LookupDesign(list, 'H', number, 2);
  for (int16_t kind : d.RowKind) EXPECT_EQ(kind, 0);
}

// Runs of one kind longer than the index's 64-record words, so that a list has words without
// an entry of its own: every position finds the record a walk over the kind letters finds.
TEST_F(DesignLibrary, EveryPositionFindsItsRecord) {
  std::string kinds = std::string(150, 'F') + std::string(3, 'h') + std::string(200, 'H') + "f ";
  uint32_t seed = 7;
  for (int r = 0; r < 400; ++r) {
    seed = seed * 1103515245u + 12345u;
    kinds += "HF hf"[(seed >> 16) % 5];
  }
  WriteLibrary(kinds);
  DesignList header, footer;
  ASSERT_TRUE(BuildDesignIndex(header, footer).ok());
  std::vector<long long> inHeader, inFooter;
  for (size_t r = 0; r < kinds.size(); ++r) {
    const char kind = UpperChar(kinds[r]);
    if (kind != 'F') inHeader.push_back(static_cast<long long>(r + 1));
    if (kind != 'H') inFooter.push_back(static_cast<long long>(r + 1));
  }
  EXPECT_EQ(Records(header), inHeader);
  EXPECT_EQ(Records(footer), inFooter);
  EXPECT_EQ(header.RecordAt(0), 0);
  EXPECT_EQ(header.RecordAt(header.count() + 1), 0);
  EXPECT_THROW(header.Add(inHeader.back()), std::invalid_argument) << "records come in order";
}

// Record numbers past 32767: a header position a bulletin can name finds a record beyond them,
// and so does a footer position beyond them. The file is sparse: the records not written are
// zeros, of neither kind.
TEST_F(DesignLibrary, ALargeLibraryFindsItsRecordsByPosition) {
  constexpr long long kRecords = 40000, kFar = 32800;
  std::string footers;
  for (int r = 1; r <= 40; ++r) footers += SerializeDesignRecord(Blank('F', "Footer"));
  WriteBytes(kLibraryFile, footers);
  std::filesystem::resize_file(kLibraryFile, kRecords * kDesignRecordSize);
  {
    DesignRecord far = Blank('H', "Far header");
    SetRow(far, 1, 1, std::to_string(kFar), Markers({}));
    DesignRecord last = Blank('F', "Last footer");
    SetRow(last, 1, 1, std::to_string(kRecords), Markers({}));
    std::fstream f(kLibraryFile, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((kFar - 1) * kDesignRecordSize);
    f << SerializeDesignRecord(far);
    f.seekp((kRecords - 1) * kDesignRecordSize);
    f << SerializeDesignRecord(last);
  }
  DesignList header, footer;
  ASSERT_TRUE(BuildDesignIndex(header, footer).ok());
  ASSERT_EQ(header.count(), kRecords - 41);
  ASSERT_EQ(footer.count(), kRecords - 1);

  const int16_t position = kFar - 40;  // the 40 footers come first
  int16_t number = position;
  EXPECT_EQ(RowOf(LookupDesign(header, 'H', number, 2)), std::to_string(kFar));
  EXPECT_EQ(number, position);
  EXPECT_EQ(DesignDescriptions(header).At(position), Blank(' ', "Far header").Description);
  EXPECT_EQ(footer.RecordAt(footer.count()), kRecords);
  EXPECT_EQ(DesignDescriptions(footer).At(footer.count()), Blank(' ', "Last footer").Description);
}

// A run that draws two designs near the start of a large library reads a block of the library
// for each list and the two records, not the whole file; a list's count reads it to the end.
TEST_F(DesignLibrary, ALargeLibraryIsReadOnlyAsFarAsThePositionsAskedFor) {
  constexpr long long kRecords = 10000;
  WriteBytes(kLibraryFile, SerializeDesignRecord(Blank('H', "Header")) + SerializeDesignRecord(Blank('F', "Footer")));
  std::filesystem::resize_file(kLibraryFile, kRecords * kDesignRecordSize);
  int reads = 0;
  SetFaultHook([&](FileOp op, const std::string& path) {
    if (op == FileOp::Read && path.find(kLibraryFile) != std::string::npos) ++reads;
    return 0;
  });
  DesignList header, footer;
  ASSERT_TRUE(BuildDesignIndex(header, footer).ok());
  int16_t h = 3, f = 1;
  (void)LookupDesign(header, 'H', h, 2);
  EXPECT_EQ(h, 3) << "position 3 is in the list";
  EXPECT_EQ(LookupDesign(footer, 'F', f, 2).Description, Blank(' ', "Footer").Description);
  EXPECT_LE(reads, 4);
  EXPECT_EQ(header.count(), kRecords - 1);
  EXPECT_EQ(footer.count(), kRecords - 1);
  EXPECT_GT(reads, 100);
  SetFaultHook(nullptr);
}

TEST_F(DesignLibrary, ADescriptionThatCannotBeReadNamesTheFileAndTheReason) {
  WriteLibrary("HHH");
  DesignList header, footer;
  ASSERT_TRUE(BuildDesignIndex(header, footer).ok());
  DesignDescriptions descriptions(header);
  WriteBytes(kLibraryFile, ReadBytes(kLibraryFile).substr(0, 2 * kDesignRecordSize));
  EXPECT_EQ(descriptions.At(2), Blank(' ', "Design 2").Description);
  try {
    (void)descriptions.At(3);
    ADD_FAILURE() << "record 3 was read from a file of two records";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file, kLibraryFile);
    EXPECT_EQ(e.reason, "the file ends early");
  }
  EXPECT_THROW((void)descriptions.At(4), std::out_of_range) << "position 4 is outside the list";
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
