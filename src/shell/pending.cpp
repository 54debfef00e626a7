// TEMPORARY stubs.
#include "shell/pending.h"
#include "document/designlib.h"
namespace tk {
void LoadSettings(Program&) {}
void NewBulletin(Program&) {}
int LoadBulletin(Program&, const std::string&) { return 0; }
void SaveAndGenerate(Program&) {}
void SaveBulletinAs(Program&) {}
void ImportBody(Program&) {}
std::string BuildDesignIndex(DesignList&, DesignList&) { return ""; }
}  // namespace tk
