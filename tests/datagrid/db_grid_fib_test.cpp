// The data-aware grid over the database layer's dataset on the embedded
// engine, set up as the directory program sets up its apartments grid:
// all records loaded, followed by HOME_ID, selection kept as bookmarks,
// sorting by a header click.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>
#include <set>

#include "datagrid/filter/grid_filter.h"
#include "datagrid/grid/db_grid.h"
#include "dbaccess/dataset/fib_dataset.h"
#include "dbaccess/dataset/pfib_dataset.h"
#include "framework/core/data/data_source.h"
#include "framework/gui/standard/dialogs.h"
#include "framework/gui/standard/forms.h"
#include "framework/core/text/text.h"
#include "framework/gui/controls/custom_control.h"
#include "grid/nodes/sort_comparers.h"
#include "tests/dbaccess/fib_dataset_fixture.h"

namespace {

class FibGridTest : public DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    Window = std::make_unique<TForm>(nullptr);
    Window->SetBounds(0, 0, 600, 500);
    Window->Show();
    Home = &NewDataSet(HomeSelect(), "fdsHome");
    Home->RefreshSQL().SetText(
        "SELECT HOME_ID, NAME, STREET_ID, BUILD, CORP, APARTAMENT, PHONE, STREET_NAME FROM HOME_PHONES"
        " WHERE HOME_ID = ?OLD_HOME_ID");
    Source = new TDataSource(&Form());
    Source->SetName("dsHome");
    Source->SetDataSet(Home);
    Grid = new TdxDBGrid(Window.get());
    Grid->SetName("GridHome");
    Grid->SetParent(Window.get());
    Grid->SetBounds(0, 0, 500, 400);
    Grid->SetOptionsDB({edgoCancelOnExit, edgoCanDelete, edgoCanInsert, edgoCanNavigation, edgoConfirmDelete,
                        edgoLoadAllRecords, edgoUseBookmarks});
    for (const char* name : {"HOME_ID", "STREET_ID", "PHONE", "NAME", "STREET_NAME", "BUILD", "CORP"})
      Grid->CreateColumn<TdxDBGridMaskColumn>(Window.get())->SetFieldName(name);
    Grid->SetKeyField("HOME_ID");
    Grid->SetDataSource(Source);
  }
  void TearDown() override {
    Window.reset();
    if (Home->Active()) Home->Close();
    DataSetTest::TearDown();
  }

  int Id(const TdxTreeListNode* node) const { return std::stoi(Grid->GetCellText(node, 0)); }
  int CurrentId() const { return Home->FieldByName("HOME_ID")->AsInteger(); }

  std::unique_ptr<TForm> Window;
  TFIBDataSet* Home = nullptr;
  TDataSource* Source = nullptr;
  TdxDBGrid* Grid = nullptr;
};

TEST_F(FibGridTest, LoadsEveryApartmentAndFollowsLocate) {
  Home->Open();
  ASSERT_EQ(Grid->Count(), HomeRows);
  EXPECT_TRUE(Grid->AllRecordsLoaded());
  EXPECT_EQ(Grid->RecordCount(), HomeRows);
  EXPECT_EQ(Id(Grid->FocusedNode()), 1);
  EXPECT_EQ(Grid->GetCellVariant(Grid->Items(9), 2), Variant(200010));
  ASSERT_TRUE(Home->Locate("HOME_ID", Variant(77), {}));
  EXPECT_EQ(Id(Grid->FocusedNode()), 77);
  Grid->SetFocusedNodeAndColumn(Grid->Items(99), 0, true);
  EXPECT_EQ(CurrentId(), 100);
  Grid->CheckInvariants();
}

TEST_F(FibGridTest, HeaderClickSortsAndFocusStillMovesTheRightRecord) {
  Home->Open();
  Grid->ColumnClick(Grid->Columns(2), false);  // PHONE up
  Grid->ColumnClick(Grid->Columns(2), false);  // PHONE down
  EXPECT_EQ(Id(Grid->GetAbsoluteNode(0)), HomeRows);
  Grid->ColumnClick(Grid->Columns(3), false);  // NAME up: PHONE's sort ends
  EXPECT_EQ(Grid->Columns(2)->Sorted(), csNone);
  for (int i = 1; i < Grid->VisibleNodeCount(); ++i)
    ASSERT_LE(AnsiCompareText(Grid->GetCellText(Grid->GetAbsoluteNode(i - 1), 3),
                              Grid->GetCellText(Grid->GetAbsoluteNode(i), 3)),
              0);
  TdxTreeListNode* node = Grid->GetAbsoluteNode(57);
  Grid->SetFocusedNodeAndColumn(node, 0, true);
  EXPECT_EQ(CurrentId(), Id(node));
}

TEST_F(FibGridTest, RefreshKeepsTopRowFocusAndSelection) {
  Home->Open();
  TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
  behavior.Include(edgoMultiSelect);
  Grid->SetOptionsBehavior(behavior);
  Grid->ClearSelection();
  Grid->SetTopVisibleNode(Grid->Items(40));
  Grid->SetFocusedNodeAndColumn(Grid->Items(45), 0, false);
  Grid->SelectRange(Grid->Items(44), Grid->Items(47));
  ASSERT_EQ(Grid->SelectedCount(), 4);
  Home->Refresh();
  EXPECT_EQ(Grid->Count(), HomeRows);
  EXPECT_EQ(Id(Grid->TopVisibleNode()), 41);
  EXPECT_EQ(Id(Grid->FocusedNode()), 46);
  EXPECT_EQ(CurrentId(), 46);
  std::set<int> selected;
  for (int i = 0; i < Grid->SelectedCount(); ++i) selected.insert(Id(Grid->SelectedNodes(i)));
  EXPECT_EQ(selected, std::set<int>({45, 46, 47, 48}));
}

TEST_F(FibGridTest, RecordWindowScrollsTheDataSet) {
  Grid->SetOptionsDB({edgoCancelOnExit, edgoCanNavigation, edgoUseBookmarks});
  Home->Open();
  EXPECT_TRUE(Grid->IsBufferMode());
  const int rows = Grid->Count();
  EXPECT_GT(rows, 5);
  EXPECT_LT(rows, 40);
  Grid->WMVScroll(SB_PAGEDOWN, 0);
  EXPECT_EQ(CurrentId(), 1 + Grid->RowsInView());
  EXPECT_EQ(Grid->Count(), rows);
  Grid->WMVScroll(SB_BOTTOM, 0);
  EXPECT_EQ(CurrentId(), HomeRows);
  EXPECT_EQ(Id(Grid->FocusedNode()), HomeRows);
}

// The record modes switched at run time over the server's dataset, which
// fetches its records as they are asked for (a small partial window, more
// fetched by the program, the last record reached by a move): after every
// switch and move the rows are a run of the dataset's records in its order
// (all of them when all are loaded, as many as fit in the record window,
// around the current one in the partial window) and the focus is on the
// current record.
TEST_F(FibGridTest, RecordModesSwitchedAtRunTimeShowTheServersRecords) {
  Grid->SetPartialLoadBufferCount(12);
  Grid->SetBounds(0, 0, 500, 120);
  Home->Open();
  std::vector<int> order;
  {
    TDisableControlsScope controls(*Home);
    for (Home->First(); !Home->Eof(); Home->Next()) order.push_back(CurrentId());
    Home->First();
  }
  ASSERT_EQ(static_cast<int>(order.size()), HomeRows);
  const auto mode = [&](bool loadAll, bool partial) {
    TdxDBGridOptionsDB options = Grid->OptionsDB();
    loadAll ? options.Include(edgoLoadAllRecords) : options.Exclude(edgoLoadAllRecords);
    partial ? options.Include(edgoPartialLoad) : options.Exclude(edgoPartialLoad);
    Grid->SetOptionsDB(options);
  };
  const struct {
    const char* Name;
    std::function<void()> Run;
  } steps[] = {
      {"partial", [&] { mode(false, true); }},
      {"locate 90", [&] { Home->Locate("HOME_ID", Variant(order[89]), {}); }},
      {"fetch more", [&] { Home->FetchMore(20); }},
      {"record window", [&] { mode(false, false); }},
      {"last", [&] { Home->Last(); }},
      {"partial again", [&] { mode(false, true); }},
      {"first", [&] { Home->First(); }},
      {"load all", [&] { mode(true, false); }},
      {"locate 40", [&] { Home->Locate("HOME_ID", Variant(order[39]), {}); }},
      {"partial from load all", [&] { mode(false, true); }},
      {"prior", [&] { Home->Prior(); }},
      {"reopened", [&] { Home->Close(), Home->Open(); }},
      {"load all again", [&] { mode(true, false); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Run();
    Grid->CheckInvariants();
    std::vector<int> rows;
    for (int i = 0; i < Grid->Count(); ++i) rows.push_back(Id(Grid->Items(i)));
    ASSERT_FALSE(rows.empty());
    const auto first = std::find(order.begin(), order.end(), rows.front());
    ASSERT_NE(first, order.end());
    const auto at = static_cast<std::size_t>(first - order.begin());
    ASSERT_LE(at + rows.size(), order.size());
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), first)) << "rows not a run of the dataset's records";
    if (Grid->IsLoadAllMode()) {
      EXPECT_EQ(static_cast<int>(rows.size()), HomeRows);
    } else if (Grid->IsPartialMode()) {
      EXPECT_NE(std::find(rows.begin(), rows.end(), CurrentId()), rows.end()) << "current " << CurrentId();
      EXPECT_GE(static_cast<int>(rows.size()), std::min(HomeRows, Grid->PartialLoadBufferCount()));
    } else {
      EXPECT_EQ(static_cast<int>(rows.size()), std::min(HomeRows, Grid->RowsInView()));
    }
    ASSERT_NE(Grid->FocusedNode(), nullptr);
    EXPECT_EQ(Id(Grid->FocusedNode()), CurrentId());
  }
}

// The grid over the editable PEOPLE table (ids 1..5), every record loaded,
// smart refresh on: what the dataset does is read into the rows without
// a reload where it can be.
class FibSmartGridTest : public EditDataSetTest {
 protected:
  void SetUp() override {
    EditDataSetTest::SetUp();
    Window = std::make_unique<TForm>(nullptr);
    Window->SetBounds(0, 0, 600, 500);
    Window->Show();
    // The application's dataset, which filters, with the fixture's texts.
    TFIBDataSet& texts = NewPeople("fdsTexts");
    People = new TpFIBDataSet(&Form());  // owned by the form
    People->SetName("fdsPeople");
    People->SetDatabase(&DB());
    People->SetTransaction(&WriteTR());
    for (auto [from, to] : {std::pair{&texts.SelectSQL(), &People->SelectSQL()}, {&texts.InsertSQL(), &People->InsertSQL()},
                            {&texts.UpdateSQL(), &People->UpdateSQL()}, {&texts.DeleteSQL(), &People->DeleteSQL()},
                            {&texts.RefreshSQL(), &People->RefreshSQL()}})
      to->SetText(from->Text());
    People->SetAutoCommit(true);
    Source = new TDataSource(&Form());
    Source->SetName("dsPeople");
    Source->SetDataSet(People);
    Grid = new TdxDBGrid(Window.get());
    Grid->SetName("GridPeople");
    Grid->SetParent(Window.get());
    Grid->SetBounds(0, 0, 500, 400);
    Grid->SetOptionsDB({edgoCanNavigation, edgoCanDelete, edgoLoadAllRecords, edgoSmartRefresh, edgoUseBookmarks});
    for (const char* name : {"ID", "NAME", "PHONE"}) Grid->CreateColumn<TdxDBGridMaskColumn>(Window.get())->SetFieldName(name);
    Grid->SetKeyField("ID");
    Grid->SetDataSource(Source);
  }
  void TearDown() override {
    Window.reset();
    if (People->Active()) People->Close();
    EditDataSetTest::TearDown();
  }

  // The ids of the rows shown, in order.
  std::vector<int> Rows() const {
    std::vector<int> ids;
    for (int i = 0; i < Grid->Count(); ++i) ids.push_back(std::stoi(Grid->GetCellText(Grid->Items(i), 0)));
    return ids;
  }

  std::unique_ptr<TForm> Window;
  TpFIBDataSet* People = nullptr;
  TDataSource* Source = nullptr;
  TdxDBGrid* Grid = nullptr;
};

// A deleted record's row goes and only its: also when the record the
// dataset moves on to is one the grid's filter hides, and when the dataset
// keeps the deleted record's bookmark valid (the record stays in its cache)
// and tells its controls to check their browse mode while the grid looks
// the record up. The dataset's own filter hides record 5 (which its count
// of records still takes in).
TEST_F(FibSmartGridTest, DeletedRecordTakesOnlyItsOwnRow) {
  People->OnFilterRecord = [&](TDataSet*, bool& accept) { accept = People->FieldByName("ID")->AsInteger() != 5; };
  People->SetFiltered(true);
  const struct {
    const char* Name;
    bool HideNext;  // the record after the deleted one has no phone, which the filter hides
  } cases[] = {{"next record shown", false}, {"next record hidden by the grid's filter", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExecuteSQL(c.HideNext ? "update PEOPLE set PHONE = null where ID = 3" : "update PEOPLE set PHONE = 103 where ID = 3");
    People->Open();
    Grid->Filter().ApplyBlanks(Grid->Columns(2), true);
    ASSERT_EQ(Rows(), c.HideNext ? std::vector<int>({1, 2, 4}) : std::vector<int>({1, 2, 3, 4}));
    ASSERT_TRUE(People->Locate("ID", Variant(2), {}));
    People->Delete();
    EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(Rows(), c.HideNext ? std::vector<int>({1, 4}) : std::vector<int>({1, 3, 4}));
    Grid->Filter().ClearAll();
    EXPECT_EQ(Rows(), std::vector<int>({1, 3, 4}));
    Grid->CheckInvariants();
    People->Close();
    ExecuteSQL("insert into PEOPLE (ID, NAME, PHONE) values (2, 'Person 2', 102)");
  }
}

}  // namespace

namespace {

// Group rows over the server's records: every record sits under the row of
// its street, streets in order, and a footer count and sum over PHONE
// total what the server totals.
// A cell over a column of bytes (OCTETS, NONE) shows every byte, a zero
// byte and a low last one included; NONE loses only its trailing blanks.
TEST_F(FibGridTest, CellsShowEveryByteOfAColumnOfBytes) {
  ExecuteSQL("create table GBYTES (ID integer, B varchar(4) character set octets, C char(12) character set none)");
  ExecuteSQL("insert into GBYTES values (1, x'41004200', x'8000FF01')");
  ExecuteSQL("insert into GBYTES values (2, x'00', x'410001')");
  TFIBDataSet& bytes = NewDataSet({"select ID, B, C from GBYTES order by ID"}, "fdsBytes");
  auto* source = new TDataSource(&Form());  // owned by the form
  source->SetName("dsBytes");
  source->SetDataSet(&bytes);
  auto* grid = new TdxDBGrid(Window.get());  // owned by the window
  grid->SetName("GridBytes");
  grid->SetParent(Window.get());
  grid->SetBounds(0, 0, 500, 400);
  grid->SetOptionsDB({edgoLoadAllRecords, edgoUseBookmarks});
  for (const char* name : {"ID", "B", "C"}) grid->CreateColumn<TdxDBGridMaskColumn>(Window.get())->SetFieldName(name);
  grid->SetKeyField("ID");
  grid->SetDataSource(source);
  bytes.Open();
  ASSERT_EQ(grid->Count(), 2);
  EXPECT_EQ(grid->GetCellText(grid->Items(0), 1), std::string("A\0B\0", 4));
  EXPECT_EQ(grid->GetCellText(grid->Items(0), 2), std::string("\x80\0\xFF\x01", 4));
  EXPECT_EQ(grid->GetCellText(grid->Items(1), 1), std::string("\0", 1));
  EXPECT_EQ(grid->GetCellText(grid->Items(1), 2), std::string("A\0\x01", 3));
  EXPECT_EQ(grid->GetCellVariant(grid->Items(0), 1), Variant(std::string("A\0B\0", 4)));
  grid->Repaint();
  grid->CheckInvariants();
  bytes.Close();
}

TEST_F(FibGridTest, GroupsByStreetAndTotalsAsTheServerDoes) {
  Home->Open();
  auto* street = static_cast<TdxDBTreeListColumn*>(Grid->Columns(1));  // STREET_ID
  auto* phone = static_cast<TdxDBTreeListColumn*>(Grid->Columns(2));
  phone->SetSummaryFooterType(cstSum);
  street->SetSummaryType(cstCount);
  street->SetGroupIndex(0);
  ASSERT_GT(Grid->Count(), 1);
  int records = 0;
  Variant previous = Variant::Null();
  for (int i = 0; i < Grid->Count(); ++i) {
    const auto* group = static_cast<const TdxDBGridNode*>(Grid->Items(i));
    ASSERT_GT(group->Count(), 0);
    if (i > 0) {
      EXPECT_LT(CompareVariants(previous, group->GroupValue()), 0) << "streets ascend";
    }
    previous = group->GroupValue();
    for (int j = 0; j < group->Count(); ++j)
      EXPECT_EQ(Grid->GetCellVariant(group->Items(j), 1), group->GroupValue());
    EXPECT_EQ(static_cast<int>(group->SummaryValue()), group->Count());
    records += group->Count();
  }
  EXPECT_EQ(records, HomeRows);
  long double sum = 0;
  for (int id = 1; id <= HomeRows; ++id) sum += 200000 + id;
  EXPECT_EQ(Grid->FooterSummaryValue(2), sum);

  // Focus follows the dataset into a collapsed group.
  ASSERT_TRUE(Home->Locate("HOME_ID", Variant(77), {}));
  ASSERT_NE(Grid->FocusedNode(), nullptr);
  street->SetGroupIndex(-1);
  EXPECT_EQ(Grid->Count(), HomeRows);
  Grid->CheckInvariants();
}

}  // namespace
