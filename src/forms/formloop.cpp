#include "forms/formloop.h"

#include "document/commands.h"
#include "kit/modal.h"
#include "services/bytes.h"

#include <cctype>
#include <vector>

namespace tk {

void ShowFieldHelp(App& program) {
  Kit& kit = program.session.kit;
  // The help page closes itself; one that was left open must not stay over the form.
  const ModalWindow help = kit.OpenHelpPage(kit.CurrentHelpTopic(), program.session.helpRecord);
  if (!help) return;
  kit.ContextHelp();
}

namespace {

// The refusal of a number outside what its field's label says, before the form's own checks.
std::optional<Refusal> OutOfRange(FormBlock& block) {
  const int item = block.FieldOutOfRange();
  if (item == 0) return std::nullopt;
  const BlockField& f = block.layout().fields[static_cast<size_t>(item - 1)];
  std::string label = f.name;
  for (size_t i = 0; i < label.size(); ++i)
    if (i == 0 || label[i - 1] == ' ') label[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[i])));
  const int16_t value = Int16At(std::vector<uint8_t>(block.data(), block.data() + block.size()),
                                static_cast<size_t>(f.offset));
  return Refusal{item, label + " " + std::to_string(value) + " Is Out Of Range: " + std::to_string(f.low) +
                           "-" + std::to_string(f.high) + "!"};
}

}  // namespace

bool RunForm(App& program, const FormPlan& plan, FormBlock& block) {
  Kit& kit = program.session.kit;
  // The block's layout names the form: form n of TESSERA2.API over stored screen n.
  const int number = block.layout().form;
  ModalWindow form = kit.OpenForm(number, program.session.helpRecord);
  // Without its stored screen the form has no window of its own; binding and closing
  // whatever window happens to be current would take the message window with it.
  if (!form) {
    program.MessageLine("Form Screen " + std::to_string(number) + " Not Found in " +
                        program.session.helpRecord.file + "!");
    return false;
  }
  const int window = form.handle();
  if (!plan.title.empty()) kit.SetWindowTitle(1, plan.title);
  kit.BindFormData(window, block.data(), block.size());
  // A form without its items would show an empty window whose acceptance saves what it never
  // showed: it is refused, with the reason.
  if (const Result<> loaded = kit.LoadForm(kFormFile, number, window); !loaded.ok()) {
    // A form file with an item of an unknown data type cannot be worked with.
    if (loaded.errorNumber() == kErrTypeMismatch) {
      program.run.finalOutput.push_back(loaded.errorMessage());
      throw ProgramEnd{1};
    }
    program.MessageLine(loaded.errorMessage());
    return false;
  }
  if (plan.fill) plan.fill(block);
  block.SetStatus(0);
  kit.SetFormEnterExits(0);
  kit.GotoField(1);
  kit.ShowFormFields();

  const StatusCodes& c = plan.codes;
  bool accepted = false;
  // What the status word asks for once an event has set it.
  auto settle = [&] {
    const int16_t status = block.Status();
    if (status == c.accept) {
      std::optional<Refusal> refused = OutOfRange(block);
      if (!refused && plan.accept) refused = plan.accept(block);
      if (!refused) {
        accepted = true;
        return Outcome::Close;
      }
      // The message window stands behind the form: the reason goes there for the record and
      // in a box over the form, where the sysop is looking.
      program.MessageLine(refused->reason);
      kit.SelectWindow(window);
      kit.MessageBox(0, 0, MakeAttr(0, 7), MakeAttr(15, 7), refused->reason, "Ok", 'O');
      kit.GotoField(refused->item);
    } else if (status == c.cancel) {
      return Outcome::Close;
    } else if (c.preview != 0 && status == c.preview) {
      if (plan.preview) plan.preview(block);
    } else if (status == c.action) {
      const int field = kit.CurrentField();
      if (!(plan.action && plan.action(block, field))) ShowFieldHelp(program);
    } else {
      return Outcome::Ignored;
    }
    return Outcome::Redraw;  // a corrected item, a preview's end or a picked value shows at once
  };
  form.RunEvents(
      [&](int event) {
        switch (event) {
          case ev::Esc: block.SetStatus(c.cancel); break;
          case ev::F1:
          case ev::RightButton: block.SetStatus(c.action); break;
          case ev::Bound:
            // The key that ends the program at the menu bar accepts a form.
            if (CommandOfBoundCode(kit.BoundCode()) == Command::ExitProgram) block.SetStatus(c.accept);
            break;
          case ev::Enter:
            if (plan.enterAccepts) block.SetStatus(c.accept);
            break;
          default: break;
        }
        return settle();
      },
      [&] {
        kit.SelectWindow(window);
        block.SetStatus(0);
        kit.ShowFormFields();
      });
  return accepted;
}

}  // namespace tk
