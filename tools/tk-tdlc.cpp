// tk-tdlc SOURCE OUTPUT: compiles a design-library source into the 714-byte records of
// TESSERA2.TDL. Nothing is written when the source holds an error.
#include <cstdio>
#include <string>
#include <vector>

#include "compilers/apisource.h"
#include "compilers/designsource.h"
#include "document/designlib.h"
#include "services/files.h"

// Parses the entire source in memory before touching the output. The exit status is 0 after help
// or a finished compile, 2 for a wrong argument count and 1 once a handler has reported an error.
int main(int argc, char** argv) {
  if (tk::AnswerHelp(argc, argv,
                     "usage: tk-tdlc SOURCE OUTPUT\n"
                     "Compiles a design-library source (data/designs.txt) into the design library\n"
                     "TESSERA2.TDL; every design that breaks the record's limits is named with its\n"
                     "line and nothing is written.\n"))
    return 0;
  if (argc != 3) {
    std::fprintf(stderr, "usage: tk-tdlc SOURCE OUTPUT\n");
    return 2;
  }
  try {
    std::vector<std::string> lines;
    {
      // The inner block destroys the reader before the output is opened; only the collected lines
      // outlive it.
      tk::InFile in(argv[1], 0);
      std::string line;
      while (in.ReadLine(line)) lines.push_back(line);
    }
    const auto designs = tk::ParseDesignSource(lines, argv[1]);
    // Warnings go to stderr and leave the exit status at 0.
    for (const std::string& w : tk::DesignLibraryWarnings(designs))
      std::fprintf(stderr, "%s: warning: %s\n", argv[1], w.c_str());
    tk::OutFile out(argv[2], tk::OutFile::Mode::Replace, 0);
    for (const auto& d : designs) out.Write(tk::SerializeDesignRecord(d));
    // Reached only after every record has been passed to Write, since an exception there skips it.
    out.Commit();
    return 0;
  } catch (const tk::DesignSourceError& e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (const tk::FileError& e) {
    std::fprintf(stderr, "tk-tdlc: %s: %s\n", e.file.c_str(), e.reason.c_str());
  }
  return 1;
}
