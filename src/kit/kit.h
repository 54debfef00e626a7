// The text-window kit: virtual screen, windows, compositor, events, menus, forms, dialogs, help.
#pragma once
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/apifile.h"
#include "kit/cells.h"

namespace tk {

// What a terminal (or the scripted test screen) provides to the kit.
class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the composed screen (rows x cols cells, row order) with the cursor.
  virtual void Present(const std::vector<Cell>& cells, int rows, int cols, int cursorRow,
                       int cursorCol, bool cursorVisible) = 0;
  // Waits up to timeoutMs for input; false when the time ran out.
  virtual bool Poll(InputEvent& event, int timeoutMs) = 0;
  virtual void Beep() = 0;
  // Hands the terminal to an outside program and takes it back.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // While suspended: writes a line on the plain screen (after clearing it when asked), and
  // waits for one key there, so the output of an outside program stays until it is read.
  virtual void ShowPlain(const std::string& /*line*/, bool /*clearFirst*/) {}
  virtual void WaitForKey() {}
  virtual bool MouseAvailable() = 0;
  virtual std::time_t Now() = 0;
};

// Parameters of ShowHelp.
struct HelpRecord {
  int16_t displayMode = 2;
  int16_t perTopicFiles = 0;
  std::string file = "TESSERA2.HLP";
  std::string directory;
  std::string extension = ".TK2";
};

// Window option bits.
namespace wopt {
constexpr int CloseBox = 1, Resizable = 2, Movable = 4, VScroll = 8, HScroll = 16,
              MouseActive = 64, NoBorder = 128, CloseBoxCloses = 512, HelpWindow = 4096;
}

// Event codes of GetEvent().
namespace ev {
constexpr int Key = 1, FormButton = 12, Menu = 14, Enter = 15, Esc = 16, Idle = 17, F1 = 18,
              Bound = 19, Left = 101, Right = 102, Up = 103, Down = 104, PgUp = 105, PgDn = 106,
              Home = 107, End = 108, Ins = 109, Del = 110, CtrlHome = 111, CtrlEnd = 112,
              RightButton = 200, WindowClosed = 21;
}

// A form item at run time: its record plus the kit's working state.
struct FormItem {
  FormItemRecord rec;
  std::string edit;        // text being edited in an entry field
  int cursor = 0;          // cursor position in edit
  bool dirty = false;      // edit differs from the bound value
  bool fresh = false;      // focus just arrived: the first key typed into a number replaces it
  int groupIndex = 0;      // number within its group (option buttons, push buttons, check boxes)
};

struct Window {
  bool open = false;
  bool shown = false;
  int rows = 0, cols = 0;  // text buffer size
  std::vector<Cell> buf;
  int attr = 7;
  int border = 0, shadow = 0, effect = 0, options = 0;
  int row = 1, col = 1;         // screen position of the top-left corner (border included)
  int height = 0, width = 0;    // visible text area
  int topRow = 1, leftCol = 1;  // first buffer row and column shown
  int curRow = 1, curCol = 1;
  int color = 7;
  std::array<std::string, 7> titles;  // places 1-6
  // Form bound to the window.
  std::vector<FormItem> items;
  uint8_t* block = nullptr;
  size_t blockSize = 0;
  int focus = -1;  // index into items
  bool hasForm() const { return !items.empty(); }
  bool bordered() const { return border != 0 && !(options & wopt::NoBorder); }
  Cell& at(int r, int c) { return buf[static_cast<size_t>((r - 1) * cols + (c - 1))]; }
};

// Thrown by a backend's Poll when it has no further input to give. It is no failure of the
// command that waited, so no command handler takes it: it passes up to whoever drives the input.
struct InputStopped {};

// The terminal's input has ended for good: the line hung up without the signal reaching the
// program, or the input is at its end. Nobody is left to answer, so the program ends in order
// instead of waiting on input that cannot come.
struct InputEnded : InputStopped {};

// A form item of a data type the kit does not know: the program prints "TYPE Error" and ends.
class FormTypeError : public std::exception {
 public:
  const char* what() const noexcept override { return "TYPE Error"; }
};

class Kit {
 public:
  explicit Kit(Backend& backend);
  ~Kit();
  Backend& backend() { return backend_; }

  // ---- start-up
  void KitInit();
  void SetIdleTicks(int ticks) { idleTicks_ = ticks; }
  // Shadows take attribute attr; charMode -1 keeps the characters beneath.
  void SetShadowStyle(int attr, int charMode) { shadowAttr_ = attr; shadowChar_ = charMode; }
  void SetMenuOptions(int hotChoosesAtOnce, int keepOpen);
  // where 0: the screen. The clock shows hh:mm:ss at row, col while GetEvent waits.
  void SetClock(int where, int row, int col, int attr, bool on);
  bool MouseReset();
  void Tone() { backend_.Beep(); }
  // The /S word: the program shows it on the status line; the kit itself has no use for it.
  int SnowCheck() const { return snowCheck_; }
  void SetSnowCheck(int on) { snowCheck_ = on; }

  // ---- windows
  int FreeWindowHandle() const;  // 0 when all 30 are in use
  // Opens a window on the first free handle; the handle, 0 when all are in use.
  int OpenFreeWindow(int rows, int cols, int attr, int border, int shadow, int effect,
                     int options);
  void OpenWindow(int h, int rows, int cols, int attr, int border, int shadow, int effect,
                  int options);
  // row/col 0 centre the window; height/width are clamped to the window's own size.
  void ShowWindow(int h, int row, int col, int height, int width);
  void SelectWindow(int h);
  void CloseWindow(int h);
  int CurrentWindow() const { return current_; }
  Window* GetWindow(int h);
  void SetWindowTitle(int place, const std::string& text);  // current window
  void RedrawScreen();
  // Current window.
  void PrintAt(int row, int col, int attr, const std::string& text);
  void PrintAtWindowColor(int row, int col, const std::string& text);
  void HomeCursor();
  void SetWindowColor(int fg, int bg);
  void SetWindowAttr(int attr);
  void LocateCursor(int row, int col);
  void PrintAtCursor(const std::string& text);
  void NewLine();
  // Moves or resizes a window (mouse drag, keyboard).
  void MoveWindow(int h, int dRow, int dCol);
  void ResizeWindow(int h, int dRows, int dCols);

  // ---- screen (base layer)
  void FillRect(int row, int col, int rows, int cols, int attr, uint8_t ch);
  void WriteDirect(int row, int col, int attr, const std::string& text);
  void ClearScreen(int attr);
  // The composed screen, as the backend last got it.
  const std::vector<Cell>& Composed();

  // ---- menus
  // part -1: the bar's appearance record; 0: the pull-down menus of the set.
  bool LoadMenu(const std::string& file, int set, int part);
  // The same from records in memory.
  void LoadMenuRecords(const MenuLook& look, const std::vector<MenuRecord>& menus);
  void MenuBarOn();
  void MenuBarOff();
  // cmd "ap": open the pull-down of menu code / 100; "move": highlight entry code % 100.
  void MenuBarCommand(int code, const std::string& cmd);
  // The code (menu * 100 + entry) of the entry chosen last.
  int LastMenuCode() const;
  // The help topic of the highlighted menu entry or the focused form item, whichever came last.
  int CurrentHelpTopic() const { return helpTopic_; }
  void SetCurrentHelpTopic(int topic) { helpTopic_ = topic; }

  // ---- events
  // Waits for the next event for the program (ev::...); menus, forms and window moves take
  // what is theirs on the way.
  int GetEvent();
  // The code BindKey gave the key of the last ev::Bound.
  int BoundCode() const { return pendingBound_; }
  void BindKey(int code, const std::string& keyString);
  // The last key GetEvent read.
  Key LastKey() const { return lastKey_; }

  // ---- forms
  // Throws FormTypeError (and marks TypeError()) for an item of an unknown data type.
  bool LoadForm(const std::string& file, int form, int window);
  // The same from records in memory; replaces the items the window has.
  bool LoadFormRecords(int window, const std::vector<FormItemRecord>& items);
  bool TypeError() const { return typeError_; }
  void BindFormData(int window, void* block, size_t size);
  void SetFormEnterExits(int on) { enterExits_ = on; }
  void GotoField(int item);
  void ShowFormFields();
  int CurrentField() const;
  // The picture of data type 11-32 (one character per position).
  const std::string& Picture(int type) const;
  void SetPicture(int type, const std::string& picture);
  // The entries list boxes show, [0] is line 1.
  void SetListBoxItems(std::vector<std::string> items) { listBoxItems_ = std::move(items); }
  // Why the last LoadForm, LoadMenu or ShowHelp failed (ApiError: 53 file, 63 entry); 0 none.
  int ErrorValue() const { return errorValue_; }

  // ---- dialogs
  // Buttons given as (text, hot letter); returns 1-3, 0 for Esc.
  int MessageBox(int row, int col, int attr, int hotAttr, const std::string& text,
                 const std::string& b1, char h1, const std::string& b2 = "", char h2 = 0,
                 const std::string& b3 = "", char h3 = 0);
  // Offers items in a list; the chosen index (1-based) or -1.
  int PickList(int row, int col, int height, int width, int mode, int selection,
               const std::vector<std::string>& items);
  // Returns the chosen path or "".
  std::string PickFile(int row, int col, int attr, int hotAttr, int barAttr,
                       const std::string& path, const std::string& mask, const std::string& title);
  // Edits value (an attribute); true when accepted.
  bool PickColor(int row, int col, int attr, int16_t& value, const std::string& title, int border,
                 int shadow);
  // Edits text in place (its length is the field width); 1 on Enter, 0 on Esc.
  int InputLine(int row, int col, int attr, std::string& text, int mode);
  // Opens stored screen topic of the help file as a new current window; 0 when nothing loaded.
  int ShowHelp(int topic, const HelpRecord& record);
  // Opens a decoded stored screen as a new current window (mode 2 marks help pages); its handle.
  int ShowScreen(const StoredScreen& screen, int mode = 2);
  // Runs the current help window as a help page and closes it.
  void ContextHelp();

  // For modal loops of dialogs: the next input, keeping the screen and the clock up to date.
  InputEvent NextInput();

  // ---- internals shared by the kit's own files
  struct MenuState;
  struct ClockState {
    bool on = false;
    int row = 0, col = 0, attr = 0;
  };

 private:
  void Compose();
  void Present();
  void DrawWindow(const Window& w);
  // A frame of oh x ow cells at top/left in attr: border style (0 none) and shadow.
  void DrawFrame(int top, int left, int oh, int ow, int attr, int border, int shadow);
  void DrawShadow(int top, int left, int oh, int ow, int shadow);
  void PutScreen(int row, int col, Cell c);
  // Waits for one input event, keeping the clock running; false on an idle tick.
  bool WaitInput(InputEvent& e);
  int HandleKey(const Key& k);
  int HandleMouse(const InputEvent& e);
  // Menu hooks (menu.cpp): return an event code, 0 when consumed, -1 when not the menu's.
  int MenuKey(const Key& k);
  int MenuMouse(const InputEvent& e);
  void DrawMenus();
  void DrawMenuBar();
  // Form hooks (form.cpp).
  // One handler per item kind under FormKey: -1 when the key is not the item's.
  int FormKey(Window& w, const Key& k);
  int FieldKey(Window& w, FormItem& item, const Key& k, bool fresh);
  int ListBoxKey(Window& w, FormItem& item, const Key& k);
  int ScrollBarKey(Window& w, FormItem& item, const Key& k);
  int ButtonKey(Window& w, const Key& k);  // push buttons, check boxes, option buttons, areas
  int MoveFocus(Window& w, int step);      // 0: the key was taken
  int FormMouse(Window& w, const InputEvent& e);
  void DrawForm(Window& w);
  void StoreField(Window& w, FormItem& item);
  // Writes the focused field of the current window back to its block when it was changed.
  void FlushForm();
  void SetFocus(Window& w, int index);
  int ActivateItem(Window& w, FormItem& item);

  Backend& backend_;
  std::vector<Cell> base_;
  std::vector<Cell> screen_;
  std::array<Window, 31> windows_{};
  std::vector<int> stack_;  // shown windows, bottom to top
  int current_ = 0;
  int idleTicks_ = 3, shadowAttr_ = 8, shadowChar_ = -1;
  int snowCheck_ = 0;
  int helpTopic_ = 0;
  int errorValue_ = 0;
  bool typeError_ = false;
  std::array<std::string, 33> pictures_;  // data types 11-32
  std::vector<std::string> listBoxItems_;
  ClockState clock_;
  std::string clockText_;
  std::vector<std::pair<std::string, int>> bindings_;
  int pendingBound_ = 0;
  int pendingMenu_ = 0;
  Key lastKey_;
  int enterExits_ = 0;
  bool insert_ = false;
  bool inDialog_ = false;  // a dialog's modal loop is waiting  // insert (true) or overwrite mode of entry fields
  int idleCount_ = 0;
  std::unique_ptr<MenuState> menu_;
  int cursorRow_ = 0, cursorCol_ = 0;
  bool cursorVisible_ = false;
  // The cursor a dialog shows (screen row and column), applied after each compose.
  bool dialogCursor_ = false;
  int dialogCursorRow_ = 0, dialogCursorCol_ = 0;
};

// Reads a whole file of the kit's (form, menu or help); empty when it cannot be read.
std::vector<uint8_t> ReadKitFile(const std::string& name);

}  // namespace tk
