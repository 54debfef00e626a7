// The byte layouts of the variable blocks that the forms of TESSERA2.API edit.
// The program binds these blocks to forms 1-8; a test checks every item of the built
// form file against them.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tk {

struct BlockField {
  enum class Type { Text, Int16 };
  std::string name;
  int offset;
  int size;  // bytes: the text length, or 2
  Type type;
  // The values a number field takes, as its label on the form says; low > high: any.
  int low = 1;
  int high = 0;
  bool Holds(int value) const { return low > high || (value >= low && value <= high); }
};

struct BlockLayout {
  int form;  // form number = help screen number
  std::vector<BlockField> fields;  // items 1..n are bound to fields 1..n in this order
  int statusOffset;                // the status word, last field of the block
  int size() const { return statusOffset + 2; }
};

// Layouts 1-8.
const BlockLayout& LayoutOf(int form);


// The fields of each layout by name. A field's number is its item number in the stored form
// (items 1..n are fields 1..n). FieldsOf<F> gives the layout of F and, by name, the type the code
// reads and writes each field as; a test reads every stored form of TESSERA2.API and checks that
// each named field is there with that data type.
template <class F>
struct NamedField {
  F field;
  BlockField::Type type;
};
template <class F>
struct FieldsOf;

#define TK_FIELDS(Enum, number, ...)                                         \
  template <>                                                               \
  struct FieldsOf<Enum> {                                                   \
    static constexpr int form = number;                                     \
    static constexpr BlockField::Type AsInt = BlockField::Type::Int16;      \
    static constexpr BlockField::Type AsText = BlockField::Type::Text;      \
    using enum Enum;                                                        \
    static constexpr NamedField<Enum> fields[] = {__VA_ARGS__};             \
  }

// 1: new bulletin and save as.
enum class NameField { Name = 1, ColorMode, OutputDir, ClearScreen, NoPause, NoStop, PauseAtEnd };
TK_FIELDS(NameField, 1, {Name, AsText}, {ColorMode, AsText}, {OutputDir, AsInt}, {ClearScreen, AsInt},
          {NoPause, AsInt}, {NoStop, AsInt}, {PauseAtEnd, AsInt});
// 2: box colours.
enum class ColorField { Text = 1, Fill, Border, Shadow };
TK_FIELDS(ColorField, 2, {Text, AsInt}, {Fill, AsInt}, {Border, AsInt}, {Shadow, AsInt});
// 3: box style.
enum class StyleField { Design = 1, Alignment, FillChar };
TK_FIELDS(StyleField, 3, {Design, AsInt}, {Alignment, AsInt}, {FillChar, AsInt});
// 4: box text.
enum class BoxTextField { Line1 = 1, Line2, Line3, Line4, Line5 };
TK_FIELDS(BoxTextField, 4, {Line1, AsText}, {Line2, AsText}, {Line3, AsText}, {Line4, AsText}, {Line5, AsText});
// 5: text colours.
enum class TextColorField { Text = 1, Highlight };
TK_FIELDS(TextColorField, 5, {Text, AsInt}, {Highlight, AsInt});
// 6: box defaults.
enum class DefaultsField { Text = 1, Fill, Border, Shadow, Design, Alignment, FillChar, Line1, Line2, Line3, Line4, Line5 };
TK_FIELDS(DefaultsField, 6, {Text, AsInt}, {Fill, AsInt}, {Border, AsInt}, {Shadow, AsInt},
          {Design, AsInt}, {Alignment, AsInt}, {FillChar, AsInt}, {Line1, AsText}, {Line2, AsText},
          {Line3, AsText}, {Line4, AsText}, {Line5, AsText});
// 7: output directories.
enum class DirectoryField { Dir1 = 1, Dir2, Dir3, Dir4, Dir5, Dir6, Dir7, Dir8, Dir9 };
TK_FIELDS(DirectoryField, 7, {Dir1, AsText}, {Dir2, AsText}, {Dir3, AsText}, {Dir4, AsText}, {Dir5, AsText},
          {Dir6, AsText}, {Dir7, AsText}, {Dir8, AsText}, {Dir9, AsText});
// 8: output settings.
enum class OutputField { ColorExt = 1, PlainExt, CodeStyle, EditorCommand, DefaultDir };
TK_FIELDS(OutputField, 8, {ColorExt, AsText}, {PlainExt, AsText}, {CodeStyle, AsInt}, {EditorCommand, AsText},
          {DefaultDir, AsInt});
#undef TK_FIELDS

template <class F>
concept FieldName = std::is_enum_v<F> && requires { FieldsOf<F>::form; };

// The field n places after first, in a run of lines (BoxTextField::Line1 and 0..4).
template <FieldName F>
constexpr F FieldAfter(F first, int n) { return static_cast<F>(static_cast<int>(first) + n); }

// A named field of some layout, with the type the code uses it as, as the block's accessors take it.
class FieldId {
 public:
  template <FieldName F>
  constexpr FieldId(F field)  // NOLINT: implicit, so a block takes any layout's names
      : form_(FieldsOf<F>::form), number_(static_cast<int>(field)) {
    for (const NamedField<F>& f : FieldsOf<F>::fields)
      if (f.field == field) {
        named_ = true;
        type_ = f.type;
      }
  }
  constexpr int form() const { return form_; }
  constexpr int number() const { return number_; }  // 1-based, as the block tables count them
  constexpr bool named() const { return named_; }
  constexpr BlockField::Type type() const { return type_; }

 private:
  int form_, number_;
  bool named_ = false;
  BlockField::Type type_ = BlockField::Type::Text;
};

// A block of bytes shaped by one layout. A field of another layout, or used as a type its name
// or its layout does not give it, throws std::logic_error.
class FormBlock {
 public:
  explicit FormBlock(int form);
  const BlockLayout& layout() const { return *layout_; }
  uint8_t* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  int16_t Int(FieldId field) const;
  void SetInt(FieldId field, int16_t value);
  std::string Text(FieldId field) const;  // exactly the field's width, NULs read as blanks
  void SetText(FieldId field, std::string_view text);  // padded with blanks or cut
  int16_t Status() const;
  void SetStatus(int16_t value);
  // The first number field (its item number) whose value is outside its range; 0: none.
  int FieldOutOfRange() const;

 private:
  const BlockField& Field(FieldId field, BlockField::Type type) const;
  const BlockLayout* layout_;
  std::vector<uint8_t> bytes_;
};

}  // namespace tk
