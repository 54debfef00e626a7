// Stored screens of the help file as windows, and the help viewer.
#include "kit/helpviewer.h"

#include <algorithm>

#include "services/bytes.h"
#include "kit/modal.h"
#include "kit/windows.h"

namespace tk {

namespace {
// A screen file of its own (one topic per file) starts with the header: it is read as a help
// file of one screen.
std::vector<uint8_t> AsOneScreenFile(const std::vector<uint8_t>& screen) {
  std::vector<uint8_t> file(80, 0);
  file.push_back(1);  // one screen
  file.push_back(0);
  const uint32_t position = 80 + 2 + 4 + 1;
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>((position >> (8 * i)) & 255));
  file.insert(file.end(), screen.begin(), screen.end());
  return file;
}
}  // namespace

HelpViewer::HelpViewer(WindowStack& windows, InputSource& input)
    : windows_(windows), input_(input) {}

int HelpViewer::ShowScreen(const StoredScreen& s, int mode) {
  int options = s.options;
  if (mode == 2 && s.helpPage()) options |= wopt::HelpWindow;
  int h = windows_.OpenFree(s.rows, s.cols, s.attr, s.border(), s.shadow(), s.effect(), options);
  if (h == 0) return 0;
  Window& w = *windows_.Get(h);
  w.Put(s.cells);
  w.SetTitle(s.titlePlace, s.title.substr(0, 20));
  windows_.Show(h, s.row, s.col, s.height, s.width);
  return h;
}

Result<int> HelpViewer::Show(int topic, const HelpRecord& record) {
  std::string dir = Trim(record.directory);
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  Result<std::vector<uint8_t>> data = Failure{};
  if (record.perTopicFiles) {
    data = ReadKitFile(dir + std::to_string(topic) + Trim(record.extension));
    if (data.ok()) data = AsOneScreenFile(data.value());
  } else {
    std::string name = Trim(record.file);
    if (name.find('\\') == std::string::npos && name.find('/') == std::string::npos)
      name = dir + name;
    data = ReadKitFile(name);
  }
  if (!data.ok()) return Failure{kErrFileNotFound, "Help File Cannot Be Read"};
  const Result<StoredScreen> screen = ReadStoredScreen(data.value(), record.perTopicFiles ? 0 : topic);
  if (!screen.ok())
    return Failure{kErrBadRecord, "Help Screen " + std::to_string(topic) + " Not Found"};
  return ShowScreen(screen.value(), record.displayMode);
}

int HelpViewer::Topic() const {
  const Window* w = windows_.Get(windows_.Current());
  if (const FormItem* item = w ? w->focused() : nullptr) return item->rec.helpTopic;
  return topic_;
}

void HelpViewer::ContextHelp() {
  int h = windows_.Current();
  Window* help = windows_.Get(h);
  if (!help || !(help->options & wopt::HelpWindow)) return;
  // The Ok button stands in the middle of the bottom border, in place of a title there.
  const std::string ok = "< Ok >";
  if (help->bordered()) help->SetTitle(5, ok);
  ModalWindow page(input_, {.adopt = h});
  // A page longer than its window says so in its frame: an arrow and "More" at the right end
  // of the top border while rows lie above, of the bottom border while rows lie below.
  const auto marks = [&] {
    Window& w = page.window();
    if (!w.bordered()) return;
    w.SetTitle(3, w.topRow > 1 ? "\x18 More" : "");
    w.SetTitle(6, w.topRow + w.height - 1 < w.rows ? "\x19 More" : "");
  };
  page.Run(marks, [&](const InputEvent& e) {
    Window& w = page.window();
    if (e.type == InputEvent::Type::Key) {
      const Key& k = e.key;
      if (k.ascii == '\r' || k.ascii == 27 || (k.extended() && k.scan == scan::F1))
        return Outcome::Close;
      if (!k.extended()) return Outcome::Ignored;
      switch (k.scan) {
        case scan::PgUp: w.ScrollToRow(w.topRow - w.height); break;
        case scan::PgDn: w.ScrollToRow(w.topRow + w.height); break;
        case scan::Up: w.ScrollToRow(w.topRow - 1); break;
        case scan::Down: w.ScrollToRow(w.topRow + 1); break;
        case scan::Home: w.ScrollToRow(1); break;
        case scan::End: w.ScrollToRow(w.rows); break;
        default: return Outcome::Ignored;
      }
      return Outcome::Handled;
    }
    if (e.type == InputEvent::Type::MouseRight) return Outcome::Close;
    if (e.type == InputEvent::Type::MouseLeft && w.bordered()) {
      // The button as DrawWindow centres a bottom title: " < Ok > ".
      int ow = w.width + 2;
      int len = static_cast<int>(ok.size()) + 2;
      int c0 = w.col + (ow - len) / 2;
      if (e.row == w.row + w.height + 1 && e.col >= c0 && e.col < c0 + len) return Outcome::Close;
    }
    return Outcome::Ignored;
  });
}

}  // namespace tk
