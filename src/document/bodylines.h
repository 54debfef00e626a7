// The lines of a body as they are stored: whatever line ends came in, each line goes out
// ending with CR LF, as the boards' display files need.
#pragma once
#include "services/files.h"

namespace tk {

// Copies the lines of in to out, each ending with CR LF (CR LF, LF or a lone CR end a line in
// the input; a last line without an end gets one). The bytes go through a piece at a time, so
// a line of any length needs no more memory than the buffer. With dropEmptyLastLine an empty
// line that is the last line of the input is left out.
struct CopiedLines {
  long long bytes = 0;            // written to out
  bool droppedEmptyLine = false;  // an empty last line was left out
};
CopiedLines CopyLines(InFile& in, OutFile& out, bool dropEmptyLastLine);

}  // namespace tk
