// Compiles the readable help source (data/help.txt) into TESSERA2.HLP.
// Usage: tk-hlpc SOURCE OUTPUT
// The program needs screen 0 (for topics without a page), the backdrops 1-8 of its forms (plain
// windows, not help pages) and the general help page 20; the compiler refuses a source without.
#include <stdexcept>
#include <string>

#include "compilers/apisource.h"

int main(int argc, char** argv) {
  return tk::RunDataCompiler("tk-hlpc",
                             "Compiles a help source (data/help.txt) into the help file TESSERA2.HLP;\n"
                             "nothing is written when the source holds an error.\n",
                             argc, argv, [](const std::string& text) {
    tk::HelpSource src = tk::ParseHelpSource(text);
    auto screen = [&](size_t n) -> const tk::StoredScreen* {
      return n < src.screens.size() && src.screens[n] ? &*src.screens[n] : nullptr;
    };
    for (size_t n = 1; n <= 8; ++n)
      if (!screen(n) || screen(n)->helpPage())
        throw std::runtime_error("screen " + std::to_string(n) +
                                 " must be the plain backdrop window of form " + std::to_string(n));
    if (!screen(20) || !screen(20)->helpPage())
      throw std::runtime_error("screen 20 must be the general help page");
    return tk::EncodeHelp(src);
  });
}
