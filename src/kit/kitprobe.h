// The tests' way into the kit's rooms, beside the front the program talks to: windows opened
// on a handle of the test's choosing, a window's cells and form as the rooms hold them, the
// composed screen, forms and stored screens given as records instead of files. The tests, the
// fuzz targets and the benchmarks include it; the program does not.
#pragma once
#include <string>
#include <vector>

#include "kit/kit.h"

namespace tk {

class KitProbe {
 public:
  explicit KitProbe(Kit& kit) : kit_(kit) {}

  WindowStack& windows() { return kit_.windows_; }
  FormEngine& forms() { return kit_.forms_; }

  // ---- windows
  int FreeWindowHandle() const { return kit_.windows_.FreeHandle(); }
  void OpenWindow(int h, int rows, int cols, int attr, int border, int shadow, int effect,
                  int options) {
    kit_.windows_.Open(h, rows, cols, attr, border, shadow, effect, options);
  }
  void CloseWindow(int h) { kit_.windows_.Close(h); }
  int CurrentWindow() const { return kit_.windows_.Current(); }
  Window* GetWindow(int h) { return kit_.windows_.Get(h); }
  // The items of window h's form, to be changed in place; h must be open.
  std::vector<FormItem>& FormItems(int h) { return kit_.windows_.Get(h)->items_; }
  void PrintAt(int row, int col, int attr, const std::string& text) {
    kit_.windows_.PrintAt(row, col, attr, text);
  }

  // The composed screen, as the backend last got it.
  const std::vector<Cell>& Composed() {
    kit_.events_.Compose();
    return kit_.screen_.Cells();
  }

  // ---- forms and stored screens from records
  Result<> LoadFormRecords(int window, const std::vector<FormItemRecord>& items) {
    return kit_.forms_.LoadRecords(window, items);
  }
  void SetListBoxItems(std::vector<std::string> items) {
    kit_.forms_.SetListBoxItems(std::move(items));
  }
  // Stored screen topic of the help file as a new current window, left open: its handle, or
  // the failure when nothing was read.
  Result<int> ShowHelp(int topic, const HelpRecord& record) { return kit_.ShowHelp(topic, record); }
  int ShowScreen(const StoredScreen& screen, int mode = 2) {
    return kit_.help_.ShowScreen(screen, mode);
  }

 private:
  Kit& kit_;
};

}  // namespace tk
