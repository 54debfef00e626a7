// Compiles the readable help source (data/help.txt) into TESSERA2.HLP.
// Usage: tk-hlpc SOURCE OUTPUT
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
