// The lines of a body as they are stored: whatever line ends came in, each line goes out
// ending with CR LF, as the boards' display files need.
#pragma once
#include "document/program.h"
#include "services/cp437.h"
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
class TextLooker;
// A second file that takes the same lines as they are copied (the display file written beside
// the bulletin file). A failure to write it does not stop the copy: the file is then given up
// and failed set, as it is by a copier that did not serve it.
struct AlsoCopy {
  OutFile* out = nullptr;
  bool failed = false;
  void Write(std::string_view bytes);
};
// With look, every block read is also shown to it, so that one pass both copies a text and
// looks at it; with also, every byte written to out goes to it as well.
CopiedLines CopyLines(InFile& in, OutFile& out, bool dropEmptyLastLine, TextLooker* look = nullptr,
                      AlsoCopy* also = nullptr);

// Whether the text the sysop gives for a body (a /T file, standard input, an imported file,
// the editor's copy) is read as UTF-8: as TESSERAK_CHARSET forces, else when the rest of in is
// valid UTF-8 holding a byte above 0x7F. in is read to its end, or to the first byte that is no
// UTF-8; a text read otherwise is code page 437 bytes, taken as they are.
bool ReadsAsUtf8(InFile& in);
// One look at the rest of in: whether it reads as UTF-8, as ReadsAsUtf8 says, and which bytes
// that start a code (kLeadEsc ...) it holds.
struct TextLook {
  bool utf8 = false;
  int leads = 0;
};
TextLook LookAtText(InFile& in);
// The same look, given the text a block at a time.
class TextLooker {
 public:
  TextLooker();
  void Feed(const char* p, size_t n);
  // After the last block.
  TextLook Result() const;

 private:
  TextCharset forced_;
  TextLook look_;
  Utf8Check check_;
};
// The rest of in, UTF-8, written to out as code page 437 (a byte-order mark at the start dropped,
// the line ends as they came); the characters that had no code page 437 form became "?".
struct ConvertedText {
  long long unmapped = 0;
  long long firstUnmappedLine = 0;
};
ConvertedText CopyUtf8AsCp437(InFile& in, OutFile& out);

}  // namespace tk
