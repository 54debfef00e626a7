// The whole load of a bulletin file, as Load and an automatic run do it: the file is opened
// under its DOS name, its version recognised, its fixed part read and its body copied to the
// work file (a session) or held open where it starts (an automatic run). A load either takes
// the file as a whole or leaves the bulletin as it was; the body read back afterwards is the
// file's bytes after its fixed part, untouched.
#include <cstdlib>
#include <memory>
#include <string>

#include "document/body.h"
#include "document/bulletinfile.h"
#include "document/storage.h"
#include "fuzz_support.h"

namespace {

std::string ReadAll(tk::InFile in) {
  std::string text;
  char buf[1 << 12];
  while (size_t n = in.Read(buf, sizeof buf)) text.append(buf, n);
  return text;
}

void LoadOnce(tk::Program& program, std::string_view bytes, std::string_view name) {
  program.doc.bulletin = tk::Bulletin{};
  program.doc.bulletin.Name = "BEFORE";
  const tk::Bulletin before = program.doc.bulletin;
  tk::Result<tk::LoadedBulletin> loaded = tk::LoadBulletinFile(program, std::string(name));
  if (!loaded.ok()) {
    if (!(program.doc.bulletin == before)) std::abort();
    return;
  }
  for (char c : program.doc.bulletin.Name)
    if (!tk::IsFileNameChar(c)) std::abort();
  const size_t fixed = tk::FixedPartSize(loaded.value().version);
  if (fixed > bytes.size()) std::abort();
  if (ReadAll(tk::OpenBody(program, 0)) != bytes.substr(fixed)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tk::Program* session = nullptr;
  static tk::Program* automatic = nullptr;
  if (!session) {
    tk::fuzz::EnterPrivateFolder();
    // A load never touches a screen: the document's state alone.
    session = new tk::Program();
    automatic = new tk::Program();
    // What makes a run automatic is its log; the load never writes to it.
    automatic->run.logChannel =
        std::make_unique<tk::OutFile>("TESSERA2.LOG", tk::OutFile::Mode::Append, 0);
  }
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tk::fuzz::WriteWhole("FUZZ.TK", bytes);
  // The name as a sysop types it: another letter case and the trailing blanks of a DOS name.
  LoadOnce(*session, bytes, "fuzz  .tk ");
  LoadOnce(*automatic, bytes, "FUZZ.TK");
  return 0;
}
