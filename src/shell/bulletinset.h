// The board's bulletins as one set: the bulletin menu (tesserak --menu NAME), a numbered list
// of the folder's bulletins kept as the body of a bulletin of its own, and the board's web site
// (tesserak --site DIR): every bulletin's page, the menu as index.html, an Atom feed.
#pragma once
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "render/session.h"

namespace tk {

// Location numbers of the set's file work.

// One bulletin of the folder as the menu lists it.
struct MenuEntry {
  std::string file;      // as the folder spells it, "NEWS.TK"
  std::string name;      // the base name, "NEWS"
  std::string title;     // the first header line that is not blank, cleaned (code page 437)
  std::time_t date = 0;  // the bulletin file's modification time
  bool damaged = false;  // the file cannot be read as a bulletin
  std::string reason;    // why, when damaged
};

// True for a bulletin name: 1-8 letters, digits, "_" or "-".
bool IsBulletinSetName(const std::string& name);

// Reads the title and date of each bulletin file (the fixed part only).
std::vector<MenuEntry> ReadMenuEntries(const std::vector<std::string>& files);

// The columns of a menu line: the number right-aligned in 4, two blanks, the name in 8, two
// blanks, the title in 51, two blanks, the date MM-DD-YYYY: 79 in all.
constexpr int kMenuNumberWidth = 4;
constexpr int kMenuNameWidth = 8;
constexpr int kMenuTitleWidth = 51;
constexpr int kMenuNameColumn = kMenuNumberWidth + 2;  // 0-based column of the name
// The text of one line, without colour codes: the number part and the rest.
struct MenuLineText {
  std::string number;
  std::string rest;
};
MenuLineText MenuLine(size_t number, const MenuEntry& entry);

// The menu's body lines, in the code style of program.doc.settings, the numbers in highlight and
// the rest in body (PC attributes), through the colour coder. The text is code page 437, as
// every body is stored (a display file of code style 6 shows it as UTF-8).
std::vector<std::string> MenuBodyLines(App& program, const std::vector<MenuEntry>& entries,
                                       int body, int highlight);

// An Atom feed of the entries that have pages, with links under baseUrl (ending without "/").
std::string AtomFeed(const std::vector<MenuEntry>& entries, const std::string& baseUrl,
                     const std::string& title);

// True when the words ask for the menu or the site.
bool WantsBulletinSet(const std::vector<std::string>& words);

// tesserak [/A*] [--menu NAME] [--site DIR [--png] [--ice] [--site-url URL]]: runOne runs one
// automatic run (as RunAutomaticInChild does) and returns its status; lines for standard error
// go to errors. The exit status.
int RunBulletinSet(const std::vector<std::string>& words,
                   const std::function<int(const std::vector<std::string>&)>& runOne,
                   std::vector<std::string>& errors);

}  // namespace tk
