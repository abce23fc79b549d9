// The header geometry and widths the tree list keeps between layouts: after
// every change that moves, hides, sizes, adds or frees a band or a column
// (also under the update lock, while a layout loads, and when the client's
// width changes), what it answers is what the bands and columns give when
// read afresh, as the rules read. And the header questions one Tab, one
// sizing drop, one layout and one added column ask grow with the columns,
// not with their square.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "framework/gui/application/application.h"
#include "framework/gui/standard/forms.h"
#include "grid/tree_list/tree_list_bands.h"
#include "grid/tree_list/tree_list_column.h"
#include "grid/tree_list/tree_list_control.h"
#include "tests/grid/width_rules_as_written.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_input.h"

namespace {

// Exposes the protected header queries to the tests and counts calls of two overridden queries, so
// a test can bound how much one action asks of the header.
class TCacheGrid : public TCustomdxTreeListControl {
 public:
  using TCustomdxTreeList::GetBandHeaderRowCount;
  using TCustomdxTreeList::GetHeaderAbsoluteIndex;
  using TCustomdxTreeList::GetHeaderColumnCount;
  using TCustomdxTreeList::GetVisibleBandCount;
  using TCustomdxTreeListControl::TCustomdxTreeListControl;

  // How often the layout asks for a column's width item and for the column
  // at a header place.
  mutable long long ItemQueries = 0;
  mutable long long PlaceQueries = 0;
  // Counts, then defers to the base class, so the answers are unchanged.
  TdxWidthItem GetColumnWidthItem(int absoluteIndex) const override {
    ++ItemQueries;
    return TCustomdxTreeListControl::GetColumnWidthItem(absoluteIndex);
  }
  int GetHeaderAbsoluteIndex(int visibleBandIndex, int rowIndex, int position) const override {
    ++PlaceQueries;
    return TCustomdxTreeListControl::GetHeaderAbsoluteIndex(visibleBandIndex, rowIndex, position);
  }
  // Both counters together; the tests zero them before the action they measure.
  long long Queries() const { return ItemQueries + PlaceQueries; }

  // Computes a layout into a fresh info object and returns it, for comparing header cells.
  TdxTreeListLayoutInfo Layout() const {
    TdxTreeListLayoutInfo layout;
    CalculateLayout(layout);
    return layout;
  }
};

// --- The header as the bands and columns give it, read afresh ---------------------------

struct THeader {
  std::vector<int> Bands;                           // visible -> collection index
  std::vector<std::vector<std::vector<int>>> Rows;  // visible band -> row -> columns
  std::vector<int> Order;                           // the visible columns in header order
  // The display width of each visible band, from BandWidthsAsWritten.
  std::vector<int> BandWidths;
  // The minimum width of each visible band as computed below.
  std::vector<int> BandMinWidths;
  // Filled by BandWidthsAsWritten through its last argument.
  int Total = 0;
  std::map<int, int> ColumnWidths;  // shown column -> its sizing width
  // Visible band -> row -> the width item of each column there, the same shape as Rows.
  std::vector<std::vector<std::vector<TdxWidthItem>>> Items;
};

// Rebuilds the header from the bands and columns alone, through the *AsWritten rules, as the
// reference every answer of the grid is compared against.
THeader HeaderAsGiven(const TCacheGrid& grid) {
  THeader h;
  const TdxTreeListBands& bands = grid.Bands();
  // Maps a collection index to its visible index, -1 for a hidden band.
  std::vector<int> visibleOf(static_cast<std::size_t>(bands.Count()), -1);
  for (int i = 0; i < bands.Count(); ++i)
    if (bands.Items(i)->Visible()) {
      visibleOf[static_cast<std::size_t>(i)] = static_cast<int>(h.Bands.size());
      h.Bands.push_back(i);
    }
  h.Rows.resize(h.Bands.size());
  for (int i = 0; i < grid.ColumnCount(); ++i) {
    const TdxTreeListColumn* column = grid.Columns(i);
    const int band = column->BandIndex();
    // Columns that are hidden, have no band, have an out-of-range band or sit in a hidden band get
    // no header place.
    if (!column->Visible() || band < 0 || band >= bands.Count() ||
        visibleOf[static_cast<std::size_t>(band)] < 0)
      continue;
    auto& rows = h.Rows[static_cast<std::size_t>(visibleOf[static_cast<std::size_t>(band)])];
    // Rows grow to the highest row index used; rows between stay empty.
    if (static_cast<int>(rows.size()) <= column->RowIndex())
      rows.resize(static_cast<std::size_t>(column->RowIndex() + 1));
    rows[static_cast<std::size_t>(column->RowIndex())].push_back(i);
  }
  // Order reads row by row across the bands: row 0 of every band, then row 1, and so on. In the
  // fixture that gives 0, 1, 2, 5, 6, then 3, 4.
  std::size_t rowsAtMost = 0;
  for (const auto& rows : h.Rows) rowsAtMost = std::max(rowsAtMost, rows.size());
  for (std::size_t row = 0; row < rowsAtMost; ++row)
    for (const auto& rows : h.Rows)
      if (row < rows.size()) h.Order.insert(h.Order.end(), rows[row].begin(), rows[row].end());

  const bool columnSizing = grid.OptionOn(tloColumnSizing);
  const bool bandSizing = grid.OptionExOn(tloBandSizing);
  const bool fromColumns = grid.OptionExOn(tloBandHeaderWidth);
  std::vector<TdxWidthItem> bandItems;
  for (std::size_t k = 0; k < h.Bands.size(); ++k) {
    const TdxTreeListBand& band = *bands.Items(h.Bands[k]);
    h.Items.emplace_back();
    // The band minimum starts at MinWidth only when band sizing is on and the band is sizable,
    // otherwise at Width. It then rises to the largest row sum of minimums, where a column that
    // cannot be sized counts its full width.
    int minimum = bandSizing && band.Sizing() ? band.MinWidth() : band.Width();
    int widest = 0;
    for (const std::vector<int>& row : h.Rows[k]) {
      h.Items.back().emplace_back();
      int minimums = 0;
      int widths = 0;
      for (int i : row) {
        const TdxTreeListColumn& column = *grid.Columns(i);
        const TdxWidthItem item{column.Width(), column.MinWidth(), columnSizing && column.Sizing()};
        h.Items.back().back().push_back(item);
        minimums += item.Sizable ? item.MinWidth : item.Width;
        widths += item.Width;
      }
      minimum = std::max(minimum, minimums);
      widest = std::max(widest, widths);
    }
    // With tloBandHeaderWidth the natural width is the widest row's sum of widths, unless the band
    // has no shown columns, and it never falls below the minimum. For band 0 of the fixture, both
    // rows sum to 150 (40+50+60 and 70+80).
    int natural = fromColumns && widest > 0 ? widest : band.Width();
    natural = std::max(natural, minimum);
    h.BandMinWidths.push_back(minimum);
    bandItems.push_back({natural, minimum, bandSizing && band.Sizing()});
  }
  // The width the bands share is the client width less the indicator.
  h.BandWidths = BandWidthsAsWritten(bandItems, grid.OptionOn(tloAutoWidth),
                                     grid.ClientRect().Width() - grid.Metrics().IndicatorWidth, h.Total);
  // Each shown column's width comes from the items of its row and its band's display width.
  for (std::size_t k = 0; k < h.Bands.size(); ++k)
    for (std::size_t row = 0; row < h.Rows[k].size(); ++row)
      for (std::size_t p = 0; p < h.Rows[k][row].size(); ++p)
        h.ColumnWidths[h.Rows[k][row][p]] =
            ColumnWidthAsWritten(h.Items[k][row], static_cast<int>(p), h.BandWidths[k]);
  return h;
}

// Every answer the tree list gives about its header, against the header
// read afresh: the geometry queries, the widths, the column order both
// ways, and the header cells of one layout.
void ExpectHeaderAsGiven(const TCacheGrid& grid) {
  const THeader h = HeaderAsGiven(grid);
  // ASSERT, since the loops below index the reference by this count.
  ASSERT_EQ(grid.GetVisibleBandCount(), static_cast<int>(h.Bands.size()));
  for (int k = 0; k < grid.GetVisibleBandCount(); ++k) {
    const auto& rows = h.Rows[static_cast<std::size_t>(k)];
    EXPECT_EQ(grid.Bands().GetAbsoluteIndex(k), h.Bands[static_cast<std::size_t>(k)]) << k;
    // The band mapping is checked in both directions.
    EXPECT_EQ(grid.Bands().Items(h.Bands[static_cast<std::size_t>(k)])->VisibleIndex(), k);
    ASSERT_EQ(grid.GetBandHeaderRowCount(k), static_cast<int>(rows.size())) << "band " << k;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
      const std::vector<int>& columns = rows[static_cast<std::size_t>(row)];
      ASSERT_EQ(grid.GetHeaderColumnCount(k, row), static_cast<int>(columns.size())) << k << "." << row;
      for (int p = 0; p < static_cast<int>(columns.size()); ++p)
        EXPECT_EQ(grid.GetHeaderAbsoluteIndex(k, row, p), columns[static_cast<std::size_t>(p)]);
      // One past a row's end answers -1.
      EXPECT_EQ(grid.GetHeaderAbsoluteIndex(k, row, static_cast<int>(columns.size())), -1);
    }
    EXPECT_EQ(grid.GetBandDisplayWidth(k), h.BandWidths[static_cast<std::size_t>(k)]) << "band " << k;
    EXPECT_EQ(grid.GetBandMinWidth(k), h.BandMinWidths[static_cast<std::size_t>(k)]) << "band " << k;
  }
  EXPECT_EQ(grid.GetTotalBandsWidth(), h.Total);
  ASSERT_EQ(grid.GetVisibleColumnCount(), static_cast<int>(h.Order.size()));
  for (int v = 0; v < static_cast<int>(h.Order.size()); ++v) {
    EXPECT_EQ(grid.GetAbsoluteColumnIndex(v), h.Order[static_cast<std::size_t>(v)]);
    EXPECT_EQ(grid.GetVisibleColumnIndex(h.Order[static_cast<std::size_t>(v)]), v);
  }
  // Columns without a header place answer their own Width.
  for (int i = 0; i < grid.ColumnCount(); ++i) {
    const auto shown = h.ColumnWidths.find(i);
    EXPECT_EQ(grid.GetColumnWidth(i),
              shown != h.ColumnWidths.end() ? shown->second : grid.Columns(i)->Width())
        << "column " << i;
  }
  // The header cells of the layout: each where the rows put it, as wide as
  // the header sharing makes it (the row's last takes the rest).
  const TdxTreeListLayoutInfo layout = grid.Layout();
  for (const TdxTreeListHeaderItem& cell : layout.Headers) {
    const auto k = static_cast<std::size_t>(cell.BandIndex);
    const auto& row = h.Rows[k][static_cast<std::size_t>(cell.RowIndex)];
    // The cell's column is the one at its place in the rows read afresh.
    EXPECT_EQ(cell.AbsoluteIndex, row[static_cast<std::size_t>(cell.ColIndex)]);
    const TdxTreeListBandItem* band = nullptr;
    for (const TdxTreeListBandItem& item : layout.Bands)
      if (item.BandIndex == cell.BandIndex) band = &item;
    ASSERT_NE(band, nullptr);
    // Widths are shared over the band's rectangle width in this layout, not over the display width
    // computed above.
    if (!cell.LastInRow) {
      const std::vector<int> shares =
          SharedAsWritten(h.Items[k][static_cast<std::size_t>(cell.RowIndex)], band->Rect.Width());
      EXPECT_EQ(cell.Rect.Width(), shares[static_cast<std::size_t>(cell.ColIndex)])
          << "cell of " << cell.AbsoluteIndex;
    }
  }
  // Then the grid's own consistency checks.
  grid.CheckInvariants();
}

// Asks everything, so that whatever the tree list keeps is built.
void AskEverything(const TCacheGrid& grid) {
  for (int k = 0; k < grid.GetVisibleBandCount(); ++k) grid.GetBandDisplayWidth(k);
  for (int i = 0; i < grid.ColumnCount(); ++i) grid.GetColumnWidth(i);
  // With no columns this asks about index -1.
  grid.GetVisibleColumnIndex(grid.ColumnCount() - 1);
  grid.Layout();
}

// --- One change at a time -----------------------------------------------------------------

// Three bands of 200, 150 and 120 pixels (the last hidden), two header
// rows, nine columns: 0-4 in band 0 (3 and 4 in row 1), 5-7 in band 1 (7
// hidden), 8 in band 2; widths 40 + 10 x index.
class HeaderCacheTest : public ::testing::Test {
 public:
  // Points the registry variable at this test's folder before the form and grid exist.
  void SetUp() override {
    ::setenv("TULVO_REGISTRY", FFolder.File("registry").c_str(), 1);
    Form = std::make_unique<TForm>(nullptr);
    Form->SetName("Form1");
    Form->SetBounds(40, 40, 700, 400);
    Grid = new TCacheGrid(Form.get());
    Grid->SetName("Grid");
    Grid->SetParent(Form.get());
    Grid->SetBorderStyle(bsNone);
    Grid->SetBounds(0, 0, 640, 300);
    // All setup runs under one update lock, closed before the form is shown.
    TdxTreeListUpdateLock lock(*Grid);
    // tloBandHeaderWidth is cleared so band widths come from the bands (200, 150, 120), not from
    // their columns.
    Grid->SetOptionsEx(Grid->OptionsEx() & ~(1u << tloBandHeaderWidth));
    Grid->SetShowBands(true);
    // Three widths are set after two Adds, so the grid already holds one band.
    Grid->Bands().Add();
    Grid->Bands().Add();
    Grid->SetHeaderPanelRowCount(2);
    const int widths[] = {200, 150, 120};
    for (int b = 0; b < 3; ++b) Grid->Bands().Items(b)->SetWidth(widths[b]);
    for (int i = 0; i < 9; ++i) {
      TdxTreeListColumn* column = Grid->CreateColumn<TdxTreeListColumn>(Form.get());
      // Columns 0-4 to band 0, 5-7 to band 1, 8 to band 2.
      column->SetBandIndex(i < 5 ? 0 : i < 8 ? 1 : 2);
      if (i == 3 || i == 4) column->SetRowIndex(1);
      column->SetWidth(40 + 10 * i);
    }
    Grid->Columns(7)->SetVisible(false);
    // Band 2 hidden, so column 8 has no header place.
    Grid->Bands().Items(2)->SetVisible(false);
    for (int r = 0; r < 3; ++r) Grid->SetCellText(Grid->AddNode(), 0, "row " + std::to_string(r));
    lock.Close();
    // Every test starts with the form shown and active.
    ASSERT_TRUE(ShowActive(*Form));
  }
  void TearDown() override {
    // The grid was made with the form as owner and is not freed separately here.
    Form.reset();
    ::unsetenv("TULVO_REGISTRY");
  }
  std::string IniPath() const { return FFolder.File("layout.ini"); }

  std::unique_ptr<TForm> Form;
  TCacheGrid* Grid = nullptr;

 private:
  // TearDown frees the form first, so the grid is gone before the folder is.
  TTempFolder FFolder;
};

// A named change for HeaderChangeTest: Prepare runs before the first check, Change between the
// checks.
struct THeaderChange {
  std::string Name;
  // Before the header is asked for (may be nil), and the change itself.
  std::function<void(HeaderCacheTest&)> Prepare;
  std::function<void(HeaderCacheTest&)> Change;
  // Used by gtest to print the parameter.
  friend std::ostream& operator<<(std::ostream& os, const THeaderChange& c) { return os << c.Name; }
};

TdxTreeListColumn& Column(HeaderCacheTest& t, int i) { return *t.Grid->Columns(i); }
TdxTreeListBand& Band(HeaderCacheTest& t, int i) { return *t.Grid->Bands().Items(i); }
// Turns tloAutoWidth on, so band widths follow the client; several cases use it as their Prepare.
void AutoWidth(HeaderCacheTest& t) { t.Grid->SetOptions(t.Grid->Options() | (1u << tloAutoWidth)); }

// Each change runs twice, once unlocked and once under the grid's update lock.
const THeaderChange HeaderChanges[] = {
    {"ColumnAdded", nullptr,
     [](auto& t) { t.Grid->template CreateColumn<TdxTreeListColumn>()->SetBandIndex(1); }},
    {"ColumnAddedToARow", nullptr,
     [](auto& t) {
       TdxTreeListColumn* column = t.Grid->template CreateColumn<TdxTreeListColumn>();
       column->SetRowIndex(1);
       column->SetWidth(77);
     }},
    {"ColumnFreed", nullptr, [](auto& t) { Column(t, 1).Free(); }},
    {"LastColumnOfARowFreed", nullptr, [](auto& t) { Column(t, 4).Free(); }},
    {"ColumnMovedInTheList", nullptr, [](auto& t) { Column(t, 0).SetIndex(6); }},
    {"ColumnMovedInItsRow", nullptr, [](auto& t) { Column(t, 2).SetColIndex(0); }},
    {"ColumnHidden", nullptr, [](auto& t) { Column(t, 5).SetVisible(false); }},
    {"ColumnShown", nullptr, [](auto& t) { Column(t, 7).SetVisible(true); }},
    {"ColumnToAnotherBand", nullptr, [](auto& t) { Column(t, 0).SetBandIndex(1); }},
    {"ColumnToNoBand", nullptr, [](auto& t) { Column(t, 2).SetBandIndex(-1); }},
    {"ColumnToAnotherRow", nullptr, [](auto& t) { Column(t, 6).SetRowIndex(1); }},
    {"ColumnWidth", nullptr, [](auto& t) { Column(t, 1).SetWidth(333); }},
    {"ColumnMinWidth", nullptr, [](auto& t) { Column(t, 0).SetMinWidth(150); }},
    {"ColumnMinWidthBelowItsWidth", nullptr, [](auto& t) { Column(t, 8).SetMinWidth(100); }},
    {"ColumnNotSizable", nullptr, [](auto& t) { Column(t, 2).SetSizing(false); }},
    {"HeaderMovedByTheControl", nullptr, [](auto& t) { t.Grid->MoveHeader(&Column(t, 0), 1, 1, 1); }},
    {"HeaderHiddenByTheControl", nullptr, [](auto& t) { t.Grid->HideHeader(&Column(t, 3)); }},
    {"HeaderShownByTheControl", nullptr, [](auto& t) { t.Grid->ShowHeaderAt(&Column(t, 7), 0, 0, 1); }},
    {"BandAdded", nullptr, [](auto& t) { t.Grid->Bands().Add(); }},
    {"BandDeleted", nullptr, [](auto& t) { t.Grid->Bands().Delete(0); }},
    {"BandHidden", nullptr, [](auto& t) { Band(t, 1).SetVisible(false); }},
    {"BandShown", nullptr, [](auto& t) { Band(t, 2).SetVisible(true); }},
    {"BandWidth", nullptr, [](auto& t) { Band(t, 0).SetWidth(410); }},
    {"BandMinWidth", nullptr, [](auto& t) { Band(t, 1).SetMinWidth(300); }},
    {"BandMinWidthBelowItsWidth", AutoWidth, [](auto& t) { Band(t, 0).SetMinWidth(190); }},
    {"BandMoved", nullptr, [](auto& t) { Band(t, 1).SetIndex(0); }},
    {"BandFixedRight", nullptr, [](auto& t) { Band(t, 0).SetFixed(bfRight); }},
    {"BandMovedByTheControl", nullptr, [](auto& t) { t.Grid->MoveBand(1, 0); }},
    {"BandShownByTheControl", nullptr, [](auto& t) { t.Grid->ShowBandAt(&Band(t, 2), 0); }},
    {"BandsInOneCollectionUpdate", nullptr,
     [](auto& t) {
       // The collection's own update lock, apart from the grid's.
       TCollection::TUpdateLock lock(t.Grid->Bands());
       Band(t, 2).SetVisible(true);
       Band(t, 0).SetIndex(2);
       // Delete(1) acts on the order as left by the moves just before it.
       t.Grid->Bands().Delete(1);
       // Asked while the collection still holds its own report back.
       ExpectHeaderAsGiven(*t.Grid);
       lock.Close();
     }},
    {"MoreHeaderRows", nullptr, [](auto& t) { t.Grid->SetHeaderPanelRowCount(3); }},
    {"FewerHeaderRows", nullptr, [](auto& t) { t.Grid->SetHeaderPanelRowCount(1); }},
    {"DefaultLayout", nullptr, [](auto& t) { t.Grid->SetDefaultLayout(true); }},
    {"AutoWidth", nullptr, AutoWidth},
    {"BandsFromTheirColumns", nullptr,
     [](auto& t) { t.Grid->SetOptionsEx(t.Grid->OptionsEx() | (1u << tloBandHeaderWidth)); }},
    {"ColumnSizingOff", nullptr,
     [](auto& t) { t.Grid->SetOptions(t.Grid->Options() & ~(1u << tloColumnSizing)); }},
    {"BandPanelHidden",
     [](auto& t) { t.Grid->SetOptionsEx(t.Grid->OptionsEx() | (1u << tloBandHeaderWidth)); },
     [](auto& t) { t.Grid->SetShowBands(false); }},
    {"ClientResized", AutoWidth, [](auto& t) { t.Grid->SetBounds(0, 0, 430, 300); }},
    {"RowsAddedUntilTheScrollBarShows", AutoWidth,
     [](auto& t) {
       TdxTreeListUpdateLock lock(*t.Grid);
       for (int r = 0; r < 60; ++r) t.Grid->AddNode();
       lock.Close();
     }},
    {"IndicatorShown", AutoWidth, [](auto& t) { t.Grid->SetGrIndicatorWidth(30); }},
    {"LayoutLoaded",
     [](auto& t) {
       // A layout stored with other places and widths, then the control
       // put back as it was: loading brings the stored one again.
       TdxTreeListUpdateLock lock(*t.Grid);
       Column(t, 0).SetVisible(false);
       Column(t, 6).SetWidth(222);
       Column(t, 6).SetBandIndex(0);
       Column(t, 8).SetIndex(0);
       Band(t, 1).SetWidth(260);
       Band(t, 2).SetVisible(true);
       lock.Close();
       // Saved while the stored layout is in place.
       t.Grid->SaveLayoutToIniFile(t.IniPath());
       // A second lock puts the control back, so the load must actually change it.
       TdxTreeListUpdateLock back(*t.Grid);
       Column(t, 0).SetIndex(8);
       Column(t, 1).SetVisible(true);
       Column(t, 7).SetWidth(60);
       Column(t, 7).SetBandIndex(1);
       Band(t, 1).SetWidth(150);
       Band(t, 2).SetVisible(false);
       back.Close();
     },
     [](auto& t) { t.Grid->LoadLayoutFromIniFile(t.IniPath()); }},
};

class HeaderChangeTest : public HeaderCacheTest,
                         public ::testing::WithParamInterface<std::tuple<THeaderChange, bool>> {};

// Every change with false and true; the locked instances' names end in _Locked.
INSTANTIATE_TEST_SUITE_P(Changes, HeaderChangeTest,
                         ::testing::Combine(::testing::ValuesIn(HeaderChanges), ::testing::Bool()),
                         [](const auto& info) {
                           return std::get<0>(info.param).Name + (std::get<1>(info.param) ? "_Locked" : "");
                         });

// The header is asked for first, then changed (inside an update lock with
// Locked, asked again inside it and after it ends); every answer is the
// header read afresh.
TEST_P(HeaderChangeTest, AnswersAreTheHeaderReadAfresh) {
  const auto& [change, locked] = GetParam();
  if (change.Prepare) change.Prepare(*this);
  ExpectHeaderAsGiven(*Grid);
  // Everything is asked first, so any answers the grid keeps exist before the change and a stale
  // one would show in the check inside the lock.
  if (locked) {
    TdxTreeListUpdateLock lock(*Grid);
    AskEverything(*Grid);
    change.Change(*this);
    ExpectHeaderAsGiven(*Grid);
    lock.Close();
  } else {
    change.Change(*this);
  }
  ExpectHeaderAsGiven(*Grid);
}

// --- Changes in a seeded random sequence ----------------------------------------------------

// Changes of every kind in a random order, some inside update locks (nested
// or not), the header asked for between them: after each, the answers are
// the header read afresh.
TEST_F(HeaderCacheTest, RandomChangesKeepTheAnswersTheHeaderReadAfresh) {
  // A fixed seed makes the sequence the same on every run.
  std::mt19937 random(36);
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  auto anyColumn = [&]() -> TdxTreeListColumn* {
    return Grid->ColumnCount() > 0 ? Grid->Columns(pick(0, Grid->ColumnCount() - 1)) : nullptr;
  };
  auto anyBand = [&]() -> TdxTreeListBand* {
    return Grid->Bands().Count() > 0 ? Grid->Bands().Items(pick(0, Grid->Bands().Count() - 1)) : nullptr;
  };
  // Freeing keeps at least two columns, deleting keeps one band, and adding stops at five bands.
  // Band indices include -1 and one past the last band, which get no header place.
  const std::vector<std::function<void()>> changes = {
      [&] { Grid->CreateColumn<TdxTreeListColumn>()->SetBandIndex(pick(-1, 3)); },
      [&] {
        if (Grid->ColumnCount() > 2) anyColumn()->Free();
      },
      [&] {
        if (TdxTreeListColumn* c = anyColumn()) c->SetIndex(pick(0, Grid->ColumnCount() - 1));
      },
      [&] {
        if (TdxTreeListColumn* c = anyColumn()) c->SetColIndex(pick(0, 4));
      },
      [&] {
        if (TdxTreeListColumn* c = anyColumn()) c->SetVisible(!c->Visible());
      },
      [&] {
        if (TdxTreeListColumn* c = anyColumn()) c->SetBandIndex(pick(-1, Grid->Bands().Count()));
      },
      [&] {
        if (TdxTreeListColumn* c = anyColumn()) c->SetRowIndex(pick(0, 3));
      },
      [&] {
        if (TdxTreeListColumn* c = anyColumn()) c->SetWidth(pick(10, 300));
      },
      [&] {
        if (TdxTreeListColumn* c = anyColumn()) c->SetMinWidth(pick(0, 90));
      },
      [&] {
        if (TdxTreeListColumn* c = anyColumn()) c->SetSizing(!c->Sizing());
      },
      [&] {
        if (Grid->Bands().Count() < 5) Grid->Bands().Add();
      },
      [&] {
        if (Grid->Bands().Count() > 1) Grid->Bands().Delete(pick(0, Grid->Bands().Count() - 1));
      },
      [&] {
        if (TdxTreeListBand* b = anyBand()) b->SetVisible(!b->Visible());
      },
      [&] {
        if (TdxTreeListBand* b = anyBand()) b->SetWidth(pick(30, 400));
      },
      [&] {
        if (TdxTreeListBand* b = anyBand()) b->SetIndex(pick(0, Grid->Bands().Count() - 1));
      },
      [&] {
        if (TdxTreeListBand* b = anyBand()) b->SetFixed(static_cast<TdxGridBandFixed>(pick(0, 2)));
      },
      [&] { Grid->SetHeaderPanelRowCount(pick(1, 4)); },
      [&] { Grid->SetOptions(Grid->Options() ^ (1u << tloAutoWidth)); },
      [&] { Grid->SetOptions(Grid->Options() ^ (1u << tloColumnSizing)); },
      [&] { Grid->SetOptionsEx(Grid->OptionsEx() ^ (1u << tloBandHeaderWidth)); },
      [&] { Grid->SetOptionsEx(Grid->OptionsEx() ^ (1u << tloAutoHeaderPanelHeight)); },
      [&] { Grid->SetShowBands(!Grid->ShowBands()); },
      [&] { Grid->SetBounds(0, 0, pick(200, 680), 300); },
      [&] {
        TdxTreeListUpdateLock lock(*Grid);
        for (int r = pick(0, 40); r > 0; --r) Grid->AddNode();
        lock.Close();
      },
      [&] { Grid->ClearNodes(); },
  };
  int locks = 0;
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // The value ranges over the changes plus four: changes.size() begins an update (at most two
    // deep), the next ends one if any is open, and the last two only ask.
    const int what = pick(0, static_cast<int>(changes.size()) + 3);
    if (what == static_cast<int>(changes.size()) && locks < 2) {
      Grid->BeginUpdate();
      ++locks;
    } else if (what == static_cast<int>(changes.size()) + 1 && locks > 0) {
      Grid->EndUpdate();
      --locks;
    } else if (what < static_cast<int>(changes.size())) {
      changes[static_cast<std::size_t>(what)]();
    }
    // Asks in about a third of the steps, so both kept answers and ones not yet built are checked.
    if (pick(0, 2) == 0) AskEverything(*Grid);
    ExpectHeaderAsGiven(*Grid);
    // Stops at the first failure, so later steps don't repeat it.
    if (HasFatalFailure() || HasFailure()) return;
  }
  while (locks-- > 0) Grid->EndUpdate();
  ExpectHeaderAsGiven(*Grid);
}

// --- Linear in the columns -------------------------------------------------------------------

// One band of 400 columns of 60 pixels, shown, with rows: one Tab from the
// middle of the band, one drop of a header sizing (real mouse input), one
// layout and hit test, and one column added without an update lock each ask
// for a column's width item or the column at a header place a few times
// per column, not once per column for every column.
TEST_F(HeaderCacheTest, HeaderQuestionsGrowWithTheColumnsNotTheirSquare) {
  // The bound for each measured action is PerColumn x N = 12 x 400 = 4800 queries.
  constexpr int N = 400;
  constexpr long long PerColumn = 12;
  Form->SetBounds(40, 40, 900, 400);
  Grid->SetBounds(0, 0, 860, 300);
  {
    TdxTreeListUpdateLock lock(*Grid);
    Grid->DestroyColumns();
    Grid->SetDefaultLayout(true);
    // Row select off and tabs on, so Tab moves the focused column.
    Grid->SetOptions((Grid->Options() & ~(1u << tloRowSelect)) | (1u << tloTabs));
    // Band width from its columns: one band of 400 x 60 = 24000 pixels.
    Grid->SetOptionsEx(Grid->OptionsEx() | (1u << tloBandHeaderWidth));
    for (int i = 0; i < N; ++i) Grid->CreateColumn<TdxTreeListColumn>()->SetWidth(60);
    for (int r = 0; r < 20; ++r) Grid->SetCellText(Grid->AddNode(), 0, "row");
    lock.Close();
  }
  Grid->SetFocus();
  // Focuses the middle column, 200, in the first row.
  Grid->SetFocusedNodeAndColumn(Grid->FirstNode(), N / 2, true);
  // Lets pending messages run, so the focus is settled before counting.
  Application->ProcessMessages();

  // Zeroes both counters, runs the action and returns how many queries it made.
  auto count = [this](const std::function<void()>& action) {
    Grid->ItemQueries = Grid->PlaceQueries = 0;
    action();
    return Grid->Queries();
  };
  EXPECT_LE(count([&] { KeyInto(*Grid, Qt::Key_Tab); }), PerColumn * N) << "Tab";
  // Tab moves the focus to the next column, 201.
  EXPECT_EQ(Grid->FocusedColumnIndex(), N / 2 + 1);

  const TdxTreeListLayoutInfo layout = Grid->Layout();
  const TdxTreeListHeaderItem* cell = nullptr;
  for (const TdxTreeListHeaderItem& item : layout.Headers)
    if (cell == nullptr && !item.LastInRow && item.Rect.Left >= 100) cell = &item;
  ASSERT_NE(cell, nullptr);
  const int sized = cell->AbsoluteIndex;
  // Two pixels inside the cell's right edge, at mid height.
  const TPoint edge = Point(cell->Rect.Right - 2, (cell->Rect.Top + cell->Rect.Bottom) / 2);
  // The press and moves are not counted; only the release that drops the sizing is.
  MousePressAt(*Grid, edge);
  MouseMoveTo(*Grid, Point(edge.X + 15, edge.Y));
  MouseMoveTo(*Grid, Point(edge.X + 30, edge.Y));
  EXPECT_LE(count([&] { MouseReleaseAt(*Grid, Point(edge.X + 30, edge.Y)); }), PerColumn * N)
      << "sizing drop";
  // Dragged 30 pixels, the 60-pixel column becomes 90.
  EXPECT_EQ(Grid->GetColumnWidth(sized), 90);

  EXPECT_LE(count([&] {
              TdxTreeListHitInfo hit;
              Grid->HitTestPoint(edge, hit);
              Grid->Layout();
            }),
            PerColumn * N)
      << "layout and hit test";
  // Added without an update lock, so the grid takes the change at once.
  EXPECT_LE(count([&] { Grid->CreateColumn<TdxTreeListColumn>()->SetWidth(60); }), PerColumn * N)
      << "a column added";
  // The header still agrees with the reference after all four actions.
  ExpectHeaderAsGiven(*Grid);
}

}  // namespace
