// The interactive figures on the scripted backend: start-up to the first wait for input, one
// full recomposition of the screen, a keystroke in a form until the screen is up to date; and
// one save-and-generate of a typical bulletin inside the process.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench_support.h"
#include "kit/kitprobe.h"
#include "kit/scripted.h"
#include "render/output.h"
#include "shell/shell.h"

namespace {

namespace fs = std::filesystem;

// A temporary working folder with the data files, made current for the whole run.
class WorkFolder {
 public:
  WorkFolder() {
    previous_ = fs::current_path();
    char templ[] = "/tmp/tk-bench-XXXXXX";
    dir_ = ::mkdtemp(templ);
    fs::current_path(dir_);
    for (const char* f : {"TESSERA2.API", "TESSERA2.HLP", "TESSERA2.TDL"})
      fs::copy_file(fs::path(TK_DATA_DIR) / f, dir_ / f);
  }
  ~WorkFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(dir_, ignored);
  }

 private:
  fs::path previous_, dir_;
};

WorkFolder& Folder() {
  static WorkFolder folder;
  return folder;
}

// A program started on the scripted backend and left at its first wait for input.
struct Started {
  tk::ScriptedBackend screen;
  tk::Kit kit{screen};
  tk::App program{kit};
  Started() {
    Folder();
    try {
      tk::RunShell(program, "");
    } catch (const tk::ScriptExhausted&) {
    }
  }
};

void BM_StartUpToFirstWait(benchmark::State& state) {
  Folder();
  { Started warm; }  // creates the configuration once, as the first run on a board does
  for (auto _ : state) {
    Started s;
    benchmark::DoNotOptimize(s.screen.presents);
  }
}
BENCHMARK(BM_StartUpToFirstWait)->Unit(benchmark::kMillisecond);

void BM_RecomposeScreen(benchmark::State& state) {
  Started s;
  for (auto _ : state) {
    s.kit.RedrawScreen();
    benchmark::DoNotOptimize(tk::KitProbe(s.kit).Composed().data());
  }
}
BENCHMARK(BM_RecomposeScreen)->Unit(benchmark::kMicrosecond);

// A text form like the box-text forms: five 70-character lines in a framed window with a
// shadow, over the start-up screen with the bar switched off, as a command shows it.
struct FormOnScreen : Started {
  std::vector<uint8_t> block = std::vector<uint8_t>(5 * 70 + 2, ' ');
  int window = 0;
  FormOnScreen() {
    kit.MenuBarOff();
    kit.SetIdleTicks(1);
    window = tk::KitProbe(kit).FreeWindowHandle();
    tk::KitProbe(kit).OpenWindow(window, 9, 76, 0x1F, 1, 1, 1, 0);
    kit.SelectWindow(window);
    kit.SetWindowTitle(2, "Header Text");
    kit.ShowWindow(window, 0, 0, 25, 80);
    std::vector<tk::FormItemRecord> items;
    for (int i = 0; i < 5; ++i) {
      tk::FormItemRecord r;
      r.caption = std::string(20, ' ');
      r.row = static_cast<int16_t>(2 + i);
      r.col = 4;
      r.width = 70;
      r.attr = 0x1F;
      r.focusAttr = 0x70;
      r.kind = 1;
      r.dataType = 1;
      r.itemNumber = static_cast<int16_t>(i + 1);
      r.state = 1;
      r.offset = static_cast<int16_t>(i * 70);
      r.length = 70;
      items.push_back(r);
    }
    static_cast<void>(tk::KitProbe(kit).LoadFormRecords(window, items));
    kit.BindFormData(window, block.data(), block.size());
    kit.SetFormEnterExits(0);
    kit.GotoField(1);
    kit.ShowFormFields();
  }
};

void BM_RecomposeScreenWithForm(benchmark::State& state) {
  FormOnScreen s;
  for (auto _ : state) {
    s.kit.RedrawScreen();
    benchmark::DoNotOptimize(tk::KitProbe(s.kit).Composed().data());
  }
}
BENCHMARK(BM_RecomposeScreenWithForm)->Unit(benchmark::kMicrosecond);

// One key typed into the form until the screen shows it (two composes: the wait before the key
// and the one after it). Letters and Left alternate, so the field keeps its length.
void BM_FormKeystroke(benchmark::State& state) {
  FormOnScreen s;
  bool letter = true;
  for (auto _ : state) {
    s.screen.Push(letter ? tk::keys::Ascii('x') : tk::keys::Ext(tk::scan::Left)).Tick();
    letter = !letter;
    benchmark::DoNotOptimize(s.kit.GetEvent());
  }
}
BENCHMARK(BM_FormKeystroke)->Unit(benchmark::kMicrosecond);

// Save and generate of a typical bulletin (2 KB body) inside the process, as automatic mode
// runs it: the bulletin file and the display file are written, existing ones replaced.
void BM_SaveAndGenerateTypical(benchmark::State& state) {
  Started s;
  tk::bench::MakeTypicalBulletin(s.program, "NEWS");
  std::ofstream(tk::kBodyFile, std::ios::binary) << tk::bench::TypicalBody(2048);
  s.program.run.logChannel = std::make_unique<tk::OutFile>(tk::kLogFile, tk::OutFile::Mode::Append, 0);
  for (auto _ : state) tk::SaveAndGenerate(s.program);
  s.program.run.logChannel.reset();
}
BENCHMARK(BM_SaveAndGenerateTypical)->Unit(benchmark::kMicrosecond);

}  // namespace
