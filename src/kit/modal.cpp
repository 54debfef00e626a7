#include "kit/modal.h"

namespace tk {

ModalWindow::ModalWindow(Kit& kit, int rows, int cols, int attr, int border, int shadow,
                         int effect, int options)
    : kit_(kit), previous_(kit.CurrentWindow()) {
  handle_ = kit.OpenFreeWindow(rows, cols, attr, border, shadow, effect, options);
}

ModalWindow::ModalWindow(Kit& kit, Adopted adopted)
    : kit_(kit), handle_(adopted.handle), previous_(adopted.previous) {}

ModalWindow::~ModalWindow() {
  if (handle_ == 0) return;
  kit_.CloseWindow(handle_);
  if (kit_.GetWindow(previous_)) kit_.SelectWindow(previous_);
}

Window& ModalWindow::window() { return *kit_.GetWindow(handle_); }

void ModalWindow::Run(const std::function<void()>& draw,
                      const std::function<Outcome(const InputEvent&)>& handle) {
  Outcome last = Outcome::Redraw;
  for (;;) {
    if (draw && last != Outcome::Ignored) draw();
    last = handle(kit_.NextInput());
    if (last == Outcome::Close) return;
  }
}

void ModalWindow::RunEvents(const std::function<Outcome(int event)>& handle,
                            const std::function<void()>& draw) {
  for (;;) {
    const Outcome outcome = handle(kit_.GetEvent());
    if (outcome == Outcome::Close) return;
    if (outcome == Outcome::Redraw && draw) draw();
  }
}

}  // namespace tk
