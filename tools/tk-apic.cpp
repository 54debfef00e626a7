// Compiles the readable form and menu source (data/forms.txt) into TESSERA2.API.
// Usage: tk-apic SOURCE OUTPUT
// Besides the layout it checks that forms 1-8 edit exactly the program's variable blocks:
// their data items bound in order to the block's fields, their buttons to the status word.
// A push button stores minus its number within its run of items of the same group, so the
// buttons must be consecutive items of one group, in the order of the values they store.
#include <stdexcept>
#include <string>

#include "compilers/apisource.h"
#include "document/blocks.h"

namespace {

bool IsButton(int kind) {
  return kind == tk::item::Button || kind == tk::item::FramedButton || kind == tk::item::ShadowButton;
}

bool IsTextType(int type) { return (type >= 1 && type <= 5) || (type >= 11 && type <= 32); }

// The buttons of a form in the order of the status values they store (-1, -2, ...).
std::vector<std::string> ButtonsOf(int form) {
  if (form == 2 || form == 3 || form == 4) return {"Ok", "Preview", "Cancel"};
  return {"Ok", "Cancel"};
}

// Returns an empty text when form n matches its block, else what is wrong.
std::string CheckForm(int n, const tk::FormRecord& form) {
  const tk::BlockLayout& block = tk::LayoutOf(n);
  const std::vector<std::string> buttons = ButtonsOf(n);
  size_t field = 0, button = 0;
  int group = 0;
  std::string where = "form " + std::to_string(n) + " item ";
  for (size_t i = 0; i < form.items.size(); ++i) {
    const tk::FormItemRecord& it = form.items[i];
    const std::string at = where + std::to_string(i + 1) + ": ";
    if (it.itemNumber != static_cast<int>(i) + 1) return at + "item numbers must run 1, 2, 3, ...";
    if (it.helpTopic == 0) return at + "has no help topic";
    const bool previousWasButton = i > 0 && IsButton(form.items[i - 1].kind);
    if (IsButton(it.kind)) {
      std::string caption = it.caption.substr(0, it.caption.find_last_not_of(' ') + 1);
      if (button >= buttons.size() || caption != buttons[button])
        return at + "expected button " + (button < buttons.size() ? buttons[button] : std::string("none"));
      if (button == 0) {
        group = it.group;
        if (i > 0 && form.items[i - 1].group == group) return at + "an item before the buttons joins their group";
      }
      if (it.group == 0 || it.group != group || (button > 0 && !previousWasButton))
        return at + "the buttons must be consecutive items of one nonzero group";
      if (it.offset != block.statusOffset || it.dataType != tk::dtype::Int16)
        return at + "a button must be an int16 bound to the status word at offset " + std::to_string(block.statusOffset);
      ++button;
      continue;
    }
    if (group != 0 && it.group == group) return at + "an item after the buttons joins their group";
    if (field >= block.fields.size()) return at + "more data items than the block has fields";
    const tk::BlockField& f = block.fields[field++];
    const std::string bound = at + "bound to " + f.name + ": ";
    if (it.offset != f.offset) return bound + "offset " + std::to_string(it.offset) + ", block has " + std::to_string(f.offset);
    if (f.type == tk::BlockField::Type::Int16) {
      if (it.dataType != tk::dtype::Int16) return bound + "an int16 field needs data type 6";
    } else {
      if (!IsTextType(it.dataType) || it.kind != tk::item::Field) return bound + "a text field needs a text entry item";
      if (it.length != f.size) return bound + "length " + std::to_string(it.length) + ", block has " + std::to_string(f.size);
    }
  }
  if (field != block.fields.size()) return where + "missing: the block has " + std::to_string(block.fields.size()) + " fields";
  if (button != buttons.size()) return "form " + std::to_string(n) + ": the buttons are missing or incomplete";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  return tk::RunDataCompiler("tk-apic",
                             "Compiles a form and menu source (data/forms.txt) into the form file\n"
                             "TESSERA2.API; nothing is written when the source holds an error.\n",
                             argc, argv, [](const std::string& text) {
    tk::ApiSource src = tk::ParseApiSource(text);
    for (int n = 1; n <= 8; ++n) {
      if (static_cast<size_t>(n) > src.forms.size() || !src.forms[static_cast<size_t>(n - 1)])
        throw std::runtime_error("form " + std::to_string(n) + " is missing");
      std::string fault = CheckForm(n, *src.forms[static_cast<size_t>(n - 1)]);
      if (!fault.empty()) throw std::runtime_error(fault);
    }
    if (src.menuSets.empty() || !src.menuSets[0]) throw std::runtime_error("menu set 1 is missing");
    if (src.looks.empty() || !src.looks[0])
      throw std::runtime_error("look 1 (the menu bar's appearance) is missing");
    return tk::EncodeApi(src);
  });
}
