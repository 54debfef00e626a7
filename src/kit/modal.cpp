#include "kit/modal.h"

#include "kit/kit.h"

namespace tk {

ModalWindow::ModalWindow(WindowStack& windows, InputSource& input, int rows, int cols, int attr,
                         int border, int shadow, int effect, int options)
    : windows_(windows), input_(input), previous_(windows.Current()) {
  handle_ = windows.OpenFree(rows, cols, attr, border, shadow, effect, options);
}

ModalWindow::ModalWindow(Kit& kit, int rows, int cols, int attr, int border, int shadow,
                         int effect, int options)
    : ModalWindow(kit.windows(), kit, rows, cols, attr, border, shadow, effect, options) {}

ModalWindow::ModalWindow(WindowStack& windows, InputSource& input, Adopted adopted)
    : windows_(windows), input_(input), handle_(adopted.handle), previous_(adopted.previous) {}

ModalWindow::ModalWindow(Kit& kit, Adopted adopted) : ModalWindow(kit.windows(), kit, adopted) {}

ModalWindow::~ModalWindow() {
  if (handle_ == 0) return;
  windows_.Close(handle_);
  if (windows_.Get(previous_)) windows_.Select(previous_);
}

Window& ModalWindow::window() { return *windows_.Get(handle_); }

void ModalWindow::Run(const std::function<void()>& draw,
                      const std::function<Outcome(const InputEvent&)>& handle) {
  Outcome last = Outcome::Redraw;
  for (;;) {
    if (draw && last != Outcome::Ignored) draw();
    last = handle(input_.NextInput());
    if (last == Outcome::Close) return;
  }
}

void ModalWindow::RunEvents(const std::function<Outcome(int event)>& handle,
                            const std::function<void()>& draw) {
  for (;;) {
    const Outcome outcome = handle(input_.GetEvent());
    if (outcome == Outcome::Close) return;
    if (outcome == Outcome::Redraw && draw) draw();
  }
}

}  // namespace tk
