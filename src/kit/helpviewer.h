// The help viewer: stored screens of the help file opened as windows, the help page's own loop,
// and the topic F1 asks for. The menu bar and the forms set the topic as the operator moves; the
// viewer is the one place that holds it.
#pragma once
#include <cstdint>
#include <string>

#include "kit/apifile.h"
#include "services/result.h"

namespace tk {

class InputSource;
class WindowStack;

// Parameters of ShowHelp.
struct HelpRecord {
  int16_t displayMode = 2;
  int16_t perTopicFiles = 0;
  std::string file = "TESSERA2.HLP";
  std::string directory;
  std::string extension = ".TK2";
};

class HelpViewer {
 public:
  HelpViewer(WindowStack& windows, InputSource& input);

  // Opens stored screen topic of the help file as a new current window: its handle, 0 when
  // every handle is in use; the failure (kErrFileNotFound for the file, kErrBadRecord for the
  // screen) when nothing was read.
  Result<int> Show(int topic, const HelpRecord& record);
  // Opens a decoded stored screen as a new current window (mode 2 marks help pages); its handle.
  int ShowScreen(const StoredScreen& screen, int mode);
  // Runs the current help window as a help page and closes it.
  void ContextHelp();

  // The help topic of the focused item while a form's window is current, otherwise that of the
  // highlighted menu entry (0 when none). A form's topics leave with its window: F1 after it
  // was closed asks for the page of what is current now, not of a field that is gone.
  int Topic() const;
  void SetTopic(int topic) { topic_ = topic; }

 private:
  WindowStack& windows_;
  InputSource& input_;
  int topic_ = 0;
};

}  // namespace tk
