// tk-dump FILE: prints one of the program's binary data files as its readable source.
// The file's extension picks the printer.
#include <cstdio>
#include <string>
#include <string_view>

#include "compilers/apisource.h"
#include "compilers/designsource.h"
#include "document/bulletin.h"
#include "document/designlib.h"
#include "services/files.h"

namespace {

// Prints a design library; bytes after the last whole record make it corrupt.
int DumpDesigns(const std::string& file) {
  const long long size = tk::InFile(file, 0).Size();
  std::fputs(tk::PrintDesignSource(tk::ReadDesignFile(file)).c_str(), stdout);
  if (size % tk::kDesignRecordSize != 0) {
    std::fprintf(stderr, "tk-dump: %s: %lld bytes after the last whole record of %d bytes\n",
                 file.c_str(), size % tk::kDesignRecordSize, tk::kDesignRecordSize);
    return 1;
  }
  return 0;
}

std::vector<uint8_t> ReadBytes(const std::string& file) {
  tk::InFile in(file, 0);
  std::vector<uint8_t> bytes;
  char buf[65536];
  for (size_t n; (n = in.Read(buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  return bytes;
}

// Prints a form and menu file; entries that cannot be read are left out and reported.
int DumpForms(const std::string& file) {
  const std::vector<uint8_t> bytes = ReadBytes(file);
  const tk::Result<std::vector<int>> sections = tk::ApiSectionCounts(bytes);
  if (!sections.ok() || sections.value().empty()) {
    std::fprintf(stderr, "tk-dump: %s: not a form file (no section table)\n", file.c_str());
    return 1;
  }
  const tk::ApiSource src = tk::DecodeApi(bytes);
  std::fputs(tk::PrintApiSource(src).c_str(), stdout);
  int missing = 0;
  for (const auto& f : src.forms) missing += !f;
  for (const auto& m : src.menuSets) missing += !m;
  for (const auto& l : src.looks) missing += !l;
  if (missing) std::fprintf(stderr, "tk-dump: %s: %d entries absent or unreadable\n", file.c_str(), missing);
  return missing ? 1 : 0;
}

// Prints a help file; screens that share screen 0's bytes are left out.
int DumpHelp(const std::string& file) {
  const std::vector<uint8_t> bytes = ReadBytes(file);
  if (!tk::HelpScreenPosition(bytes, 0).ok()) {
    std::fprintf(stderr, "tk-dump: %s: not a help file (no readable screen 0)\n", file.c_str());
    return 1;
  }
  std::fputs(tk::PrintHelpSource(tk::DecodeHelp(bytes)).c_str(), stdout);
  return 0;
}

struct Printer {
  const char* extension;  // upper case, with its dot
  int (*print)(const std::string& file);
};

constexpr Printer kPrinters[] = {
    {".TDL", DumpDesigns},
    {".API", DumpForms},
    {".HLP", DumpHelp},
};

}  // namespace

int main(int argc, char** argv) {
  if (tk::AnswerHelp(argc, argv,
                     "usage: tk-dump FILE\n"
                     "Prints a data file of the program as its readable source: a design library\n"
                     "(.TDL), a form and menu file (.API) or a help file (.HLP), by its extension.\n"))
    return 0;
  if (argc != 2) {
    std::fprintf(stderr, "usage: tk-dump FILE\n");
    return 2;
  }
  const std::string file = argv[1];
  const std::string extension = tk::UpperCase(tk::SplitFileName(file).extension);
  try {
    for (const Printer& p : kPrinters)
      if (extension == p.extension) return p.print(file);
  } catch (const tk::FileError& e) {
    std::fprintf(stderr, "tk-dump: %s: %s\n", e.file.c_str(), e.reason.c_str());
    return 1;
  }
  std::fprintf(stderr, "tk-dump: %s: no printer for files of type \"%s\"\n", file.c_str(),
               extension.c_str());
  return 2;
}
