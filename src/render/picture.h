// Drawing the PNG pictures of the exports with libansilove. The program itself does not draw: it
// hands the picture's text to the drawing program, tesserak-draw (drawmain.cpp), which alone
// loads libansilove and the image libraries it brings, so the program can be linked whole and
// start fast. What passes between the two is below.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tk {

constexpr int kRowPixels = 16;  // the IBM PC font of 80 x 25
// The rows libansilove draws at a time. It keeps about 20 bytes for every character of its text
// besides its own picture, so the picture is made in bands of this many rows, each drawn, read
// back and copied into the one picture that is then compressed once: the peak is that picture
// and one band (some 1.5 MB), not the picture, its text's table and its compressed copy.
constexpr size_t kBandRows = 32;

// The drawing program's name. It is started as `tesserak-draw [--ice] ROWS`, reads the
// picture's text from its standard input, band by band, each band its length in bytes as a
// decimal number on a line of its own and then its bytes, and writes the PNG to its standard
// output. It ends with status 0 when the whole picture was written, else with a one-line message
// on its standard error and status 1 (2 for a wrong command line).
constexpr const char* kDrawProgram = "tesserak-draw";

// Draws a picture of rows rows (at least one) from the ANSI text of its bands (kBandRows rows
// each, the last one fewer), which nextBand gives one at a time (false: no band left), and hands
// its PNG bytes to put as they are compressed; false with the library's message in error. The
// bytes are those libansilove makes of the bands' whole text: each band's text draws its rows as
// the whole does (every colour is set in full), the picture is as tall as the rows, and gd
// compresses it as libansilove has it compress its own. With ice, blink shows as a bright
// background.
bool DrawBands(size_t rows, bool ice, const std::function<bool(std::string&)>& nextBand,
               const std::function<void(std::string_view)>& put, std::string& error);

}  // namespace tk
