// Code page 437 to Unicode and back: the one conversion table.
#pragma once
#include <string>
#include <string_view>

namespace tk {
char32_t Cp437ToUnicode(unsigned char c);
std::string Cp437ToUtf8(std::string_view text);
// Characters without a CP437 form become '?'.
std::string Utf8ToCp437(std::string_view text);
std::string Utf8Of(char32_t cp);

// How the sysop's text files are read: TESSERAK_CHARSET "cp437" or "utf-8" (any letter case,
// "utf8" too) forces one reading; without it (or with another value) a text is read as UTF-8
// when it is valid UTF-8 holding a byte above 0x7F, else as code page 437 bytes.
enum class TextCharset { Detect, Cp437, Utf8 };
TextCharset CharsetFromEnvironment();

// Tells, a block at a time, whether a text is valid UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF, no sequence cut off at the end) holding a byte above 0x7F.
class Utf8Check {
 public:
  void Feed(std::string_view block);
  // Looking further cannot make the text UTF-8 any more.
  bool invalid() const { return invalid_; }
  // After the last block: the text reads as UTF-8.
  bool ReadsAsUtf8() const { return !invalid_ && need_ == 0 && high_; }

 private:
  bool invalid_ = false, high_ = false;
  int need_ = 0;           // continuation bytes the sequence being read still needs
  unsigned char lo_ = 0x80, hi_ = 0xBF;  // the range of its next continuation byte
};

// Code page 437 text for the sysop's UTF-8 editor: 0x80-0xFF become their characters, the
// bytes below 0x80 (controls, ANSI codes) stay as they are.
std::string Cp437ToUtf8Text(std::string_view cp437);

// UTF-8 text turned into code page 437 a block at a time (a sequence may be split between
// blocks). A byte-order mark at the start is dropped; a code point below 0x80 stays that byte;
// a character of the table (the glyphs of 0x01-0x1F and 0x7F too) becomes its byte; any other,
// and a byte that is no UTF-8, becomes "?", counted, with the line (from 1) of the first.
class Utf8ToCp437Stream {
 public:
  void Convert(std::string_view block, std::string& out);
  // After the last block: a sequence left unfinished becomes "?".
  void Finish(std::string& out);
  long long unmapped() const { return unmapped_; }
  long long firstUnmappedLine() const { return firstLine_; }

 private:
  void Unmapped(std::string& out);
  char32_t cp_ = 0;
  int need_ = 0;
  unsigned char lo_ = 0x80, hi_ = 0xBF;
  bool started_ = false;  // past the first character (a byte-order mark counts only there)
  long long line_ = 1, unmapped_ = 0, firstLine_ = 0;
};

// The message for characters that had no code page 437 form, "" when there were none.
std::string UnmappedMessage(long long count, long long firstLine);
}  // namespace tk
