/*
 * Builds the byte maps of eight form blocks and reads and writes block bytes through them. The
 * maps sit in one table made at first use, and each block keeps a pointer to its entry beside its
 * own bytes. Access by field name goes through a single check of layout and type, which yields the
 * offset and width used on the bytes. Range checking is a separate pass that a caller asks for,
 * since the setters store what they are given.
 */
#include "document/blocks.h"

#include <array>
#include <stdexcept>

#include "services/bytes.h"

namespace tk {

namespace {
using T = BlockField::Type;

BlockLayout Lines(int form, const char* prefix, int count, int width, int start,
                  std::vector<BlockField> before) {
  BlockLayout l{form, std::move(before), 0};
  for (int i = 0; i < count; ++i)
    l.fields.push_back({std::string(prefix) + std::to_string(i + 1), start + i * width, width, T::Text});
  // The status word follows the last line directly: for layout 6, 14 + 5 * 70 = 364, which makes
  // the block 366 bytes.
  l.statusOffset = start + count * width;
  return l;
}

const std::array<BlockLayout, 8>& Layouts() {
  // Built once and kept until the program ends, so the pointers that blocks hold into it stay
  // valid.
  static const std::array<BlockLayout, 8> layouts = [] {
    std::array<BlockLayout, 8> a;
    // 1: new bulletin and save as.
    a[0] = BlockLayout{1,
                       {{"name", 0, 8, T::Text},
                        {"color mode", 8, 1, T::Text},
                        {"output directory", 9, 2, T::Int16, 0, 9},
                        {"clear screen", 11, 2, T::Int16},
                        {"no pause", 13, 2, T::Int16},
                        {"no stop", 15, 2, T::Int16},
                        {"pause at end", 17, 2, T::Int16}},
                       19};
    // 2: box colours.
    a[1] = BlockLayout{2,
                       {{"text color", 0, 2, T::Int16, 0, 255},
                        {"fill color", 2, 2, T::Int16, 0, 255},
                        {"border color", 4, 2, T::Int16, 0, 255},
                        {"shadow color", 6, 2, T::Int16, 0, 255}},
                       8};
    // 3: box style.
    a[2] = BlockLayout{3,
                       {{"design number", 0, 2, T::Int16},
                        {"alignment", 2, 2, T::Int16, 1, 3},
                        {"fill character", 4, 2, T::Int16, 0, 255}},
                       6};
    // 4: box text.
    a[3] = Lines(4, "line ", 5, 70, 0, {});
    // 5: text colours.
    a[4] = BlockLayout{5, {{"text color", 0, 2, T::Int16, 0, 255}, {"highlight color", 2, 2, T::Int16, 0, 255}}, 4};
    // 6: box defaults.
    a[5] = Lines(6, "default line ", 5, 70, 14,
                 {{"text color", 0, 2, T::Int16, 0, 255},
                  {"fill color", 2, 2, T::Int16, 0, 255},
                  {"border color", 4, 2, T::Int16, 0, 255},
                  {"shadow color", 6, 2, T::Int16, 0, 255},
                  {"design number", 8, 2, T::Int16},
                  {"alignment", 10, 2, T::Int16, 1, 3},
                  {"fill character", 12, 2, T::Int16, 0, 255}});
    // 7: output directories.
    a[6] = Lines(7, "directory ", 9, 60, 0, {});
    // 8: output settings.
    a[7] = BlockLayout{8,
                       {{"color extension", 0, 3, T::Text},
                        {"plain extension", 3, 3, T::Text},
                        {"code style", 6, 2, T::Int16, 1, 6},
                        {"editor command", 8, 40, T::Text},
                        {"default directory", 48, 2, T::Int16, 0, 9}},
                       50};
    return a;
  }();
  return layouts;
}
}  // namespace

const BlockLayout& LayoutOf(int form) {
  if (form < 1 || form > 8) throw std::out_of_range("no block layout for form " + std::to_string(form));
  return Layouts()[static_cast<size_t>(form - 1)];
}

// Text fields are skipped, and a number field whose low exceeds its high takes any value. A new
// block of layout 3 is all zeros: design number passes, alignment 0 is outside 1 to 3, so the
// result is 2.
int FormBlock::FieldOutOfRange() const {
  for (size_t i = 0; i < layout_->fields.size(); ++i) {
    const BlockField& f = layout_->fields[i];
    if (f.type == T::Int16 && !f.Holds(Int16At(bytes_, static_cast<size_t>(f.offset))))
      return static_cast<int>(i) + 1;
  }
  return 0;
}

// A form outside 1 to 8 throws from LayoutOf before any bytes are allocated.
FormBlock::FormBlock(int form) : layout_(&LayoutOf(form)), bytes_(static_cast<size_t>(LayoutOf(form).size()), 0) {}

const BlockField& FormBlock::Field(FieldId field, BlockField::Type type) const {
  if (field.form() != layout_->form)
    throw std::logic_error("a field of layout " + std::to_string(field.form()) + " used on a block of layout " +
                           std::to_string(layout_->form));
  // A number cast past the last enumerator, such as FieldAfter(Line5, 1), has no name and stops
  // here, before it can index the table.
  if (!field.named() || field.type() != type)
    throw std::logic_error("field " + std::to_string(field.number()) + " of layout " + std::to_string(layout_->form) +
                           " has no name of that type");
  const BlockField& f = layout_->fields.at(static_cast<size_t>(field.number() - 1));
  // The name's declared type has passed by now; this compares it with the table's own, so the two
  // descriptions cannot disagree unnoticed.
  if (f.type != type) throw std::logic_error("field " + f.name + " of layout " + std::to_string(layout_->form) + " used as another type");
  return f;
}

int16_t FormBlock::Int(FieldId field) const {
  return Int16At(bytes_, static_cast<size_t>(Field(field, T::Int16).offset));
}

// Stores the value without a range check; FieldOutOfRange finds it afterwards.
void FormBlock::SetInt(FieldId field, int16_t value) {
  PutInt16At(bytes_, static_cast<size_t>(Field(field, T::Int16).offset), value);
}

std::string FormBlock::Text(FieldId field) const {
  const BlockField& f = Field(field, T::Text);
  // Takes the full width by count, as the stored text has no terminator; trailing blanks stay in
  // the result.
  std::string s(reinterpret_cast<const char*>(bytes_.data()) + f.offset, static_cast<size_t>(f.size));
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s;
}

void FormBlock::SetText(FieldId field, std::string_view text) {
  const BlockField& f = Field(field, T::Text);
  // Writes the whole width so nothing of a longer earlier value remains: "ABC" in an 8-byte field
  // becomes ABC and five blanks.
  for (int i = 0; i < f.size; ++i)
    bytes_[static_cast<size_t>(f.offset + i)] =
        static_cast<uint8_t>(i < static_cast<int>(text.size()) ? text[static_cast<size_t>(i)] : ' ');
}

// The status word is not in the field table, so it is reached by its offset and FieldOutOfRange
// does not look at it.
int16_t FormBlock::Status() const {
  return Int16At(bytes_, static_cast<size_t>(layout_->statusOffset));
}

void FormBlock::SetStatus(int16_t value) {
  PutInt16At(bytes_, static_cast<size_t>(layout_->statusOffset), value);
}

}  // namespace tk
