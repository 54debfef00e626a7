/*
 * Opens or adopts a window, feeds its handler input and closes it on destruction. Run draws before
 * the first input and after every answer but Ignored and Close, whereas RunEvents draws only after
 * Redraw. Handle 0 means no window, and the destructor then does nothing.
 */
#include "kit/modal.h"

#include "kit/windows.h"

namespace tk {

ModalWindow::ModalWindow(InputSource& input, const Options& o)
    : windows_(input.Windows()), input_(input) {
  if (o.adopt != 0) {
    handle_ = o.adopt;
    previous_ = o.previous;
  } else if (o.rows > 0 && o.cols > 0) {
    previous_ = windows_.Current();
    handle_ = windows_.OpenFree(o.rows, o.cols, o.attr, o.border, o.shadow, o.effect, o.options);
  }
}

ModalWindow::~ModalWindow() {
  if (handle_ == 0) return;
  windows_.Close(handle_);
  // The earlier window may have been closed meanwhile, so it is looked up before it is selected.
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
