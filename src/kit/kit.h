// The text-window kit. Its rooms, as Turbo Vision has them, each hold their own state:
//   Compositor   (compositor.h)  the base layer and the composed screen shown to the backend
//   WindowStack  (windows.h)     the 30 window handles, their z-order and the current window
//   MenuBar      (menubar.h)     the bar, its pull-downs and the entry chosen last
//   FormEngine   (formengine.h)  forms in windows, bound to the program's variables
//   Dialogs      (dialogs.h)     message box, pick list, file picker, colour picker, input line
//   HelpViewer   (helpviewer.h)  stored help screens, the help page and the current topic
//   Dispatcher   (events.h)      input to the rooms, and the rooms' layers onto the screen
// Kit is the front the program talks to: it owns the rooms, wires each to the few it needs and
// forwards the calls, so a caller never has to know which room answers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/apifile.h"
#include "kit/cells.h"
#include "kit/compositor.h"
#include "kit/dialogs.h"
#include "kit/events.h"
#include "kit/formengine.h"
#include "kit/helpviewer.h"
#include "kit/lineedit.h"
#include "kit/menubar.h"
#include "kit/modal.h"
#include "services/result.h"
#include "kit/windows.h"

namespace tk {

class KitProbe;

class Kit : public InputSource {
 public:
  explicit Kit(Backend& backend);
  ~Kit() override;
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  Backend& backend() { return backend_; }

  // ---- start-up
  void KitInit();
  void SetIdleTicks(int ticks) { events_.SetIdleTicks(ticks); }
  // Shadows take attribute attr; charMode -1 keeps the characters beneath.
  void SetShadowStyle(int attr, int charMode) { screen_.SetShadowStyle(attr, charMode); }
  void SetMenuOptions(int hotChoosesAtOnce, int keepOpen) {
    menus_.SetOptions(hotChoosesAtOnce, keepOpen);
  }
  // where 0: the screen. The clock shows hh:mm:ss at row, col while GetEvent waits.
  void SetClock(int /*where*/, int row, int col, int attr, bool on) {
    events_.SetClock(row, col, attr, on);
  }
  bool MouseReset() { return backend_.MouseAvailable(); }
  void Tone() { backend_.Beep(); }
  // The /S word: the program shows it on the status line; the kit itself has no use for it.
  int SnowCheck() const { return snowCheck_; }
  void SetSnowCheck(int on) { snowCheck_ = on; }

  // ---- windows
  int OpenFreeWindow(int rows, int cols, int attr, int border, int shadow, int effect,
                     int options) {
    return windows_.OpenFree(rows, cols, attr, border, shadow, effect, options);
  }
  void ShowWindow(int h, int row, int col, int height, int width) {
    windows_.Show(h, row, col, height, width);
  }
  void SelectWindow(int h) { windows_.Select(h); }
  void SetWindowTitle(int place, const std::string& text) { windows_.SetTitle(place, text); }
  void RedrawScreen() { events_.Redraw(); }
  void PrintAtWindowColor(int row, int col, const std::string& text) {
    windows_.PrintAtWindowColor(row, col, text);
  }
  void HomeCursor() { windows_.HomeCursor(); }
  void SetWindowColor(int fg, int bg) { windows_.SetColor(fg, bg); }
  void SetWindowAttr(int attr) { windows_.SetAttr(attr); }
  void LocateCursor(int row, int col) { windows_.LocateCursor(row, col); }
  void PrintAtCursor(const std::string& text) { windows_.PrintAtCursor(text); }
  void NewLine() { windows_.NewLine(); }

  // ---- screen (base layer)
  void FillRect(int row, int col, int rows, int cols, int attr, uint8_t ch) {
    screen_.FillRect(row, col, rows, cols, attr, ch);
  }
  void WriteDirect(int row, int col, int attr, const std::string& text) {
    screen_.WriteDirect(row, col, attr, text);
  }
  // Clears the base layer and takes every window off the screen.
  void ClearScreen(int attr);

  // ---- menus
  // Loads menu set of file (part -1: the bar's appearance record); a failure (kErrFileNotFound
  // for the file, kErrBadRecord for the entry) leaves the menus as they were.
  Result<> LoadMenu(const std::string& file, int set, int part);
  void LoadMenuRecords(const MenuLook& look, const std::vector<MenuRecord>& menus) {
    menus_.LoadRecords(look, menus);
  }
  void MenuBarOn() { menus_.On(); }
  void MenuBarOff() { menus_.Off(); }
  void MenuBarCommand(int code, MenuVerb verb) { menus_.Command(code, verb); }
  int LastMenuCode() const { return menus_.LastCode(); }
  int CurrentHelpTopic() const { return help_.Topic(); }
  void SetCurrentHelpTopic(int topic) { help_.SetTopic(topic); }

  // ---- events
  int GetEvent() override { return events_.GetEvent(); }
  int BoundCode() const { return events_.BoundCode(); }
  void BindKey(int code, const std::string& keyString) { events_.BindKey(code, keyString); }
  InputEvent NextInput() override { return events_.NextInput(); }

  // ---- forms
  Result<> LoadForm(const std::string& file, int form, int window) {
    return forms_.Load(file, form, window);
  }
  void BindFormData(int window, void* block, size_t size) { forms_.Bind(window, block, size); }
  void SetFormEnterExits(int on) { forms_.SetEnterExits(on); }
  void GotoField(int item) { forms_.GotoField(item); }
  // Shows the bound values afresh in the current window's form.
  void ShowFormFields();
  int CurrentField() const { return forms_.CurrentField(); }
  void SetPicture(int type, const std::string& picture) { forms_.SetPicture(type, picture); }

  // ---- dialogs
  int MessageBox(int row, int col, int attr, int hotAttr, const std::string& text,
                 const std::string& b1, char h1, const std::string& b2 = "", char h2 = 0,
                 const std::string& b3 = "", char h3 = 0) {
    return dialogs_.MessageBox(row, col, attr, hotAttr, text, b1, h1, b2, h2, b3, h3);
  }
  int PickList(int row, int col, int height, int width, int mode, int selection,
               const std::vector<std::string>& items) {
    return dialogs_.PickList(row, col, height, width, mode, selection, items);
  }
  int PickList(int row, int col, int height, int width, int mode, int selection, int count,
               const std::function<std::string(int)>& entry) {
    return dialogs_.PickList(row, col, height, width, mode, selection, count, entry);
  }
  std::string PickFile(int row, int col, int attr, int hotAttr, int barAttr,
                       const std::string& path, const std::string& mask,
                       const std::string& title) {
    return dialogs_.PickFile(row, col, attr, hotAttr, barAttr, path, mask, title);
  }
  bool PickColor(int row, int col, int attr, int16_t& value, const std::string& title, int border,
                 int shadow, const std::string& purpose = "") {
    return dialogs_.PickColor(row, col, attr, value, title, border, shadow, purpose);
  }
  int InputLine(int row, int col, int attr, std::string& text, int mode) {
    return dialogs_.InputLine(row, col, attr, text, mode);
  }

  // ---- help
  // Form number's stored screen of the help file, opened as the current window for as long as
  // the answer lives; the window that was current before is current again afterwards. False
  // when the screen is missing or every handle is in use.
  ModalWindow OpenForm(int number, const HelpRecord& record);
  // The help page of topic, opened the same way; ContextHelp then runs it.
  ModalWindow OpenHelpPage(int topic, const HelpRecord& record);
  void ContextHelp() { help_.ContextHelp(); }

 private:
  friend class KitProbe;
  WindowStack& Windows() override { return windows_; }
  // Opens stored screen topic of the help file as a new current window: its handle, 0 when
  // every handle is in use; the failure when nothing was read.
  Result<int> ShowHelp(int topic, const HelpRecord& record);
  // A stored screen of the help file as a modal window over the current one.
  ModalWindow OpenStoredScreen(int number, const HelpRecord& record);

  Backend& backend_;
  // What the line editors share, then the rooms in the order they need each other.
  lineedit::Mode typing_;
  Compositor screen_;
  WindowStack windows_;
  HelpViewer help_;
  MenuBar menus_;
  FormEngine forms_;
  Dispatcher events_;
  Dialogs dialogs_;
  int snowCheck_ = 0;
};

}  // namespace tk
