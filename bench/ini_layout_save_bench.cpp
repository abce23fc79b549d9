// A grid's layout saved into an ini file that holds many old sections of
// the same control (columns since renamed or gone, gathered over years of a
// long-lived file), against loading the layout from that file. The save
// erases every section below the control's own before it writes the new
// layout, so what it costs beyond the load is that erasing: it must stay
// in proportion to the file, not to the file times the sections erased.
//
//   bench_ini_layout_save [--sections=N] [benchmark flags]
//
// N old sections (100,000 unless given here or in TULVO_BENCH_SECTIONS;
// CTest uses fewer), nine values each as a column's, below the control's
// base, and a tenth as many of another control's. Each figure is the
// median wall time of 5 rounds, the file written afresh (untimed) before
// each: "ini_load_ms:" loads the layout from that file, "ini_save_ms:"
// saves it there (the file read, the old sections erased, the layout
// written, the file replaced), and the last line, "ini_save_ratio:", is
// the save over the load (target 2).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "framework/gui/application/application.h"
#include "framework/gui/standard/forms.h"
#include "grid/tree_list/tree_list_column.h"
#include "grid/tree_list/tree_list_control.h"

namespace {

int SectionCount = 100000;

// The count from TULVO_BENCH_SECTIONS or "--sections=N".
int SectionCountFrom(int& argc, char** argv) {
  return std::max(BenchCount(argc, argv, "TULVO_BENCH_SECTIONS", "--sections", 100000), 1);
}

// A folder of its own under $TMPDIR (else /tmp) with the ini file's text.
class TBenchFile {
 public:
  explicit TBenchFile(int oldSections) {
    FFolder = NewBenchFolder();
    FText = "[\\Form1_Grid]\nShowGrid=1\n\n";
    for (int i = 0; i < oldSections; ++i) {
      if (i % 10 == 0) FText += "[\\Form1_Other\\Columns\\Column" + std::to_string(i) + "]\nWidth=80\n\n";
      FText += "[\\Form1_Grid\\Columns\\Old" + std::to_string(i) + "]\n";
      FText += "BandIndex=0\nRowIndex=0\nColIndex=" + std::to_string(i % 50) +
               "\nVisible=1\nIndex=" + std::to_string(i) + "\nWidth=64\nSorted=0\nSortedOrder=-1\nStoredRowIndex=0\n\n";
    }
  }
  ~TBenchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }
  TBenchFile(const TBenchFile&) = delete;
  TBenchFile& operator=(const TBenchFile&) = delete;

  std::string Path() const { return FFolder + "/layout.ini"; }
  // The file as it was, before any save.
  void Reset() const {
    std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
    out << FText;
  }

 private:
  std::string FFolder;
  std::string FText;
};

// A control of twenty named columns in two bands on a form (not shown).
struct TLayoutGrid {
  TLayoutGrid() {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetName("Form1");
    Grid = new TCustomdxTreeListControl(Form.get());
    Grid->SetName("Grid");
    Grid->SetParent(Form.get());
    Grid->Bands().Add();
    for (int i = 0; i < 20; ++i) {
      TdxTreeListColumn* column = Grid->CreateColumn<TdxTreeListColumn>(Form.get());
      column->SetName("Column" + std::to_string(i));
      column->SetBandIndex(i % 2);
      column->SetWidth(60 + i);
    }
  }
  std::unique_ptr<TForm> Form;
  TCustomdxTreeListControl* Grid = nullptr;
};

void BM_IniLayoutSave(benchmark::State& state) {
  TBenchFile file(static_cast<int>(state.range(0)));
  TLayoutGrid layout;
  for (auto _ : state) {
    state.PauseTiming();
    file.Reset();
    state.ResumeTiming();
    layout.Grid->SaveLayoutToIniFile(file.Path());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_IniLayoutSave)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  SectionCount = SectionCountFrom(argc, argv);
  TApplication application(argc, argv);
  if (!RunRegisteredBenchmarks(argc, argv)) return 1;

  TBenchFile file(SectionCount);
  TLayoutGrid layout;
  const auto reset = [&file] { file.Reset(); };
  const double load = MedianMilliseconds(reset, [&] { layout.Grid->LoadLayoutFromIniFile(file.Path()); }, 5);
  const double save = MedianMilliseconds(reset, [&] { layout.Grid->SaveLayoutToIniFile(file.Path()); }, 5);
  std::printf("old_sections: %d\n", SectionCount);
  std::printf("ini_load_ms: %.1f\n", load);
  std::printf("ini_save_ms: %.1f\n", save);
  std::printf("ini_save_ratio: %.2f\n", load > 0 ? save / load : 0.0);
  return 0;
}
