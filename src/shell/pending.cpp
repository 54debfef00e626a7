// TEMPORARY stand-ins for commands whose own files have not landed yet, so that the shell
// links and runs. Whoever lands the real function deletes its stand-in here (and its
// declaration in pending.h); when the file is empty, delete both files.
#include "shell/pending.h"

#include "document/designlib.h"

namespace tk {
void SaveAndGenerate(Program&) {}
void SaveBulletinAs(Program&) {}
}  // namespace tk
