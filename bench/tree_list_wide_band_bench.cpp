// One band with a thousand columns in the column-owning tree list, shown
// on a form (offscreen): the columns created one by one without an update
// lock (each re-lays the control out, as a program adding columns in a loop
// makes it do), then, over 50 rows, one Tab to the next column, one drop of
// a header sizing (the release of a column edge dragged 30 pixels) and one
// repaint of the whole control. Keys and mouse go through the control's
// window procedure, as the window system delivers them.
//
//   bench_tree_list_wide_band [--columns=N] [benchmark flags]
//
// N is 1,000 unless given here or in TULVO_BENCH_COLUMNS (CTest uses
// fewer). Each step is the median of repeated rounds, in milliseconds of
// wall time; "wide_band_create_ms:" is creating the columns (target
// 1,000), and the last line, "wide_band_ms:", is one Tab, one sizing drop
// and one repaint together (target 50).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "framework/gui/application/application.h"
#include "framework/gui/controls/messages.h"
#include "framework/gui/standard/forms.h"
#include "grid/tree_list/tree_list_column.h"
#include "grid/tree_list/tree_list_control.h"

namespace {

int ColumnCount = 1000;
constexpr int ColumnWidth = 60;
constexpr int RowCount = 50;

// The count from TULVO_BENCH_COLUMNS, overridden by "--columns=N" (taken
// out of argv before Google Benchmark reads it).
int ColumnCountFrom(int& argc, char** argv) {
  int count = 1000;
  if (const char* env = std::getenv("TULVO_BENCH_COLUMNS")) count = std::atoi(env);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--columns=", 10) != 0) continue;
    count = std::atoi(argv[i] + 10);
    for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
    --argc;
    break;
  }
  return std::max(count, 4);
}

class TWideBandGrid : public TCustomdxTreeListControl {
 public:
  using TCustomdxTreeListControl::TCustomdxTreeListControl;

  void Key(TKey key) { Perform(WM_KEYDOWN, key); }
  void Press(TPoint p) { Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(p)); }
  void Move(TPoint p) { Perform(WM_MOUSEMOVE, MK_LBUTTON, PointParam(p)); }
  void Release(TPoint p) { Perform(WM_LBUTTONUP, 0, PointParam(p)); }
  TdxTreeListLayoutInfo Layout() const {
    TdxTreeListLayoutInfo layout;
    CalculateLayout(layout);
    return layout;
  }
};

// A form with the control, cell focus (no row select), Tab moving across
// the columns; the columns are made by the caller.
struct TWideBand {
  TWideBand() {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 1024, 768);
    Grid = new TWideBandGrid(Form.get());
    Grid->SetName("Grid");
    Grid->SetParent(Form.get());
    Grid->SetBorderStyle(bsNone);
    Grid->SetBounds(0, 0, 1000, 700);
    Grid->SetOptions((Grid->Options() & ~(1u << tloRowSelect)) | (1u << tloTabs));
    Form->Show();
    Application->ProcessMessages();
  }
  void CreateColumns(int count) {
    for (int i = 0; i < count; ++i) Grid->CreateColumn<TdxTreeListColumn>()->SetWidth(ColumnWidth);
  }
  void AddRows() {
    TdxTreeListUpdateLock lock(*Grid);
    for (int r = 0; r < RowCount; ++r) {
      TdxTreeListNode* node = Grid->AddNode();
      for (int c = 0; c < Grid->ColumnCount(); c += 7) Grid->SetCellText(node, c, "r" + std::to_string(r));
    }
    lock.Close();
    Grid->SetFocusedNodeAndColumn(Grid->FirstNode(), 0, true);
    Application->ProcessMessages();
  }
  // A point just inside the right edge of the first header cell on screen
  // that is not the band's last.
  TPoint EdgeOfAShownHeader() const {
    const TdxTreeListLayoutInfo layout = Grid->Layout();
    for (const TdxTreeListHeaderItem& cell : layout.Headers)
      if (!cell.LastInRow && cell.Rect.Left >= layout.HeaderPanel.Left && cell.Rect.Right < 900)
        return Point(cell.Rect.Right - 2, (cell.Rect.Top + cell.Rect.Bottom) / 2);
    return Point(-1, -1);
  }

  std::unique_ptr<TForm> Form;
  TWideBandGrid* Grid = nullptr;
};

// The layout of one screen over the band (columns made under one lock).
void BM_WideBandLayout(benchmark::State& state) {
  TWideBand band;
  {
    TdxTreeListUpdateLock lock(*band.Grid);
    band.CreateColumns(ColumnCount);
    lock.Close();
  }
  band.AddRows();
  for (auto _ : state) benchmark::DoNotOptimize(band.Grid->Layout().Headers.size());
}
BENCHMARK(BM_WideBandLayout)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ColumnCount = ColumnCountFrom(argc, argv);
  TApplication application(argc, argv);
  if (!RunRegisteredBenchmarks(argc, argv)) return 1;

  // Creating: a fresh control each round, rounds as few as the time allows.
  std::unique_ptr<TWideBand> fresh;
  const double create = MedianMilliseconds([&] { fresh = std::make_unique<TWideBand>(); },
                                           [&] { fresh->CreateColumns(ColumnCount); }, 3);
  fresh.reset();

  TWideBand band;
  band.CreateColumns(ColumnCount);
  band.AddRows();
  TWideBandGrid& grid = *band.Grid;
  int column = 0;
  const double tab = MedianMilliseconds(
      [&] {
        // From a column in the middle of the band, scrolled into view.
        column = (column + 37) % (ColumnCount - 2);
        grid.SetFocusedNodeAndColumn(grid.FirstNode(), column, true);
        Application->ProcessMessages();
      },
      [&] { grid.Key(VK_TAB); });
  if (grid.FocusedColumnIndex() != column + 1) std::printf("warning: Tab did not reach the next column\n");

  TPoint edge;
  int step = 30;
  int sized = -1;
  int widthBefore = 0;
  bool resized = true;
  const double drop = MedianMilliseconds(
      [&] {
        if (sized >= 0 && grid.GetColumnWidth(sized) == widthBefore) resized = false;
        edge = band.EdgeOfAShownHeader();
        const TdxTreeListHitInfo hit = [&] {
          TdxTreeListHitInfo info;
          grid.HitTestPoint(edge, info);
          return info;
        }();
        sized = hit.HitTest == htColumnEdge ? hit.Column : -1;
        widthBefore = sized >= 0 ? grid.GetColumnWidth(sized) : 0;
        step = -step;
        grid.Press(edge);
        grid.Move(Point(edge.X + step / 2, edge.Y));
        grid.Move(Point(edge.X + step, edge.Y));
      },
      [&] { grid.Release(Point(edge.X + step, edge.Y)); });
  if (sized < 0 || grid.GetColumnWidth(sized) == widthBefore) resized = false;
  if (grid.State() != tsNone || !resized) std::printf("warning: a sizing did not resize its column\n");

  const double repaint = MedianMilliseconds([&] { grid.Invalidate(); }, [&] { grid.Repaint(); });

  std::printf("columns: %d\n", ColumnCount);
  std::printf("wide_band_tab_ms: %.2f\n", tab);
  std::printf("wide_band_sizing_drop_ms: %.2f\n", drop);
  std::printf("wide_band_repaint_ms: %.2f\n", repaint);
  std::printf("wide_band_create_ms: %.1f\n", create);
  std::printf("wide_band_ms: %.2f\n", tab + drop + repaint);
  return 0;
}
