// Readable sources of the form/menu file and the help file. The texts are UTF-8; every string
// and screen row is converted to code page 437 (and back when printing).
#include "compilers/apisource.h"

#include <cstdio>
#include <cstring>

#include "services/files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <sstream>

#include "document/commands.h"
#include "services/cp437.h"

namespace tk {

// Turns readable text into the bytes of the form file and the help file, and turns such files back
// into text. On the way in, a source is split into lines, a line into tokens, and Args hands the
// tokens to the parsers, which fill an ApiSource or a HelpSource that the encoders lay out with
// Writer. On the way back, the decoders rebuild the same structures and the printers write them in
// the syntax the parsers accept, so a change to one side needs its match on the other. A numbered
// record that does not exist is an empty optional throughout, which keeps the numbers of its
// neighbours. Errors in a source are thrown as SourceError with the line number in front, and
// RunDataCompiler prints them.
SourceError::SourceError(int line_, const std::string& message)
    : std::runtime_error("line " + std::to_string(line_) + ": " + message), line(line_) {}

namespace {

// ---------------------------------------------------------------- tokens of one line

struct Token {
  // For a number, text keeps the digits as they were written, so a range error can quote them;
  // value is filled for numbers and stays 0 for words and strings.
  enum class Kind { Word, Number, String } kind;
  std::string text;  // word, or the string's CP437 bytes
  long value = 0;
};

// Cuts one line into tokens by its next character. Blanks separate tokens but are not required
// between tokens of different kinds: 12ab gives the number 12 and the word ab. An empty line gives
// an empty list.
std::vector<Token> Tokenize(std::string_view line, int lineNo) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      // Reached only outside a string, because the branch for quotes consumes a whole string at
      // once; a # between quotes is therefore ordinary text.
      break;
    } else if (c == '"') {
      // Plain text gathers in run as UTF-8 and is converted in one piece, since a character of
      // several bytes cannot be converted byte by byte. The finished code page 437 bytes gather in
      // bytes.
      std::string bytes, run;  // run: UTF-8 text not yet converted
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          run += d;
          continue;
        }
        // A backslash needs a character after it on the same line; this test comes before the read
        // of line[i], which would otherwise go past the end.
        if (i >= line.size()) throw SourceError(lineNo, "a string ends in a lone \\");
        char e = line[i++];
        if (e == 'x') {
          auto hex = [&](char h) -> int {
            if (h >= '0' && h <= '9') return h - '0';
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
            throw SourceError(lineNo, "\\x wants two hex digits");
          };
          // Both digits must be on the line before either is read. With i at the first digit, i +
          // 2 may equal the line's size but not exceed it.
          if (i + 2 > line.size()) throw SourceError(lineNo, "\\x wants two hex digits");
          int v = hex(line[i]) * 16 + hex(line[i + 1]);
          i += 2;
          // The pending text is converted and stored before the coded byte, which keeps the order
          // and spares the byte the conversion. For "A\xC9" run holds A, which goes to bytes
          // first, and then the single byte 201 follows it.
          bytes += Utf8ToCp437(run);
          run.clear();
          bytes += static_cast<char>(v);
        } else if (e == '"' || e == '\\') {
          run += e;
        } else {
          throw SourceError(lineNo, std::string("unknown escape \\") + e);
        }
      }
      // A string has to close on its own line, because the tokenizer sees one line at a time.
      if (!closed) throw SourceError(lineNo, "a string is not closed");
      bytes += Utf8ToCp437(run);
      out.push_back({Token::Kind::String, bytes, 0});
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      // The first character, a minus sign or a digit, is taken unseen; the loop then accepts
      // digits alone, so 5-3 becomes the two numbers 5 and -3.
      size_t start = i++;
      while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
      std::string num(line.substr(start, i - start));
      if (num == "-") throw SourceError(lineNo, "a '-' without a number");
      // The limit counts the minus sign too. Nine digits reach 999999999 at most, which fits a
      // 32-bit long, so std::stol cannot overflow; the narrower range of a value is tested later
      // in Args::Number.
      if (num.size() > 9) throw SourceError(lineNo, "number " + num + " is too large");
      out.push_back({Token::Kind::Number, num, std::stol(num)});
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = i;
      while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) ++i;
      out.push_back({Token::Kind::Word, std::string(line.substr(start, i - start)), 0});
    } else {
      // A row that starts with | also ends here if it is tokenized, which is why ParseHelpSource
      // looks for raw rows first.
      throw SourceError(lineNo, std::string("unexpected character '") + c + "'");
    }
  }
  return out;
}

// Reads the tokens of one line in order.
class Args {
 public:
  // Takes the tokens over and does not change the list afterwards, so the pointers and references
  // handed out by Peek and Next stay valid as long as the object lives.
  Args(std::vector<Token> t, int lineNo) : t_(std::move(t)), line_(lineNo) {}
  bool done() const { return i_ >= t_.size(); }
  int line() const { return line_; }
  // Looks at the next token without using it up; null means the line is finished, and callers test
  // for that.
  const Token* Peek() const { return done() ? nullptr : &t_[i_]; }
  std::string Word() {
    const Token& t = Next("a word");
    if (t.kind != Token::Kind::Word) throw SourceError(line_, "expected a word, found '" + t.text + "'");
    return t.text;
  }
  // Both ends of the range are allowed. The caller's text in what names the value in the messages,
  // whether the token is missing, of another kind or out of range.
  long Number(long lo, long hi, const std::string& what) {
    const Token& t = Next(what);
    if (t.kind != Token::Kind::Number) throw SourceError(line_, what + ": expected a number");
    if (t.value < lo || t.value > hi)
      throw SourceError(line_, what + " " + t.text + " is outside " + std::to_string(lo) + "-" +
                                   std::to_string(hi));
    return t.value;
  }
  // The range is tested before the cast, so the narrowing loses nothing; U8 below relies on the
  // same order.
  int16_t I16(const std::string& what) { return static_cast<int16_t>(Number(-32768, 32767, what)); }
  uint8_t U8(const std::string& what) { return static_cast<uint8_t>(Number(0, 255, what)); }
  std::string String(const std::string& what) {
    const Token& t = Next(what);
    if (t.kind != Token::Kind::String) throw SourceError(line_, what + ": expected a quoted text");
    return t.text;
  }
  bool PeekString() const { return Peek() && Peek()->kind == Token::Kind::String; }
  // A hot letter: a quoted character or a character code.
  uint8_t Hot() {
    // The peek decides between the two spellings and String or U8 then takes the token. "N" and 78
    // give the same letter.
    const Token* t = Peek();
    if (t && t->kind == Token::Kind::String) {
      std::string s = String("hot letter");
      // The length is counted after conversion to code page 437, so an accented letter that needs
      // two bytes in UTF-8 still counts as one character.
      if (s.size() != 1) throw SourceError(line_, "a hot letter is one character");
      return static_cast<uint8_t>(s[0]);
    }
    return U8("hot letter");
  }
  // Called once a line should have nothing left, so that surplus words are refused instead of
  // silently ignored.
  void End() {
    if (!done()) throw SourceError(line_, "unexpected '" + t_[i_].text + "'");
  }

 private:
  const Token& Next(const std::string& what) {
    // The one place that moves i_ forward. The test for the end stands here, which lets the typed
    // readers index the list without a check of their own.
    if (done()) throw SourceError(line_, "missing " + what);
    return t_[i_++];
  }
  std::vector<Token> t_;
  size_t i_ = 0;
  int line_;
};

struct SourceLine {
  int number;
  std::string text;
};

// Line numbers start at 1 and count blank lines and comments too, so the messages match what an
// editor shows. A carriage return before the line feed is dropped.
std::vector<SourceLine> SplitLines(std::string_view text) {
  std::vector<SourceLine> out;
  int n = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back({++n, line});
    // Ends the loop after a last line without a line feed. A text that does end in one yields an
    // extra empty line here, which the parsers skip as blank.
    if (end == text.size()) break;
    start = end + 1;
  }
  return out;
}

// A raw row of a screen block: the text after the first '|', or nothing for other lines.
std::optional<std::string> RawRow(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  // The mark may be indented, and the blanks before it do not belong to the row. Everything after
  // it does, including #, quotes and further | characters.
  if (i == std::string::npos || line[i] != '|') return std::nullopt;
  return line.substr(i + 1);
}

// True for comment lines as well as empty ones; the parsers use it to skip a line before they
// demand a first word.
bool Blank(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  return i == std::string::npos || line[i] == '#';
}

// ---------------------------------------------------------------- printing helpers

std::string Quote(std::string_view cp437) {
  std::string out = "\"";
  for (unsigned char c : cp437) {
    // Control codes cannot stand in a source line as they are, and 255 is the no-break space of
    // code page 437, which would look like a blank. Both are written as \x and two digits, so 255
    // becomes \xFF, which Tokenize turns back into the same byte.
    if (c < 32 || c == 255) {
      static const char* hex = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else if (c == '"' || c == '\\') {
      // Tokenize would take a bare quote as the end of the string and a bare backslash as the
      // start of an escape.
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += Cp437ToUtf8(std::string(1, static_cast<char>(c)));
    }
  }
  return out + "\"";
}

std::string HotText(uint8_t hot) { return Quote(std::string(1, static_cast<char>(hot))); }

std::string RightTrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// ---------------------------------------------------------------- little-endian writer

struct Writer {
  // The bytes of the file so far. Its size is also the offset of whatever is written next, which
  // the encoders use to work out positions.
  std::vector<uint8_t> b;
  void U8(int v) { b.push_back(static_cast<uint8_t>(v & 0xFF)); }
  // Low byte first: 258 is stored as 2, 1. Bits above the sixteenth are dropped without a word, so
  // a caller has to test any size that could exceed them.
  void U16(int v) {
    U8(v);
    U8(v >> 8);
  }
  void I32(int32_t v) {
    U16(v & 0xFFFF);
    U16((v >> 16) & 0xFFFF);
  }
  void Text(std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
  // Cuts a longer text and pads a shorter one with blanks, so that exactly n bytes are written and
  // the fields behind it keep their places.
  void Fixed(std::string_view s, size_t n) {
    std::string t(s.substr(0, std::min(n, s.size())));
    t.resize(n, ' ');
    Text(t);
  }
  // Overwrites bytes that already exist and does not grow the vector. The encoders reserve their
  // position tables first and fill them in through this once a position is known.
  void Put16(size_t at, int v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  void Put32(size_t at, int32_t v) {
    Put16(at, v & 0xFFFF);
    Put16(at + 2, (v >> 16) & 0xFFFF);
  }
};

// The signature: the text, CR LF and end-of-file mark, padded with NULs to its field.
void WriteSignature(Writer& w, const std::string& signature, size_t field) {
  // Three bytes of the field are kept for the end marks. A field of 82 leaves 79 characters and
  // one of 80 leaves 77, the same limits the two parsers enforce.
  std::string s = signature.substr(0, field - 3) + "\r\n\x1A";
  s.resize(field, '\0');
  w.Text(s);
}

std::string ReadSignature(const std::vector<uint8_t>& file, size_t field) {
  // The min keeps the read inside a file that is shorter than the field.
  std::string s(reinterpret_cast<const char*>(file.data()), std::min(field, file.size()));
  while (!s.empty() && s.back() == '\0') s.pop_back();
  // Undoes WriteSignature: the padding goes first, since the three end marks can be recognised
  // only once they are last. A signature without them is returned as it stands.
  if (s.size() >= 3 && s.compare(s.size() - 3, 3, "\r\n\x1A") == 0) s.resize(s.size() - 3);
  return s;
}

// ---------------------------------------------------------------- form items

struct KindName {
  const char* name;
  int kind;
};
// The words that open an item line in a form, read by ItemKindOf and looked up in reverse by
// PrintItem. A kind not listed here can still be written with the kind key.
constexpr std::array<KindName, 10> kItemKinds{{{"field", item::Field},
                                               {"button", item::Button},
                                               {"check", item::CheckBox},
                                               {"option", item::Option},
                                               {"area", item::Area},
                                               {"vscroll", item::VScroll},
                                               {"hscroll", item::HScroll},
                                               {"framedbutton", item::FramedButton},
                                               {"list", item::ListBox},
                                               {"shadowbutton", item::ShadowButton}}};

std::optional<int> ItemKindOf(const std::string& word) {
  for (const KindName& k : kItemKinds)
    if (word == k.name) return k.kind;
  return std::nullopt;
}

// The attribute pair that an item takes when it names none itself. ParseApiSource resets it for
// each form, so a style does not carry over into the next one.
struct ItemStyle {
  int16_t attr = 0, focus = 0;
};

// Item keys in their printing order.
struct ItemKey {
  // Pairs a source word with the member it sets, so one table drives both reading and printing and
  // the two cannot drift apart. The order in the binary file is a separate list in EncodeApi, and
  // a new key needs a place there as well.
  const char* name;
  int16_t FormItemRecord::*field;
};
constexpr std::array<ItemKey, 11> kItemKeys{{{"width", &FormItemRecord::width},
                                             {"decimals", &FormItemRecord::decimals},
                                             {"help", &FormItemRecord::helpTopic},
                                             {"group", &FormItemRecord::group},
                                             {"type", &FormItemRecord::dataType},
                                             {"data", &FormItemRecord::offset},
                                             {"length", &FormItemRecord::length},
                                             {"first", &FormItemRecord::firstLine},
                                             {"window", &FormItemRecord::window},
                                             {"redisplay", &FormItemRecord::redisplay},
                                             {"state", &FormItemRecord::state}}};

// Reads the rest of an item line: an optional caption first, then keys in any order. The record
// starts with the kind of its opening word, its place in the form as number, state 1 and the
// form's style; keys then replace these.
FormItemRecord ParseItem(Args& a, int kind, int index, const ItemStyle& style) {
  FormItemRecord it;
  it.kind = static_cast<int16_t>(kind);
  it.itemNumber = static_cast<int16_t>(index);
  it.state = 1;
  it.attr = style.attr;
  it.focusAttr = style.focus;
  if (a.PeekString()) {
    std::string caption = a.String("caption");
    // A longer caption is refused here because EncodeApi would cut it to its 20-byte field without
    // notice.
    if (caption.size() > 20) throw SourceError(a.line(), "a caption holds at most 20 characters");
    it.caption = caption;
  }
  it.caption.resize(20, ' ');
  while (!a.done()) {
    std::string key = a.Word();
    if (key == "kind") {
      // Replaces the kind given by the opening word. PrintItem relies on it for kinds without a
      // name, which it writes as a field followed by the number.
      it.kind = a.I16("kind");
    } else if (key == "hot") {
      it.hot = a.Hot();
    } else if (key == "at") {
      it.row = a.I16("row");
      it.col = a.I16("column");
    } else if (key == "attr") {
      it.attr = a.I16("attribute");
    } else if (key == "focus") {
      it.focusAttr = a.I16("focus attribute");
    } else if (key == "number") {
      it.itemNumber = a.I16("item number");
    } else {
      auto k = std::find_if(kItemKeys.begin(), kItemKeys.end(), [&](const ItemKey& x) { return key == x.name; });
      if (k == kItemKeys.end()) throw SourceError(a.line(), "unknown item key '" + key + "'");
      // The member pointer picks the field that belongs to the word. A key given twice on a line
      // keeps its last value.
      it.*(k->field) = a.I16(key);
    }
  }
  // Checked after the loop, because the type may stand anywhere among the keys.
  if (!ValidDataType(it.dataType))
    throw SourceError(a.line(), "data type " + std::to_string(it.dataType) + " is not 1-9 or 11-32");
  return it;
}

std::string PrintItem(const FormItemRecord& it, int index, const ItemStyle& style) {
  std::ostringstream o;
  auto k = std::find_if(kItemKinds.begin(), kItemKinds.end(), [&](const KindName& x) { return x.kind == it.kind; });
  o << "  " << (k != kItemKinds.end() ? k->name : "field");
  std::string caption = RightTrim(it.caption);
  // A caption of exactly 20 characters is printed without its trailing blanks, since ParseItem
  // pads it again. One of another length is printed whole. The size is tested first, so the
  // subtraction from 20 cannot wrap below zero.
  if (it.caption.size() != 20 || caption + std::string(20 - caption.size(), ' ') != it.caption) caption = it.caption;
  o << ' ' << Quote(caption);
  if (k == kItemKinds.end()) o << " kind " << it.kind;
  if (it.hot) o << " hot " << HotText(it.hot);
  o << " at " << it.row << ' ' << it.col;
  for (const ItemKey& key : kItemKeys) {
    int16_t v = it.*(key.field);
    // Values that need no mention are left out: 1 for state, which ParseItem sets by itself, and 0
    // for the other keys. A state of 0 is therefore printed.
    if (v != (key.field == &FormItemRecord::state ? 1 : 0)) o << ' ' << key.name << ' ' << v;
  }
  // An attribute is printed where it differs from the form's style, and a number where it differs
  // from the item's place, because ParseItem starts from exactly these.
  if (it.attr != style.attr) o << " attr " << it.attr;
  if (it.focusAttr != style.focus) o << " focus " << it.focusAttr;
  if (it.itemNumber != index) o << " number " << it.itemNumber;
  return o.str();
}

// ---------------------------------------------------------------- menus

struct MenuKindName {
  const char* name;
  uint8_t kind;
};
// Entries of these two kinds must name their command in a source, and they are the ones
// PrintMenuItem prints a command for.
bool Selectable(uint8_t kind) { return kind == 129 || kind == 130; }

// The three kinds at the end are stored under a character's own code, the first three under
// numbers from 128 to 130.
constexpr std::array<MenuKindName, 6> kMenuKinds{{{"entry", 129},
                                                  {"checked", 130},
                                                  {"inactive", 128},
                                                  {"separator", '}'},
                                                  {"shaded", '~'},
                                                  {"blank", ' '}}};

// An entry of a pull-down. The stored menu bar reports an entry by its place, menu * 100 +
// entry, so an entry that can be chosen names its command, and that must be the one its place
// runs: an entry put in before another, one without a command, or a misspelled name, is
// refused here instead of running another command or none.
MenuItemRecord ParseMenuItem(Args& a, uint8_t kind, int menu, int entry) {
  MenuItemRecord m;
  m.kind = kind;
  if (a.PeekString()) m.text = a.String("text");
  std::optional<std::string> named;
  while (!a.done()) {
    std::string key = a.Word();
    // The name is kept aside and does not go into the record or the file. It serves as a check
    // against the entry's place.
    if (key == "command") named = a.Word();
    else if (key == "hot") m.hot = a.Hot();
    else if (key == "help") m.helpTopic = a.I16("help topic");
    else if (key == "kind") m.kind = a.U8("kind");
    else throw SourceError(a.line(), "unknown menu key '" + key + "'");
  }
  // Menu and entry both count from 1, so the third entry of the second menu is looked up as 203.
  const Command placed = CommandOfMenuCode(menu * 100 + entry);
  const std::string where = "entry " + std::to_string(entry) + " of menu " + std::to_string(menu);
  // A name is checked whatever the kind of the entry. The test for a missing name looks at m.kind,
  // not at the parameter, because a kind key on the line may have changed it.
  if (named) {
    std::optional<Command> command = CommandNamed(*named);
    if (!command) throw SourceError(a.line(), "unknown command '" + *named + "'");
    if (*command != placed)
      throw SourceError(a.line(), where + " runs " +
                                      (placed == Command::None ? std::string("no command")
                                                               : std::string(CommandName(placed))) +
                                      ", not " + *named);
  } else if (Selectable(m.kind)) {
    if (placed == Command::None) throw SourceError(a.line(), where + " names no command");
    throw SourceError(a.line(), where + " runs " + std::string(CommandName(placed)) + ": name it with 'command " +
                                    std::string(CommandName(placed)) + "'");
  }
  return m;
}

std::string PrintMenuItem(const MenuItemRecord& m, int menu, int entry) {
  std::ostringstream o;
  auto k = std::find_if(kMenuKinds.begin(), kMenuKinds.end(), [&](const MenuKindName& x) { return x.kind == m.kind; });
  o << (k != kMenuKinds.end() ? k->name : "entry");
  // The text is printed even when empty for the kinds 128 to 130 and for kinds without a name. A
  // separator, shaded or blank entry without text prints as its bare word.
  if (!m.text.empty() || k == kMenuKinds.end() || m.kind == 129 || m.kind == 130 || m.kind == 128)
    o << ' ' << Quote(m.text);
  if (k == kMenuKinds.end()) o << " kind " << int(m.kind);
  if (const Command c = CommandOfMenuCode(menu * 100 + entry); c != Command::None && Selectable(m.kind))
    o << " command " << CommandName(c);
  if (m.hot) o << " hot " << HotText(m.hot);
  if (m.helpTopic) o << " help " << m.helpTopic;
  return o.str();
}

// Titles and entries share this layout: kind, help topic as a word, hot letter, text length as a
// word, then the text. An entry "New" takes 6 + 3 = 9 bytes.
void WriteMenuItem(Writer& w, const MenuItemRecord& m) {
  w.U8(m.kind);
  w.U16(m.helpTopic);
  w.U8(m.hot);
  w.U16(static_cast<int>(m.text.size()));
  w.Text(m.text);
}

struct LookName {
  const char* name;
  int index;
};
// Names for 14 of the 23 words of a look. The others, 10 to 12 and 17 to 22, are reached in a
// source by the key word and their index.
constexpr std::array<LookName, 14> kLookNames{{{"bar", 0},
                                               {"selected", 1},
                                               {"titlehot", 2},
                                               {"pulldown", 3},
                                               {"highlight", 4},
                                               {"entryhot", 5},
                                               {"separator", 6},
                                               {"pointer", 7},
                                               {"picklist", 8},
                                               {"pickhighlight", 9},
                                               {"pulldownborder", 13},
                                               {"pulldownshadow", 14},
                                               {"pickborder", 15},
                                               {"pickshadow", 16}}};

template <typename T>
void PutAt(std::vector<std::optional<T>>& v, long number, T value, int line, const char* what) {
  // Numbers count from 1. Storing number 3 in an empty list makes it three long with the first two
  // places empty, so blocks may come in any order and leave gaps.
  if (v.size() < static_cast<size_t>(number)) v.resize(static_cast<size_t>(number));
  // A place already filled means a repeated number; it is reported at the line where the later
  // block starts.
  if (v[static_cast<size_t>(number - 1)]) throw SourceError(line, std::string(what) + " " + std::to_string(number) + " is defined twice");
  v[static_cast<size_t>(number - 1)] = std::move(value);
}

}  // namespace

// ================================================================ form and menu file

ApiSource ParseApiSource(std::string_view text) {
  ApiSource src;
  std::vector<SourceLine> lines = SplitLines(text);
  // Records which block the parser is in. A block's record is built in the locals below and moves
  // into src at its end line.
  enum class In { Top, Form, MenuSet, Look } in = In::Top;
  long number = 0;
  int startLine = 0;
  FormRecord form;
  ItemStyle style;
  std::vector<MenuRecord> menus;
  MenuLook look;
  for (const SourceLine& l : lines) {
    if (Blank(l.text)) continue;
    Args a(Tokenize(l.text, l.number), l.number);
    // Each line that is not blank has to start with a word; a number or a string in that place is
    // refused by Word.
    std::string head = a.Word();
    if (head == "end") {
      a.End();
      // The copy stored here is complete, as nothing can be added to a block after its end. The
      // local is reset when the next block of its kind opens.
      if (in == In::Form) PutAt(src.forms, number, form, startLine, "form");
      else if (in == In::MenuSet) PutAt(src.menuSets, number, menus, startLine, "menu set");
      else if (in == In::Look) PutAt(src.looks, number, look, startLine, "look");
      else throw SourceError(l.number, "'end' without a block");
      in = In::Top;
      continue;
    }
    switch (in) {
      case In::Top:
        // Set on top-level lines alone, so inside a block it still holds the line that opened it.
        // Messages about a repeated or unclosed block point there.
        startLine = l.number;
        if (head == "signature") {
          src.signature = a.String("signature");
          if (src.signature.size() > 79) throw SourceError(l.number, "the signature holds at most 79 characters");
          a.End();
        } else if (head == "form") {
          // The upper bound also limits how far PutAt can stretch the list for a single stray
          // number.
          number = a.Number(1, 999, "form number");
          a.End();
          form = FormRecord{};
          style = ItemStyle{};
          in = In::Form;
        } else if (head == "menuset") {
          number = a.Number(1, 99, "menu set number");
          a.End();
          menus.clear();
          in = In::MenuSet;
        } else if (head == "look") {
          number = a.Number(1, 99, "look number");
          a.End();
          look = MenuLook{};
          in = In::Look;
        } else {
          throw SourceError(l.number, "expected signature, form, menuset or look, found '" + head + "'");
        }
        break;
      case In::Form:
        if (head == "style") {
          while (!a.done()) {
            std::string key = a.Word();
            // The new style applies to the items that follow; items already read keep the values
            // copied into them. A line that gives one of the two keys leaves the other as it was.
            if (key == "attr") style.attr = a.I16("attribute");
            else if (key == "focus") style.focus = a.I16("focus attribute");
            else throw SourceError(l.number, "unknown style key '" + key + "'");
          }
        } else if (std::optional<int> kind = ItemKindOf(head)) {
          form.items.push_back(ParseItem(a, *kind, static_cast<int>(form.items.size()) + 1, style));
        } else {
          throw SourceError(l.number, "unknown item kind '" + head + "'");
        }
        break;
      case In::MenuSet:
        if (head == "menu") {
          if (menus.size() >= static_cast<size_t>(kMaxMenus)) throw SourceError(l.number, "a menu set holds at most 15 menus");
          MenuRecord m;
          // Marks a width that was not given, to be worked out after the whole source is read. A
          // negative width in the source is treated the same way.
          m.width = -1;
          // "width" belongs to the menu, the other keys to its title item.
          MenuItemRecord title;
          title.kind = 129;
          if (a.PeekString()) title.text = a.String("title");
          while (!a.done()) {
            std::string key = a.Word();
            if (key == "width") m.width = a.I16("width");
            else if (key == "hot") title.hot = a.Hot();
            else if (key == "help") title.helpTopic = a.I16("help topic");
            else if (key == "kind") title.kind = a.U8("kind");
            else throw SourceError(l.number, "unknown menu key '" + key + "'");
          }
          m.title = title;
          menus.push_back(m);
        } else {
          auto k = std::find_if(kMenuKinds.begin(), kMenuKinds.end(), [&](const MenuKindName& x) { return head == x.name; });
          if (k == kMenuKinds.end()) throw SourceError(l.number, "unknown menu entry kind '" + head + "'");
          // Must come before the uses of menus.back() below, which has no meaning for an empty
          // list.
          if (menus.empty()) throw SourceError(l.number, "an entry before the first menu");
          if (menus.back().entries.size() >= static_cast<size_t>(kMaxMenuEntries))
            throw SourceError(l.number, "a menu holds at most 20 entries");
          // The menu being filled is the last one, so the list's size is its number. The entry is
          // not yet in the list, hence the 1 added to get its place.
          menus.back().entries.push_back(ParseMenuItem(a, k->kind, static_cast<int>(menus.size()),
                                                       static_cast<int>(menus.back().entries.size()) + 1));
        }
        break;
      case In::Look:
        // Pairs of key and value; the line's first word is the first key.
        for (std::string key = head;; key = a.Word()) {
          if (key == "word") {
            // The range matches the 23 words of a look, so the index on the next line stays inside
            // the array.
            long i = a.Number(0, 22, "word index");
            look.v[static_cast<size_t>(i)] = a.I16("value");
          } else {
            auto k = std::find_if(kLookNames.begin(), kLookNames.end(), [&](const LookName& x) { return key == x.name; });
            if (k == kLookNames.end()) throw SourceError(l.number, "unknown look key '" + key + "'");
            look.v[static_cast<size_t>(k->index)] = a.I16(key);
          }
          // Tested after the value and before the next key is fetched, because Word would throw at
          // the end of the line.
          if (a.done()) break;
        }
        break;
    }
  }
  // Without this, the record of the unfinished block would be dropped silently, as only an end
  // line stores it.
  if (in != In::Top) throw SourceError(startLine, "block without 'end'");
  // A menu without a given width is as wide as its longest entry.
  for (auto& set : src.menuSets) {
    if (!set) continue;
    for (MenuRecord& m : *set) {
      if (m.width >= 0) continue;
      m.width = 0;
      // Only the entries count, not the title. The texts are in code page 437, where a byte is one
      // column: "New" and "Save" give a width of 4. A menu without entries gets 0.
      for (const MenuItemRecord& e : m.entries) m.width = std::max<int16_t>(m.width, static_cast<int16_t>(e.text.size()));
    }
  }
  return src;
}

std::string PrintApiSource(const ApiSource& src) {
  std::ostringstream o;
  o << "signature " << Quote(src.signature) << "\n";
  for (size_t f = 0; f < src.forms.size(); ++f) {
    if (!src.forms[f]) continue;
    const FormRecord& form = *src.forms[f];
    // The most common attribute pair becomes the form's style.
    std::map<std::pair<int, int>, int> seen;
    // Counts how many items share each pair. With three items at 112 and 31 and one at 7 and 15,
    // the first pair becomes the style and the fourth item alone prints its own attributes.
    for (const FormItemRecord& it : form.items) ++seen[{it.attr, it.focusAttr}];
    ItemStyle style;
    int best = 0;
    // The map is sorted by pair and a later one has to be strictly more frequent, so among equals
    // the lowest pair wins and the output does not vary between runs.
    for (const auto& [pair, n] : seen)
      if (n > best) {
        best = n;
        style = {static_cast<int16_t>(pair.first), static_cast<int16_t>(pair.second)};
      }
    o << "\nform " << f + 1 << "\n";
    // A style of zeros is what ParseApiSource begins a form with, so the line can be left out. A
    // form without items ends up here too.
    if (style.attr || style.focus) o << "  style attr " << style.attr << " focus " << style.focus << "\n";
    for (size_t i = 0; i < form.items.size(); ++i) o << PrintItem(form.items[i], static_cast<int>(i) + 1, style) << "\n";
    o << "end\n";
  }
  for (size_t s = 0; s < src.menuSets.size(); ++s) {
    if (!src.menuSets[s]) continue;
    o << "\nmenuset " << s + 1 << "\n";
    const std::vector<MenuRecord>& set = *src.menuSets[s];
    for (const MenuRecord& m : set) {
      o << "  menu " << Quote(m.title.text) << " width " << m.width;
      if (m.title.kind != 129) o << " kind " << int(m.title.kind);
      if (m.title.hot) o << " hot " << HotText(m.title.hot);
      if (m.title.helpTopic) o << " help " << m.title.helpTopic;
      o << "\n";
      // The menu's number comes from its address within set, so m has to remain a reference; a
      // copy would make the subtraction meaningless.
      for (size_t e = 0; e < m.entries.size(); ++e)
        o << "    " << PrintMenuItem(m.entries[e], static_cast<int>(&m - set.data()) + 1, static_cast<int>(e) + 1) << "\n";
    }
    o << "end\n";
  }
  for (size_t k = 0; k < src.looks.size(); ++k) {
    if (!src.looks[k]) continue;
    const MenuLook& look = *src.looks[k];
    o << "\nlook " << k + 1 << "\n";
    for (const LookName& n : kLookNames) o << "  " << n.name << ' ' << look.v[static_cast<size_t>(n.index)] << "\n";
    for (size_t i = 0; i < look.v.size(); ++i) {
      // Named words have been printed above, zero or not. Of the rest, the nonzero ones are
      // written by index so that they survive a round trip.
      bool named = std::any_of(kLookNames.begin(), kLookNames.end(), [&](const LookName& n) { return n.index == static_cast<int>(i); });
      if (!named && look.v[i]) o << "  word " << i << ' ' << look.v[i] << "\n";
    }
    o << "end\n";
  }
  return o.str();
}

// The file holds an 82-byte signature, a zero word, the number of sections, a count per section,
// one position word per entry of all sections, and then the entries themselves.
std::vector<uint8_t> EncodeApi(const ApiSource& src) {
  Writer w;
  WriteSignature(w, src.signature, 82);
  w.U16(0);
  // The third and fourth sections are written as empty, but their counts have to be there, because
  // the look section is found as the fifth.
  const std::array<size_t, 5> counts{src.forms.size(), src.menuSets.size(), 0, 0, src.looks.size()};
  w.U16(static_cast<int>(counts.size()));
  for (size_t c : counts) w.U16(static_cast<int>(c));
  const size_t table = w.b.size();
  size_t entries = 0;
  for (size_t c : counts) entries += c;
  // The table is reserved with zeros before any entry is written, so entries can follow it
  // directly. A slot that stays zero marks a missing entry.
  w.b.resize(w.b.size() + 2 * entries, 0);
  size_t slot = table;
  // Opens the next entry and moves on by one slot whether or not it exists. The calls must
  // therefore follow the order of the counts: forms, menu sets, looks.
  auto place = [&](bool present) {
    if (present) {
      if (w.b.size() + 1 > 0xFFFF) throw std::runtime_error("the form file outgrows its 16-bit entry positions");
      // Positions count from 1. With one form, one menu set and one look the table spans offsets
      // 96 to 101, the first entry starts at offset 102 and its slot holds 103.
      w.Put16(slot, static_cast<int>(w.b.size() + 1));
      w.U16(0);  // the entry's leading word, skipped by the readers
    }
    slot += 2;
  };
  for (const auto& f : src.forms) {
    place(f.has_value());
    if (!f) continue;
    w.U16(static_cast<int>(f->items.size()));
    for (const FormItemRecord& it : f->items) {
      w.Fixed(it.caption, 20);
      w.U8(it.hot);
      // The order of these 17 words is the layout in the file and differs from the order of the
      // keys in a source. With caption and hot letter an item takes 20 + 1 + 34 = 55 bytes.
      for (int16_t v : {it.row, it.col, it.width, it.decimals, it.attr, it.focusAttr, it.helpTopic, it.group,
                        it.kind, it.dataType, it.firstLine, it.itemNumber, it.window, it.state, it.redisplay,
                        it.offset, it.length})
        w.U16(v);
    }
  }
  for (const auto& s : src.menuSets) {
    place(s.has_value());
    if (!s) continue;
    w.U16(static_cast<int>(s->size()));
    for (const MenuRecord& m : *s) {
      w.U16(static_cast<int>(m.entries.size()));
      w.U16(m.width);
      WriteMenuItem(w, m.title);
      for (const MenuItemRecord& e : m.entries) WriteMenuItem(w, e);
    }
  }
  for (const auto& l : src.looks) {
    place(l.has_value());
    if (!l) continue;
    for (int16_t v : l->v) w.U16(v);
  }
  // The test in place looks at where an entry starts; this one also covers the length of the last
  // entry.
  if (w.b.size() > 0xFFFF) throw std::runtime_error("the form file outgrows its 16-bit entry positions");
  return w.b;
}

namespace {
// An entry that cannot be read is a gap in the source.
template <typename T>
std::optional<T> Entry(Result<T> read) {
  // The reason for a failed read is dropped, so an unreadable entry and a missing one look alike
  // to the decoders.
  if (!read.ok()) return std::nullopt;
  return std::move(read.value());
}
}  // namespace

ApiSource DecodeApi(const std::vector<uint8_t>& file) {
  ApiSource src;
  src.signature = ReadSignature(file, 82);
  // If the counts cannot be read, the list becomes five zeros and the result is a source with
  // nothing but its signature. The resize also makes the fixed indexes below valid for a file with
  // fewer sections.
  std::vector<int> counts = Entry(ApiSectionCounts(file)).value_or(std::vector<int>{});
  counts.resize(5, 0);
  // A failed read is stored as a gap instead of being skipped, which keeps later entries at their
  // numbers. Gaps at the end are then removed, so a list that is not empty ends in a real entry.
  for (int f = 1; f <= counts[0]; ++f) src.forms.push_back(Entry(ReadFormEntry(file, f)));
  for (int s = 1; s <= counts[1]; ++s) src.menuSets.push_back(Entry(ReadMenuSet(file, s)));
  for (int k = 1; k <= counts[4]; ++k) src.looks.push_back(Entry(ReadMenuLook(file, k)));
  while (!src.forms.empty() && !src.forms.back()) src.forms.pop_back();
  while (!src.menuSets.empty() && !src.menuSets.back()) src.menuSets.pop_back();
  while (!src.looks.empty() && !src.looks.back()) src.looks.pop_back();
  return src;
}

// ================================================================ help file

std::vector<uint8_t> EncodePlane(const std::vector<uint8_t>& values, uint8_t escape) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < values.size()) {
    // The count is stored in two bytes, so a run stops at 65535 and any remainder starts a new
    // one. It is at least 1, which guarantees that the outer loop moves on.
    size_t run = 1;
    while (i + run < values.size() && values[i + run] == values[i] && run < 0xFFFF) ++run;
    // A coded run takes four bytes, so shorter ones are cheaper as they are. The escape value
    // itself is coded even when it stands alone, since a reader would otherwise take it for the
    // start of a run. Five bytes of 31 become the escape, 31, 5, 0.
    if (run >= 4 || values[i] == escape) {
      out.push_back(escape);
      out.push_back(values[i]);
      out.push_back(static_cast<uint8_t>(run & 0xFF));
      out.push_back(static_cast<uint8_t>(run >> 8));
    } else {
      out.insert(out.end(), run, values[i]);
    }
    i += run;
  }
  return out;
}

HelpSource ParseHelpSource(std::string_view text) {
  HelpSource src;
  std::vector<SourceLine> lines = SplitLines(text);
  // The outer loop and the screen loop inside it share this index, so a screen's lines are used up
  // before the outer loop goes on.
  size_t li = 0;
  while (li < lines.size()) {
    const SourceLine& l = lines[li++];
    if (Blank(l.text)) continue;
    Args a(Tokenize(l.text, l.number), l.number);
    std::string head = a.Word();
    if (head == "signature") {
      src.signature = a.String("signature");
      if (src.signature.size() > 77) throw SourceError(l.number, "the signature holds at most 77 characters");
      a.End();
      continue;
    }
    if (head != "screen") throw SourceError(l.number, "expected signature or screen, found '" + head + "'");
    // Screens count from 0, unlike forms and menu sets, hence the 1 added when the screen is
    // stored.
    const long number = a.Number(0, 9999, "screen number");
    a.End();
    const int startLine = l.number;
    StoredScreen s;
    bool sized = false, buffered = false, ended = false;
    int border = 0, shadow = 0, effect = 0;
    bool page = false;
    std::map<char32_t, uint8_t> colors;  // paint key -> attribute
    std::vector<std::string> textRows;   // CP437
    std::vector<std::u32string> paintRows;
    std::vector<int> textLines, paintLines;
    enum class Block { None, Text, Paint } block = Block::None;
    while (li < lines.size() && !ended) {
      const SourceLine& m = lines[li++];
      // Comes before the blank test and the tokenizer, because a row is free text and may hold
      // anything a source line would otherwise give a meaning to.
      if (std::optional<std::string> raw = RawRow(m.text)) {
        if (block == Block::Text) {
          textRows.push_back(Utf8ToCp437(*raw));
          textLines.push_back(m.number);
        } else if (block == Block::Paint) {
          std::u32string keys;
          // Paint rows pass through code page 437 just as the keys of the color lines do, so that
          // both sides compare as the same characters.
          for (unsigned char c : Utf8ToCp437(*raw)) keys += Cp437ToUnicode(c);
          paintRows.push_back(keys);
          paintLines.push_back(m.number);
        } else {
          throw SourceError(m.number, "a row outside a text or paint block");
        }
        continue;
      }
      if (Blank(m.text)) continue;
      // A line of keys closes the open block, so the rows of a block must follow one another.
      // Empty lines and comments were skipped above and leave it open.
      block = Block::None;
      Args b(Tokenize(m.text, m.number), m.number);
      // Several keys may share a line, as in the border, shadow and effect line that
      // PrintHelpSource writes.
      while (!b.done() && !ended) {
        std::string key = b.Word();
        if (key == "end") {
          b.End();
          ended = true;
        } else if (key == "at") {
          s.row = b.U8("row");
          s.col = b.U8("column");
        } else if (key == "size") {
          s.height = b.U8("height");
          s.width = b.U8("width");
          sized = true;
        } else if (key == "buffer") {
          s.rows = b.U8("buffer rows");
          s.cols = b.U8("buffer columns");
          buffered = true;
        } else if (key == "border") {
          border = static_cast<int>(b.Number(0, 15, "border style"));
        } else if (key == "shadow") {
          shadow = static_cast<int>(b.Number(0, 3, "shadow"));
        } else if (key == "effect") {
          effect = static_cast<int>(b.Number(0, 15, "opening effect"));
        } else if (key == "page") {
          page = true;
        } else if (key == "attr") {
          s.attr = static_cast<int16_t>(b.Number(0, 255, "attribute"));
        } else if (key == "options") {
          s.options = static_cast<uint16_t>(b.Number(0, 65535, "options"));
        } else if (key == "title") {
          s.titlePlace = static_cast<int>(b.Number(1, 6, "title place"));
          s.title = b.String("title");
          if (s.title.size() > 255) throw SourceError(m.number, "a title holds at most 255 characters");
        } else if (key == "color") {
          std::string k = b.String("paint key");
          // A blank in a paint row means the window's own attribute, so it cannot serve as a key.
          if (k.size() != 1 || k[0] == ' ') throw SourceError(m.number, "a paint key is one character other than a blank");
          colors[Cp437ToUnicode(static_cast<unsigned char>(k[0]))] = b.U8("attribute");
        } else if (key == "text") {
          if (!textRows.empty()) throw SourceError(m.number, "a second text block");
          block = Block::Text;
        } else if (key == "paint") {
          if (!paintRows.empty()) throw SourceError(m.number, "a second paint block");
          block = Block::Paint;
        } else {
          throw SourceError(m.number, "unknown screen key '" + key + "'");
        }
      }
      b.End();
    }
    if (!ended) throw SourceError(startLine, "screen without 'end'");
    if (!sized) throw SourceError(startLine, "screen " + std::to_string(number) + " has no size");
    // Settled after the end line, so size and buffer may come in either order. Without a buffer
    // line the stored area is just as large as the window.
    if (!buffered) {
      s.rows = s.height;
      s.cols = s.width;
    }
    // Border takes bits 0 to 3, shadow 4 and 5, effect 6 to 9 and page bit 14. The ranges tested
    // while reading keep each value within its bits. Border 1, shadow 1 and a page give 1 + 16 +
    // 16384 = 16401.
    s.flags = static_cast<uint16_t>(border | (shadow << 4) | (effect << 6) | (page ? 1 << 14 : 0));
    const size_t cols = static_cast<size_t>(s.cols);
    // Keeps the row index of the two loops below inside the cells; the columns are tested row by
    // row.
    if (textRows.size() > static_cast<size_t>(s.rows) || paintRows.size() > static_cast<size_t>(s.rows))
      throw SourceError(startLine, "screen " + std::to_string(number) + " has more rows than its buffer (" +
                                       std::to_string(s.rows) + ")");
    // Starts as blanks in the window's attribute, so rows and columns the source leaves out need
    // no further care. It has to wait for the end line, as attr and the sizes may come late.
    s.cells.assign(static_cast<size_t>(s.rows) * cols, Cell{' ', static_cast<uint8_t>(s.attr)});
    for (size_t r = 0; r < textRows.size(); ++r) {
      // Trailing blanks equal the fill, so they are dropped before the width is tested and cannot
      // make a row too wide.
      std::string row = RightTrim(textRows[r]);
      if (row.size() > cols)
        throw SourceError(textLines[r], "the row is " + std::to_string(row.size()) + " columns wide, the buffer " +
                                            std::to_string(cols));
      for (size_t c = 0; c < row.size(); ++c) s.cells[r * cols + c].ch = static_cast<uint8_t>(row[c]);
    }
    for (size_t r = 0; r < paintRows.size(); ++r) {
      std::u32string row = paintRows[r];
      while (!row.empty() && row.back() == U' ') row.pop_back();
      if (row.size() > cols) throw SourceError(paintLines[r], "the paint row is wider than the buffer");
      for (size_t c = 0; c < row.size(); ++c) {
        if (row[c] == U' ') continue;
        // Keys are looked up after the whole screen is read, so a color line may stand below the
        // paint block that uses it.
        auto it = colors.find(row[c]);
        if (it == colors.end()) throw SourceError(paintLines[r], "a paint key without a color line");
        s.cells[r * cols + c].attr = it->second;
      }
    }
    PutAt(src.screens, number + 1, s, startLine, "screen");
  }
  // EncodeHelp needs screen 0, because it gives that screen's position to the numbers that have no
  // screen of their own.
  if (src.screens.empty() || !src.screens[0]) throw SourceError(1, "screen 0 is missing");
  return src;
}

std::string PrintHelpSource(const HelpSource& src) {
  std::ostringstream o;
  o << "signature " << Quote(src.signature) << "\n";
  for (size_t n = 0; n < src.screens.size(); ++n) {
    if (!src.screens[n]) continue;
    const StoredScreen& s = *src.screens[n];
    o << "\nscreen " << n << "\n";
    o << "  at " << s.row << ' ' << s.col << "\n";
    o << "  size " << s.height << ' ' << s.width << "\n";
    // ParseHelpSource takes the window's size for the buffer when none is given, so equal sizes
    // need no line.
    if (s.rows != s.height || s.cols != s.width) o << "  buffer " << s.rows << ' ' << s.cols << "\n";
    o << "  border " << s.border() << " shadow " << s.shadow() << " effect " << s.effect() << "\n";
    if (s.helpPage()) o << "  page\n";
    o << "  attr " << s.attr << "\n";
    if (s.options) o << "  options " << s.options << "\n";
    if (s.titlePlace) o << "  title " << s.titlePlace << ' ' << Quote(s.title) << "\n";
    const size_t cols = static_cast<size_t>(s.cols), rows = static_cast<size_t>(s.rows);
    // Paint keys for every attribute other than the window's, in order of first use.
    std::map<uint8_t, char> keys;
    const std::string keyChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<uint8_t> order;
    for (const Cell& c : s.cells)
      if (c.attr != static_cast<uint8_t>(s.attr) && !keys.count(c.attr) && keys.size() < keyChars.size()) {
        // The right side of the assignment is evaluated first, so keys.size() is still the count
        // before the insertion: the first new attribute gets a, the second b.
        keys[c.attr] = keyChars[keys.size()];
        order.push_back(c.attr);
      }
    for (uint8_t a : order) o << "  color \"" << keys[a] << "\" " << int(a) << "\n";
    // Ends up as the number of rows up to the last one with a character other than a blank. If
    // only the second of three rows has text, two rows are printed and the parser fills the third
    // with blanks.
    size_t lastText = 0;
    for (size_t r = 0; r < rows; ++r)
      for (size_t c = 0; c < cols; ++c)
        if (s.cells[r * cols + c].ch != ' ') lastText = r + 1;
    if (lastText) {
      o << "  text\n";
      for (size_t r = 0; r < lastText; ++r) {
        std::string row;
        for (size_t c = 0; c < cols; ++c) row += static_cast<char>(s.cells[r * cols + c].ch);
        o << "  |" << Cp437ToUtf8(RightTrim(row)) << "\n";
      }
    }
    // An empty order means that every cell has the window's attribute, and the paint block can be
    // left out.
    if (!order.empty()) {
      size_t lastPaint = 0;
      for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < cols; ++c)
          if (s.cells[r * cols + c].attr != static_cast<uint8_t>(s.attr)) lastPaint = r + 1;
      o << "  paint\n";
      for (size_t r = 0; r < lastPaint; ++r) {
        std::string row;
        for (size_t c = 0; c < cols; ++c) {
          uint8_t a = s.cells[r * cols + c].attr;
          // A blank stands for the window's attribute and leaves the cell as the parser's fill
          // made it.
          row += a == static_cast<uint8_t>(s.attr) || !keys.count(a) ? ' ' : keys[a];
        }
        o << "  |" << RightTrim(row) << "\n";
      }
    }
    o << "end\n";
  }
  return o.str();
}

std::vector<uint8_t> EncodeHelp(const HelpSource& src) {
  if (src.screens.empty() || !src.screens[0]) throw std::runtime_error("the help file needs screen 0");
  // Keeps the count within a signed 16-bit word, the size of the field it is written to.
  if (src.screens.size() > 32767) throw std::runtime_error("too many stored screens");
  Writer w;
  WriteSignature(w, src.signature, 80);
  w.U16(static_cast<int>(src.screens.size()));
  const size_t table = w.b.size();
  // Reserves four bytes per screen, gaps included. With two screens the table spans offsets 82 to
  // 89, so screen 0 starts at offset 90 and its position, counted from 1, is 91.
  w.b.resize(table + 4 * src.screens.size(), 0);
  int32_t first = 0;
  for (size_t n = 0; n < src.screens.size(); ++n) {
    if (!src.screens[n]) {
      // A missing screen points at screen 0. The check at the top ensures that screen 0 exists,
      // and it is written first, so first already holds its position.
      w.Put32(table + 4 * n, first);
      continue;
    }
    const StoredScreen& s = *src.screens[n];
    const int32_t pos = static_cast<int32_t>(w.b.size() + 1);
    if (n == 0) first = pos;
    w.Put32(table + 4 * n, pos);
    std::vector<uint8_t> attrs, chars;
    for (const Cell& c : s.cells) {
      attrs.push_back(c.attr);
      chars.push_back(c.ch);
    }
    // Attributes and characters are packed as two separate planes, each with its own escape value.
    // Neighbouring cells often share an attribute, so long runs form that mixed cells would break
    // up.
    std::vector<uint8_t> a = EncodePlane(attrs, kAttrEscape), c = EncodePlane(chars, kCharEscape);
    // The packed lengths are written as 16-bit words ahead of the planes, so a larger one would be
    // cut and mislead a reader.
    if (a.size() > 0xFFFF || c.size() > 0xFFFF) throw std::runtime_error("screen " + std::to_string(n) + " is too large");
    w.U16(s.flags);
    w.U16(s.attr);
    w.U16(0);
    // These six are written as single bytes, in step with the 0 to 255 range the parser allows
    // them.
    for (int v : {s.row, s.col, s.height, s.width, s.rows, s.cols}) w.U8(v);
    w.U16(static_cast<int>(a.size()));
    w.U16(static_cast<int>(c.size()));
    w.U16(s.options);
    w.U8(s.titlePlace);
    // The length of the title has one byte, which is why the parser refuses titles beyond 255
    // characters.
    w.U8(static_cast<int>(s.title.size()));
    w.Text(s.title);
    w.b.insert(w.b.end(), a.begin(), a.end());
    w.b.insert(w.b.end(), c.begin(), c.end());
  }
  return w.b;
}

HelpSource DecodeHelp(const std::vector<uint8_t>& file) {
  HelpSource src;
  src.signature = ReadSignature(file, 80);
  const Result<int> n = HelpScreenCount(file);
  // Without a readable count there is nothing to walk through, and the result carries the
  // signature alone.
  if (!n.ok()) return src;
  const std::optional<uint32_t> first = Entry(HelpScreenPosition(file, 0));
  for (int t = 0; t < n.value(); ++t) {
    // Undoes the convention of EncodeHelp: a later screen at the position of screen 0 is a gap.
    // Asking for first to be present stops two failed reads from comparing as equal. Gaps at the
    // end are kept here, so the number of screens survives a round trip.
    if (t > 0 && first && Entry(HelpScreenPosition(file, t)) == first) {
      src.screens.emplace_back();
      continue;
    }
    src.screens.push_back(Entry(ReadStoredScreen(file, t)));
  }
  return src;
}

bool AnswerHelp(int argc, char** argv, const char* usage) {
  // Help is given only when the option is the sole argument. With two arguments, -h would pass as
  // a file name.
  if (argc != 2 || (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "-h") != 0)) return false;
  std::fputs(usage, stdout);
  return true;
}

int RunDataCompiler(const char* tool, const char* what, int argc, char** argv,
                    const std::function<std::vector<uint8_t>(const std::string& text)>& compile) {
  // The long usage with its description goes to the output on request; a wrong number of arguments
  // gets the short line on the error stream and exit code 2.
  const std::string usage = std::string("usage: ") + tool + " SOURCE OUTPUT\n" + what;
  if (AnswerHelp(argc, argv, usage.c_str())) return 0;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE OUTPUT\n", tool);
    return 2;
  }
  const std::string source = argv[1];
  try {
    InFile in(source, loc::kNone);
    std::string text;
    char buf[65536];
    for (size_t n; (n = in.Read(buf, sizeof buf)) > 0;) text.append(buf, n);
    // The text is compiled before the output is opened, so a mistake in the source ends the run
    // without the output file being touched.
    std::vector<uint8_t> bytes = compile(text);
    OutFile out(argv[2], OutFile::Mode::Replace, loc::kNone);
    out.Write(std::string(bytes.begin(), bytes.end()));
    out.Commit();
  } catch (const FileError& e) {
    std::fprintf(stderr, "%s: %s\n", e.file.c_str(), e.reason.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), e.what());
    return 1;
  }
  return 0;
}

}  // namespace tk
