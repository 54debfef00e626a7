// The one loop of every data-entry form: the window from the form's stored screen, the
// bound variable block, the event loop over the block's status word, and the closing.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "document/blocks.h"
#include "render/session.h"

namespace tk {

// What the status word's values mean in one kind of form; 0 marks a value the kind lacks.
struct StatusCodes {
  int16_t accept;
  int16_t cancel;
  int16_t preview;
  int16_t action;  // act on the focused field
};
// Forms that preview a box (layouts 2, 3, 4).
constexpr StatusCodes kPreviewForm{-1, -3, -2, -4};
// Forms without a preview (layouts 1, 5, 6, 7, 8).
constexpr StatusCodes kPlainForm{-1, -2, 0, -3};

// A block acceptance cannot take: the item to correct and why, in the sysop's words.
struct Refusal {
  int item;
  std::string reason;
};

// What one form does with its block: how it is filled, what its status values mean, and what
// acceptance, preview and the focused-field action do.
struct FormPlan {
  std::string title;   // "" keeps the stored screen's own title
  StatusCodes codes = kPlainForm;
  bool enterAccepts = false;  // Enter (event 15) accepts, besides F10
  // Fills the block from the model; the loop then sets the status word to 0.
  std::function<void(FormBlock&)> fill;
  // Acts on the focused field (its item number); false lets the loop show the field's help.
  std::function<bool(FormBlock&, int field)> action;
  std::function<void(FormBlock&)> preview;
  // Copies the block into the model; runs before the window closes and returns nothing. It may
  // refuse the block instead, changing nothing: the loop shows the reason in a box over the
  // form (and in the message window), and the form stays open with the focus on the item.
  std::function<std::optional<Refusal>(FormBlock&)> accept;
};

// Runs the form to its end; true when it was accepted. The window is closed on every way out.
bool RunForm(App& program, const FormPlan& plan, FormBlock& block);

// Help for the focused item: its help screen, run as a help page.
void ShowFieldHelp(App& program);

}  // namespace tk
