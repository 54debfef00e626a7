/*
 * Builds a numbered menu bulletin of the current folder's bulletins, a static web site of their
 * pages, or both, as one command. RunBulletinSet parses the words, refuses unusable input before
 * running anything, regenerates the bulletins first when asked, then makes the menu and after it
 * the site, so that pages show the new menu. Bulletins are saved and exported through the caller's
 * runOne; the App made here only supplies settings, defaults and colour codes. MenuEntry records
 * read from the files feed the menu body, the index page and the Atom feed alike. The site is
 * assembled in a sibling folder and swapped in at the very end, so an early return leaves the old
 * one standing.
 */
#include "shell/bulletinset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "document/bulletinfile.h"
#include "document/storage.h"
#include "forms/defaults.h"
#include "services/cp437.h"
#include "render/cellgrid.h"
#include "render/colorcode.h"
#include "render/export.h"
#include "shell/allbulletins.h"
#include "shell/headless.h"
#include "shell/shell.h"

namespace tk {

namespace fs = std::filesystem;

namespace {

// The longest menu line in characters; MenuLine gives the title whatever the other columns leave
// of it.
constexpr int kMenuWidth = 79;
// Has to equal the length of what DateText returns, since MenuLine reserves this much for the date
// and pads a missing date to it.
constexpr int kDateWidth = 10;
constexpr const char* kUsage = "[/A*] [--menu NAME] [--site DIR [--png] [--ice] [--site-url URL]]";

// Control characters turn into spaces before the ends are trimmed, so a tab in front of a title
// goes too: "\t News " gives "News". The cast keeps bytes of 128 and up from counting as negative,
// and so as controls, where char is signed. A blank line gives an empty string, which
// ReadMenuEntries takes as "try the next line".
std::string Clean(const std::string& line) {
  std::string s = line;
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Only ever lengthens: a longer string comes back whole, so a caller that needs a fixed width must
// cut it first, as MenuLine does with the title.
std::string Padded(std::string s, size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

// Drops the last three characters unchecked, "NEWS.TK" giving "NEWS"; it is meant for names from
// BulletinFilesHere, which end in .TK in some letter case.
std::string BaseName(const std::string& file) { return file.substr(0, file.size() - 3); }

bool SameName(const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); }

// Works byte by byte on UTF-8 without harm, because the bytes of a multi-byte character are all
// 128 or more and match no case. Text must pass through once only: a second pass would turn
// "&amp;" into "&amp;amp;".
std::string XmlEscaped(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A file name as a relative link: everything but letters, digits and "-_." percent-encoded.
std::string UrlPart(const std::string& name) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that a byte of 128 or more neither indexes kHexDigits with a negative number nor
  // breaks isalnum. A space (32) becomes "%20": 32 >> 4 is 2 and 32 & 15 is 0.
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    }
  }
  return out;
}

// In UTC, as the closing Z says; time 0 gives "1970-01-01T00:00:00Z", 20 characters, well within
// the buffer.
std::string Rfc3339(std::time_t t) {
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// The page of the menu with each listed bulletin's name linked to its page: the rows of the
// page's <pre> are the menu's lines; the name stands at kMenuNameColumn (tags skipped,
// an entity counting as the one character it shows).
std::string LinkedIndex(std::string page, const std::vector<MenuEntry>& entries) {
  const std::string pre = "<pre class=\"tk\">";
  size_t at = page.find(pre);
  // A page without the expected <pre> is returned unchanged, which leaves an index without links
  // rather than a broken one.
  if (at == std::string::npos) return page;
  at += pre.size();
  page.replace(page.find("</style>"), 8, "a { color: inherit; }\n</style>");
  // Looked up again because the rule just added to the style sheet moved everything after it.
  at = page.find(pre) + pre.size();
  // Rows and entries are paired by order alone: the page must have been made from these same
  // entries, one line each. A damaged entry gets no link but still uses up its row.
  for (const MenuEntry& e : entries) {
    const size_t rowEnd = page.find('\n', at);
    if (rowEnd == std::string::npos) break;
    if (!e.damaged) {
      // Turns a count of visible columns into an offset in the HTML, starting at from and stopping
      // at the row's end. Tags before the wanted character are stepped over first, so the offset
      // falls directly on that character. In "A&amp;B", column 2 is the B at offset 6.
      const auto position = [&](size_t from, int columns) {
        size_t i = from;
        int col = 0;
        while (i < rowEnd) {
          if (page[i] == '<') {
            i = page.find('>', i) + 1;
            continue;
          }
          if (col == columns) break;
          i = page[i] == '&' ? page.find(';', i) + 1 : i + 1;
          ++col;
        }
        return i;
      };
      const size_t start = position(at, kMenuNameColumn);
      const size_t end = position(start, static_cast<int>(e.name.size()));
      const std::string open = "<a href=\"" + UrlPart(e.name) + ".html\">";
      // The end goes in first; inserting at start before it would shift the text and make end
      // wrong.
      page.insert(end, "</a>");
      page.insert(start, open);
    }
    // The search runs afresh because the inserted tags have moved the row's end past rowEnd.
    at = page.find('\n', at) + 1;
  }
  return page;
}

// A folder of its own beside the site's, removed when its owner goes unless it was put in
// place.
class SiteFolder {
 public:
  // What path_ names depends on how far the run got: the unfinished site after a failure, the old
  // site after an exchange, or nothing when the new folder was simply renamed. The first two are
  // removed here.
  ~SiteFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  // A new folder beside dir; false with the reason in error.
  bool Make(const fs::path& dir, std::string& error) {
    // A bare name such as "www" has an empty parent path, which stands for the current folder. The
    // new folder is made in the same parent so that a rename, which cannot cross file systems, can
    // put it in place.
    const fs::path parent = dir.parent_path().empty() ? fs::path(".") : dir.parent_path();
    const std::string stem = "." + dir.filename().string() + ".tk-site-";
    // Folders left by a run that was killed are no site's; they are cleared first.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(parent, ec)) {
      const std::string n = entry.path().filename().string();
      // The 6 is the length of the XXXXXX that mkdtemp fills in; the two must change together or
      // leftovers are no longer recognised.
      if (n.rfind(stem, 0) == 0 && n.size() == stem.size() + 6) fs::remove_all(entry.path(), ec);
    }
    std::string pattern = (parent / (stem + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      error = std::strerror(errno);
      return false;
    }
    path_ = pattern;
    return true;
  }
  const fs::path& path() const { return path_; }
  // Puts the folder in dir's place in one step; the old site is removed after. False with the
  // reason in error, the old site left as it was.
  bool PutInPlace(const fs::path& dir, std::string& error) {
    struct stat old{};
    const bool exists = ::lstat(dir.c_str(), &old) == 0;
    mode_t mode = 0;
    // mkdtemp makes the folder with mode 0700, which other users could not read. A replaced folder
    // hands on its own mode; a new one gets what mkdir would give, for example 0755 under a umask
    // of 022.
    if (exists && S_ISDIR(old.st_mode)) {
      mode = old.st_mode & 07777;
    } else {
      // umask can only be read by setting it, so it is put back at once.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0777 & ~mask;
    }
    ::chmod(path_.c_str(), mode);
    // The exchange swaps both names in one step, so dir exists at every moment. Afterwards path_
    // names the old site, which the destructor then deletes.
    int rc = exists ? ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE)
                    : ::rename(path_.c_str(), dir.c_str());
    if (rc != 0) {
      error = std::strerror(errno);
      return false;
    }
    const fs::path parent = dir.parent_path().empty() ? fs::path(".") : dir.parent_path();
    // Syncing the parent makes the rename itself last through a crash. It is a best effort: the
    // site is already in place, so a failure here is not reported.
    if (int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
    if (!exists) path_.clear();  // nothing old to remove
    return true;
  }

 private:
  fs::path path_;
};

// An empty string means the option was not given; ParseSetCommand refuses empty values, so the two
// cannot be confused.
struct SetCommand {
  bool all = false;
  std::string menu, site, siteUrl;
  bool png = false, ice = false;
};

// The words into a command, or a message for a line it cannot use.
bool ParseSetCommand(const std::vector<std::string>& words, SetCommand& c, std::string& error) {
  bool menuSeen = false, siteSeen = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // Takes the next word as the value, whatever it looks like, and moves i past it so that the
    // loop does not read it as an option. In "--menu --png" the menu's name is therefore "--png".
    const auto value = [&](std::string& into, bool& seen) {
      if (i + 1 >= words.size() || words[i + 1].empty()) {
        error = "tesserak: " + w + " needs a value; nothing was run";
        return false;
      }
      into = words[++i];
      seen = true;
      return true;
    };
    bool urlSeen = false;  // repeated options: the last one counts
    if (w == "--menu") {
      if (!value(c.menu, menuSeen)) return false;
    } else if (w == "--site") {
      if (!value(c.site, siteSeen)) return false;
    } else if (w == "--site-url") {
      if (!value(c.siteUrl, urlSeen)) return false;
    } else if (w == "--png") {
      c.png = true;
    } else if (UpperCase(w) == "--ICE") {
      c.ice = true;
    } else if (w.size() == 3 && UpperCase(w) == "/A*") {
      c.all = true;
    } else if (IsOption(w, "/T")) {
      error = "tesserak: /A* regenerates every bulletin with its own body; " + w +
              " cannot serve them all, so nothing was run";
      return false;
    } else {
      error = "tesserak: " + w + " cannot go with --menu or --site (" + kUsage + "); nothing was run";
      return false;
    }
  }
  // Checked after the loop, so the options may come in any order, --png before --site included.
  if (!siteSeen && (c.png || c.ice || !c.siteUrl.empty())) {
    error = std::string("tesserak: --png, --ice and --site-url go with --site DIR (") + kUsage +
            "); nothing was run";
    return false;
  }
  if (menuSeen && !IsBulletinSetName(c.menu)) {
    error = "tesserak: --menu " + c.menu +
            ": not a bulletin name (1-8 letters, digits, _ or -); nothing was run";
    return false;
  }
  while (c.siteUrl.size() > 1 && c.siteUrl.back() == '/') c.siteUrl.pop_back();
  return true;
}

// The default bulletin of the configuration, named name.
Bulletin DefaultBulletin(App& p, const std::string& name) {
  // Built inside p because the two Apply helpers work on the App. The caller gets a copy, and
  // p.doc.bulletin is left holding the same bulletin, replacing what was there.
  p.doc.bulletin = Bulletin{};
  p.doc.bulletin.Name = name;
  p.doc.bulletin.ColorMode = 'Y';
  p.doc.bulletin.OutputDir = p.doc.settings.DefaultOutputDir;
  p.doc.bulletin.ClearScreen = 1;
  p.doc.bulletin.NoPause = 1;
  ApplyHeaderDefaults(p);
  ApplyFooterDefaults(p);
  p.doc.bulletin.BodyColor = p.doc.settings.DefaultBodyColor;
  p.doc.bulletin.HighlightColor = p.doc.settings.DefaultHighlightColor;
  p.doc.bulletin.Modified = 0;
  return p.doc.bulletin;
}

// The fixed part of a bulletin file, or nothing when it cannot be read.
std::optional<Bulletin> ReadFixedPart(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(kFixedSize21, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Cut to what was really read, so that the parser sees a short file as short and not as one
  // filled up with zeros.
  bytes.resize(static_cast<size_t>(in.gcount()));
  Result<ParsedBulletin> parsed = ParseBulletinBytes(bytes, Bulletin{});
  if (!parsed.ok()) return std::nullopt;
  return parsed.value().bulletin;
}

std::string FolderName() { return fs::current_path().string(); }

}  // namespace

bool IsBulletinSetName(const std::string& name) { return IsBulletinName(name); }

// Returns one entry per file, in the order given, and never drops one: a file that fails is marked
// damaged with the reason, so menu numbers and index rows stay in step with the list. Only the
// fixed part is read, not the body.
std::vector<MenuEntry> ReadMenuEntries(const std::vector<std::string>& files) {
  std::vector<MenuEntry> entries;
  for (const std::string& file : files) {
    MenuEntry e;
    e.file = file;
    e.name = BaseName(file);
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0) {
      e.damaged = true;
      e.reason = std::strerror(errno);
      entries.push_back(e);
      continue;
    }
    // Set before the file is opened, so a bulletin that exists but cannot be opened or parsed
    // still shows its date.
    e.date = st.st_mtime;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      e.damaged = true;
      e.reason = std::strerror(errno);
      entries.push_back(e);
      continue;
    }
    std::string bytes(kFixedSize21, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    const Result<ParsedBulletin> parsed = ParseBulletinBytes(bytes, Bulletin{});
    if (!parsed.ok()) {
      e.damaged = true;
      e.reason = parsed.error().message;
    } else {
      // The first header line with visible text becomes the title. When all are blank the title
      // stays empty; the menu then shows a blank column and the feed falls back on the name.
      for (const std::string& line : parsed.value().bulletin.Header.Lines)
        if (e.title = Clean(line); !e.title.empty()) break;
    }
    entries.push_back(e);
  }
  return entries;
}

// The line comes in two parts because MenuBodyLines colours the number apart from the rest. The
// title takes what is left of the width: with a number of 3 characters and a name of 8 that is 79
// - 3 - 2 - 8 - 2 - 2 - 10 = 52. A longer number or name narrows the title and does not lengthen
// the line, until the title's width reaches 0.
MenuLineText MenuLine(size_t number, const MenuEntry& e) {
  MenuLineText t;
  t.number = std::to_string(number);
  t.number.insert(0, t.number.size() < kMenuNumberWidth ? kMenuNumberWidth - t.number.size() : 0, ' ');
  const std::string name = Padded(e.name, kMenuNameWidth);
  const int titleWidth =
      std::max(0, kMenuWidth - static_cast<int>(t.number.size()) - 2 -
                      static_cast<int>(name.size()) - 2 - 2 - kDateWidth);
  std::string title = e.damaged ? "(cannot be read)" : e.title;
  if (title.size() > static_cast<size_t>(titleWidth)) title.resize(static_cast<size_t>(titleWidth));
  // A damaged entry without a date gets blanks, since DateText would print time 0 as if it were a
  // real date.
  const std::string date = e.damaged && e.date == 0 ? std::string(kDateWidth, ' ') : DateText(e.date);
  t.rest = "  " + name + "  " + Padded(title, static_cast<size_t>(titleWidth)) + "  " + date;
  return t;
}

// Serves both the menu's body and the site's index, so the two look alike. The codes depend on the
// settings and bulletin held in program, which the caller must set before the call. Numbers count
// from 1 in the order of entries.
std::vector<std::string> MenuBodyLines(App& program, const std::vector<MenuEntry>& entries,
                                       int body, int highlight) {
  int bodyFg = 7, bodyBg = 0, highFg = 15, highBg = 0;
  // Only the low byte of each colour is used; SplitAttr divides it into foreground and background.
  SplitAttr(body & 255, bodyFg, bodyBg);
  SplitAttr(highlight & 255, highFg, highBg);
  ResetColorCode(program);
  std::vector<std::string> lines;
  for (size_t i = 0; i < entries.size(); ++i) {
    const MenuLineText t = MenuLine(i + 1, entries[i]);
    std::string line = ColorCode(program, highFg, highBg) + t.number;
    line += ColorCode(program, bodyFg, bodyBg) + t.rest;
    lines.push_back(std::move(line));
  }
  return lines;
}

// Expects baseUrl without a closing slash, as ParseSetCommand leaves it, because the slashes are
// added here. Titles are turned from CP437 into UTF-8 before escaping, to match the declared
// encoding.
std::string AtomFeed(const std::vector<MenuEntry>& entries, const std::string& baseUrl,
                     const std::string& title) {
  // The feed's own date is that of its newest readable bulletin, so it stays the same when the
  // site is rebuilt from unchanged files. Without any readable bulletin it is 1970.
  std::time_t newest = 0;
  for (const MenuEntry& e : entries)
    if (!e.damaged) newest = std::max(newest, e.date);
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
      "  <title>" + XmlEscaped(Cp437ToUtf8(title)) + "</title>\n"
      "  <id>" + XmlEscaped(baseUrl) + "/</id>\n"
      "  <link rel=\"alternate\" type=\"text/html\" href=\"" + XmlEscaped(baseUrl) + "/index.html\"/>\n"
      "  <link rel=\"self\" type=\"application/atom+xml\" href=\"" + XmlEscaped(baseUrl) + "/feed.xml\"/>\n"
      "  <updated>" + Rfc3339(newest) + "</updated>\n"
      "  <author><name>Tesserak</name></author>\n"
      "  <generator version=\"" + std::string(kVersion) + "\">Tesserak</generator>\n";
  for (const MenuEntry& e : entries) {
    if (e.damaged) continue;
    // Used both as the entry's link and as its id, so renaming a bulletin or changing the site's
    // address makes it a new entry to feed readers.
    const std::string link = XmlEscaped(baseUrl + "/" + UrlPart(e.name) + ".html");
    feed += "  <entry>\n    <title>" + XmlEscaped(Cp437ToUtf8(e.title.empty() ? e.name : e.title)) +
            "</title>\n    <id>" + link + "</id>\n    <link rel=\"alternate\" type=\"text/html\" href=\"" +
            link + "\"/>\n    <updated>" + Rfc3339(e.date) + "</updated>\n  </entry>\n";
  }
  feed += "</feed>\n";
  return feed;
}

// "/A*" alone does not count: without --menu or --site the command is not handled here.
bool WantsBulletinSet(const std::vector<std::string>& words) {
  return std::any_of(words.begin(), words.end(),
                     [](const std::string& w) { return w == "--menu" || w == "--site"; });
}

// Returns 0 when all went well, 5 when the work was done but some bulletin could not be read, and
// otherwise the status of the refusal or failed run. Messages go to errors, and one of them, the
// note about a missing feed.xml, comes with no change of status.
int RunBulletinSet(const std::vector<std::string>& words,
                   const std::function<int(const std::vector<std::string>&)>& runOne,
                   std::vector<std::string>& errors) {
  SetCommand c;
  std::string error;
  if (!ParseSetCommand(words, c, error)) {
    errors.push_back(error);
    return 2;
  }
  // Two files the board cannot tell apart would be one menu entry and one page.
  {
    const std::vector<std::string> files = BulletinFilesHere();
    // Only neighbours are compared, which relies on the list placing names that differ in letter
    // case next to each other.
    for (size_t i = 1; i < files.size(); ++i)
      if (SameName(files[i - 1], files[i])) {
        errors.push_back("tesserak: " + files[i - 1] + " and " + files[i] +
                         " differ only in letter case; a board cannot tell them apart, so nothing was run");
        return 2;
      }
    if (files.empty()) {
      errors.push_back("tesserak: no bulletin files (NAME.TK) in " + FolderName() + "; nothing was run");
      return 1;
    }
  }
  SiteFolder folder;
  const fs::path siteDir = c.site;
  if (!c.site.empty()) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing, fails the
    // folder test and is refused.
    if (fs::exists(fs::symlink_status(siteDir, ec)) && !fs::is_directory(siteDir, ec)) {
      errors.push_back("tesserak: --site " + c.site + ": is not a folder; nothing was run");
      return 2;
    }
    // Done ahead of the regeneration, so that a place that cannot be written stops the command
    // before any bulletin is touched.
    if (!folder.Make(siteDir, error)) {
      errors.push_back("tesserak: --site " + c.site + ": the site cannot be written there: " + error +
                       "; nothing was run");
      return 4;
    }
  }
  int status = 0;
  if (c.all) {
    // Only the "/A*" word is passed on, as --menu and --site mean nothing to the single runs. A
    // failure below 128 is kept in status and the work goes on; a signal ends the command at once.
    status = RunAllBulletins({"/A*"}, DefaultJobs(), errors);
    if (status >= 128) return status;
  }
  // A status from the regeneration is not overwritten, except that 5, the mildest, gives way to
  // any other failure: 3 followed by 5 stays 3.
  const auto worse = [&status](int s) {
    if (status == 0 || (status == 5 && s != 0)) status = s;
  };

  HeadlessBackend backend;
  Kit kit(backend);
  App program(kit);
  try {
    LoadSettings(program);
  } catch (const FileError& e) {
    errors.push_back("tesserak: " + e.file + ": " + e.reason + "; nothing was written");
    return 1;
  }
  Bulletin menuBulletin = DefaultBulletin(program, c.menu.empty() ? "INDEX" : c.menu);
  std::vector<std::string> files = BulletinFilesHere();
  std::vector<std::string> listed;  // the bulletins the menu lists
  std::string menuFile;             // the menu's bulletin file as the folder spells it
  for (const std::string& f : files) {
    // The menu's own bulletin is left out of its list. Letter case is ignored, so "--menu index"
    // finds INDEX.TK and updates it instead of making a second file.
    if (!c.menu.empty() && SameName(BaseName(f), c.menu)) menuFile = f;
    else listed.push_back(f);
  }
  // Reached when the menu's own file is the only bulletin in the folder, as an empty folder was
  // refused earlier.
  if (listed.empty()) {
    errors.push_back("tesserak: --menu " + c.menu + ": no other bulletin files (NAME.TK) in " +
                     FolderName() + " to list; nothing was written");
    return 1;
  }
  // An existing menu keeps its own colours; if its fixed part cannot be read, the defaults set
  // above stay.
  if (!menuFile.empty())
    if (std::optional<Bulletin> stored = ReadFixedPart(menuFile)) menuBulletin = *stored;
  const std::vector<MenuEntry> entries = ReadMenuEntries(listed);
  for (const MenuEntry& e : entries)
    if (e.damaged) {
      errors.push_back("tesserak: " + e.file + " cannot be read (" + e.reason +
                       "); the menu lists it as such");
      worse(5);
    }

  if (!c.menu.empty()) {
    const bool created = menuFile.empty();
    const std::string name = created ? c.menu : BaseName(menuFile);
    try {
      // The run started below loads the menu from the folder, so a new one has to be committed as
      // a file first. If anything fails later, only a file created here is removed; a menu that
      // existed before is not deleted.
      if (created) {
        OutFile out(name + ".TK", OutFile::Mode::Replace, loc::kMenuCreate);
        out.Write(SerializeFixedPart(menuBulletin));
        out.Commit();
      }
      program.doc.bulletin = menuBulletin;
      OutFile body("the menu's body", OutFile::Mode::Private, loc::kMenuBody);
      for (const std::string& line : MenuBodyLines(program, entries, menuBulletin.BodyColor,
                                                   menuBulletin.HighlightColor))
        body.WriteLine(line);
      body.Commit();
      // The descriptor belongs to this function from here on. It must stay open until runOne
      // returns and is then closed whatever the result. Descriptor 9, for example, is passed as
      // "/T/proc/self/fd/9".
      const int fd = body.ReleaseDescriptor();
      // The run reads the new body through the descriptor it inherits: the file has no name.
      const int run = runOne({"/A" + name, "/T/proc/self/fd/" + std::to_string(fd)});
      ::close(fd);
      if (run != 0) {
        if (created) ::unlink((name + ".TK").c_str());
        errors.push_back("tesserak: --menu " + c.menu + ": the menu was not written (status " +
                         std::to_string(run) + "); see " + kLogFile);
        return run;
      }
    } catch (const FileError& e) {
      if (created) ::unlink((name + ".TK").c_str());
      errors.push_back("tesserak: " + e.file + ": " + e.reason + "; the menu was not written");
      return 4;
    }
  }

  if (!c.site.empty()) {
    // Every readable bulletin's page (and picture), made by an export run of its own.
    std::vector<MenuEntry> pages = ReadMenuEntries(BulletinFilesHere());
    // The list is read anew, so a menu created above gets a page as well.
    for (const MenuEntry& e : pages) {
      if (e.damaged) {
        // Told once: the menu's entries were told of above.
        if (std::none_of(entries.begin(), entries.end(),
                         [&](const MenuEntry& m) { return m.file == e.file && m.damaged; }))
          errors.push_back("tesserak: " + e.file + " cannot be read (" + e.reason + "); it has no page");
        worse(5);
        continue;
      }
      // The file takes the plain name while LinkedIndex and AtomFeed percent-encode it: "A_B" is
      // the same in both, and a name with a space is still found, because a web server decodes the
      // link.
      std::vector<std::string> run = {"--export", "/A" + e.name,
                                      "/EHTML=" + (folder.path() / (e.name + ".html")).string()};
      if (c.png) run.push_back("/EPNG=" + (folder.path() / (e.name + ".png")).string());
      if (c.ice) run.push_back("--ice");
      const int s = runOne(run);
      if (s != 0) {
        errors.push_back("tesserak: --site " + c.site + ": the page of " + e.file +
                         " was not written (status " + std::to_string(s) + "); the site was left as it was");
        // A 5 from the run becomes 4, because here 5 means that the work was finished with some
        // bulletins unreadable, while this return leaves the site unwritten.
        return s == 5 ? 4 : s;
      }
    }
    // The index: the menu's lines as a page, in the menu bulletin's colours.
    std::vector<MenuEntry> indexEntries;
    // The index is itself the list, so the menu's bulletin is left out of it; its page is still
    // made, and the feed, built from pages, includes it.
    for (const MenuEntry& e : pages)
      if (c.menu.empty() || !SameName(e.name, c.menu)) indexEntries.push_back(e);
    const std::string title = "Bulletins - " + fs::current_path().filename().string();
    try {
      // Overrides for the index only: they come after the last run and change this process's App,
      // not the settings file or the stored menu. They must precede MenuBodyLines, whose output
      // ReadAnsiCells turns into the cells of the page.
      program.doc.settings.CodeStyle = 3;
      program.doc.bulletin = menuBulletin;
      program.doc.bulletin.ColorMode = 'Y';
      std::string ansi;
      for (const std::string& line : MenuBodyLines(program, indexEntries, menuBulletin.BodyColor,
                                                   menuBulletin.HighlightColor))
        ansi += line + "\r\n";
      const CellGrid grid = ReadAnsiCells(ansi);
      {
        OutFile out((folder.path() / "index.html").string(), OutFile::Mode::Replace, loc::kSiteWrite);
        out.Write(LinkedIndex(HtmlPage(grid, Cp437ToUtf8(title)), indexEntries));
        out.Commit();
      }
      if (!c.siteUrl.empty()) {
        OutFile out((folder.path() / "feed.xml").string(), OutFile::Mode::Replace, loc::kSiteWrite);
        out.Write(AtomFeed(pages, c.siteUrl, title));
        out.Commit();
      }
    } catch (const FileError& e) {
      errors.push_back("tesserak: " + e.file + ": " + e.reason + "; the site was left as it was");
      return 4;
    }
    // Has to stay the last step that can fail, since from here on visitors see the new site.
    if (!folder.PutInPlace(siteDir, error)) {
      errors.push_back("tesserak: --site " + c.site + ": the new site cannot be put in place: " +
                       error + "; the site was left as it was");
      return 4;
    }
    if (c.siteUrl.empty())
      errors.push_back("tesserak: --site " + c.site +
                       ": no feed.xml written (--site-url URL gives the feed its address)");
  }
  return status;
}

}  // namespace tk
