// The interactive session's part of the program state: the window kit and what the shell keeps
// about its screen. With the document and the run below it, it is what a command gets.
#pragma once
#include <array>
#include <string>

#include "document/program.h"
#include "kit/kit.h"

namespace tk {

struct Session {
  explicit Session(Kit& k) : kit(k) {}
  Kit& kit;
  HelpRecord helpRecord;
  int messageWindow = 0;
  bool mousePresent = false;
  std::array<std::string, 5> previewLines;
};

// The whole state of one program: the document, the run and the services (Program), and the
// session on its kit. Commands that talk to the operator take it; the document layer's steps
// take the Program part alone.
struct App : Program {
  explicit App(Kit& k) : session(k) {}
  Session session;
};

}  // namespace tk
