/*
 * Converts letter case, trims and pads text, and moves little-endian integers in and out of byte
 * blocks. Integers are put together and taken apart with shifts, so the result does not depend on
 * the byte order of the machine. A ByteReader checks the room left before it touches its data;
 * after one failure its later reads fail too, without moving the position. Int16At builds on that
 * reader, PutInt16At on PutLittleEndian, and both turn a failure into an exception.
 */
#include "services/bytes.h"

#include <algorithm>
#include <stdexcept>

namespace tk {

// Compares ranges instead of calling toupper, so the locale has no say: 'q' (113) gives 113 - 97 +
// 65 = 81, 'Q'.
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCase(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = UpperChar(c);
  return s;
}

char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = LowerChar(c);
  return s;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // Equal lengths are what keep b[i] in range below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

// For "  ab " the first non-blank is at 2 and the last at 3, so 3 - 2 + 1 = 2 characters are kept.
// Empty or all-blank text leaves early, as it has no such positions.
std::string Trim(std::string_view text) {
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(b, text.find_last_not_of(' ') - b + 1));
}

std::string TrimRight(std::string_view text) {
  const size_t e = text.find_last_not_of(' ');
  if (e == std::string_view::npos) return {};
  return std::string(text.substr(0, e + 1));
}

// NULs are replaced before trimming, so a field filled up with them loses its tail, while a NUL
// between characters stays as a blank.
std::string CleanText(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '\0') c = ' ';
  return Trim(s);
}

std::string PadTo(std::string_view text, size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

uint8_t ByteReader::U8() {
  if (!Has(1)) {
    ok_ = false;
    return 0;
  }
  return data_[at_++];
}

uint16_t ByteReader::U16() {
  if (!Has(2)) {
    ok_ = false;
    return 0;
  }
  const auto v = static_cast<uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
  at_ += 2;
  return v;
}

int32_t ByteReader::I32() {
  if (!Has(4)) {
    ok_ = false;
    return 0;
  }
  // Each byte is widened to unsigned first, since a high byte shifted by 24 as an int would run
  // into the sign bit. FE FF FF FF gives 0xFFFFFFFE, which is -2.
  const uint32_t v = static_cast<uint32_t>(data_[at_]) | (static_cast<uint32_t>(data_[at_ + 1]) << 8) |
                     (static_cast<uint32_t>(data_[at_ + 2]) << 16) |
                     (static_cast<uint32_t>(data_[at_ + 3]) << 24);
  at_ += 4;
  return static_cast<int32_t>(v);
}

uint64_t ByteReader::U64() {
  // Two statements, because the low half is stored first and the operands of a single | could be
  // read in either order.
  const uint64_t low = U32();
  const uint64_t high = U32();
  return ok_ ? low | (high << 32) : 0;
}

std::string ByteReader::Text(size_t n) {
  // Checked before the string is made, so an oversized length from a damaged file allocates
  // nothing.
  if (!Has(n)) {
    ok_ = false;
    return {};
  }
  std::string s(reinterpret_cast<const char*>(data_) + at_, n);
  at_ += n;
  return s;
}

void ByteReader::Skip(size_t n) {
  if (!Has(n)) {
    ok_ = false;
    return;
  }
  at_ += n;
}

ByteWriter& ByteWriter::U8(uint8_t v) {
  out_.push_back(static_cast<char>(v));
  return *this;
}

ByteWriter& ByteWriter::I16(int16_t v) {
  // Made unsigned so that the shift brings in no sign bits: -2 becomes 0xFFFE and is stored as FE
  // FF.
  const auto u = static_cast<uint16_t>(v);
  out_.push_back(static_cast<char>(u & 0xFF));
  out_.push_back(static_cast<char>(u >> 8));
  return *this;
}

ByteWriter& ByteWriter::Text(std::string_view text) {
  out_ += text;
  return *this;
}

int16_t Int16At(const std::vector<uint8_t>& block, size_t offset) {
  ByteReader r(block, offset);
  const int16_t v = r.I16();
  if (!r.ok()) throw std::out_of_range("a 16-bit field at " + std::to_string(offset) + " lies outside its block");
  return v;
}

void PutInt16At(std::vector<uint8_t>& block, size_t offset, int16_t value) {
  if (!PutLittleEndian(block, offset, 2, static_cast<uint16_t>(value)))
    throw std::out_of_range("a 16-bit field at " + std::to_string(offset) + " lies outside its block");
}

bool PutLittleEndian(std::span<uint8_t> block, size_t offset, size_t bytes, uint64_t value) {
  // The offset is compared first, so the subtraction cannot wrap below zero. Zero bytes at a valid
  // offset count as success.
  if (bytes > 8 || offset > block.size() || block.size() - offset < bytes) return false;
  for (size_t i = 0; i < bytes; ++i, value >>= 8) block[offset + i] = static_cast<uint8_t>(value & 0xFF);
  return true;
}

}  // namespace tk
