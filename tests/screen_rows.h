// A screen region as rows of UTF-8, so that a test states a box the way it looks:
// EXPECT_EQ(ScreenRows(screen, 2, 1, 2, 4), Rows{"┌──┐", "│ab│"}).
#pragma once
#include <string>
#include <vector>

#include "services/cp437.h"
#include "kit/scripted.h"

namespace tk::testing {

using Rows = std::vector<std::string>;

inline Rows ScreenRows(const ScriptedBackend& screen, int row, int col, int rows, int cols) {
  Rows out;
  for (int r = row; r < row + rows; ++r) out.push_back(Cp437ToUtf8(screen.Text(r, col, cols)));
  return out;
}

}  // namespace tk::testing
