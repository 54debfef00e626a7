// Compiles the readable help source (data/help.txt) into TESSERA2.HLP.
// Usage: tk-hlpc SOURCE OUTPUT
// The program needs screen 0 (for topics without a page), the backdrops 1-8 of its forms (plain
// windows, not help pages) and the general help page 20; the compiler refuses a source without.
#include <cstdio>
#include <string>

#include "kit/apisource.h"
#include "kit/files.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tk-hlpc SOURCE OUTPUT\n");
    return 2;
  }
  const std::string source = argv[1];
  try {
    tk::InFile in(source, 0);
    std::string text;
    char buf[65536];
    for (size_t n; (n = in.Read(buf, sizeof buf)) > 0;) text.append(buf, n);
    tk::HelpSource src = tk::ParseHelpSource(text);
    auto screen = [&](size_t n) -> const tk::StoredScreen* {
      return n < src.screens.size() && src.screens[n] ? &*src.screens[n] : nullptr;
    };
    for (size_t n = 1; n <= 8; ++n) {
      if (!screen(n) || screen(n)->helpPage()) {
        std::fprintf(stderr, "%s: screen %zu must be the plain backdrop window of form %zu\n", source.c_str(), n, n);
        return 1;
      }
    }
    if (!screen(20) || !screen(20)->helpPage()) {
      std::fprintf(stderr, "%s: screen 20 must be the general help page\n", source.c_str());
      return 1;
    }
    std::vector<uint8_t> bytes = tk::EncodeHelp(src);
    tk::OutFile out(argv[2], tk::OutFile::Mode::Replace, 0);
    out.Write(std::string(bytes.begin(), bytes.end()));
    out.Commit();
  } catch (const tk::SourceError& e) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), e.what());
    return 1;
  } catch (const tk::FileError& e) {
    std::fprintf(stderr, "%s: %s\n", e.file.c_str(), e.reason.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), e.what());
    return 1;
  }
  return 0;
}
