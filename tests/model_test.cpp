/*
 * Checks how CleanText turns raw text into a trimmed string, and which values a
 * default-constructed Settings and Bulletin hold.
 */
#include <gtest/gtest.h>

#include "document/bulletin.h"

namespace tk {
TEST(CleanText, ReplacesNulsAndTrimsBlanks) {
  // The explicit length 7 carries the NUL and what follows into the string; without it the text
  // would end at "  a".
  EXPECT_EQ(CleanText(std::string("  a\0b  ", 7)), "a b");
  EXPECT_EQ(CleanText("    "), "");
  EXPECT_EQ(CleanText(std::string("\0\0", 2)), "");
}
TEST(Settings, StartValuesOfAnEmptyConfiguration) {
  Settings s;
  EXPECT_EQ(s.HeaderDefaults.TextColor, 14);
  EXPECT_EQ(s.HeaderDefaults.FillChar, 177);
  EXPECT_EQ(s.HeaderDefaults.Lines[0], std::string(70, ' '));
  EXPECT_EQ(s.Directories[8], std::string(60, ' '));
  EXPECT_EQ(s.ColorExt, "BBS");
  EXPECT_EQ(s.EditorCommand, "TED");
  Bulletin b;
  EXPECT_EQ(b.Name, "NONE");
  EXPECT_EQ(b.ColorMode, 'Y');
}
}  // namespace tk
