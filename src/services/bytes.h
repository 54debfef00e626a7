// Text and bytes of the data files: ASCII letter case, blanks around fields, and the
// little-endian integers every stored layout uses. The one place each of these is written.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

// Letters a-z to capitals; other bytes unchanged (code page 437 letters above 127 too, as
// the stored names and the key letters are compared in ASCII only).
char UpperChar(char c);
inline uint8_t UpperByte(uint8_t c) { return static_cast<uint8_t>(UpperChar(static_cast<char>(c))); }
std::string UpperCase(std::string_view text);
// Capitals A-Z to small letters; other bytes unchanged.
char LowerChar(char c);
std::string LowerCase(std::string_view text);
// An ASCII letter, a-z or A-Z (c an unsigned byte or a key code).
inline bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool SameIgnoringCase(std::string_view a, std::string_view b);

// Blanks (only ' ') removed at both ends, or at the right end.
std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);
// Every NUL becomes a blank, then leading and trailing blanks are removed: a stored field
// as the operator means it.
std::string CleanText(std::string_view text);
// Pads with blanks or cuts to exactly width characters.
std::string PadTo(std::string_view text, size_t width);

// A bounds-checked reader over bytes that it does not own. A read that does not fit marks
// the reader failed and yields zeros (or an empty text) from then on, so a short or damaged
// file never gives half a record: the caller checks ok() once, after the reads.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size, size_t offset = 0)
      : data_(data), size_(size), at_(offset), ok_(offset <= size) {}
  explicit ByteReader(std::string_view bytes, size_t offset = 0)
      : ByteReader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), offset) {}
  explicit ByteReader(const std::vector<uint8_t>& bytes, size_t offset = 0)
      : ByteReader(bytes.data(), bytes.size(), offset) {}

  bool ok() const { return ok_; }
  size_t at() const { return at_; }
  bool Has(size_t n) const { return ok_ && n <= size_ - at_; }
  void Invalidate() { ok_ = false; }

  uint8_t U8();
  char Char() { return static_cast<char>(U8()); }
  uint16_t U16();
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32();
  uint32_t U32() { return static_cast<uint32_t>(I32()); }
  uint64_t U64();
  std::string Text(size_t n);
  void Skip(size_t n);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_;
  bool ok_;
};

// Appends fields in stored order to a string of bytes.
class ByteWriter {
 public:
  ByteWriter& U8(uint8_t v);
  ByteWriter& Char(char c) { return U8(static_cast<uint8_t>(c)); }
  ByteWriter& I16(int16_t v);
  ByteWriter& Text(std::string_view text);
  // The text padded with blanks or cut to width bytes.
  ByteWriter& Padded(std::string_view text, size_t width) { return Text(PadTo(text, width)); }
  const std::string& bytes() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// A 16-bit field in place inside a block of fixed layout (a form's bound variable block).
// An offset whose two bytes lie outside the block throws std::out_of_range.
int16_t Int16At(const std::vector<uint8_t>& block, size_t offset);
void PutInt16At(std::vector<uint8_t>& block, size_t offset, int16_t value);
// The low `bytes` bytes (0-8) of value, little-endian, in place at offset of a block; false, and
// nothing written, when they do not fit.
bool PutLittleEndian(std::span<uint8_t> block, size_t offset, size_t bytes, uint64_t value);

}  // namespace tk
