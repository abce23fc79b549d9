// The data-aware grid over the in-memory dataset: the three record modes,
// following the dataset's current record, and reloads that keep the view.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/datagrid/grid_fixture.h"

namespace {

struct ModeCase {
  const char* Name;
  TdxDBGridOptionsDB Options;
  int Rows;
  int ExpectedNodes;
  bool AllLoaded;
  bool BufferMode;
};

class GridModes : public GridTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(GridModes, HoldTheNodesTheirModeAsksFor) {
  const ModeCase& mode = GetParam();
  Fill(mode.Rows);
  MakeGrid(mode.Options);
  EXPECT_EQ(Grid->Count(), mode.ExpectedNodes);
  EXPECT_EQ(Grid->AllRecordsLoaded(), mode.AllLoaded);
  EXPECT_EQ(Grid->IsBufferMode(), mode.BufferMode);
  EXPECT_EQ(FocusedId(), mode.Rows > 0 ? 1 : -1);
  EXPECT_EQ(Data->InvalidReadCount(), 0);
  Grid->CheckInvariants();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GridModes,
    ::testing::Values(ModeCase{"LoadAll", GridTest::DirectoryOptions(), 250, 250, true, false},
                      ModeCase{"LoadAllEmpty", GridTest::DirectoryOptions(), 0, 0, true, false},
                      ModeCase{"RecordWindow", GridTest::RecordWindowOptions(), 250, 10, false, true},
                      ModeCase{"RecordWindowShort", GridTest::RecordWindowOptions(), 4, 4, false, true},
                      ModeCase{"Partial", GridTest::PartialOptions(), 250, 100, false, false},
                      ModeCase{"PartialWholeTable", GridTest::PartialOptions(), 60, 60, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GridTest, KeyFieldTheDataSetLacksLeavesTheGridEmpty) {
  Fill(20);
  MakeGrid(DirectoryOptions(), "NO_SUCH_FIELD");
  EXPECT_EQ(Grid->Count(), 0);
  EXPECT_FALSE(Grid->IsBusy());
  Grid->SetKeyField("HOME_ID");
  EXPECT_EQ(Grid->Count(), 20);
}

TEST_F(GridTest, RecordWindowScrollsTheDataSetNotTheNodes) {
  Fill(100);
  MakeGrid(RecordWindowOptions());
  TdxTreeListNode* firstRow = Grid->Items(0);
  Grid->WMVScroll(SB_PAGEDOWN, 0);
  EXPECT_EQ(CurrentId(), 11);
  EXPECT_EQ(Grid->Count(), 10);
  EXPECT_EQ(Grid->Items(0), firstRow);
  EXPECT_EQ(FocusedId(), 11);
  TScrollInfo bar;
  ASSERT_TRUE(Grid->GetScrollInfo(sbVertical, bar));
  EXPECT_EQ(bar.Pos, 11);
  EXPECT_EQ(bar.Max, 100 + Grid->RowsInView() - 1);
  TKey down = VK_DOWN;
  Grid->KeyDown(down, {});
  EXPECT_EQ(CurrentId(), 12);
  EXPECT_EQ(FocusedId(), 12);
  Grid->WMVScroll(SB_BOTTOM, 0);
  EXPECT_EQ(CurrentId(), 100);
  EXPECT_EQ(VisibleIds().back(), 100);
  EXPECT_TRUE(Grid->IsAtLastNode());
  Grid->WMVScroll(SB_TOP, 0);
  EXPECT_TRUE(Grid->IsAtFirstNode());
  EXPECT_EQ(VisibleIds(), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Data->InvalidReadCount(), 0);
}

TEST_F(GridTest, FocusingARowInTheRecordWindowMovesTheDataSet) {
  Fill(30);
  MakeGrid(RecordWindowOptions());
  Grid->SetFocusedNodeAndColumn(Grid->Items(6), 0, true);
  EXPECT_EQ(CurrentId(), 7);
  EXPECT_EQ(FocusedId(), 7);
}

TEST_F(GridTest, PartialWindowReloadsAroundARecordBeyondItsEdge) {
  Fill(1000);
  MakeGrid(PartialOptions());
  EXPECT_TRUE(Grid->PartialBOF());
  EXPECT_FALSE(Grid->PartialEOF());
  Data->MoveBy(499);
  EXPECT_EQ(CurrentId(), 500);
  EXPECT_EQ(FocusedId(), 500);
  EXPECT_LE(Grid->Count(), 100);
  EXPECT_FALSE(Grid->PartialBOF());
  EXPECT_FALSE(Grid->PartialEOF());
  const std::vector<int> ids = VisibleIds();
  EXPECT_LT(ids.front(), 500);
  EXPECT_GT(ids.back(), 500);
  Data->Last();
  EXPECT_EQ(FocusedId(), 1000);
  EXPECT_TRUE(Grid->PartialEOF());
  Data->First();
  EXPECT_EQ(FocusedId(), 1);
  EXPECT_TRUE(Grid->PartialBOF());
  EXPECT_EQ(Data->InvalidReadCount(), 0);
  Grid->CheckInvariants();
}

TEST_F(GridTest, PartialWindowGrowsWhenTheTopRowNearsItsEnd) {
  Fill(1000);
  MakeGrid(PartialOptions());
  ASSERT_EQ(Grid->Count(), 100);
  Grid->SetTopVisibleNode(Grid->Items(85));
  EXPECT_EQ(Grid->Count(), 200);
  const std::vector<int> ids = VisibleIds();
  for (std::size_t i = 1; i < ids.size(); ++i) ASSERT_EQ(ids[i], ids[i - 1] + 1);
  EXPECT_EQ(CurrentId(), 1);
}

// A record appended or inserted where the partial window does not reach
// (the dataset moves there to add it), or while the rows are scrolled
// towards the window's end, stays being added: the window moves to it
// without cancelling it, and the post keeps it.
TEST_F(GridTest, PartialWindowMovesToARecordBeingAddedBeyondItsEdge) {
  const struct {
    const char* Name;
    int From;  // the record the dataset stands on
    bool Append;
    bool Scroll;  // the rows scrolled to the window's end meanwhile
  } cases[] = {
      {"append from the first record", 1, true, false},
      {"append from the middle", 150, true, false},
      {"insert before a record beyond the window", 250, false, false},
      {"insert, rows scrolled", 1, false, true},
      {"append, rows scrolled", 1, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    Fill(300);
    MakeGrid(PartialOptions());
    Data->MoveBy(c.From - 1);
    if (!c.Append) Data->First();
    ASSERT_FALSE(Grid->PartialEOF());
    if (!c.Append) {
      // The program moves by itself, controls off, and inserts there.
      Data->DisableControls();
      Data->MoveBy(c.From - 1);
      Data->EnableControls();
    }
    c.Append ? Data->Append() : Data->Insert();
    if (c.Scroll) Grid->SetTopVisibleNode(Grid->Items(Grid->Count() - 2));
    ASSERT_EQ(Data->State(), dsInsert);
    Data->FieldByName("HOME_ID")->SetAsInteger(1000);
    Data->Post();
    EXPECT_EQ(CurrentId(), 1000);
    EXPECT_EQ(FocusedId(), 1000);
    EXPECT_EQ(Data->Lookup("HOME_ID", Variant(1000), "HOME_ID"), Variant(1000));
    Grid->CheckInvariants();
  }
}

TEST_F(GridTest, LoadAllFocusFollowsLocateAndMovesTheDataSet) {
  Fill(200);
  MakeGrid(DirectoryOptions());
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(137), {}));
  EXPECT_EQ(FocusedId(), 137);
  Data->Next();
  EXPECT_EQ(FocusedId(), 138);
  Grid->SetFocusedNodeAndColumn(Grid->Items(41), 0, true);
  EXPECT_EQ(CurrentId(), 42);
  EXPECT_EQ(FocusedId(), 42);
  EXPECT_EQ(Grid->Count(), 200);
}

TEST_F(GridTest, HeaderSortKeepsFocusMovingTheRightRecord) {
  Fill(50);
  MakeGrid(DirectoryOptions());
  EXPECT_TRUE(Grid->OptionOn(tloAutoSort));
  Grid->ColumnClick(Grid->Columns(0), false);
  Grid->ColumnClick(Grid->Columns(0), false);
  EXPECT_EQ(Grid->Columns(0)->Sorted(), csDown);
  EXPECT_EQ(VisibleIds().front(), 50);
  Grid->SetFocusedNodeAndColumn(Grid->GetAbsoluteNode(3), 0, true);
  EXPECT_EQ(CurrentId(), 47);
  Grid->SetFocusedNodeAndColumn(Grid->GetAbsoluteNode(40), 0, true);
  EXPECT_EQ(CurrentId(), 10);
}

TEST_F(GridTest, RefreshKeepsTheTopRowAndTheFocusedRecord) {
  Fill(100);
  MakeGrid(DirectoryOptions());
  Grid->SetTopVisibleNode(Grid->Items(29));
  Grid->SetFocusedNodeAndColumn(Grid->Items(34), 0, false);
  ASSERT_EQ(CurrentId(), 35);
  Data->Refresh();
  EXPECT_EQ(NodeId(Grid->TopVisibleNode()), 30);
  EXPECT_EQ(FocusedId(), 35);
  EXPECT_EQ(CurrentId(), 35);
  // A record changed elsewhere shows its new text after the reload.
  {
    TDisableControlsScope controls(*Data);
    Data->Locate("HOME_ID", Variant(60), {});
    Data->Edit();
    Data->FieldByName("NAME")->SetAsString("Moved out");
    Data->Post();
    Data->Locate("HOME_ID", Variant(35), {});
  }
  EXPECT_EQ(Grid->GetCellText(Grid->Items(59), 1), "Moved out");
  EXPECT_EQ(NodeId(Grid->TopVisibleNode()), 30);
  EXPECT_EQ(FocusedId(), 35);
  Grid->CheckInvariants();
}

TEST_F(GridTest, ClosingAndOpeningTheDataSetReloads) {
  Fill(30);
  MakeGrid(DirectoryOptions());
  Data->Close();
  EXPECT_EQ(Grid->Count(), 0);
  Data->Open();
  EXPECT_EQ(Grid->Count(), 30);
  EXPECT_EQ(Grid->GetCellText(Grid->Items(2), 1), "Resident 3");
  EXPECT_EQ(Grid->GetCellVariant(Grid->Items(2), 2), Variant(200003));
}

// Records the distances the link hands on.
class ScrollSpyGrid : public TdxDBGrid {
 public:
  using TdxDBGrid::TdxDBGrid;
  std::vector<int> Distances;
  void DataSetScrolled(int distance) override {
    Distances.push_back(distance);
    TdxDBGrid::DataSetScrolled(distance);
  }
};

TEST_F(GridTest, ADataSetScrollReachesTheGridNegated) {
  Fill(40);
  auto* grid = new ScrollSpyGrid(Form.get());
  grid->SetParent(Form.get());
  grid->SetOptionsDB(DirectoryOptions());
  grid->SetKeyField("HOME_ID");
  grid->SetDataSource(Source);
  Data->SetBookmark(Data->GetBookmark());
  grid->Distances.clear();
  Data->MoveBy(3);
  ASSERT_FALSE(grid->Distances.empty());
  EXPECT_EQ(grid->Distances.front(), -3);
}

TEST_F(GridTest, LiveGridsKnowWhoIsBusy) {
  const int before = LiveGridCount();
  Fill(5);
  MakeGrid(DirectoryOptions());
  EXPECT_EQ(LiveGridCount(), before + 1);
  EXPECT_FALSE(IsDataSetBusyInGrid(Data));
  {
    TdxGridBusyScope busy(*Grid);
    EXPECT_TRUE(IsDataSetBusyInGrid(Data));
  }
  Grid->Free();
  Grid = nullptr;
  EXPECT_EQ(LiveGridCount(), before);
}

// A dataset whose own filter chooses its records cannot number them: the
// record window's vertical bar then stands by the dataset's ends (0..4).
// Each way the window meets such a dataset, empty or not, settles with the
// bar shown once, where a bar the window showed after the tree list hid it
// resized the control into the next update, and so on without end.
struct UnnumberedCase {
  const char* Name;
  const char* Path;
  int Shown;  // records the dataset's filter lets through
};

class UnnumberedRecordWindow : public GridTest, public ::testing::WithParamInterface<UnnumberedCase> {};

TEST_P(UnnumberedRecordWindow, SettlesWithTheBarAtTheDataSetsEnds) {
  const UnnumberedCase& c = GetParam();
  const std::string path = c.Path;
  TAnsweringDialogService dialogs;
  TMessageDialogScope scope(dialogs);
  Fill(6);
  Data->OnFilterRecord = [shown = c.Shown](TDataSet* dataSet, bool& accept) {
    accept = dataSet->FieldByName("HOME_ID")->AsInteger() <= shown;
  };
  Data->SetFiltered(true);
  Data->First();
  ASSERT_FALSE(Data->IsSequenced());
  if (path == "default fields") {
    auto* grid = new TdxDBGrid(Form.get());
    grid->SetParent(Form.get());
    grid->SetOptionsDB(RecordWindowOptions());
    grid->SetBounds(0, 0, 500, 200);
    grid->SetDefaultFields(true);
    grid->SetKeyField("HOME_ID");
    grid->SetDataSource(Source);
    Grid = grid;
  } else {
    MakeGrid(RecordWindowOptions());
  }
  int left = c.Shown;
  if (path == "program delete") {
    Data->Last();
    Data->Delete();
    --left;
  } else if (path == "ctrl delete") {
    Data->Last();
    dialogs.Answer(mrOk);
    TKey key = VK_DELETE;
    Grid->KeyDown(key, {ssCtrl});
    --left;
  } else if (path == "ungroup") {
    Grid->DBColumn(2)->SetGroupIndex(0);
    ASSERT_FALSE(Grid->IsBufferMode());
    Grid->DBColumn(2)->SetGroupIndex(-1);
  }
  ASSERT_TRUE(Grid->IsBufferMode());
  EXPECT_EQ(RecordCount(), left);
  EXPECT_EQ(Grid->Count(), left);
  const auto expectBar = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(Grid->ScrollBarVisible(sbVertical));
    TScrollInfo bar;
    ASSERT_TRUE(Grid->GetScrollInfo(sbVertical, bar));
    EXPECT_EQ(bar.Min, 0);
    EXPECT_EQ(bar.Max, 4);
    EXPECT_EQ(bar.Pos, Data->Bof() ? 0 : Data->Eof() ? 4 : 2);
  };
  expectBar("settled");
  // A resize of its own, and one that takes the room of every row.
  Grid->SetBounds(0, 0, 480, Grid->Height() + 7);
  expectBar("resized");
  Grid->SetBounds(0, 0, 480, Grid->GetRowsAreaRect().Top);
  expectBar("rowless");
  Grid->CheckInvariants();
}

INSTANTIATE_TEST_SUITE_P(Paths, UnnumberedRecordWindow,
                         ::testing::Values(UnnumberedCase{"BindEmpty", "bind", 0},
                                           UnnumberedCase{"Bind", "bind", 3},
                                           UnnumberedCase{"DefaultFieldsEmpty", "default fields", 0},
                                           UnnumberedCase{"DefaultFields", "default fields", 3},
                                           UnnumberedCase{"ProgramDeleteOfTheLast", "program delete", 1},
                                           UnnumberedCase{"ProgramDelete", "program delete", 3},
                                           UnnumberedCase{"CtrlDeleteOfTheLast", "ctrl delete", 1},
                                           UnnumberedCase{"CtrlDelete", "ctrl delete", 3},
                                           UnnumberedCase{"UngroupEmpty", "ungroup", 0},
                                           UnnumberedCase{"Ungroup", "ungroup", 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Whatever changes the height of a row, or of the rows area, changes how
// many records the record window holds, as a new size of the grid does: a
// window left at the old count shows a row past the bottom, or leaves rows
// empty.
struct RowHeightCase {
  const char* Name;
  std::function<void(TdxDBGrid&)> Change;
};

class RecordWindowRowHeight : public GridTest, public ::testing::WithParamInterface<RowHeightCase> {};

TEST_P(RecordWindowRowHeight, TheWindowHoldsTheRowsThatFit) {
  Fill(100);
  MakeGrid(RecordWindowOptions());
  const int before = Grid->RowsInView();
  GetParam().Change(*Grid);
  EXPECT_NE(Grid->RowsInView(), before) << "the change leaves the rows' height alone";
  EXPECT_EQ(Grid->Count(), Grid->RowsInView());
  EXPECT_EQ(VisibleIds().front(), 1);
  EXPECT_EQ(VisibleIds().back(), Grid->RowsInView());
  Grid->WMVScroll(SB_PAGEDOWN, 0);
  EXPECT_EQ(CurrentId(), 1 + Grid->RowsInView());
  EXPECT_EQ(FocusedId(), CurrentId());
  Grid->CheckInvariants();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RecordWindowRowHeight,
    ::testing::Values(
        RowHeightCase{"InvertSelect",
                      [](TdxDBGrid& grid) {
                        TdxDBGridOptionsView view = grid.OptionsView();
                        view.Include(edgoInvertSelect);
                        grid.SetOptionsView(view);
                      }},
        RowHeightCase{"LargerFont", [](TdxDBGrid& grid) { grid.Font().SetHeight(-24); }},
        RowHeightCase{"DefaultRowHeight", [](TdxDBGrid& grid) { grid.SetDefaultRowHeight(40); }},
        RowHeightCase{"TwoHeaderRows", [](TdxDBGrid& grid) { grid.SetHeaderPanelRowCount(2); }},
        // The rows area itself grows or shrinks.
        RowHeightCase{"SummaryFooter", [](TdxDBGrid& grid) { grid.SetShowSummaryFooter(true); }},
        RowHeightCase{"GroupPanel", [](TdxDBGrid& grid) { grid.SetShowGroupPanel(true); }},
        RowHeightCase{"NoHeader", [](TdxDBGrid& grid) { grid.SetShowHeader(false); }},
        RowHeightCase{"Bands", [](TdxDBGrid& grid) { grid.SetShowBands(true); }},
        RowHeightCase{"NewItemRow", [](TdxDBGrid& grid) { grid.SetShowNewItemRow(true); }},
        RowHeightCase{"InvertSelectUnderALock",
                      [](TdxDBGrid& grid) {
                        TdxTreeListUpdateLock lock(grid);
                        TdxDBGridOptionsView view = grid.OptionsView();
                        view.Include(edgoInvertSelect);
                        grid.SetOptionsView(view);
                        grid.Font().SetHeight(-20);
                        lock.Close();
                      }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A grid whose bands are a little wider than its client: the horizontal bar
// is needed only beside the vertical one, which the record window needs for
// the records beyond it. Both stay: the rows the window holds fitting is no
// sign that every record does.
TEST_F(GridTest, RecordWindowKeepsItsBarsWhenOnlyTheWindowFits) {
  Fill(100);
  MakeGrid(RecordWindowOptions());
  ASSERT_TRUE(Grid->ScrollBarVisible(sbVertical));
  ASSERT_FALSE(Grid->ScrollBarVisible(sbHorizontal));
  const int extent = GetScrollBarExtent();
  // Beside the vertical bar, the bands stand half a bar's width out.
  const int over = Grid->GetScrollingBandsWidth() - Grid->GetScrollAreaWidth();
  Grid->SetBounds(0, 0, Grid->Width() + over - extent / 2, Grid->Height());
  Grid->LayoutChanged();
  EXPECT_TRUE(Grid->ScrollBarVisible(sbVertical));
  EXPECT_TRUE(Grid->ScrollBarVisible(sbHorizontal));
  TScrollInfo bar;
  ASSERT_TRUE(Grid->GetScrollInfo(sbVertical, bar));
  EXPECT_EQ(bar.Max, 100 + Grid->RowsInView() - 1);
}

}  // namespace
