#include "document/body.h"

#include <sys/stat.h>

namespace tk {

void CreateBodyIfAbsent() {
  if (FileExists(kBodyFile)) return;
  OutFile created(kBodyFile, OutFile::Mode::Append, kLocBodyCreate);
  created.Commit();
}

void DeleteBodyFile() { DeleteFile(kBodyFile, kLocBodyDelete); }

void CopyBodyLines(OutFile& out, bool dropEmptyLastLine, int readLocation) {
  CreateBodyIfAbsent();
  InFile in(kBodyFile, readLocation);
  std::string line;
  // An empty line is held back until a further line shows it was not the last.
  bool heldEmpty = false;
  while (in.ReadLine(line)) {
    if (heldEmpty) {
      out.Write("\r\n");
      heldEmpty = false;
    }
    if (line.empty() && dropEmptyLastLine) {
      heldEmpty = true;
      continue;
    }
    out.WriteLine(line);
  }
}

namespace {

// True when both names lead to one existing file (links and other spellings included).
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(ResolveName(a).c_str(), &sa) != 0 || ::stat(ResolveName(b).c_str(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void ImportBody(Program& program) {
  Kit& kit = program.kit;
  int h = kit.FreeWindowHandle();
  if (h == 0) return;
  kit.OpenWindow(h, 4, 60, MakeAttr(0, 7), 1, 1, 1, 512);
  kit.SelectWindow(h);
  kit.PrintAtWindowColor(1, 2, "Enter filename to import ");
  kit.ShowWindow(h, 10, 10, 25, 80);
  std::string text(46, ' ');
  int result = 0;
  try {
    result = kit.InputLine(12, 12, MakeAttr(7, 0), text, 0);
  } catch (...) {
    kit.CloseWindow(h);
    throw;
  }
  kit.CloseWindow(h);
  if (result != 1) return;
  ImportFile(program, text);
}

void ImportFile(Program& program, const std::string& typed) {
  std::string name = CleanText(typed);
  if (name.empty()) return;
  if (!FileExists(name)) {
    program.MessageLine("File " + name + " Not Found!");
    return;
  }
  if (SameFile(name, kBodyFile)) {
    program.MessageLine("File " + name + " Is The Body Itself - Not Imported!");
    return;
  }
  InFile in(name, kLocImportRead);
  OutFile out(kBodyFile, OutFile::Mode::Append, kLocImportAppend);
  std::string line;
  bool any = false;
  while (in.ReadLine(line)) {
    out.WriteLine(line);
    any = true;
  }
  out.Commit();
  if (any) program.bulletin.Modified = 1;
  program.MessageLine("File " + name + " Succesfully Imported!");
}

}  // namespace tk
