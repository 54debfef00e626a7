// Stored screens of the help file and the help viewer. (Placeholder until the help viewer lands.)
#include "kit/kit.h"

namespace tk {
int Kit::ShowHelp(int, const HelpRecord&) { return 0; }
void Kit::ContextHelp() {}
}  // namespace tk
