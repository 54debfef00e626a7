// Writes a typical bulletin file NAME.TK into the current folder, with a body of the given size,
// through the program's own bulletin-file writer:   tk-bench-bulletin NAME [BODY-BYTES]
// or only a typical body text file of that size:    tk-bench-bulletin -body FILE BODY-BYTES
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench_support.h"
#include "document/bulletinfile.h"
#include "document/storage.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tk-bench-bulletin NAME [BODY-BYTES]\n");
    return 2;
  }
  try {
    if (std::string(argv[1]) == "-body" && argc == 4) {
      tk::OutFile body(argv[2], tk::OutFile::Mode::Replace, 0);
      body.Write(tk::bench::TypicalBody(std::strtoull(argv[3], nullptr, 10)));
      body.Commit();
      return 0;
    }
    tk::Program program;
    tk::bench::MakeTypicalBulletin(program, argv[1]);
    {
      tk::OutFile body(tk::kBodyFile, tk::OutFile::Mode::Replace, 0);
      body.Write(tk::bench::TypicalBody(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2048));
      body.Commit();
    }
    tk::WriteBulletinFile(program);
    tk::DeleteFile(tk::kBodyFile, 0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tk-bench-bulletin: %s\n", e.what());
    return 1;
  }
  return 0;
}
