// The grid's filter over the directory program's apartments dataset on the
// embedded engine: the expression the grid hands to the dataset, read by the
// dataset's own evaluator, leaves the rows the grid itself keeps.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "datagrid/filter/grid_filter.h"
#include "datagrid/grid/db_grid.h"
#include "framework/core/data/data_source.h"
#include "framework/core/text/text.h"
#include "framework/gui/controls/custom_control.h"
#include "framework/gui/standard/forms.h"
#include "tests/dbaccess/pfib_dataset_fixture.h"

namespace {

// A shown form with a grid over the dataset, one mask column per field;
// Bind gives it its key field and source, which loads it.
struct TShownGrid {
  std::unique_ptr<TForm> Window;
  TDataSource* Source = nullptr;
  TdxDBGrid* Grid = nullptr;

  TdxDBGrid* Make(TDataSet& data, const TdxDBGridOptionsDB& options, std::initializer_list<const char*> fields) {
    Window = std::make_unique<TForm>(nullptr);
    Window->SetBounds(0, 0, 600, 500);
    Window->Show();
    Source = new TDataSource(Window.get());
    Source->SetDataSet(&data);
    Grid = new TdxDBGrid(Window.get());
    Grid->SetParent(Window.get());
    Grid->SetBounds(0, 0, 500, 400);
    Grid->SetOptionsDB(options);
    for (const char* name : fields) Grid->CreateColumn<TdxDBGridMaskColumn>(Window.get())->SetFieldName(name);
    return Grid;
  }
  void Bind() {
    Grid->SetKeyField("HOME_ID");
    Grid->SetDataSource(Source);
  }
};

struct FibFilterCase {
  const char* Name;
  const char* Field;
  int Operator;
  bool Negated;
  Variant Value;
  std::string Expression;  // UTF-8
};
void PrintTo(const FibFilterCase& c, std::ostream* os) { *os << c.Name; }

class FibGridFilter : public ProgramDataSetTest, public ::testing::WithParamInterface<FibFilterCase> {
 protected:
  void SetUp() override {
    ProgramDataSetTest::SetUp();
    Grid = Shown.Make(Home(), {edgoCanNavigation, edgoLoadAllRecords, edgoUseBookmarks},
                      {"HOME_ID", "STREET_ID", "PHONE", "NAME", "STREET_NAME", "CORP"});
    Grid->SetName("GridHome");
    Shown.Bind();
  }
  void TearDown() override {
    Shown.Window.reset();
    if (Home().Active()) Home().Close();
    ProgramDataSetTest::TearDown();
  }
  std::set<int> ShownIds() const {
    std::set<int> ids;
    for (int i = 0; i < Grid->Count(); ++i) ids.insert(std::stoi(Grid->GetCellText(Grid->Items(i), 0)));
    return ids;
  }
  TdxTreeListColumn* ColumnOf(const char* field) const {
    for (int i = 0; i < Grid->ColumnCount(); ++i)
      if (auto* column = dynamic_cast<TdxDBTreeListColumn*>(Grid->Columns(i)); column->FieldName() == field)
        return column;
    return nullptr;
  }

  TShownGrid Shown;
  TdxDBGrid* Grid = nullptr;
};

TEST_P(FibGridFilter, DataSetLeavesTheRowsTheGridKeeps) {
  const FibFilterCase& c = GetParam();
  // The search condition the program puts into its select: every row.
  Home().OpenWithParams({Variant("HOME_ID > 0")});
  ASSERT_EQ(Grid->Count(), HomeRows);
  TdxDBGridFilter& filter = Grid->Filter();
  filter.Criteria().AddColumnItem(nullptr, ColumnOf(c.Field), c.Negated, VarToStr(c.Value), c.Value,
                                  c.Operator);
  Grid->FilterChanged();
  const std::set<int> kept = ShownIds();
  ASSERT_FALSE(kept.empty());
  ASSERT_LT(static_cast<int>(kept.size()), HomeRows);
  EXPECT_EQ(Home().Filter(), "") << "without AutoDataSetFilter the dataset's filter is left alone";
  EXPECT_EQ(filter.FilterText(), RU(c.Expression));

  filter.SetAutoDataSetFilter(true);
  EXPECT_EQ(Home().Filter(), RU(c.Expression));
  EXPECT_TRUE(Home().Filtered());
  std::set<int> left;
  {
    TDisableControlsScope scope(Home());
    for (Home().First(); !Home().Eof(); Home().Next())
      left.insert(Home().FieldByName("HOME_ID")->AsInteger());
  }
  EXPECT_EQ(left, kept);
  Grid->Reload();
  EXPECT_EQ(ShownIds(), kept);
  filter.ClearAll();
  EXPECT_EQ(Home().Filter(), "");
  EXPECT_FALSE(Home().Filtered());
  EXPECT_EQ(Grid->Count(), HomeRows);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, FibGridFilter,
    ::testing::Values(
        FibFilterCase{"Number", "STREET_ID", ocEqual, false, Variant(3), "(STREET_ID = 3)"},
        FibFilterCase{"NumberAbove", "PHONE", ocGreater, false, Variant(200100), "(PHONE > 200100)"},
        FibFilterCase{"Text", "STREET_NAME", ocEqual, false, Variant(RU("Улица 2")),
                      "(STREET_NAME = 'Улица 2')"},
        FibFilterCase{"TextNot", "STREET_NAME", ocEqual, true, Variant(RU("Улица 2")),
                      "(NOT (STREET_NAME = 'Улица 2'))"},
        FibFilterCase{"Blanks", "CORP", ocIsNull, false, Variant::Null(), "(CORP Is Null)"},
        FibFilterCase{"NonBlanks", "CORP", ocIsNull, true, Variant::Null(), "(NOT (CORP Is Null))"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The record window over the apartments filtered by the dataset's own
// handler, none or a few let through: the dataset cannot number them, the
// vertical bar stands by its ends, and the window settles on binding and
// on a resize.
class FibUnnumberedWindow : public ProgramDataSetTest, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    Shown.Window.reset();
    ProgramDataSetTest::TearDown();
  }
  TShownGrid Shown;
};

TEST_P(FibUnnumberedWindow, SettlesWithTheBarAtTheDataSetsEnds) {
  const int shown = GetParam();
  TpFIBDataSet& data =
      NewDataSet({"SELECT HOME_ID, NAME, PHONE FROM HOME_PHONES ORDER BY HOME_ID"}, "fdsUnnumbered");
  data.OnFilterRecord = [shown](TDataSet* dataSet, bool& accept) {
    accept = dataSet->FieldByName("HOME_ID")->AsInteger() <= shown;
  };
  data.SetFiltered(true);
  // Neither the server's count nor numbering by the filter's records.
  TpFIBDsOptions options = data.Options();
  options.Exclude(poVisibleRecno);
  data.SetOptions(options);
  TpPrepareOptions prepare = data.PrepareOptions();
  prepare.Exclude(psAskRecordCount);
  data.SetPrepareOptions(prepare);
  data.Open();
  ASSERT_FALSE(data.IsSequenced());
  TdxDBGrid* grid = Shown.Make(data, {edgoCancelOnExit, edgoCanNavigation, edgoUseBookmarks}, {"HOME_ID", "PHONE", "NAME"});
  Shown.Bind();
  ASSERT_TRUE(grid->IsBufferMode());
  EXPECT_EQ(grid->Count(), shown);
  for (const int height : {400, 250}) {
    SCOPED_TRACE("height " + std::to_string(height));
    grid->SetBounds(0, 0, 480, height);
    EXPECT_TRUE(grid->ScrollBarVisible(sbVertical));
    TScrollInfo bar;
    ASSERT_TRUE(grid->GetScrollInfo(sbVertical, bar));
    EXPECT_EQ(bar.Max, 4);
    EXPECT_EQ(bar.Pos, data.Bof() ? 0 : data.Eof() ? 4 : 2);
  }
  grid->CheckInvariants();
}

INSTANTIATE_TEST_SUITE_P(Shown, FibUnnumberedWindow, ::testing::Values(0, 5), [](const auto& info) {
  return info.param == 0 ? std::string("None") : std::string("Some");
});

// A grid with smart refresh over apartments the dataset filters by itself
// (HOME_ID 10 and a NAME of "Out" left out), a count it cannot make
// exactly: what a user repeats, a post and a program's move, changes the
// rows it concerns without reading every record again.
enum TSmartStep { ssPostKept, ssPostLeaving, ssLocate };

struct FibSmartCase {
  const char* Name;
  TSmartStep Step;
};
void PrintTo(const FibSmartCase& c, std::ostream* os) { *os << c.Name; }

class FibSmartRefresh : public ProgramDataSetTest, public ::testing::WithParamInterface<FibSmartCase> {
 protected:
  void TearDown() override {
    Shown.Window.reset();
    ProgramDataSetTest::TearDown();
  }
  TShownGrid Shown;
};

TEST_P(FibSmartRefresh, ChangesItsRowsWithoutAReload) {
  const FibSmartCase& c = GetParam();
  TpFIBDataSet& data = NewDataSet({"SELECT HOME_ID, NAME, PHONE FROM HOME_PHONES ORDER BY HOME_ID"}, "fdsSmart",
                                  &WriteTransaction());
  data.UpdateSQL().SetText("update HOME_PHONES set NAME = ?NAME, PHONE = ?PHONE where HOME_ID = ?OLD_HOME_ID");
  data.OnFilterRecord = [](TDataSet* dataSet, bool& accept) {
    accept = dataSet->FieldByName("HOME_ID")->AsInteger() != 10 && dataSet->FieldByName("NAME")->AsString() != "Out";
  };
  data.SetFiltered(true);
  data.Open();
  TdxDBGrid* grid = Shown.Make(data, {edgoCancelOnExit, edgoCanNavigation, edgoLoadAllRecords, edgoSmartRefresh,
                                      edgoUseBookmarks},
                               {"HOME_ID", "NAME", "PHONE"});
  grid->DBColumn(2)->SetSummaryFooterType(cstSum);
  Shown.Bind();
  ASSERT_EQ(grid->Count(), HomeRows - 1);
  ASSERT_TRUE(data.Locate("HOME_ID", Variant(20), {}));
  int reloads = 0;
  grid->OnClearNodeData = [&](TObject*) { ++reloads; };

  std::set<int> expected;
  for (int id = 1; id <= HomeRows; ++id)
    if (id != 10) expected.insert(id);
  int current = 20;
  switch (c.Step) {
    case ssPostKept:
      data.Edit();
      data.FieldByName("PHONE")->SetAsInteger(777);
      data.Post();
      break;
    case ssPostLeaving:
      data.Edit();
      data.FieldByName("NAME")->SetAsString("Out");
      data.Post();
      expected.erase(20);
      current = 21;
      break;
    case ssLocate:
      ASSERT_TRUE(data.Locate("HOME_ID", Variant(90), {}));
      current = 90;
      break;
  }
  EXPECT_EQ(reloads, 0);
  grid->CheckInvariants();
  std::set<int> shown;
  long double phones = 0;
  for (int i = 0; i < grid->Count(); ++i) {
    const int id = std::stoi(grid->GetCellText(grid->Items(i), 0));
    shown.insert(id);
    phones += std::stoi(grid->GetCellText(grid->Items(i), 2));
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(grid->FooterSummaryValue(2), phones) << "the total over the rows shown";
  EXPECT_EQ(data.FieldByName("HOME_ID")->AsInteger(), current);
  const auto* focused = dynamic_cast<const TdxDBGridNode*>(grid->FocusedNode());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->Key().AsInteger(), current) << "the focused row is the current record";
  if (c.Step == ssPostKept) {
    EXPECT_EQ(grid->GetCellText(focused, 2), "777");
  }
  data.Close();
}

INSTANTIATE_TEST_SUITE_P(Steps, FibSmartRefresh,
                         ::testing::Values(FibSmartCase{"PostKept", ssPostKept},
                                           FibSmartCase{"PostLeaving", ssPostLeaving},
                                           FibSmartCase{"Locate", ssLocate}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
