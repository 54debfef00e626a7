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
}  // namespace tk
