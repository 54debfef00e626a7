// The README's lists of error and location numbers are the program's table, row for row.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "services/errors.h"

namespace tk {
namespace {

using Rows = std::vector<std::pair<int, std::string>>;

// The numbered rows ("| 53 | file not found |") of the README section headed title.
Rows ReadmeRows(const std::string& title) {
  std::ifstream in(std::string(TK_SOURCE_DIR) + "/README.md");
  Rows rows;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // Any heading, deeper ones included, ends the section, and only an exact third-level match
    // opens it.
    if (line.starts_with("#")) {
      inside = line == "### " + title;
      continue;
    }
    if (!inside || !line.starts_with("| ")) continue;
    // For "| 53 | file not found |" bar is 4, so the number is the 2 characters from 2 and the
    // sentence the 14 from 7, short of the closing " |".
    const size_t bar = line.find(" | ", 2);
    if (bar == std::string::npos || !line.ends_with(" |")) continue;
    const std::string number = line.substr(2, bar - 2);
    // Drops the column titles and dashes, on which std::stoi would throw.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
    rows.emplace_back(std::stoi(number), line.substr(bar + 3, line.size() - 2 - (bar + 3)));
  }
  return rows;
}

// Puts the program's table in the shape ReadmeRows returns, so the two compare directly.
Rows TableRows(std::span<const NumberedSentence> table) {
  Rows rows;
  for (const NumberedSentence& e : table) rows.emplace_back(e.number, std::string(e.sentence));
  return rows;
}

TEST(ErrorTable, TheReadmeListsEveryNumberWithItsSentence) {
  const std::pair<const char*, Rows> sections[] = {{"Error numbers", TableRows(ErrorNumbers())},
                                                   {"Location numbers", TableRows(LocationNumbers())}};
  for (const auto& [title, table] : sections) {
    SCOPED_TRACE(title);
    const Rows readme = ReadmeRows(title);
    // An unopened README or a changed heading also yields no rows; the assertion then ends the
    // test before the next section.
    ASSERT_FALSE(readme.empty()) << "README.md has no table under \"### " << title << "\"";
    // Vector equality makes order, repeats and exact wording count.
    EXPECT_EQ(readme, table);
  }
}

TEST(ErrorTable, ASentenceIsFoundByItsNumber) {
  EXPECT_EQ(ErrorSentence(kErrPathNotFound), "path not found");
  EXPECT_EQ(LocationSentence(loc::kOutputWrite), "output writer: creating or writing a display file");
  // A number in neither table gives an empty sentence.
  for (int unknown : {-1, 1, 100, 999}) {
    EXPECT_EQ(ErrorSentence(unknown), "") << unknown;
    EXPECT_EQ(LocationSentence(unknown), "") << unknown;
  }
}

}  // namespace
}  // namespace tk
