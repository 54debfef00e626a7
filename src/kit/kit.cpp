/*
 * Translates between letters and Alt key codes, builds the kit's rooms and carries the calls that
 * need more than one of them. OpenForm and OpenHelpPage share one path: OpenStoredScreen notes the
 * current window, opens the screen through ShowHelp, and hands the new handle and the noted one to
 * a ModalWindow.
 */
#include "kit/kit.h"

#include "services/bytes.h"

namespace tk {

namespace scan {
namespace {
// Codes run on by one along each row from its start in kAltStart, so the two arrays must stay in
// step: S, second in the row starting at 30, is 31.
constexpr const char* kAltRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr uint8_t kAltStart[] = {16, 30, 44};
}  // namespace
uint8_t AltLetter(char letter) {
  const char u = UpperChar(letter);
  for (int r = 0; r < 3; ++r)
    for (int i = 0; kAltRows[r][i]; ++i)
      if (kAltRows[r][i] == u) return static_cast<uint8_t>(kAltStart[r] + i);
  return 0;
}
char LetterOfAlt(uint8_t code) {
  for (int r = 0; r < 3; ++r)
    for (int i = 0; kAltRows[r][i]; ++i)
      if (kAltStart[r] + i == code) return kAltRows[r][i];
  return 0;
}
}  // namespace scan

// Members are built in the order kit.h declares them, so a room may only be handed rooms declared
// before it.
Kit::Kit(Backend& backend)
    : backend_(backend),
      screen_(backend),
      windows_(backend),
      help_(windows_, *this),
      menus_(screen_, windows_, help_),
      forms_(screen_, windows_, typing_),
      events_(screen_, windows_, menus_, forms_),
      dialogs_(windows_, *this, screen_, menus_, typing_) {}

Kit::~Kit() = default;

void Kit::KitInit() {
  screen_.ClearBase(7);
  windows_.Reset();
}

void Kit::ClearScreen(int attr) {
  screen_.ClearBase(attr);
  windows_.HideAll();
  events_.Redraw();
}

Result<> Kit::LoadMenu(const std::string& file, int set, int part) {
  return menus_.Load(file, set, part);
}

void Kit::ShowFormFields() {
  forms_.RefreshFocused();
  events_.Redraw();
}

Result<int> Kit::ShowHelp(int topic, const HelpRecord& record) { return help_.Show(topic, record); }

ModalWindow Kit::OpenStoredScreen(int number, const HelpRecord& record) {
  const int before = windows_.Current();
  const Result<int> shown = ShowHelp(number, record);
  // A failed read and a lack of free handles both become 0 here.
  const int opened = shown.ok() ? shown.value() : 0;
  // Nothing opened: no window of its own to take over, least of all the one current before.
  if (opened == 0 || opened == before) return ModalWindow(*this, {});
  return ModalWindow(*this, {.adopt = opened, .previous = before});
}

ModalWindow Kit::OpenForm(int number, const HelpRecord& record) {
  return OpenStoredScreen(number, record);
}

ModalWindow Kit::OpenHelpPage(int topic, const HelpRecord& record) {
  return OpenStoredScreen(topic, record);
}

}  // namespace tk
