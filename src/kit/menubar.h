// The menu bar on screen row 1 and its pull-down menus: what is loaded, what is open and
// highlighted, and the code of the entry chosen last.
#pragma once
#include <string>
#include <vector>

#include "kit/apifile.h"
#include "kit/cells.h"
#include "services/result.h"

namespace tk {

class Compositor;
class HelpViewer;
class WindowStack;

// What MenuBar::Command does with a menu code (menu * 100 + entry).
enum class MenuVerb {
  Open,  // open the pull-down of the code's menu
  Move,  // highlight the code's entry (the next selectable one), opening its menu first
};

class MenuBar {
 public:
  // The windows tell whether the current one holds a form (the arrows are then the form's);
  // the help viewer learns the topic of each highlighted entry.
  MenuBar(Compositor& screen, const WindowStack& windows, HelpViewer& help);

  void SetOptions(int hotChoosesAtOnce, int keepOpen);
  // part -1: the bar's appearance record; 0: the pull-down menus of the set. A failed load
  // leaves the menus as they were.
  Result<> Load(const std::string& file, int set, int part);
  // The same from records in memory.
  void LoadRecords(const MenuLook& look, const std::vector<MenuRecord>& menus);
  void On();
  void Off();
  void Command(int code, MenuVerb verb);
  // The code (menu * 100 + entry) of the entry chosen last.
  int LastCode() const { return lastCode_; }
  // The colours of the bar, which the pick list wears too.
  const MenuLook& Look() const { return look_; }

  // Input: an event code, 0 when consumed, -1 when not the menu's.
  int HandleKey(const Key& k);
  int HandleMouse(const InputEvent& e);
  // The bar alone (a switched-off bar stays visible beneath the windows), and the live bar
  // with its open pull-down.
  void DrawBar();
  void DrawMenus();

 private:
  void Highlight(int entry);
  void OpenMenu(int menu, int entry);
  void ClosePullDown();
  int Choose(int entry);
  std::vector<int> TitleColumns() const;
  int PullDownLeft(int menu) const;

  Compositor& screen_;
  const WindowStack& windows_;
  HelpViewer& help_;
  MenuLook look_;
  std::vector<MenuRecord> menus_;
  bool on_ = false;
  int open_ = 0;      // the menu whose pull-down is open (1-based), 0 none
  int selected_ = 1;  // the title shown selected while no pull-down is open
  int entry_ = 0;     // the highlighted entry of the open pull-down, 0 none
  int hotChoosesAtOnce_ = 1;
  int keepOpen_ = 0;
  int lastCode_ = 0;  // menu * 100 + entry of the entry chosen last
};

}  // namespace tk
