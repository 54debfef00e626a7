#include "document/newbulletin.h"

#include "document/body.h"
#include "document/bulletinfile.h"

namespace tk {

namespace {
constexpr int kDirectoryItem = 3;
}  // namespace

int OpenBulletinForm(Program& program, const std::string& title, FormBlock& block) {
  Kit& kit = program.kit;
  int window = kit.ShowHelp(1, program.helpRecord) == 0 ? 0 : kit.CurrentWindow();
  if (window == 0) {
    program.MessageLine("Form Screen 1 Not Found in " + program.helpRecord.file + "!");
    return 0;
  }
  kit.SetWindowTitle(1, title);
  kit.BindFormData(window, block.data(), block.size());
  kit.LoadForm(kFormFile, 1, window);
  return window;
}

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

int RunBulletinForm(Program& program, int window, FormBlock& block) {
  Kit& kit = program.kit;
  for (;;) {
    int16_t status = block.Status();
    if (status == -1) {
      if (CheckBulletinName(program, block.Text(1))) return -1;
      // Back into the form for another name.
      kit.SelectWindow(window);
      kit.GotoField(1);
      kit.ShowFormFields();
      block.SetStatus(0);
      continue;
    }
    if (status == -2) return -2;
    if (status == -3) {
      if (kit.CurrentField() == kDirectoryItem) {
        kit.ListItems.assign(1, "Current Directory");
        for (const auto& dir : program.settings.Directories) kit.ListItems.push_back(dir);
        int chosen = kit.PickList(0, 0, 12, 66, 0, 1, 10);
        if (chosen >= 1 && chosen <= 10) block.SetInt(kDirectoryItem, static_cast<int16_t>(chosen - 1));
        kit.SelectWindow(window);
        kit.ShowFormFields();
      } else {
        kit.ShowHelp(kit.CurrentHelpTopic, program.helpRecord);
        kit.ContextHelp();
        kit.SelectWindow(window);
      }
      block.SetStatus(0);
    }
    int event = kit.GetEvent(0);
    if (event == ev::Esc) block.SetStatus(-2);
    else if (event == ev::F1 || event == ev::RightButton) block.SetStatus(-3);
    else if (event == ev::Bound && kit.GetEvent(19) == 10) block.SetStatus(-1);
  }
}

void NewBulletin(Program& program) {
  Kit& kit = program.kit;
  Bulletin& b = program.bulletin;
  if (b.Modified) {
    int answer = kit.MessageBox(0, 0, MakeAttr(0, 7), MakeAttr(15, 7), "Lose Current Bulletin?",
                                "No", 'N', "Yes", 'Y');
    if (answer != 2) {
      program.MessageLine("Nothing Done");
      return;
    }
  }
  FormBlock block(1);
  int window = OpenBulletinForm(program, "New Bulletin", block);
  if (window == 0) return;
  WindowCloser closer{kit, window};

  block.SetText(1, std::string(8, ' '));
  block.SetText(2, "Y");
  block.SetInt(3, program.settings.DefaultOutputDir);
  block.SetInt(4, 1);
  block.SetInt(5, 1);
  block.SetInt(6, 0);
  block.SetInt(7, 0);
  block.SetStatus(0);
  kit.SetFormEnterExits(0);
  kit.GotoField(1);
  kit.ShowFormFields();

  if (RunBulletinForm(program, window, block) != -1) return;
  std::string name = block.Text(1);
  if (FileExists(TrimRight(name) + ".TK")) {
    program.MessageLine("Project " + name + " Already Exists!");
    program.DrawStatusLine();
    return;
  }
  DeleteBodyFile();
  program.MessageLine("Project " + name + " Created!");
  b.Name = name;
  b.ColorMode = block.Text(2)[0];
  b.OutputDir = block.Int(3);
  b.ClearScreen = block.Int(4);
  b.NoPause = block.Int(5);
  b.NoStop = block.Int(6);
  b.PauseAtEnd = block.Int(7);
  b.Modified = 0;
  program.DrawStatusLine();
}

}  // namespace tk
