// The form engine: data-entry forms loaded into windows and bound to blocks of the program's
// variables. The items and the focus live with their window; what every form shares (the
// pictures of the data types, the list box's entries, Enter's behaviour) lives here.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "kit/apifile.h"
#include "kit/cells.h"
#include "kit/lineedit.h"
#include "services/result.h"

namespace tk {

class Compositor;
class WindowStack;
struct FormItem;
class Window;

class FormEngine {
 public:
  // The pictures by data type; only data types 11-32 have one.
  using Pictures = std::array<std::string, dtype::LastPicture + 1>;
  // The compositor gets the focused field's cursor; typing is the insert mode the line editors
  // share. The help viewer reads the focused item's topic from its window.
  FormEngine(Compositor& screen, WindowStack& windows, lineedit::Mode& typing);

  // Loads form of file into window, replacing its items. A failure (kErrFileNotFound for the
  // file, kErrBadRecord for the entry, kErrTypeMismatch for an item of a data type the kit does
  // not know: the program prints its "TYPE Error" and ends) leaves the window without items.
  Result<> Load(const std::string& file, int form, int window);
  // The same from records in memory; fails when window is not open (number 0: the call itself
  // was wrong) or an item's data type is unknown (kErrTypeMismatch).
  Result<> LoadRecords(int window, const std::vector<FormItemRecord>& items);
  void Bind(int window, void* block, size_t size);
  void SetEnterExits(int on) { enterExits_ = on; }
  // ---- the current window's form
  void GotoField(int item);
  // Reads the focused field afresh from the block, dropping what was typed into it.
  void RefreshFocused();
  int CurrentField() const;
  // Writes the focused field back to its block when it was changed.
  void Flush();
  // The picture of data type 11-32 (one character per position).
  const std::string& Picture(int type) const;
  void SetPicture(int type, const std::string& picture);
  // The entries list boxes show, [0] is line 1.
  void SetListBoxItems(std::vector<std::string> items) { listBoxItems_ = std::move(items); }

  // Input for the form of w: an event code, 0 when consumed, -1 when not the form's. The right
  // button only focuses the item under the pointer.
  int HandleKey(Window& w, const Key& k);
  int HandleMouse(Window& w, const InputEvent& e);
  // Draws the items into w's buffer.
  void Draw(Window& w);

 private:
  // The focused item's key, fresh as it was before the key: an event, 0, or -1 not taken.
  int ItemKey(Window& w, FormItem& item, const Key& k, bool fresh);
  // One handler per item kind under ItemKey: -1 when the key is not the item's.
  int FieldKey(Window& w, FormItem& item, const Key& k, bool fresh);
  int ListBoxKey(Window& w, FormItem& item, const Key& k);
  int ScrollBarKey(Window& w, FormItem& item, const Key& k);
  int ButtonKey(Window& w, const Key& k);  // push buttons, check boxes, option buttons, areas
  int MoveFocus(Window& w, int step);      // 0: the key was taken
  void StoreField(Window& w, FormItem& item);
  void SetFocus(Window& w, int index);
  int ActivateItem(Window& w, FormItem& item);
  void Tone();

  Compositor& screen_;
  WindowStack& windows_;
  lineedit::Mode& typing_;
  Pictures pictures_;  // data types 11-32
  std::vector<std::string> listBoxItems_;
  int enterExits_ = 0;
};

}  // namespace tk
