/*
 * Asks for a bulletin's name and options in a form and, once they are accepted, starts a new
 * bulletin from them. NewBulletin supplies the starting values and the accept step as callbacks;
 * RunBulletinForm wraps them with the directory pick list and the name check, so the accept step
 * sees only names that passed. The current bulletin changes only in that last step.
 */
#include "document/newbulletin.h"

#include "document/body.h"
#include "document/bulletinfile.h"
#include "document/formloop.h"

namespace tk {

namespace {
constexpr int kDirectoryItem = 3;
}  // namespace

// Tests the field as it was entered, not the cleaned text, so one refused character anywhere in it
// fails the name.
bool CheckBulletinName(Program& program, const std::string& nameField) {
  if (CleanText(nameField).empty()) {
    program.MessageLine("A Project Needs A Name!");
    return false;
  }
  for (char c : nameField)
    if (!IsFileNameChar(c)) {
      program.MessageLine("Project " + nameField + " - Not Allowed In A File Name!");
      return false;
    }
  return true;
}

bool RunBulletinForm(Program& program, const std::string& title,
                     const std::function<void(FormBlock&)>& fill,
                     const std::function<void(FormBlock&)>& accepted) {
  Kit& kit = program.kit;
  FormBlock block(1);
  FormSpec spec;
  spec.title = title;
  spec.fill = fill;
  spec.action = [&](FormBlock& f, int field) {
    if (field != kDirectoryItem) return false;
    std::vector<std::string> folders(1, "Current Directory");
    for (const auto& dir : program.settings.Directories) folders.push_back(dir);
    // Row 1 is the current directory and is stored as 0, so row 3, the second configured
    // directory, is stored as 2. An answer outside 1 to 10 leaves the item as it was.
    int chosen = kit.PickList(0, 0, 12, 66, 0, 1, folders);
    if (chosen >= 1 && chosen <= 10) f.SetInt(kDirectoryItem, static_cast<int16_t>(chosen - 1));
    return true;
  };
  // A name that cannot be used sends the operator back to the name item.
  spec.accept = [&](FormBlock& f) {
    if (!CheckBulletinName(program, f.Text(1))) return 1;
    accepted(f);
    return 0;
  };
  return RunForm(program, spec, block);
}

// Copies the seven form items only; the bulletin's other fields, Modified among them, keep their
// values.
void TakeNameBlock(Bulletin& b, const FormBlock& block) {
  b.Name = block.Text(1);
  b.ColorMode = block.Text(2)[0];
  b.OutputDir = block.Int(3);
  b.ClearScreen = block.Int(4);
  b.NoPause = block.Int(5);
  b.NoStop = block.Int(6);
  b.PauseAtEnd = block.Int(7);
}

void NewBulletin(Program& program) {
  Kit& kit = program.kit;
  Bulletin& b = program.bulletin;
  if (b.Modified) {
    int answer = kit.MessageBox(0, 0, MakeAttr(0, 7), MakeAttr(15, 7), "Lose Current Bulletin?",
                                "No", 'N', "Yes", 'Y');
    // Any answer but the second button, Yes, keeps the current bulletin.
    if (answer != 2) {
      program.MessageLine("Nothing Done");
      return;
    }
  }
  auto fill = [&](FormBlock& block) {
    block.SetText(1, std::string(8, ' '));
    block.SetText(2, "Y");
    block.SetInt(3, program.settings.DefaultOutputDir);
    block.SetInt(4, 1);
    block.SetInt(5, 1);
    block.SetInt(6, 0);
    block.SetInt(7, 0);
  };
  RunBulletinForm(program, "New Bulletin", fill, [&](FormBlock& block) {
    std::string name = block.Text(1);
    // Checked before anything is deleted, so a name already taken leaves the body file and the
    // current bulletin untouched.
    if (FileExists(TrimRight(name) + ".TK")) {
      program.MessageLine("Project " + name + " Already Exists!");
      program.DrawStatusLine();
      return;
    }
    DeleteBodyFile();
    program.MessageLine("Project " + name + " Created!");
    TakeNameBlock(b, block);
    // With nothing to lose yet, the next new-bulletin command skips the question.
    b.Modified = 0;
    program.DrawStatusLine();
  });
}

}  // namespace tk
