#include "render/picture.h"

#include <ansilove.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "render/cellgrid.h"

namespace tk {

namespace {

// The image library libansilove draws into (gd), reached through libansilove's handle; its
// image record is opaque here.
struct gdImageStruct;
using GdImage = gdImageStruct*;

// The drawing library is opened by its name when the first band is drawn, so a machine without
// it gets a message that says what to install.
struct Ansilove {
  int (*init)(ansilove_ctx*, ansilove_options*) = nullptr;
  int (*ansi)(ansilove_ctx*, ansilove_options*) = nullptr;
  char* (*error)(ansilove_ctx*) = nullptr;
  int (*clean)(ansilove_ctx*) = nullptr;
  GdImage (*create)(int, int) = nullptr;                                      // gdImageCreate
  GdImage (*readPng)(int, void*) = nullptr;                                   // gdImageCreateFromPngPtr
  int (*allocate)(GdImage, int, int, int) = nullptr;                          // gdImageColorAllocate
  void (*copy)(GdImage, GdImage, int, int, int, int, int, int) = nullptr;     // gdImageCopy
  void (*writePng)(GdImage, FILE*) = nullptr;                                 // gdImagePng
  void (*destroy)(GdImage) = nullptr;                                         // gdImageDestroy
  std::string failure;  // why the library is not there, when it is not

  static const Ansilove& Get() {
    static const Ansilove library = Load();
    return library;
  }

 private:
  template <typename F>
  static void Find(void* handle, F& f, const char* name) {
    f = reinterpret_cast<F>(::dlsym(handle, name));
  }

  static Ansilove Load() {
    Ansilove a;
    void* handle = ::dlopen("libansilove.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!handle) handle = ::dlopen("libansilove.so", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      a.failure = std::string("the drawing library libansilove cannot be loaded (") +
                  (why ? why : "not found") + "); install libansilove1";
      return a;
    }
    Find(handle, a.init, "ansilove_init");
    Find(handle, a.ansi, "ansilove_ansi");
    Find(handle, a.error, "ansilove_error");
    Find(handle, a.clean, "ansilove_clean");
    // Looked up through libansilove's handle, they come from the gd it was built with.
    Find(handle, a.create, "gdImageCreate");
    Find(handle, a.readPng, "gdImageCreateFromPngPtr");
    Find(handle, a.allocate, "gdImageColorAllocate");
    Find(handle, a.copy, "gdImageCopy");
    Find(handle, a.writePng, "gdImagePng");
    Find(handle, a.destroy, "gdImageDestroy");
    if (!a.init || !a.ansi || !a.error || !a.clean || !a.create || !a.readPng || !a.allocate ||
        !a.copy || !a.writePng || !a.destroy)
      a.failure = "the drawing library libansilove lacks the functions this program draws with";
    return a;
  }
};

// Draws the ANSI text as a picture; its PNG bytes in png, or false with the library's message
// in error.
bool DrawAnsi(const Ansilove& library, std::string ansi, bool ice, std::string& png,
              std::string& error) {
  // An empty text is no picture to the library; one blank row is.
  if (ansi.empty()) ansi = " ";
  ansilove_ctx ctx;
  ansilove_options options;
  if (library.init(&ctx, &options) != 0) {
    error = "the drawing library could not start";
    return false;
  }
  ctx.buffer = reinterpret_cast<uint8_t*>(ansi.data());
  ctx.length = ansi.size();
  ctx.maplen = ansi.size();
  options.columns = CellGrid::kCols;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 9;
  options.icecolors = ice;
  const bool drawn = library.ansi(&ctx, &options) == 0 && ctx.png.buffer && ctx.png.length > 0;
  if (drawn) {
    png.assign(reinterpret_cast<const char*>(ctx.png.buffer), static_cast<size_t>(ctx.png.length));
  } else {
    const char* message = library.error(&ctx);
    error = message ? message : "the drawing library failed";
  }
  // The text is ours; the library frees only what it made.
  ctx.buffer = nullptr;
  ctx.maplen = 0;
  library.clean(&ctx);
  return drawn;
}

// A PNG's width and height and its palette (RGB triples), read from its chunks; false when the
// bytes are no PNG the library made.
bool PngFacts(std::string_view png, int& width, int& height, std::string& palette) {
  auto be32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(png[at]) << 24 |
                                 static_cast<unsigned char>(png[at + 1]) << 16 |
                                 static_cast<unsigned char>(png[at + 2]) << 8 |
                                 static_cast<unsigned char>(png[at + 3]));
  };
  if (png.size() < 33 || png.substr(12, 4) != "IHDR") return false;
  width = static_cast<int>(be32(16));
  height = static_cast<int>(be32(20));
  for (size_t at = 8; at + 8 <= png.size();) {
    const size_t length = be32(at);
    if (length > png.size() - at - 8) break;
    if (png.substr(at + 4, 4) == "PLTE") palette.assign(png.substr(at + 8, length));
    at += 12 + length;
  }
  return width > 0 && height > 0;
}

struct GdImageHolder {
  const Ansilove& library;
  GdImage image = nullptr;
  ~GdImageHolder() {
    if (image) library.destroy(image);
  }
};

// Bytes written to a stdio stream go to a function (the picture's file or a string); a
// failure to take them is kept for after gd has written its last byte.
class StreamTo {
 public:
  explicit StreamTo(const std::function<void(std::string_view)>& put) : put_(put) {
    static const cookie_io_functions_t kFunctions{nullptr, &StreamTo::Write, nullptr, nullptr};
    stream_ = ::fopencookie(this, "w", kFunctions);
  }
  ~StreamTo() {
    if (stream_) std::fclose(stream_);
  }
  StreamTo(const StreamTo&) = delete;
  StreamTo& operator=(const StreamTo&) = delete;
  FILE* stream() const { return stream_; }
  // Flushes the stream; rethrows what the function threw.
  void Finish() {
    if (stream_) std::fflush(stream_);
    if (failure_) std::rethrow_exception(failure_);
  }
  // The last bytes taken (a PNG ends with its IEND chunk).
  const std::string& tail() const { return tail_; }

 private:
  static ssize_t Write(void* self, const char* bytes, size_t size) {
    auto* s = static_cast<StreamTo*>(self);
    if (s->failure_) return -1;
    try {
      s->put_(std::string_view(bytes, size));
      s->tail_.append(bytes, size);
      if (s->tail_.size() > 12) s->tail_.erase(0, s->tail_.size() - 12);
    } catch (...) {
      s->failure_ = std::current_exception();
      return -1;
    }
    return static_cast<ssize_t>(size);
  }

  const std::function<void(std::string_view)>& put_;
  FILE* stream_ = nullptr;
  std::exception_ptr failure_;
  std::string tail_;
};

}  // namespace

bool DrawBands(size_t rows, bool ice, const std::function<bool(std::string&)>& nextBand,
               const std::function<void(std::string_view)>& put, std::string& error) {
  const Ansilove& library = Ansilove::Get();
  if (!library.failure.empty()) {
    error = library.failure;
    return false;
  }
  GdImageHolder picture{library};
  int width = 0;
  const int height = static_cast<int>(rows) * kRowPixels;
  std::string png, band;
  for (size_t first = 0; first < rows; first += kBandRows) {
    const size_t end = std::min(rows, first + kBandRows);
    if (!nextBand(band)) {
      error = "the picture's text ended after " + std::to_string(first) + " of its " +
              std::to_string(rows) + " rows";
      return false;
    }
    if (!DrawAnsi(library, std::move(band), ice, png, error)) return false;
    band = std::string();
    int bandWidth = 0, bandHeight = 0;
    std::string palette;
    if (!PngFacts(png, bandWidth, bandHeight, palette)) {
      error = "the drawing library made no picture it can read back";
      return false;
    }
    GdImageHolder drawn{library, library.readPng(static_cast<int>(png.size()), png.data())};
    png = std::string();
    if (!drawn.image) {
      error = "the drawing library made no picture it can read back";
      return false;
    }
    if (!picture.image) {
      // The picture has the palette of the library's, its ground (colour 0) black.
      width = bandWidth;
      picture.image = library.create(width, height);
      if (!picture.image) {
        error = "no memory for a picture of " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels";
        return false;
      }
      for (size_t i = 0; i + 3 <= palette.size(); i += 3)
        library.allocate(picture.image, static_cast<unsigned char>(palette[i]),
                         static_cast<unsigned char>(palette[i + 1]), static_cast<unsigned char>(palette[i + 2]));
    }
    const int top = static_cast<int>(first) * kRowPixels;
    const int tall = std::min({bandHeight, static_cast<int>(end - first) * kRowPixels, height - top});
    const int wide = std::min(bandWidth, width);
    // gd maps the band's colours to the picture's (the same, as the library draws them all).
    library.copy(picture.image, drawn.image, 0, top, 0, 0, wide, tall);
  }
  StreamTo out(put);
  if (!out.stream()) {
    error = "no stream to write the picture through";
    return false;
  }
  library.writePng(picture.image, out.stream());
  out.Finish();
  if (out.tail().size() < 12 || out.tail().compare(4, 4, "IEND") != 0) {
    error = "the picture could not be compressed";
    return false;
  }
  return true;
}

}  // namespace tk
