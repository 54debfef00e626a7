// The byte layouts of the variable blocks that the forms of TESSERA2.API edit.
// The program binds these blocks to forms 1-8; a test checks every item of the built
// form file against them.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

struct BlockField {
  enum class Type { Text, Int16 };
  std::string name;
  int offset;
  int size;  // bytes: the text length, or 2
  Type type;
};

struct BlockLayout {
  int form;  // form number = help screen number
  std::vector<BlockField> fields;  // items 1..n are bound to fields 1..n in this order
  int statusOffset;                // the status word, last field of the block
  int size() const { return statusOffset + 2; }
};

// Layouts 1-8.
const BlockLayout& LayoutOf(int form);

// A block of bytes shaped by one layout.
class FormBlock {
 public:
  explicit FormBlock(int form);
  const BlockLayout& layout() const { return *layout_; }
  uint8_t* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  // Field numbers are 1-based, as the block tables count them.
  int16_t Int(int field) const;
  void SetInt(int field, int16_t value);
  std::string Text(int field) const;  // exactly the field's width, NULs read as blanks
  void SetText(int field, std::string_view text);  // padded with blanks or cut
  int16_t Status() const;
  void SetStatus(int16_t value);

 private:
  const BlockLayout* layout_;
  std::vector<uint8_t> bytes_;
};

}  // namespace tk
