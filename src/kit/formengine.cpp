// Data-entry forms: items loaded into a window, bound to a block of program variables.
#include "kit/formengine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "services/bytes.h"
#include "kit/compositor.h"
#include "kit/events.h"
#include "kit/windows.h"

namespace tk {

namespace {
constexpr int kField = item::Field, kButton = item::Button, kCheckBox = item::CheckBox,
              kOption = item::Option, kArea = item::Area, kVScroll = item::VScroll,
              kHScroll = item::HScroll, kFramedButton = item::FramedButton,
              kListBox = item::ListBox, kShadowButton = item::ShadowButton;

// Int16, Int32, Single and Double: the types kept as binary numbers in the block.
bool IsNumber(int t) { return t >= dtype::Int16 && t <= dtype::Double; }
// The type number is itself the index into the picture table, so this test has to pass before a
// lookup there.
bool IsPictured(int t) { return t >= dtype::FirstPicture && t <= dtype::LastPicture; }
bool IsPushButton(int kind) {
  return kind == kButton || kind == kFramedButton || kind == kShadowButton;
}
// These kinds react at once to a click, a space or their hot letter. Enter is narrower: it presses
// push buttons and leaves check boxes and options as they are.
bool IsActivated(int kind) { return IsPushButton(kind) || kind == kCheckBox || kind == kOption; }

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
uint8_t ToLower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

// strchr also matches the terminating zero of its string, so without the second test a zero byte
// would count as editable. A character outside this set is a literal that the cursor skips.
bool Editable(char p) { return std::strchr("Aa9#NLX", p) != nullptr && p != 0; }

// Whether c may stand at a position of picture character p; letters may become capitals.
bool PictureFits(char p, uint8_t& c) {
  // c is changed in place before it is tested, so the caller stores the capital, not the key as
  // typed. A literal reaches the default case and takes no character.
  switch (p) {
    case 'X': return c >= 32 && c != 127;
    case 'A':
      c = UpperByte(c);
      return IsLetter(c) || c == ' ';
    case 'a': return IsLetter(c) || c == ' ';
    case '9': return IsDigit(c);
    case '#': return IsDigit(c) || c == ' ' || c == '+' || c == '-' || c == '.';
    case 'N': return IsLetter(c) || IsDigit(c) || c == '_' || c == '-' || c == ' ';
    case 'L':
      c = UpperByte(c);
      return IsLetter(c);
    default: return false;
  }
}


// ---- the bound block, little-endian through kit/bytes.h, every access checked against its size

bool InBlock(const Window& w, int offset, int bytes) {
  // Both numbers are known to be non-negative before the casts, and the sum is made in size_t,
  // where it cannot overflow as an int sum could. In a block of 10 bytes, 2 bytes at offset 8 pass
  // and 2 bytes at offset 9 fail.
  return w.block() && offset >= 0 && bytes >= 0 &&
         static_cast<size_t>(offset) + static_cast<size_t>(bytes) <= w.blockSize();
}
// A reader at offset of the block: a read outside it yields 0.
ByteReader BlockAt(const Window& w, int offset) {
  return offset >= 0 ? ByteReader(w.block(), w.block() ? w.blockSize() : 0, static_cast<size_t>(offset))
                     : ByteReader(nullptr, 0, 1);
}
// Writes nothing outside the block.
void WriteLE(Window& w, int offset, int bytes, uint64_t v) {
  // The whole value has to fit: a 4-byte number with 3 bytes left in the block is dropped, not
  // written in part.
  if (InBlock(w, offset, bytes))
    PutLittleEndian({w.block(), w.blockSize()}, static_cast<size_t>(offset), static_cast<size_t>(bytes), v);
}
int16_t ReadInt16(const Window& w, int offset) { return BlockAt(w, offset).I16(); }
// The cast keeps the low 16 bits in two's complement, so -3 goes into the block as the bytes FD FF
// and ReadInt16 gives -3 back.
void WriteInt16(Window& w, int offset, int v) { WriteLE(w, offset, 2, static_cast<uint16_t>(v)); }

double ReadNumber(const Window& w, const FormItemRecord& r) {
  ByteReader in = BlockAt(w, r.offset);
  // Both callers test IsNumber first, so the default case stands for Double.
  switch (r.dataType) {
    case dtype::Int16: return in.I16();
    case dtype::Int32: return in.I32();
    case dtype::Single: {
      const uint32_t bits = in.U32();
      float f;
      // The bits are copied, not read through a cast pointer, which the aliasing rules of C++
      // forbid.
      std::memcpy(&f, &bits, 4);
      return f;
    }
    default: {
      const uint64_t bits = in.U64();
      double d;
      std::memcpy(&d, &bits, 8);
      return d;
    }
  }
}

// Half away from zero, as std::round rounds, for a value inside the range of long long; written
// out so that the program needs nothing of the maths library.
long long RoundHalfAway(double v) {
  // 2.5 gives whole 2 and rest 0.5, hence 3; -2.5 gives -2 and -0.5, hence -3; 2.4 stays 2. The
  // value must already be clamped, because converting a double that long long cannot hold is
  // undefined.
  const long long whole = static_cast<long long>(v);  // toward zero
  const double rest = v - static_cast<double>(whole);
  return rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole;
}

void WriteNumber(Window& w, const FormItemRecord& r, double v) {
  switch (r.dataType) {
    // Clamping comes before rounding and narrowing, so a typed 40000 is stored as 32767 instead of
    // wrapping to a negative number.
    case dtype::Int16: WriteInt16(w, r.offset, static_cast<int>(RoundHalfAway(std::clamp(v, -32768.0, 32767.0)))); break;
    case dtype::Int32:
      WriteLE(w, r.offset, 4,
              static_cast<uint32_t>(static_cast<int32_t>(
                  RoundHalfAway(std::clamp(v, -2147483648.0, 2147483647.0)))));
      break;
    case dtype::Single: {
      // A double beyond the range of float has no defined conversion, so it is first brought to a
      // limit just inside that range.
      float f = static_cast<float>(std::clamp(v, -3.4e38, 3.4e38));
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      WriteLE(w, r.offset, 4, bits);
      break;
    }
    default: {
      uint64_t bits;
      std::memcpy(&bits, &v, 8);
      WriteLE(w, r.offset, 8, bits);
      break;
    }
  }
}

// The width comes from the form record and may be zero, negative or huge. With at least 1 the
// field texts are not empty, and code that takes size - 1 as a position can rely on that.
int FieldWidth(const FormItemRecord& r) { return std::clamp<int>(r.width, 1, 200); }

// Decimals of a number field that leave room for the point and one digit; 0 otherwise.
int Decimals(const FormItemRecord& r) {
  // A width of 8 with 2 decimals is accepted. A width of 4 with 3 decimals is not, since 3 exceeds
  // 4 - 2, and the field is then treated as having no decimals.
  if (!IsNumber(r.dataType) || r.decimals <= 0 || r.decimals > FieldWidth(r) - 2) return 0;
  return r.decimals;
}

// A number right-aligned in the field; stars when it does not fit.
std::string FormatNumber(const FormItemRecord& r, double v) {
  int width = FieldWidth(r), dec = Decimals(r);
  // A large double in fixed notation can run past this buffer. snprintf then cuts it, and as the
  // cut text is still longer than the widest field of 200, it ends as stars.
  char buf[400];
  if (dec > 0 || r.dataType == dtype::Int16 || r.dataType == dtype::Int32) {
    std::snprintf(buf, sizeof buf, "%.*f", dec, v);
  } else {
    // Finds the most significant digits that still fit. One third in a width of 8 is tried with 8
    // and 7 digits, which are too long, and settles at 6 as 0.333333. The loop runs at least once,
    // so buf is filled.
    for (int prec = std::min(width, 15); prec >= 1; --prec) {
      std::snprintf(buf, sizeof buf, "%.*g", prec, v);
      if (static_cast<int>(std::strlen(buf)) <= width) break;
    }
  }
  std::string s = buf;
  if (static_cast<int>(s.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

// A new word starts after a space and nowhere else: "mary ANN" becomes "Mary Ann", while
// "smith-jones" becomes "Smith-jones".
std::string TitleCase(std::string s) {
  bool start = true;
  for (char& ch : s) {
    uint8_t c = static_cast<uint8_t>(ch);
    ch = static_cast<char>(start ? UpperByte(c) : ToLower(c));
    start = (c == ' ');
  }
  return s;
}
}  // namespace

// ------------------------------------------------------------------ pictures and values

namespace {
struct FieldView {
  std::string picture;  // one character per position of the field
  // Set when at least one position cannot be typed into. Such a field overwrites instead of
  // inserting, and blanks instead of closing the gap, because shifting the text would carry its
  // literals out of place.
  bool literals = false;
};

FieldView ViewOf(const FormItemRecord& r, const FormEngine::Pictures& pictures) {
  FieldView v;
  int width = FieldWidth(r);
  int t = r.dataType;
  if (IsPictured(t)) {
    const std::string& pic = pictures[static_cast<size_t>(t)];
    // The field's width decides, not the picture's length: the picture 999 in a field of 5 becomes
    // 999XX, and a longer picture is cut off.
    v.picture.assign(static_cast<size_t>(width), 'X');
    v.picture.replace(0, std::min(pic.size(), v.picture.size()), pic, 0, std::min(pic.size(), v.picture.size()));
  } else if (t == dtype::Numeric || IsNumber(t)) {
    v.picture.assign(static_cast<size_t>(width), '#');
    // Width 8 with 2 decimals puts the point at index 5, giving #####.## as the picture. The point
    // is not editable, so the field counts as one with literals.
    if (int dec = Decimals(r)) v.picture[static_cast<size_t>(width - dec - 1)] = '.';
  } else {
    v.picture.assign(static_cast<size_t>(width), 'X');
  }
  for (char p : v.picture)
    if (!Editable(p)) v.literals = true;
  return v;
}

// The field's text as the block holds it, one character per position.
std::string ValueText(const Window& w, const FormItemRecord& r, const FieldView& view) {
  int width = FieldWidth(r);
  if (IsNumber(r.dataType)) return FormatNumber(r, ReadNumber(w, r));
  // Starts from blanks and copies just the bytes that lie inside the block and are not zero. An
  // unbound window, a short block or zeroed memory therefore shows as spaces, and the text still
  // has one character per position.
  std::string s(static_cast<size_t>(width), ' ');
  for (int i = 0; i < width && i < r.length; ++i)
    if (InBlock(w, r.offset + i, 1) && w.block()[r.offset + i] != 0)
      s[static_cast<size_t>(i)] = static_cast<char>(w.block()[r.offset + i]);
  // Fixed literals of a picture always show.
  for (int i = 0; i < width; ++i)
    if (!Editable(view.picture[static_cast<size_t>(i)])) s[static_cast<size_t>(i)] = view.picture[static_cast<size_t>(i)];
  return s;
}

// Returns the width when no editable position is left. Callers use that as a cursor just past the
// end, so they must compare it with the width before indexing.
int NextEditable(const FieldView& v, int from) {
  int n = static_cast<int>(v.picture.size());
  for (int i = std::max(from, 0); i < n; ++i)
    if (Editable(v.picture[static_cast<size_t>(i)])) return i;
  return n;
}
// The start is pulled back to the last position, so a cursor past the end is accepted. In 99/99 a
// search from index 2 skips the slash and finds 1.
int PrevEditable(const FieldView& v, int from) {
  for (int i = std::min(from, static_cast<int>(v.picture.size()) - 1); i >= 0; --i)
    if (Editable(v.picture[static_cast<size_t>(i)])) return i;
  return -1;
}

// The item's area for the mouse, in window rows and columns.
void ItemArea(const FormItemRecord& r, int& rows, int& cols) {
  // The extra 4 columns are those the drawing code puts around or before a caption: "< " and " >",
  // or "[X] ". For areas and list boxes the record's width holds the number of rows and its
  // decimals the number of columns.
  int cap = static_cast<int>(TrimRight(r.caption).size());
  switch (r.kind) {
    case kVScroll: rows = r.width; cols = 1; break;
    case kHScroll: rows = 1; cols = r.width; break;
    case kFramedButton: rows = 3; cols = std::max<int>(r.width, cap + 4); break;
    case kArea:
    case kListBox: rows = r.width; cols = r.decimals; break;
    case kButton:
    case kShadowButton:
    case kCheckBox:
    case kOption: rows = 1; cols = std::max<int>(r.width, cap + 4); break;
    default: rows = 1; cols = FieldWidth(r); break;
  }
}
}  // namespace

// ------------------------------------------------------------------ loading

FormEngine::FormEngine(Compositor& screen, WindowStack& windows, lineedit::Mode& typing)
    : screen_(screen), windows_(windows), typing_(typing) {
  // The kit's pictures of data types 11-32 (the program sets 18 itself at start-up).
  const char* standard[] = {"NNNNNNNN", "NNN", "99/99/9999", "99:99:99", "A", "9", "99", "L",
                            "999", "#####", "XXXXXXXX"};
  constexpr int kStandard = static_cast<int>(std::size(standard));
  for (int n = dtype::FirstPicture; n <= dtype::LastPicture; ++n) {
    const int k = n - dtype::FirstPicture;
    // Types beyond the table get twelve X positions, so each picture type has a usable picture
    // even if SetPicture is not called for it.
    pictures_[static_cast<size_t>(n)] = k < kStandard ? standard[k] : std::string(12, 'X');
  }
}

const std::string& FormEngine::Picture(int type) const {
  // The result is a reference, so the empty answer for other types needs a string that outlives
  // the call.
  static const std::string none;
  return IsPictured(type) ? pictures_[static_cast<size_t>(type)] : none;
}

void FormEngine::SetPicture(int type, const std::string& picture) {
  if (IsPictured(type)) pictures_[static_cast<size_t>(type)] = picture;
}

void FormEngine::Tone() { screen_.backend().Beep(); }

Result<> FormEngine::LoadRecords(int window, const std::vector<FormItemRecord>& records) {
  Window* w = windows_.Get(window);
  if (!w) return Failure{0, "Window " + std::to_string(window) + " Is Not Open"};
  // The old form goes before the new records are checked, so a failed load leaves the window
  // without items. The focus must be reset with them, because SetFocus stores the item the old
  // index points to.
  w->items_.clear();
  w->focus_ = -1;
  // All types are checked before the first item is added, so a form is taken whole or not at all.
  for (const auto& r : records)
    if (!ValidDataType(r.dataType)) return UnknownDataType();
  for (const auto& r : records) {
    FormItem item;
    item.rec = r;
    // The number in the record is replaced by the window actually loaded into, so the same form
    // can be used in different windows.
    item.rec.window = static_cast<int16_t>(window);
    item.rec.redisplay = 0;
    w->items_.push_back(std::move(item));
  }
  // The order made here is the order of Tab, of drawing and of hit tests, and the group numbering
  // below depends on it. The sort is stable, so items with equal numbers keep their order from the
  // records.
  std::stable_sort(w->items_.begin(), w->items_.end(), [](const FormItem& a, const FormItem& b) {
    return a.rec.itemNumber < b.rec.itemNumber;
  });
  // Runs of the same nonzero group are numbered 1, 2, 3...; list boxes keep out of the runs.
  int group = 0, number = 0;
  // Groups 0, 5, 5, 0, 5 are numbered 1, 1, 2, 1, 1: an ungrouped item ends the run, and the last
  // 5 starts anew. A list box between two members is passed over and does not break their run.
  // ActivateItem stores these numbers in the block.
  for (auto& item : w->items_) {
    if (item.rec.kind == kListBox) continue;
    if (item.rec.group == 0) {
      group = 0;
      item.groupIndex = 1;  // an item of its own
      continue;
    }
    number = item.rec.group == group ? number + 1 : 1;
    group = item.rec.group;
    item.groupIndex = number;
  }
  // The first item with a positive state gets the focus. State 0 is drawn but cannot be focused,
  // and a negative state is not drawn either. If nothing qualifies the focus stays -1 and
  // HandleKey refuses the keys.
  for (size_t i = 0; i < w->items_.size(); ++i)
    if (w->items_[i].rec.state > 0) {
      SetFocus(*w, static_cast<int>(i));
      break;
    }
  return {};
}

Result<> FormEngine::Load(const std::string& file, int form, int window) {
  Window* w = windows_.Get(window);
  // The window is emptied before the file is read, so the old form is gone even if reading fails.
  // A window that is not open is reported later, by LoadRecords, once the file and the form have
  // been found.
  if (w) {
    w->items_.clear();
    w->focus_ = -1;
  }
  const Result<std::vector<uint8_t>> data = ReadKitFile(file);
  if (!data.ok()) return Failure{kErrFileNotFound, "Form File " + file + " Cannot Be Read!"};
  const Result<FormRecord> rec = ReadFormEntry(data.value(), form);
  if (!rec.ok()) {
    // A type mismatch keeps its own message, since the form was found but holds something
    // unusable; other errors get a text that names the form and the file.
    if (rec.errorNumber() == kErrTypeMismatch) return rec.error();
    return Failure{rec.errorNumber(), "Form " + std::to_string(form) + " Not Found in " + file + "!"};
  }
  return LoadRecords(window, rec.value().items);
}

void FormEngine::Bind(int window, void* block, size_t size) {
  // The block is not copied, so it must outlive the binding. The text already held by the focused
  // item is not re-read here; RefreshFocused or SetFocus brings in the values of the new block.
  if (Window* w = windows_.Get(window)) {
    w->block_ = static_cast<uint8_t*>(block);
    w->blockSize_ = block ? size : 0;
  }
}

// ------------------------------------------------------------------ focus and values

void FormEngine::StoreField(Window& w, FormItem& item) {
  // Without a typed change nothing is written, so a value the program has put into the block
  // meanwhile is not overwritten when the focus merely passes through.
  if (item.rec.kind != kField || !item.dirty) return;
  const FormItemRecord& r = item.rec;
  if (IsNumber(r.dataType)) {
    // Blanks are dropped wherever they stand, so "-  5" is stored as -5. A field left entirely
    // blank stores 0.
    std::string digits;
    for (char c : item.edit)
      if (c != ' ') digits += c;
    WriteNumber(w, r, digits.empty() ? 0.0 : std::strtod(digits.c_str(), nullptr));
    // The number shows as stored; typing over it starts afresh.
    item.edit = FormatNumber(r, ReadNumber(w, r));
    item.cursor = 0;
    item.fresh = true;
  } else {
    std::string text = item.edit;
    // The capitals go into the copy that is written; item.edit keeps the text as typed until it is
    // next read from the block.
    if (r.dataType == dtype::Words) text = TitleCase(text);
    // The field's own positions are written; bytes of a longer value beyond them are kept.
    int width = FieldWidth(r);
    // The picture's literals are stored along with the typed characters. Positions beyond the text
    // are filled with blanks, so a shorter entry leaves no remains of the old one.
    for (int i = 0; i < r.length && i < width; ++i) {
      if (!InBlock(w, r.offset + i, 1)) break;
      w.block_[r.offset + i] =
          static_cast<uint8_t>(i < static_cast<int>(text.size()) ? text[static_cast<size_t>(i)] : ' ');
    }
  }
  item.dirty = false;
}

void FormEngine::Flush() {
  // Typed text stays in the item until it is stored, so the program needs this before it reads the
  // block while a field still has the focus. The focus itself does not move.
  Window* w = windows_.Get(windows_.Current());
  if (!w || w->focus_ < 0 || w->focus_ >= static_cast<int>(w->items_.size())) return;
  StoreField(*w, w->items_[static_cast<size_t>(w->focus_)]);
}

void FormEngine::SetFocus(Window& w, int index) {
  // The old field is stored before the new one is read, which matters when both show the same
  // bytes of the block. Focusing the item that already has the focus stores it, reads it back and
  // returns the cursor to the start.
  if (w.focus_ >= 0 && w.focus_ < static_cast<int>(w.items_.size())) {
    FormItem& old = w.items_[static_cast<size_t>(w.focus_)];
    StoreField(w, old);
  }
  w.focus_ = index;
  if (index < 0 || index >= static_cast<int>(w.items_.size())) {
    w.focus_ = -1;
    return;
  }
  FormItem& item = w.items_[static_cast<size_t>(index)];
  FieldView view = ViewOf(item.rec, pictures_);
  item.edit = ValueText(w, item.rec, view);
  item.cursor = NextEditable(view, 0);
  item.dirty = false;
  item.fresh = true;
}

namespace {
// The next item after from (step +1 or -1, with wrap) that can take the focus; -1 none.
int NextFocusable(const Window& w, int from, int step) {
  int n = static_cast<int>(w.items().size());
  if (n == 0) return -1;
  int i = from;
  // The starting item is the last one tried, so a lone focusable item finds itself. The double
  // modulo handles steps below zero: from 0 with step -1 among 5 items, -1 becomes 4.
  for (int tries = 0; tries < n; ++tries) {
    i = ((i + step) % n + n) % n;
    if (w.items()[static_cast<size_t>(i)].rec.state > 0) return i;
  }
  return -1;
}
}  // namespace

void FormEngine::GotoField(int number) {
  Window* w = windows_.Get(windows_.Current());
  if (!w) return;
  for (size_t i = 0; i < w->items_.size(); ++i)
    if (w->items_[i].rec.itemNumber == number) {
      // An item that cannot take the focus passes it to the next one that can, wrapping at the
      // end. An unknown number leaves the focus where it was.
      int target = w->items_[i].rec.state > 0 ? static_cast<int>(i)
                                             : NextFocusable(*w, static_cast<int>(i), 1);
      if (target >= 0) SetFocus(*w, target);
      return;
    }
}

void FormEngine::RefreshFocused() {
  if (Window* w = windows_.Get(windows_.Current()); w && w->focus_ >= 0) {
    FormItem& item = w->items_[static_cast<size_t>(w->focus_)];
    FieldView view = ViewOf(item.rec, pictures_);
    // The text is taken from the block again, so typing not yet stored is lost; call Flush first
    // if it is to be kept.
    item.edit = ValueText(*w, item.rec, view);
    // The field is as the focus found it on arrival: a number is replaced by the first key
    // typed, whatever the form showed in between (a help page, a picker, a list).
    item.cursor = IsNumber(item.rec.dataType) ? NextEditable(view, 0)
                                              : std::min(item.cursor, static_cast<int>(item.edit.size()));
    item.dirty = false;
    item.fresh = true;
  }
}

int FormEngine::CurrentField() const {
  const Window* w = windows_.Get(windows_.Current());
  if (!w || w->focus_ < 0 || w->focus_ >= static_cast<int>(w->items_.size())) return 0;
  return w->items_[static_cast<size_t>(w->focus_)].rec.itemNumber;
}

int FormEngine::ActivateItem(Window& w, FormItem& item) {
  const FormItemRecord& r = item.rec;
  // In a group, the third button stores -3 on the first press, 3 on the next and -3 again after
  // that, as long as the program leaves the value alone. The change of sign lets a repeated press
  // be told from the one before.
  int n = item.groupIndex;
  if (IsPushButton(r.kind)) {
    // Pressed again while its minus value stands, a button stores the plus value.
    WriteInt16(w, r.offset, ReadInt16(w, r.offset) == -n ? n : -n);
  } else if (r.kind == kCheckBox) {
    // Any nonzero value counts as checked, so a stored -1 is turned off to 0.
    WriteInt16(w, r.offset, ReadInt16(w, r.offset) ? 0 : 1);
  } else if (r.kind == kOption) {
    // DrawOption compares the block's value with the same number, so options sharing an offset
    // need no clearing: writing one number unmarks the others.
    WriteInt16(w, r.offset, n);
  } else {
    return 0;
  }
  return ev::FormButton;
}

// ------------------------------------------------------------------ keyboard

int FormEngine::MoveFocus(Window& w, int step) {
  int next = NextFocusable(w, w.focus_, step);
  // With a lone focusable item the search returns that item, and SetFocus then stores its text and
  // reads it back. The key counts as taken whether or not the focus moved.
  if (next >= 0) SetFocus(w, next);
  return 0;
}

int FormEngine::HandleKey(Window& w, const Key& k) {
  // -1 tells the caller the form did not want the key, 0 that it was used up, and an ev code that
  // the program has something to act on.
  if (w.focus_ < 0 || w.focus_ >= static_cast<int>(w.items_.size())) return -1;
  const int focus = w.focus_;
  FormItem& item = w.items_[static_cast<size_t>(focus)];
  const bool fresh = item.fresh;
  // Cleared before the key is handled, not after: if the key moves the focus, SetFocus marks the
  // newly entered item as fresh, and clearing later could undo that.
  item.fresh = false;
  const int r = ItemKey(w, item, k, fresh);
  // A key the form does not take (F1, Esc, a window move) typed nothing into the field.
  if (r < 0 && w.focus_ == focus) item.fresh = fresh;
  return r;
}

int FormEngine::ItemKey(Window& w, FormItem& item, const Key& k, bool fresh) {
  const FormItemRecord& r = item.rec;

  // Hot letters: Alt+letter anywhere, a plain letter while the focus is not in a text field.
  uint8_t letter = 0;
  if (k.extended())
    letter = static_cast<uint8_t>(scan::LetterOfAlt(k.scan));
  else if (r.kind != kField && k.ascii > ' ')
    letter = UpperByte(k.ascii);
  if (letter) {
    // The first focusable item with the letter wins. The focus moves before the item is activated,
    // so text typed in the field being left is in the block by the time the program sees the
    // button event.
    for (size_t i = 0; i < w.items_.size(); ++i) {
      FormItem& other = w.items_[i];
      if (other.rec.state > 0 && other.rec.hot && UpperByte(other.rec.hot) == letter) {
        SetFocus(w, static_cast<int>(i));
        return IsActivated(other.rec.kind) ? ActivateItem(w, other) : 0;
      }
    }
    // An Alt letter that no item claims goes back to the caller. A plain letter carries on to the
    // keys of the focused item.
    if (k.extended()) return -1;
  }

  if (!k.extended()) {
    if (k.ascii == '\t') return MoveFocus(w, 1);
    if (k.ascii == '\r') {
      if (IsPushButton(r.kind)) return ActivateItem(w, item);
      // Stored explicitly because the focus may stay here when Enter ends the form, and the
      // program must find the value in the block when it gets the event.
      StoreField(w, item);
      if (!enterExits_) MoveFocus(w, 1);
      return ev::Enter;
    }
    if (k.ascii == 27) return -1;
    // In a field this test fails, and the space is typed as a character.
    if (k.ascii == ' ' && IsActivated(r.kind)) return ActivateItem(w, item);
  } else if (k.scan == scan::ShiftTab) {
    return MoveFocus(w, -1);
  }

  switch (r.kind) {
    case kListBox: return ListBoxKey(w, item, k);
    case kVScroll:
    case kHScroll: return ScrollBarKey(w, item, k);
    case kField: return FieldKey(w, item, k, fresh);
    default: return ButtonKey(w, k);
  }
}

int FormEngine::ButtonKey(Window& w, const Key& k) {
  // The arrows follow the order of the item numbers, not the positions on the screen.
  if (k.extended() && (k.scan == scan::Up || k.scan == scan::Left)) return MoveFocus(w, -1);
  if (k.extended() && (k.scan == scan::Down || k.scan == scan::Right)) return MoveFocus(w, 1);
  return -1;
}

int FormEngine::ListBoxKey(Window& w, FormItem& item, const Key& k) {
  if (!k.extended()) return -1;
  const FormItemRecord& r = item.rec;
  int count = static_cast<int>(listBoxItems_.size());
  int rows = std::max<int>(r.width, 1);
  int sel = ReadInt16(w, r.offset);
  int to = sel;
  switch (k.scan) {
    case scan::Up: to = sel - 1; break;
    case scan::Down: to = sel + 1; break;
    case scan::PgUp: to = sel - rows; break;
    case scan::PgDn: to = sel + rows; break;
    case scan::Home: to = 1; break;
    case scan::End: to = count; break;
    default: return -1;
  }
  if (count > 0) WriteInt16(w, r.offset, std::clamp(to, 1, count));
  return 0;
}

int FormEngine::ScrollBarKey(Window& w, FormItem& item, const Key& k) {
  if (!k.extended()) return -1;
  const FormItemRecord& r = item.rec;
  int dec = r.kind == kVScroll ? scan::Up : scan::Left;
  int inc = r.kind == kVScroll ? scan::Down : scan::Right;
  // The arrows along the bar change its value; those across it move the focus.
  if (k.scan != dec && k.scan != inc)
    return MoveFocus(w, k.scan == scan::Up || k.scan == scan::Left ? -1 : 1);
  // The two end arrows and the thumb take 3 cells, so a bar of 10 runs from 0 to 7. DrawScrollBar
  // limits its thumb in the same way, and the two must agree.
  int top = std::max(0, r.width - 3);
  WriteInt16(w, r.offset, std::clamp(ReadInt16(w, r.offset) + (k.scan == inc ? 1 : -1), 0, top));
  return 0;
}

namespace {
// Blanks every position of the field the picture lets the operator type into.
void BlankEditable(std::string& e, const FieldView& view) {
  for (size_t i = 0; i < view.picture.size(); ++i)
    if (Editable(view.picture[i])) e[i] = ' ';
}
}  // namespace

int FormEngine::FieldKey(Window& w, FormItem& item, const Key& k, bool fresh) {
  const FormItemRecord& r = item.rec;
  FieldView view = ViewOf(r, pictures_);
  int width = static_cast<int>(view.picture.size());
  std::string& e = item.edit;
  int& cur = item.cursor;
  // Del and Backspace take the character at cur out: a field with literals leaves a blank in
  // its place, any other closes the gap.
  auto eraseAtCursor = [&] {
    if (view.literals)
      e[static_cast<size_t>(cur)] = ' ';
    else
      lineedit::Erase(e, cur);
    item.dirty = true;
  };
  if (k.extended()) {
    switch (k.scan) {
      case scan::Up: return MoveFocus(w, -1);
      case scan::Down: return MoveFocus(w, 1);
      case scan::Left: {
        int p = PrevEditable(view, cur - 1);
        if (p >= 0) cur = p;
        return 0;
      }
      // At the end the cursor may stand one past the last position. Typing there sounds the tone,
      // and DrawField shows the cursor on the last character.
      case scan::Right: cur = NextEditable(view, cur + 1); return 0;
      case scan::Home: cur = NextEditable(view, 0); return 0;
      case scan::End: {
        int last = lineedit::TextLength(e);
        cur = NextEditable(view, std::min(last, width - 1));
        if (last < width) cur = std::min(cur, NextEditable(view, last));
        return 0;
      }
      // The mode belongs to the engine and not to the item, so it carries over to the next field.
      case scan::Ins: typing_.insert = !typing_.insert; return 0;
      case scan::Del:
        if (cur < width) eraseAtCursor();
        return 0;
      default: return -1;
    }
  }
  if (k.ascii == 8) {
    // The cursor moves back over literals first and erases after that. In 99/99 with the cursor at
    // 3 it goes to 1 and blanks that digit, while the slash stays.
    int p = PrevEditable(view, cur - 1);
    if (p < 0) return 0;
    cur = p;
    eraseAtCursor();
    return 0;
  }
  if (k.ascii < 32 || k.ascii == 127) return -1;
  uint8_t c = k.ascii;
  // The case is changed before the picture is consulted, so the picture judges the letter that
  // would be stored.
  if (r.dataType == dtype::Upper) c = UpperByte(c);
  if (r.dataType == dtype::Lower) c = ToLower(c);
  // The point of a field with decimals jumps to the decimals.
  if (c == '.' && Decimals(r) > 0) {
    size_t dot = view.picture.find('.');
    // A point typed first into an untouched number replaces the old value, just as a digit would.
    if (fresh && cur == NextEditable(view, 0)) {
      BlankEditable(e, view);
      item.dirty = true;
    }
    // The whole part stands right-aligned before the point.
    std::string whole;
    // With the picture #####.## and 12 typed at the left, the point turns "12   " into "   12" and
    // puts the cursor at 6, the first decimal.
    for (size_t i = 0; i < dot; ++i)
      if (e[i] != ' ') whole += e[i];
    if (whole.size() <= dot) {
      e.replace(0, dot, std::string(dot - whole.size(), ' ') + whole);
      item.dirty = true;
    }
    cur = NextEditable(view, static_cast<int>(dot) + 1);
    return 0;
  }
  // The cursor can rest on a literal or past the end, so the real position is searched for first.
  // The test against the width must stay ahead of the picture lookup, which would otherwise read
  // past the string.
  int at = NextEditable(view, cur);
  if (at >= width || !PictureFits(view.picture[static_cast<size_t>(at)], c)) {
    Tone();
    return 0;
  }
  // Typing over a number starts it afresh.
  if (IsNumber(r.dataType) && fresh && at == NextEditable(view, 0)) BlankEditable(e, view);
  // A sign may have nothing but blanks and literals before it: after a typed 5 a minus is refused
  // with the tone. On a fresh number the old digits have just been blanked, so a sign at the first
  // position passes.
  if (IsNumber(r.dataType) && (c == '-' || c == '+')) {
    for (int i = 0; i < at; ++i)
      if (e[static_cast<size_t>(i)] != ' ' && Editable(view.picture[static_cast<size_t>(i)])) {
        Tone();
        return 0;
      }
  }
  // A field with literals keeps every character in its place: it is always overwritten.
  if (!lineedit::Put(e, at, static_cast<char>(c), typing_.insert && !view.literals)) {
    Tone();  // the field is full: inserting would push a character out
    return 0;
  }
  item.dirty = true;
  // Literals are stepped over: in 99/99 the digit at index 1 is followed by the cursor at 3.
  cur = NextEditable(view, at + 1);
  return 0;
}

// ------------------------------------------------------------------ mouse

int FormEngine::HandleMouse(Window& w, const InputEvent& e) {
  const bool right = e.type == InputEvent::Type::MouseRight;
  if (e.type != InputEvent::Type::MouseLeft && !right) return -1;
  int b = w.bordered() ? 1 : 0;
  // Turns screen positions into rows and columns of the window's buffer, allowing for border and
  // scrolling. In a bordered window at row 5 with topRow 3, a click on row 6 gives 6 - 5 - 1 + 3 =
  // 3, the first row shown.
  int br = e.row - w.row - b + w.topRow, bc = e.col - w.col - b + w.leftCol;
  for (size_t i = 0; i < w.items_.size(); ++i) {
    FormItem& item = w.items_[i];
    const FormItemRecord& r = item.rec;
    // Items that cannot take the focus are passed over, so one lying beneath at the same place can
    // still be hit. Among overlapping items the first in item order wins.
    if (r.state <= 0) continue;
    int rows, cols;
    ItemArea(r, rows, cols);
    if (br < r.row || br >= r.row + rows || bc < r.col || bc >= r.col + cols) continue;
    // An item that already has the focus is left alone, since SetFocus would store its text and
    // read it back, losing an entry's raw form. For another item the field being left is stored
    // before anything is activated.
    if (w.focus_ != static_cast<int>(i)) SetFocus(w, static_cast<int>(i));
    if (right) return 0;  // the focus only: the program acts on the focused item
    if (IsActivated(r.kind)) return ActivateItem(w, item);
    if (r.kind == kField) {
      FieldView view = ViewOf(r, pictures_);
      // A click on a literal puts the cursor on the next editable position.
      item.cursor = NextEditable(view, bc - r.col);
      // A click means editing within the number, so the next digit must not blank it. SetFocus may
      // just have set the flag, so this has to follow it.
      item.fresh = false;
    } else if (r.kind == kListBox) {
      int line = std::max<int>(r.firstLine, 1) + (br - r.row);
      if (line >= 1 && line <= static_cast<int>(listBoxItems_.size())) WriteInt16(w, r.offset, line);
    }
    return 0;
  }
  return -1;
}

// ------------------------------------------------------------------ drawing

namespace {
// Writes into a window's buffer, clipped to it.
struct Painter {
  Window& w;
  void Put(int row, int col, uint8_t ch, int attr) const {
    // Rows and columns count from 1. As clipping is done here, the drawing functions may run over
    // the edges of the window without checks of their own.
    if (row >= 1 && row <= w.rows && col >= 1 && col <= w.cols)
      w.at(row, col) = Cell{ch, static_cast<uint8_t>(attr)};
  }
  void Text(int row, int col, const std::string& s, int attr) const {
    for (size_t i = 0; i < s.size(); ++i) Put(row, col + static_cast<int>(i), static_cast<uint8_t>(s[i]), attr);
  }
  // The caption at col, its hot letter brightened where it first occurs.
  void Caption(int row, int col, const std::string& s, uint8_t hot, int attr) const {
    Text(row, col, s, attr);
    if (!hot) return;
    // Setting bit 8 brightens a normal colour, so 17 hex becomes 1F. Where the text is already
    // bright, the letter takes foreground 0E on the same background instead, so that it still
    // stands out.
    const int bright = (attr & 8) ? (attr & 0xF0) | 0x0E : attr | 8;
    for (size_t i = 0; i < s.size(); ++i)
      if (UpperByte(static_cast<uint8_t>(s[i])) == UpperByte(hot)) {
        Put(row, col + static_cast<int>(i), static_cast<uint8_t>(s[i]), bright);
        break;
      }
  }
};

// The focused field shows what is typed; the cursor goes to the screen when its window is current.
void DrawField(const Painter& p, const FormItem& item, const FormEngine::Pictures& pictures, int attr,
               bool focused, Compositor* cursor) {
  const Window& w = p.w;
  const FormItemRecord& r = item.rec;
  // Unfocused fields are read from the block at each drawing, so a value changed by the program
  // shows at the next redraw. The focused one may hold typing that the block does not have yet.
  const std::string s = focused ? item.edit : ValueText(w, r, ViewOf(r, pictures));
  p.Text(r.row, r.col, s, attr);
  if (!cursor) return;
  const int b = w.bordered() ? 1 : 0;
  // The reverse of the sum in HandleMouse: the two must change together, or clicks and cursor
  // would disagree.
  const int sr = w.row + b + (r.row - w.topRow);
  const int sc = w.col + b + (r.col + std::min(item.cursor, static_cast<int>(s.size()) - 1) - w.leftCol);
  // With the item scrolled out of view the cursor is not placed, as it would land on the border or
  // outside the window.
  if (r.row >= w.topRow && r.row < w.topRow + w.height && sc >= w.col + b && sc < w.col + b + w.width)
    cursor->PlaceCursor(sr, sc);
}

void DrawButton(const Painter& p, const FormItemRecord& r, const std::string& cap, int attr) {
  // The brackets add 4 columns to the caption, so "OK" takes 6. ItemArea counts on that number.
  p.Text(r.row, r.col, "< ", attr);
  p.Caption(r.row, r.col + 2, cap, r.hot, attr);
  p.Text(r.row, r.col + 2 + static_cast<int>(cap.size()), " >", attr);
}

// A button with a shade on the window's background to its right and below.
void DrawShadowButton(const Painter& p, const FormItemRecord& r, const std::string& cap, int attr) {
  DrawButton(p, r, cap, attr);
  const int len = static_cast<int>(cap.size()) + 4;
  // Keeps the background bits of the window's attribute and sets the foreground to 0, whatever
  // colours the button itself has.
  const int shade = p.w.attr & 0x70;
  p.Put(r.row, r.col + len, 220, shade);
  // The row below starts one column to the right of the button, which gives the shade its offset.
  for (int c = 1; c <= len; ++c) p.Put(r.row + 1, r.col + c, 223, shade);
}

void DrawFramedButton(const Painter& p, const FormItemRecord& r, const std::string& cap, int attr) {
  // The same width as in ItemArea, so that the whole frame can be clicked. A caption longer than
  // the record's width widens the frame.
  const int width = std::max<int>(r.width, static_cast<int>(cap.size()) + 4);
  p.Put(r.row, r.col, 218, attr);
  p.Put(r.row + 1, r.col, 179, attr);
  p.Put(r.row + 2, r.col, 192, attr);
  for (int c = 1; c < width - 1; ++c) {
    p.Put(r.row, r.col + c, 196, attr);
    p.Put(r.row + 1, r.col + c, ' ', attr);
    p.Put(r.row + 2, r.col + c, 196, attr);
  }
  p.Put(r.row, r.col + width - 1, 191, attr);
  p.Put(r.row + 1, r.col + width - 1, 179, attr);
  p.Put(r.row + 2, r.col + width - 1, 217, attr);
  // A caption of 4 in a width of 10 starts 3 columns in; an odd remainder leaves the extra blank
  // on the right.
  p.Caption(r.row + 1, r.col + (width - static_cast<int>(cap.size())) / 2, cap, r.hot, attr);
}

void DrawCheckBox(const Painter& p, const FormItemRecord& r, const std::string& cap, int attr, int value) {
  p.Text(r.row, r.col, value ? "[X] " : "[ ] ", attr);
  p.Caption(r.row, r.col + 4, cap, r.hot, attr);
}

// The option of its group whose number the block holds is marked.
void DrawOption(const Painter& p, const FormItem& item, const std::string& cap, int attr, int value) {
  const FormItemRecord& r = item.rec;
  p.Text(r.row, r.col, "( ) ", attr);
  // Replaces the blank between the brackets, so the brackets have to be drawn first.
  if (value == item.groupIndex) p.Put(r.row, r.col + 1, 7, attr);
  p.Caption(r.row, r.col + 4, cap, r.hot, attr);
}

void DrawScrollBar(const Painter& p, const FormItemRecord& r, int attr, int value) {
  const int len = std::max<int>(r.width, 2);
  const bool v = r.kind == kVScroll;
  // With a length of 10, values 0 to 7 put the thumb in cells 1 to 8, between the end arrows in
  // cells 0 and 9. A bar of 2 has just its arrows and no thumb.
  const int thumb = 1 + std::clamp(value, 0, std::max(0, len - 3));
  for (int i = 0; i < len; ++i) {
    const uint8_t ch = i == 0 ? (v ? 30 : 17) : i == len - 1 ? (v ? 31 : 16) : i == thumb && len > 2 ? 254 : 176;
    p.Put(r.row + (v ? i : 0), r.col + (v ? 0 : i), ch, attr);
  }
}

// The lines from the item's first line, moved so that the selected one (value) shows; the first
// line shown is kept in the item.
void DrawListBox(const Painter& p, FormItemRecord& r, int normal, int value,
                 const std::vector<std::string>& entries) {
  const Window& w = p.w;
  const int rows = std::max<int>(r.width, 1), cols = std::max<int>(r.decimals, 1);
  const int count = static_cast<int>(entries.size());
  int top = std::max<int>(r.firstLine, 1);
  if (value >= 1 && value < top) top = value;
  if (value >= top + rows) top = value - rows + 1;
  // HandleMouse works out the clicked line from this, so it has to match what was drawn last.
  r.firstLine = static_cast<int16_t>(top);
  // Only the lines and columns inside the window are drawn: a list box of 32767 x 32767
  // from a damaged form file would otherwise take minutes for every redraw.
  const int firstLine = std::max(0, 1 - static_cast<int>(r.row));
  const int endLine = std::min(rows, w.rows - static_cast<int>(r.row) + 1);
  // A start column left of the window raises the limit by the columns hidden there: at column -3
  // it is cols + 4, which ends exactly at the right edge.
  const int shown = std::min(cols, w.cols - std::min(static_cast<int>(r.col), 1) + 1);
  for (int line = firstLine; line < endLine; ++line) {
    const int n = top + line;
    std::string s = n <= count ? entries[static_cast<size_t>(n - 1)] : "";
    // Blanks fill the line to its full width, also below the last entry, so nothing from an
    // earlier drawing remains.
    s.resize(static_cast<size_t>(std::max(shown, 0)), ' ');
    const int a = n == value ? (r.focusAttr ? r.focusAttr : normal) : normal;
    p.Text(r.row + line, r.col, s, a);
  }
}
}  // namespace

void FormEngine::Draw(Window& w) {
  const Painter p{w};
  // Several windows may have a focused item, but the screen has one cursor, so it is left to the
  // current window.
  const bool current = windows_.Get(windows_.Current()) == &w;
  for (size_t i = 0; i < w.items_.size(); ++i) {
    FormItem& item = w.items_[i];
    FormItemRecord& r = item.rec;
    if (r.state < 0) continue;
    const bool focused = static_cast<int>(i) == w.focus_;
    // An attribute of 0 in the record means none is given: the item then takes the window's
    // colours, and a focused item without a focus colour keeps its normal one.
    const int normal = r.attr ? r.attr : w.attr;
    const int attr = focused && r.focusAttr ? r.focusAttr : normal;
    const std::string cap = TrimRight(r.caption);
    const int value = ReadInt16(w, r.offset);
    switch (r.kind) {
      case kField: DrawField(p, item, pictures_, attr, focused, focused && current ? &screen_ : nullptr); break;
      case kButton: DrawButton(p, r, cap, attr); break;
      case kShadowButton: DrawShadowButton(p, r, cap, attr); break;
      case kFramedButton: DrawFramedButton(p, r, cap, attr); break;
      case kCheckBox: DrawCheckBox(p, r, cap, attr, value); break;
      case kOption: DrawOption(p, item, cap, attr, value); break;
      case kVScroll:
      case kHScroll: DrawScrollBar(p, r, attr, value); break;
      // Gets the normal colour even when focused, because the focus colour marks the selected line
      // here and not the whole box.
      case kListBox: DrawListBox(p, r, normal, value, listBoxItems_); break;
      // An area draws nothing of its own; it is there to take the focus and clicks over whatever
      // the window shows at that place.
      case kArea:
      default: break;
    }
  }
}

}  // namespace tk
