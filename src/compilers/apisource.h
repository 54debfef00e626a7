// Readable sources of TESSERA2.API and TESSERA2.HLP: parsing, printing and the binary encoders.
// The compilers (tk-apic, tk-hlpc) parse and encode; the dumper decodes with the readers of
// apifile.h and prints; printing a decoded file and compiling the text gives the same bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kit/apifile.h"

namespace tk {

// A fault in a source text: the 1-based line and what is wrong there.
class SourceError : public std::runtime_error {
 public:
  SourceError(int line, const std::string& message);
  int line;
};

// The form and menu file. Sections 3 and 4 are kept empty.
struct ApiSource {
  std::string signature;  // the free text at the start of the file
  std::vector<std::optional<FormRecord>> forms;                  // section 1, [0] is form 1
  std::vector<std::optional<std::vector<MenuRecord>>> menuSets;  // section 2
  std::vector<std::optional<MenuLook>> looks;                    // section 5
};

ApiSource ParseApiSource(std::string_view text);  // throws SourceError
std::string PrintApiSource(const ApiSource& source);
// Throws std::runtime_error when the file would outgrow the 16-bit entry positions.
std::vector<uint8_t> EncodeApi(const ApiSource& source);
// Everything the readers find in a form file (absent or unreadable entries stay empty).
ApiSource DecodeApi(const std::vector<uint8_t>& file);

// The help file: screens 0..N-1; an absent screen shares the stored bytes of screen 0.
struct HelpSource {
  std::string signature;
  std::vector<std::optional<StoredScreen>> screens;
};

HelpSource ParseHelpSource(std::string_view text);  // throws SourceError
std::string PrintHelpSource(const HelpSource& source);
std::vector<uint8_t> EncodeHelp(const HelpSource& source);  // throws std::runtime_error
HelpSource DecodeHelp(const std::vector<uint8_t>& file);

// Run-length coding of one plane of a stored screen (escape, value, uint16 count).
std::vector<uint8_t> EncodePlane(const std::vector<uint8_t>& values, uint8_t escape);

// The frame of a data compiler's main: `tool SOURCE OUTPUT`. Reads SOURCE, hands its text
// to compile, and writes the bytes it returns to OUTPUT atomically. Every failure (a fault
// compile throws, an unreadable source, an unwritable output) is printed with the file's name
// and nothing is written. The exit status: 0 done, 1 failed, 2 wrong usage.
// A tool's answer to --help (or -h) as its only argument: prints usage (its first line the
// command's synopsis) on standard output; true when it was asked.
bool AnswerHelp(int argc, char** argv, const char* usage);
// With --help it prints "usage: TOOL SOURCE OUTPUT" and what, and ends with 0.
int RunDataCompiler(const char* tool, const char* what, int argc, char** argv,
                    const std::function<std::vector<uint8_t>(const std::string& text)>& compile);

}  // namespace tk
