// Grouping, group rows, the group panel and the grid's totals over the
// in-memory dataset, on real widgets: apartments with a street, a house
// number and an amount kept as text (so that numbers, blanks and words
// that are no numbers meet the totals).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "datagrid/filter/grid_filter.h"
#include "datagrid/grid/db_grid.h"
#include "framework/core/storage/registry.h"
#include "framework/core/system/screen_cursor.h"
#include "framework/core/text/format_settings.h"
#include "framework/core/text/text.h"
#include "grid/tree_list/tree_list_errors.h"
#include "tests/datagrid/grid_fixture.h"
#include "tests/framework_gui/gui_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_input.h"

namespace {

// Numbers as the locale writes them.
std::string Local(std::string text) {
  // Every '.' becomes the locale's decimal separator, so "2.5" is stored as "2,5" under a comma
  // locale. The expected total texts such as "8.00" pass through this too, so both sides match
  // whatever the locale is.
  std::replace(text.begin(), text.end(), '.', FormatSettings().DecimalSeparator);
  return text;
}

// One seed record. A nullptr Street or Amount becomes a Null variant when the record is appended
// in SetUp.
struct TRow {
  int Id;
  const char* Street;  // nullptr: Null
  int House;
  const char* Amount;  // nullptr: Null
};

// Streets in load order Mira, Lenina, (none), Mira, Lenina, Mira.
const std::vector<TRow> Rows = {
    {1, "Mira", 2, "10"},   {2, "Lenina", 1, "2.5"}, {3, nullptr, 1, nullptr},
    {4, "Mira", 1, "abc"},  {5, "Lenina", 1, "-4"},  {6, "Mira", 2, nullptr},
};

// Adds STREET, HOUSE and AMOUNT after the base fixture's fields. AppendRecord's six values
// therefore go to the base fixture's HOME_ID, NAME and PHONE first, and then to these three.
class GroupTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    Data->FieldDefs().Add("STREET", ftString, 40, false);
    Data->FieldDefs().Add("HOUSE", ftInteger, 0, false);
    Data->FieldDefs().Add("AMOUNT", ftString, 20, false);
    // Opened only after the three definitions are added, so the records carry the new fields.
    Data->Open();
    for (const TRow& row : Rows)
      Data->AppendRecord({Variant(row.Id), Variant("Resident " + std::to_string(row.Id)), Variant(200000 + row.Id),
                          row.Street != nullptr ? Variant(row.Street) : Variant::Null(), Variant(row.House),
                          row.Amount != nullptr ? Variant(Local(row.Amount)) : Variant::Null()});
    // Back on record 1, so every grid made afterwards starts with the first record current.
    Data->First();
  }

  // Adds the three mask columns after MakeGrid's own. Their names ("colSTREET" and so on) are what
  // summary items and stored layouts refer to. ActiveChanged(true) comes last, so the load sees
  // all six columns.
  TdxDBGrid* Make(TdxDBGridOptionsDB options = DirectoryOptions()) {
    TdxDBGrid* grid = MakeGrid(options, "HOME_ID", 14);
    for (const char* name : {"STREET", "HOUSE", "AMOUNT"}) {
      auto* column = grid->CreateColumn<TdxDBGridMaskColumn>(Form.get());
      column->SetName(std::string("col") + name);
      column->SetFieldName(name);
    }
    // Every header within the grid's 500 pixels.
    for (int i = 0; i < grid->ColumnCount(); ++i) grid->Columns(i)->SetWidth(70);
    grid->ActiveChanged(true);
    return grid;
  }
  // Linear search by field name that returns nullptr when no column shows the field. Callers
  // dereference the result, so the field must have a column.
  TdxDBTreeListColumn* Col(const std::string& field) const {
    for (int i = 0; i < Grid->ColumnCount(); ++i)
      if (Grid->DBColumn(i)->FieldName() == field) return Grid->DBColumn(i);
    return nullptr;
  }
  // The tree as text: group rows by their value, records by id.
  std::string Tree() const { return TreeText(""); }
  // Only the top-level rows are called, with true. Tree() is compared after this, so the records
  // of every group show.
  void ExpandAllRows() {
    for (int i = 0; i < Grid->Count(); ++i) Grid->Items(i)->Expand(true);
  }
  // The header line height is the unit of the group-panel arithmetic below.
  int Height() const { return Grid->Metrics().HeaderLineHeight; }
};

// The tree text is "value[children]", with "-" for a Null group. Grouping by STREET puts the Null
// group first, then Lenina and Mira in ascending order. Records keep their read order inside each
// group.
TEST_F(GroupTest, OneColumnGroupsRecordsUnderValueRowsWithNullFirst) {
  Make();
  Col("STREET")->SetGroupIndex(0);
  EXPECT_EQ(Tree(), "-[3] Lenina[2 5] Mira[1 4 6]");
  EXPECT_EQ(Grid->GroupColumnCount(), 1);
  EXPECT_FALSE(Col("STREET")->Visible()) << "a grouping column hides";
  EXPECT_EQ(Col("STREET")->Sorted(), csUp);
  EXPECT_TRUE(Grid->IsLoadAllMode());
  const auto* lenina = static_cast<const TdxDBGridNode*>(Grid->Items(1));
  EXPECT_EQ(lenina->Key().AsInteger(), 2) << "a group row takes its first record's key";
  // The caption is the field name, " : ", the value and a trailing blank.
  EXPECT_EQ(Grid->GetCellText(lenina, 0), "STREET : Lenina ");
  EXPECT_TRUE(Grid->IsGroupNode(lenina));
  EXPECT_FALSE(Grid->IsGroupNode(lenina->Items(0)));

  // Sorting the grouping column down reverses the level, so the Null group moves from first to
  // last.
  Col("STREET")->SetSorted(csDown);
  EXPECT_EQ(Tree(), "Mira[1 4 6] Lenina[2 5] -[3]") << "a grouping column's direction orders its level";
}

TEST_F(GroupTest, AGroupRowsCaptionStartsAtItsLeftUnderANumberColumn) {
  Make();
  // The leading column is right-justified, so a left-justified caption proves group rows override
  // their column's alignment.
  ASSERT_EQ(Grid->Columns(0)->Alignment(), taRightJustify) << "HOME_ID, a number, leads";
  Col("STREET")->SetGroupIndex(0);
  std::vector<TAlignment> groupRows;
  // Records the alignment the grid proposes for every group-row cell it draws.
  Grid->OnCustomDrawCell = [&](TObject*, TCanvas*, const TRect&, TdxTreeListNode* node, TdxTreeListColumn*, bool,
                               bool, bool, std::string&, TColor&, TFont*, TAlignment& alignment, bool&) {
    if (Grid->IsGroupNode(node)) groupRows.push_back(alignment);
  };
  // Grabbing the window forces a full paint, so the handler runs. Three group rows (Null, Lenina,
  // Mira) give three entries.
  WindowOf(*Grid)->grab();
  EXPECT_EQ(groupRows, (std::vector<TAlignment>{taLeftJustify, taLeftJustify, taLeftJustify}));
}

// NAME sorted down before grouping keeps working inside the groups. Lenina's house-1 group lists 5
// before 2, because "Resident 5" sorts above "Resident 2" downwards.
TEST_F(GroupTest, TwoColumnsNestAndRecordsSortInsideTheirGroup) {
  Make();
  Col("NAME")->SetSorted(csDown);
  Col("STREET")->SetGroupIndex(0);
  Col("HOUSE")->SetGroupIndex(1);
  EXPECT_EQ(Tree(), "-[1[3]] Lenina[1[5 2]] Mira[1[4] 2[6 1]]");
  EXPECT_EQ(Grid->GroupColumns(1), Col("HOUSE"));
  // Items(2) is Mira and its Items(1) is house 2, whose first record (6) sits at level 2.
  EXPECT_EQ(Grid->Items(2)->Items(1)->Items(0)->Level(), 2);

  // Moving the second level to the top regroups the other way round.
  Col("HOUSE")->SetGroupIndex(0);
  // Taking index 0 for HOUSE pushes STREET down to 1; the two levels swap rather than collide.
  EXPECT_EQ(Col("STREET")->GroupIndex(), 1);
  EXPECT_EQ(Tree(), "1[-[3] Lenina[5 2] Mira[4]] 2[Mira[6 1]]");

  Grid->ClearGrouping();
  EXPECT_EQ(Grid->GroupColumnCount(), 0);
  // With the grouping gone, NAME's downward sort alone orders the six records, and STREET loses
  // the sort that grouping gave it.
  EXPECT_EQ(Tree(), "6 5 4 3 2 1") << "a flat list again, still sorted";
  EXPECT_TRUE(Col("STREET")->Visible());
  EXPECT_EQ(Col("STREET")->Sorted(), csNone);
}

// Sorted by STREET and then by NAME downwards, the rows follow the keys
// that remain whichever way STREET leaves the sort; hidden it stays a key,
// bound to HOUSE it sorts by the houses. Flat and inside the groups of
// HOUSE (its own key standing apart), with and without smart refresh.
struct SortKeyLeavesCase {
  // One way STREET leaves the sort, with the expected flat tree and the expected tree grouped by
  // HOUSE.
  const char* Name;
  const char* Way;
  const char* Flat;
  const char* Grouped;  // by HOUSE
};

class SortKeyLeavesTest : public GroupTest,
                          public ::testing::WithParamInterface<std::tuple<SortKeyLeavesCase, bool, bool>> {};

// The tuple is (case, grouped by HOUSE, smart refresh on).
TEST_P(SortKeyLeavesTest, TheRowsFollowTheKeysThatRemain) {
  const auto& [c, grouped, smart] = GetParam();
  const std::string way = c.Way;
  TdxDBGridOptionsDB options = DirectoryOptions();
  if (smart) options.Include(edgoSmartRefresh);
  Make(options);
  TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
  // Multi-sort lets STREET and NAME both be sort keys at once.
  behavior.Include(edgoMultiSort);
  Grid->SetOptionsBehavior(behavior);
  if (grouped) Col("HOUSE")->SetGroupIndex(0);
  TdxDBTreeListColumn* street = Col("STREET");
  street->SetSorted(csUp);
  Col("NAME")->SetSorted(csDown);
  ExpandAllRows();
  // STREET up puts the Null record 3 first, then Lenina 5 and 2, then Mira 6, 4 and 1 (NAME down
  // inside each street). Under HOUSE the same order splits into house 1 (3 5 2 4) and house 2 (6
  // 1).
  ASSERT_EQ(Tree(), grouped ? "1[3 5 2 4] 2[6 1]" : "3 5 2 6 4 1");
  if (way == "free") {
    // The column object is destroyed outright. After this Col("STREET") finds nothing, and the
    // test uses only the local pointer before it.
    delete street;
  } else if (way == "unsort") {
    street->SetSorted(csNone);
  } else if (way == "hide") {
    street->SetVisible(false);
  } else if (way == "rebind") {
    // Rebinding keeps the column's upward sort, now over HOUSE. The flat order becomes house 1 (5
    // 4 3 2 by NAME down), then house 2 (6 1).
    street->SetFieldName("HOUSE");
  }
  ExpandAllRows();
  // When grouped by HOUSE, HOUSE as a sort key adds nothing inside a group, so every way except
  // hiding gives NAME-down order within the groups.
  EXPECT_EQ(Tree(), grouped ? c.Grouped : c.Flat);
  Grid->CheckInvariants();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SortKeyLeavesTest,
    ::testing::Combine(
        ::testing::Values(SortKeyLeavesCase{"Freed", "free", "6 5 4 3 2 1", "1[5 4 3 2] 2[6 1]"},
                          SortKeyLeavesCase{"Unsorted", "unsort", "6 5 4 3 2 1", "1[5 4 3 2] 2[6 1]"},
                          SortKeyLeavesCase{"Hidden", "hide", "3 5 2 6 4 1", "1[3 5 2 4] 2[6 1]"},
                          SortKeyLeavesCase{"BoundToAnotherField", "rebind", "5 4 3 2 6 1",
                                            "1[5 4 3 2] 2[6 1]"}),
        ::testing::Bool(), ::testing::Bool()),
    [](const auto& info) {
      // Builds names like "FreedGroupedSmart" from the three parameters.
      return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "Grouped" : "Flat") +
             (std::get<2>(info.param) ? "Smart" : "Reload");
    });

// The nodes keep their cells by column place: a column moved in code takes
// its cells along in every row, grouped or not, shown or hidden by the
// filter at the time.
TEST_F(GroupTest, AMovedColumnShowsItsOwnFieldInEveryRow) {
  // Each record's texts by field.
  std::map<int, std::map<std::string, std::string>> texts;
  // Read before the grid exists (Grid is still null until Make below), so walking the dataset
  // touches no grid.
  for (Data->First(); !Data->Eof(); Data->Next())
    for (int f = 0; f < Data->FieldCount(); ++f)
      texts[CurrentId()][Data->Fields()[f]->FieldName()] = Data->Fields()[f]->DisplayText();
  Data->First();
  // Checks only leaf rows, since a node with children is a group row. Every non-grouping column's
  // cell must equal the record's own field text; grouping columns are skipped. The leaf count must
  // match the number of records the filter lets through.
  const auto expectCells = [&](const char* when, int records) {
    SCOPED_TRACE(when);
    for (int i = 0; i < Grid->Count(); ++i) Grid->Items(i)->Expand(true);
    int rows = 0;
    for (TdxTreeListNode* node = Grid->FirstNode(); node != nullptr; node = node->GetNext()) {
      if (node->Count() > 0) continue;
      ++rows;
      const int id = std::stoi(Grid->GetCellText(node, Col("HOME_ID")->Index()));
      for (int c = 0; c < Grid->ColumnCount(); ++c) {
        const TdxDBTreeListColumn* column = Grid->DBColumn(c);
        // A grouping column is hidden and its text appears in the group row, so its cells are not
        // compared.
        if (column->GroupIndex() >= 0) continue;
        EXPECT_EQ(Grid->GetCellText(node, c), texts[id][column->FieldName()])
            << "record " << id << ", " << column->FieldName();
      }
    }
    EXPECT_EQ(rows, records);
    Grid->CheckInvariants();
  };
  for (const bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "grouped" : "flat");
    // The second pass reuses the first pass's grid, whose columns were already moved.
    if (Grid == nullptr) Make();
    if (grouped) Col("HOUSE")->SetGroupIndex(0);
    // Keeps the three Mira records: 1, 4 and 6.
    Grid->Filter().Criteria().AddColumnItem(nullptr, Col("STREET"), false, "Mira", Variant("Mira"), ocEqual);
    Grid->FilterChanged();
    // AMOUNT moves from the last place to the first, so every other column's index shifts by one.
    Col("AMOUNT")->SetIndex(0);
    expectCells("moved to the front", 3);
    Col("NAME")->SetIndex(4);
    expectCells("moved to the back", 3);
    Grid->Filter().ClearAll();
    // Clearing the filter brings back all six records. Their cells must still follow the columns'
    // new places.
    expectCells("every record shown again", static_cast<int>(Rows.size()));
  }
}

// Prepare changes the grid or the target column so that the target's grouping request is refused.
struct RefusalCase {
  const char* Name;
  std::function<void(TdxDBGrid&, TdxDBTreeListColumn& target)> Prepare;
};

class GroupRefusalTest : public GroupTest, public ::testing::WithParamInterface<RefusalCase> {};

// STREET groups first, so a target rebound to STREET duplicates an existing grouping column.
TEST_P(GroupRefusalTest, ColumnStaysOutOfTheGrouping) {
  Make();
  Col("STREET")->SetGroupIndex(0);
  TdxDBTreeListColumn& target = *Col("AMOUNT");
  GetParam().Prepare(*Grid, target);
  target.SetGroupIndex(1);
  // A refused request leaves the column ungrouped and visible, and the grouping count stays at 1.
  EXPECT_EQ(target.GroupIndex(), -1);
  EXPECT_EQ(Grid->GroupColumnCount(), 1);
  EXPECT_TRUE(target.Visible());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, GroupRefusalTest,
    ::testing::Values(
        RefusalCase{"DisableGrouping", [](TdxDBGrid&, TdxDBTreeListColumn& c) { c.SetDisableGrouping(true); }},
        RefusalCase{"SameFieldAsAGroupingColumn",
                    [](TdxDBGrid&, TdxDBTreeListColumn& c) { c.SetFieldName("STREET"); }},
        RefusalCase{"HandlerRefuses",
                    [](TdxDBGrid& g, TdxDBTreeListColumn&) {
                      // The handler clears allow, refusing every column offered for grouping.
                      g.OnAddGroupColumn = [](TObject*, TdxDBTreeListColumn*, bool& allow) { allow = false; };
                    }},
        RefusalCase{"OnlyVisibleColumn",
                    [](TdxDBGrid& g, TdxDBTreeListColumn& c) {
                      // Hides every other column, so the target is the only one left visible and
                      // grouping would hide it too.
                      for (int i = 0; i < g.ColumnCount(); ++i)
                        if (g.Columns(i) != &c) g.Columns(i)->SetVisible(false);
                    }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A column bound to a field after the records are loaded shows that
// field's values at once, and groups by them, also when grouping regroups
// the loaded records; a grouping column bound to another field regroups by
// the new one.
TEST_F(GroupTest, AColumnBoundAfterTheLoadShowsAndGroupsByItsNewField) {
  TdxDBGridOptionsDB options = DirectoryOptions();
  // Smart reload lets regrouping reuse the loaded records instead of reading them again.
  options.Include(edgoSmartReload);
  Make(options);
  // Created after the grid loaded the six records.
  auto* added = Grid->CreateColumn<TdxDBGridMaskColumn>(Form.get());
  added->SetName("colAdded");
  added->SetFieldName("HOUSE");
  ASSERT_EQ(Grid->Count(), 6);
  for (int i = 0; i < Grid->Count(); ++i) {
    const TdxTreeListNode* node = Grid->Items(i);
    // The new column's cells must equal the existing HOUSE column's in every row, without any
    // reload.
    EXPECT_EQ(Grid->GetCellText(node, added->Index()), Grid->GetCellText(node, Col("HOUSE")->Index())) << NodeId(node);
  }
  added->SetGroupIndex(0);
  // Grouping by the added column's HOUSE values: house 1 holds 2 3 4 5 and house 2 holds 1 6.
  EXPECT_EQ(Tree(), "1[2 3 4 5] 2[1 6]");
  // Rebinding a grouping column keeps its group index and regroups by the new field's values.
  added->SetFieldName("STREET");
  EXPECT_EQ(added->GroupIndex(), 0);
  EXPECT_EQ(Tree(), "-[3] Lenina[2 5] Mira[1 4 6]");
  // The field is absent, so the column leaves the grouping and the rows return to read order.
  added->SetFieldName("NOTHING");
  EXPECT_EQ(added->GroupIndex(), -1) << "a field the dataset lacks leaves the grouping";
  EXPECT_EQ(Tree(), "1 2 3 4 5 6");
}

TEST_F(GroupTest, SmartRefreshMovesAChangedRecordToItsNewGroupAndTotalsAgain) {
  TdxDBGridOptionsDB options = DirectoryOptions();
  options.Include(edgoSmartRefresh);
  Make(options);
  Col("HOUSE")->SetSummaryFooterType(cstSum);
  Col("STREET")->SetGroupIndex(0);
  // The HOUSE total is 2+1+1+1+1+2 = 8.
  ASSERT_EQ(Grid->FooterSummaryText(Col("HOUSE")->Index()), Local("8.00"));
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(4), {}));
  Data->Edit();
  // Record 4 changes both its group (Mira to Lenina) and its house (1 to 5), so the total becomes
  // 8 - 1 + 5 = 12.
  Data->FieldByName("STREET")->SetAsString("Lenina");
  Data->FieldByName("HOUSE")->SetAsInteger(5);
  Data->Post();
  EXPECT_EQ(Tree(), "-[3] Lenina[2 5 4] Mira[1 6]") << "moved as the last record of its new group, no other record touched";
  EXPECT_EQ(Grid->FooterSummaryText(Col("HOUSE")->Index()), Local("12.00"));
  Data->Edit();
  // "Gagarina" sorts before "Lenina", so its new group row goes between the Null group and Lenina.
  // Mira keeps its two remaining records.
  Data->FieldByName("STREET")->SetAsString("Gagarina");
  Data->Post();
  EXPECT_EQ(Tree(), "-[3] Gagarina[4] Lenina[2 5] Mira[1 6]") << "a new group row in its place, the emptied one not";
}

// A record edited into a value that has a group row joins that row,
// wherever the tree's order (locale, case, totals) puts it.
struct RegroupCase {
  // One regroup case. It gives the six streets, the comparison options, the record edited and its
  // new street, and the trees expected before and after the edit.
  const char* Name;
  std::vector<const char*> Streets;  // of records 1..6
  bool CaseInsensitive, BySummary;   // the level ordered by its counts
  int Edited;
  const char *Street, *Before, *After;
};

class SmartRegroupTest : public GroupTest, public ::testing::WithParamInterface<RegroupCase> {};

// Streets are rewritten before the grid exists, so the first load already sees them. The edit
// after that is taken in by smart refresh.
TEST_P(SmartRegroupTest, AChangedRecordJoinsTheGroupRowOfItsValue) {
  const RegroupCase& c = GetParam();
  // Each street passes through RU before it is stored.
  const auto setStreet = [&](const char* street) {
    Data->Edit();
    Data->FieldByName("STREET")->SetAsString(RU(street));
    Data->Post();
  };
  // Walks records 1 to 6 in order, giving each the street at the same position in the case's
  // vector.
  Data->First();
  for (const char* street : c.Streets) {
    setStreet(street);
    Data->Next();
  }
  TdxDBGridOptionsDB options = DirectoryOptions();
  options.Include(edgoSmartRefresh);
  Make(options);
  TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
  if (c.CaseInsensitive) behavior.Include(edgoCaseInsensitive);
  Grid->SetOptionsBehavior(behavior);
  // With a count total, SortBySummary orders the level by group size rather than by value.
  Col("STREET")->SetSummaryType(cstCount);
  Col("STREET")->SetSortBySummary(c.BySummary);
  // Set last, so the grouping is built with the count and order options already in place.
  Col("STREET")->SetGroupIndex(0);
  ASSERT_EQ(Tree(), RU(c.Before));
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(c.Edited), {}));
  setStreet(c.Street);
  EXPECT_EQ(Tree(), RU(c.After));
  Grid->CheckInvariants();
}

// By record: 1 and 6 are "Zeta", 2 and 5 share one word, and 3 and 4 are the same word differing
// only in case.
const std::vector<const char*> Cyrillic = {"Zeta", "Абрикосовая", "ёлочная", "Ёлочная", "Абрикосовая", "Zeta"};
// With totals ordering, C:1, B:2, A:3 start in ascending count order. Moving record 4 from A to C
// makes every group hold two records.
INSTANTIATE_TEST_SUITE_P(
    Orders, SmartRegroupTest,
    ::testing::Values(
        RegroupCase{"CyrillicByLocale", Cyrillic, false, false, 1, "ёлочная",
                    "Zeta[1 6] Абрикосовая[2 5] ёлочная[3] Ёлочная[4]",
                    "Zeta[6] Абрикосовая[2 5] ёлочная[3 1] Ёлочная[4]"},
        RegroupCase{"CyrillicCaseInsensitive", Cyrillic, true, false, 1, "Ёлочная",
                    "Zeta[1 6] Абрикосовая[2 5] ёлочная[3 4]", "Zeta[6] Абрикосовая[2 5] ёлочная[3 4 1]"},
        RegroupCase{"LatinMixedCase", {"Banana", "apple", "Apple", "cherry", "Banana", "cherry"}, false, false, 1,
                    "apple", "apple[2] Apple[3] Banana[1 5] cherry[4 6]", "apple[2 1] Apple[3] Banana[5] cherry[4 6]"},
        RegroupCase{"OrderedByTotals", {"C", "B", "B", "A", "A", "A"}, false, true, 4, "C", "C[1] B[2 3] A[4 5 6]",
                    "C[1 4] B[2 3] A[5 6]"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The way texts compare switched while the rows are grouped: the group rows
// are made again by the new comparison, and a grouping column keeps its
// direction (switching the locale order clears only the other sort marks).
struct ComparisonSwitchCase {
  // Option is the behaviour flag switched on while the rows are grouped. Before and After are the
  // trees around the switch.
  const char* Name;
  TdxDBGridOptionBehavior Option;
  bool Down;  // the grouping column sorted down
  const char *Before, *After;
};

class ComparisonSwitchTest : public GroupTest, public ::testing::WithParamInterface<ComparisonSwitchCase> {};

// Streets of records 1 to 6 differ only in case, so a case-insensitive comparison merges them into
// two groups.
TEST_P(ComparisonSwitchTest, TheGroupRowsFollowTheNewComparison) {
  const ComparisonSwitchCase& c = GetParam();
  const std::vector<const char*> streets = {"mira", "Lenina", "Mira", "lenina", "MIRA", "Lenina"};
  Data->First();
  for (const char* street : streets) {
    Data->Edit();
    Data->FieldByName("STREET")->SetAsString(street);
    Data->Post();
    Data->Next();
  }
  Make();
  // HOUSE sorts records inside the groups, so merged groups list records 3 and 5 (house 1) before
  // record 1 (house 2).
  Col("HOUSE")->SetSorted(csUp);
  Col("STREET")->SetGroupIndex(0);
  if (c.Down) Col("STREET")->SetSorted(csDown);
  ASSERT_EQ(Tree(), c.Before);
  TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
  behavior.Include(c.Option);
  Grid->SetOptionsBehavior(behavior);
  EXPECT_EQ(Tree(), c.After);
  // The grouping column keeps its direction across the switch.
  EXPECT_EQ(Col("STREET")->Sorted(), c.Down ? csDown : csUp);
  Grid->CheckInvariants();
}

// The locale-order switch leaves the tree as it was, because these texts already order the same
// way.
INSTANTIATE_TEST_SUITE_P(
    Options, ComparisonSwitchTest,
    ::testing::Values(
        ComparisonSwitchCase{"CaseInsensitive", edgoCaseInsensitive, false,
                             "lenina[4] Lenina[2 6] mira[1] Mira[3] MIRA[5]", "Lenina[2 4 6] mira[3 5 1]"},
        ComparisonSwitchCase{"CaseInsensitiveDown", edgoCaseInsensitive, true,
                             "MIRA[5] Mira[3] mira[1] Lenina[2 6] lenina[4]", "mira[3 5 1] Lenina[2 4 6]"},
        ComparisonSwitchCase{"LocaleOrderDown", edgoAnsiSort, true,
                             "MIRA[5] Mira[3] mira[1] Lenina[2 6] lenina[4]",
                             "MIRA[5] Mira[3] mira[1] Lenina[2 6] lenina[4]"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A record read again forgets the Null its blank cell kept: given a street,
// it leaves the blanks group for that street's.
TEST_F(GroupTest, SmartRefreshTakesARecordGivenAValueOutOfTheBlanks) {
  // Smart refresh takes the edit in without a full reload.
  TdxDBGridOptionsDB options = DirectoryOptions();
  options.Include(edgoSmartRefresh);
  Make(options);
  Col("STREET")->SetGroupIndex(0);
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(3), {}));
  Data->Edit();
  Data->FieldByName("STREET")->SetAsString("Lenina");
  Data->Post();
  // Record 3 leaves the Null group for Lenina. The Null group then has no records and is expected
  // to be gone.
  EXPECT_EQ(Tree(), "Lenina[2 5 3] Mira[1 4 6]");
}

// Focus follows a dataset move both flat and grouped.
TEST_F(GroupTest, WithSmartRefreshTheFocusStillFollowsTheDataSet) {
  TdxDBGridOptionsDB options = DirectoryOptions();
  options.Include(edgoSmartRefresh);
  Make(options);
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(4), {}));
  EXPECT_EQ(FocusedId(), 4);
  Col("STREET")->SetGroupIndex(0);
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(5), {}));
  EXPECT_EQ(FocusedId(), 5) << "into a collapsed group too";
  // Items(1) is Lenina, which is opened to show record 5.
  EXPECT_TRUE(Grid->Items(1)->Expanded());
}

TEST_F(GroupTest, AGroupingBracketReloadsOnceAtItsEnd) {
  Make();
  int reloads = 0;
  // Counts rebuilds of the group list.
  Grid->OnReloadGroupList = [&](TObject*) { ++reloads; };
  // Both grouping changes below fall inside one bracket.
  Grid->BeginGrouping();
  Col("STREET")->SetGroupIndex(0);
  Col("HOUSE")->SetGroupIndex(1);
  EXPECT_EQ(reloads, 0) << "nothing reloads while the bracket is open";
  Grid->EndGrouping();
  EXPECT_EQ(reloads, 1);
  // Both levels were applied by the single rebuild at EndGrouping.
  EXPECT_EQ(Tree(), "-[1[3]] Lenina[1[2 5]] Mira[1[4] 2[1 6]]");
}

// Setting DisableGrouping on a column that already groups removes it from the grouping.
TEST_F(GroupTest, DisableGroupingUngroupsAGroupingColumn) {
  Make();
  Col("STREET")->SetGroupIndex(0);
  Col("STREET")->SetDisableGrouping(true);
  EXPECT_EQ(Col("STREET")->GroupIndex(), -1);
  EXPECT_EQ(Tree(), "1 2 3 4 5 6");
}

// Three group rows start collapsed.
TEST_F(GroupTest, GroupRowsExpandAndCollapse) {
  Make();
  Col("STREET")->SetGroupIndex(0);
  ASSERT_EQ(Grid->VisibleNodeCount(), 3) << "group rows start collapsed";
  // Opening Mira, the last group, adds its three records, giving 6 visible rows. The first of
  // them, at absolute position 3, is record 1.
  Grid->Items(2)->SetExpanded(true);
  EXPECT_EQ(Grid->VisibleNodeCount(), 6);
  EXPECT_EQ(NodeId(Grid->GetAbsoluteNode(3)), 1);
  Grid->Items(2)->SetExpanded(false);
  EXPECT_EQ(Grid->VisibleNodeCount(), 3);
}

// Each fill of a node's data is counted, to tell filled group rows from reloaded records.
TEST_F(GroupTest, SmartReloadRegroupsLoadedRecordsWithoutReadingThemAgain) {
  TdxDBGridOptionsDB options = DirectoryOptions();
  options.Include(edgoSmartReload);
  Make(options);
  int refreshed = 0;
  Grid->OnRefreshNodeData = [&](TObject*, TdxTreeListNode*) { ++refreshed; };
  Col("STREET")->SetGroupIndex(0);
  // Three STREET groups give three fills.
  EXPECT_EQ(refreshed, 3) << "only the new group rows were filled, no record was loaded again";
  EXPECT_EQ(Tree(), "-[3] Lenina[2 5] Mira[1 4 6]");
  // HOUSE takes level 0 and pushes STREET to level 1.
  Col("HOUSE")->SetGroupIndex(0);
  EXPECT_EQ(Tree(), "1[-[3] Lenina[2 5] Mira[4]] 2[Mira[1 6]]");
  Col("HOUSE")->SetGroupIndex(-1);
  Col("STREET")->SetGroupIndex(-1);
  // Each regrouping fills only its new group rows. Two house rows plus four street rows under them
  // gives 6, and back to STREET alone gives 3 more. Ungrouping completely adds none, so the total
  // is 12.
  EXPECT_EQ(refreshed, 3 + 6 + 3);
  EXPECT_EQ(Tree(), "1 2 3 4 5 6");
}

// The column that sorted the records becomes the grouping column: the
// records inside each group row stand in the order they were read in, as a
// reload reads them, not in the order of the sort that left the records.
TEST_F(GroupTest, SmartReloadKeepsTheReadOrderInsideGroupsOfTheColumnThatSortedTheRecords) {
  // A record read first whose key sorts last among its street's.
  Data->First();
  // Insert places record 7 before the current record 1, so 7 is read first, yet its key is the
  // highest among Mira's records.
  Data->Insert();
  Data->FieldByName("HOME_ID")->SetAsInteger(7);
  Data->FieldByName("STREET")->SetAsString("Mira");
  Data->Post();
  // The same expectation holds with and without smart reload.
  for (const bool smart : {false, true}) {
    SCOPED_TRACE(smart ? "smart reload" : "reload");
    TdxDBGridOptionsDB options = DirectoryOptions();
    if (smart) options.Include(edgoSmartReload);
    Make(options);
    Col("STREET")->SetSorted(csDown);
    // STREET sorted down puts Mira first with its records in key order (1 4 6 7), then Lenina,
    // then the Null record.
    ASSERT_EQ(Tree(), "1 4 6 7 2 5 3");
    Col("STREET")->SetGroupIndex(0);
    ExpandAllRows();
    // Inside Mira, record 7 comes first again, as it was read.
    EXPECT_EQ(Tree(), "Mira[7 1 4 6] Lenina[2 5] -[3]");
    // The grid is freed and Grid cleared, so the next Make builds a new grid.
    Grid->Free();
    Grid = nullptr;
  }
}

// Group indexes are stored while loading, in column order and out of sequence.
TEST_F(GroupTest, StoredGroupIndexesRebuildTheGroupingInTheirOrder) {
  {
    // While this scope is open, the indexes are only kept. Finish applies them.
    TLoadingScope loading;
    auto* grid = new TdxDBGrid(Form.get());
    grid->SetName("GridHome");
    grid->SetParent(Form.get());
    grid->SetOptionsDB(DirectoryOptions());
    // HOME_ID does not group. NAME, STREET and HOUSE carry stored indexes 1, 2 and 0.
    const std::pair<const char*, int> stored[] = {{"HOME_ID", -1}, {"NAME", 1}, {"STREET", 2}, {"HOUSE", 0}};
    for (const auto& [name, index] : stored) {
      auto* column = grid->CreateColumn<TdxDBGridMaskColumn>(Form.get());
      column->SetFieldName(name);
      column->SetGroupIndex(index);
    }
    grid->SetKeyField("HOME_ID");
    grid->SetDataSource(Source);
    Grid = grid;
    // Ending the load orders the grouping by the stored indexes, not by the order the columns were
    // created in.
    loading.Finish();
  }
  ASSERT_EQ(Grid->GroupColumnCount(), 3);
  EXPECT_EQ(Grid->GroupColumns(0), Col("HOUSE"));
  EXPECT_EQ(Grid->GroupColumns(1), Col("NAME"));
  EXPECT_EQ(Grid->GroupColumns(2), Col("STREET"));
  EXPECT_EQ(Col("STREET")->GroupIndex(), 2);
  // HOUSE at the top, then one row per NAME, then STREET. Record 3's Null street shows as "-".
  EXPECT_EQ(Tree(), "1[Resident 2[Lenina[2]] Resident 3[-[3]] Resident 4[Mira[4]] Resident 5[Lenina[5]]] "
                    "2[Resident 1[Mira[1]] Resident 6[Mira[6]]]");
}

// Sorting on click without multi-sort: a stored layout brings back its
// one sorted column beside its grouping, whatever the columns' order and
// whatever was sorted and grouped before.
TEST_F(GroupTest, StoredLayoutBringsBackItsSortBesideItsGrouping) {
  // The two assertions fix the mode: sorting by a header click with one sorted column at a time.
  Make();
  ASSERT_TRUE(Grid->OptionsBehavior().Contains(edgoAutoSort));
  ASSERT_FALSE(Grid->OptionsBehavior().Contains(edgoMultiSort));
  TTempFolder folder;
  const std::string file = folder.File("layout.ini");
  // HOUSE groups and comes after STREET, the sorted column.
  Col("HOUSE")->SetGroupIndex(0);
  Col("STREET")->SetSorted(csDown);
  ASSERT_EQ(Col("STREET")->Sorted(), csDown);
  Grid->SaveLayoutToIniFile(file);
  const std::string stored = Tree();
  // Grouping and sorting are changed before the load, to show that the load undoes them.
  Col("HOUSE")->SetGroupIndex(-1);
  Col("NAME")->SetGroupIndex(0);
  Col("AMOUNT")->SetSorted(csUp);
  Grid->LoadLayoutFromIniFile(file);
  ASSERT_EQ(Grid->GroupColumnCount(), 1);
  EXPECT_EQ(Grid->GroupColumns(0), Col("HOUSE"));
  EXPECT_EQ(Col("STREET")->Sorted(), csDown);
  // Columns sorted or grouped after the save lose those settings on load.
  EXPECT_EQ(Col("AMOUNT")->Sorted(), csNone);
  EXPECT_EQ(Col("NAME")->Sorted(), csNone);
  EXPECT_EQ(Tree(), stored);
  Grid->CheckInvariants();
}

// In the record window every sort mark stays; a layout stored there brings
// them back, also over a grouping its load takes away.
TEST_F(GroupTest, StoredLayoutBringsBackTheRecordWindowsSortMarks) {
  // The record window is expected to keep every sort mark.
  Make(RecordWindowOptions());
  ASSERT_TRUE(Grid->IsBufferMode());
  TTempFolder folder;
  const std::string file = folder.File("layout.ini");
  Col("STREET")->SetSorted(csDown);
  Col("HOUSE")->SetSorted(csUp);
  Grid->SaveLayoutToIniFile(file);
  // Grouping moves the grid into load-all mode, as the next assertion expects.
  Col("AMOUNT")->SetGroupIndex(0);
  ASSERT_TRUE(Grid->IsLoadAllMode());
  // The stored layout has no grouping, so the load returns the grid to the record window with both
  // sort marks.
  Grid->LoadLayoutFromIniFile(file);
  EXPECT_TRUE(Grid->IsBufferMode());
  EXPECT_EQ(Col("STREET")->Sorted(), csDown);
  EXPECT_EQ(Col("HOUSE")->Sorted(), csUp);
  EXPECT_EQ(Col("AMOUNT")->Sorted(), csNone);
  Grid->CheckInvariants();
}

TEST_F(GroupTest, AReloadMovesACurrentRecordOutOfACollapsedGroupOntoItsFirstRecord) {
  Make();
  TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
  // With this option set, the reload that grouping causes moves a current record hidden in a
  // collapsed group.
  behavior.Include(edgoCollapsedReload);
  Grid->SetOptionsBehavior(behavior);
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(5), {}));
  Col("STREET")->SetGroupIndex(0);
  EXPECT_EQ(CurrentId(), 2) << "record 5 is hidden in the collapsed Lenina group, which starts with 2";
}

TEST_F(GroupTest, ColumnSortingHandlerMayRefuseAHeaderClick) {
  Make();
  std::vector<std::string> asked;
  bool allow = false;
  // Every header click is reported; the handler's answer decides whether the click sorts.
  Grid->OnColumnSorting = [&](TObject*, TdxDBTreeListColumn* column, bool& a) {
    asked.push_back(column->FieldName());
    a = allow;
  };
  // The first click is refused, so NAME stays unsorted.
  Grid->ColumnClick(Col("NAME"), false);
  EXPECT_EQ(Col("NAME")->Sorted(), csNone);
  allow = true;
  Grid->ColumnClick(Col("NAME"), false);
  EXPECT_EQ(Col("NAME")->Sorted(), csUp);
  // The handler is asked on both clicks, whatever it answers.
  EXPECT_EQ(asked, (std::vector<std::string>{"NAME", "NAME"}));
}

// A name typed into the editor of the focused grid moves its record among
// its group's rows sorted by name; the dataset stays on the record, with
// or without bookmarks, focused or not.
class EditThatResorts : public GroupTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(EditThatResorts, KeepsTheDataSetOnItsRecord) {
  // The parameters are bookmarks on or off, and grid focused or not.
  const auto [bookmarks, focused] = GetParam();
  TdxDBGridOptionsDB options = DirectoryOptions();
  if (!bookmarks) options.Exclude(edgoUseBookmarks);
  Make(options);
  // Open groups stay open over the reload a post makes: the record is in
  // none that is collapsed.
  TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
  behavior.Include(edgoCollapsedReload);
  Grid->SetOptionsBehavior(behavior);
  if (focused) {
    // The form must be shown and active before the grid can take focus.
    ASSERT_TRUE(ShowActive(*Form));
    Grid->SetFocus();
  }
  Col("STREET")->SetGroupIndex(0);
  Col("NAME")->SetSorted(csUp);
  ASSERT_EQ(Tree(), "-[3] Lenina[2 5] Mira[1 4 6]");
  // An edit of another record first, posted.
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(5), {}));
  Grid->SetFocusedColumnIndex(Grid->GetVisibleColumnIndex(Col("NAME")->Index()));
  Grid->ShowEditor();
  ASSERT_TRUE(Grid->EditorShown());
  Grid->SetEditingText("Resident 5");
  Grid->CloseEditor();
  if (Data->State() == dsEdit) Data->Post();
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(4), {}));
  // Moves to the first record of record 4's group. With NAME sorting up inside Mira that is record
  // 1, as the next assertion checks.
  Grid->SetFocusedNodeAndColumn(Grid->FocusedNode()->Parent()->Items(0), 0, true);
  ASSERT_EQ(CurrentId(), 1);
  Grid->SetFocusedColumnIndex(Grid->GetVisibleColumnIndex(Col("NAME")->Index()));
  Grid->ShowEditor();
  ASSERT_TRUE(Grid->EditorShown());
  // "Z last" sorts after "Resident 4" and "Resident 6", so posting moves record 1 to the end of
  // its group.
  Grid->SetEditingText("Z last");
  Grid->CloseEditor();
  // Closing the editor does not move the dataset off record 1.
  ASSERT_EQ(CurrentId(), 1);
  Data->Post();
  EXPECT_EQ(CurrentId(), 1);
  EXPECT_EQ(FocusedId(), 1);
  // The dataset and the focus stay on record 1 through the post, now the last in Mira.
  EXPECT_EQ(Tree(), "-[3] Lenina[2 5] Mira[4 6 1]");
}

INSTANTIATE_TEST_SUITE_P(BookmarksFocus, EditThatResorts, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

// Switching case-insensitive grouping and sorting at run time regroups
// and re-sorts what is loaded: mira and Mira become one group, and back.
class CaseSwitchedAtRunTime : public GroupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CaseSwitchedAtRunTime, RegroupsTheLoadedRecords) {
  TdxDBGridOptionsDB options = DirectoryOptions();
  if (GetParam()) options.Include(edgoSmartRefresh);
  // Record 4 becomes "mira" before the grid loads, so it starts in a group of its own.
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(4), {}));
  Data->Edit();
  Data->FieldByName("STREET")->SetAsString("mira");
  Data->Post();
  Make(options);
  Col("STREET")->SetGroupIndex(0);
  ASSERT_EQ(Tree(), "-[3] Lenina[2 5] mira[4] Mira[1 6]");
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(4), {}));
  TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
  behavior.Include(edgoCaseInsensitive);
  // Case-insensitive comparison merges "mira" and "Mira" into one group, leaving three groups.
  Grid->SetOptionsBehavior(behavior);
  EXPECT_EQ(CurrentId(), 4);
  EXPECT_EQ(FocusedId(), 4) << "the focus stays on the current record";
  EXPECT_EQ(Grid->Count(), 3);
  ASSERT_EQ(Grid->Count(), 3);
  // The merged Mira group holds records 1, 4 and 6.
  EXPECT_EQ(Grid->Items(2)->Count(), 3);
  behavior.Exclude(edgoCaseInsensitive);
  // Switching back splits the group again, exactly as it was.
  Grid->SetOptionsBehavior(behavior);
  EXPECT_EQ(Tree(), "-[3] Lenina[2 5] mira[4] Mira[1 6]");
}

INSTANTIATE_TEST_SUITE_P(SmartRefresh, CaseSwitchedAtRunTime, ::testing::Bool());

// What clears the records' sort (a click on another column's header,
// which then sorts by it alone, with or without multi-sort; switching ANSI
// sorting, sorting on click or multi-sort) leaves the grouping columns
// their groups' order.
struct SortClearingCase {
  // MultiSort is set before the switch. Switched names the behaviour option toggled; when it is
  // empty, HOUSE's header is clicked instead.
  const char* Name;
  bool MultiSort;
  std::optional<TdxDBGridOptionBehavior> Switched;  // none: the HOUSE header clicked
  const char* After;
};

class SortClearingTest : public GroupTest, public ::testing::WithParamInterface<SortClearingCase> {};

// STREET groups and sorts down, and NAME sorts records down inside the groups.
TEST_P(SortClearingTest, KeepsTheGroupsOrder) {
  const SortClearingCase& c = GetParam();
  Make();
  TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
  if (c.MultiSort) behavior.Include(edgoMultiSort);
  Grid->SetOptionsBehavior(behavior);
  Col("STREET")->SetGroupIndex(0);
  Col("STREET")->SetSorted(csDown);
  Col("NAME")->SetSorted(csDown);
  ASSERT_EQ(Tree(), "Mira[6 4 1] Lenina[5 2] -[3]");
  if (c.Switched) {
    // Toggles the option from its current state. AutoSort and MultiSort start included here, so
    // they are switched off.
    behavior.Contains(*c.Switched) ? behavior.Exclude(*c.Switched) : behavior.Include(*c.Switched);
    Grid->SetOptionsBehavior(behavior);
  } else {
    // A plain header click sorts HOUSE alone and clears NAME's sort.
    Grid->HeaderClick(Col("HOUSE"), {});
    EXPECT_EQ(Col("HOUSE")->Sorted(), csUp);
  }
  EXPECT_EQ(Col("STREET")->Sorted(), csDown);
  // Whichever way, STREET keeps its downward order and NAME's sort mark is gone.
  EXPECT_EQ(Col("NAME")->Sorted(), csNone);
  EXPECT_EQ(Tree(), c.After);
}

// HOUSE up puts record 4 (house 1) before 1 and 6 (house 2) inside Mira. Clearing the sort
// otherwise restores read order.
INSTANTIATE_TEST_SUITE_P(
    Ways, SortClearingTest,
    ::testing::Values(SortClearingCase{"HeaderClick", false, std::nullopt, "Mira[4 1 6] Lenina[2 5] -[3]"},
                      SortClearingCase{"HeaderClickMultiSort", true, std::nullopt, "Mira[4 1 6] Lenina[2 5] -[3]"},
                      SortClearingCase{"AnsiSort", true, edgoAnsiSort, "Mira[1 4 6] Lenina[2 5] -[3]"},
                      SortClearingCase{"AutoSort", true, edgoAutoSort, "Mira[1 4 6] Lenina[2 5] -[3]"},
                      SortClearingCase{"MultiSort", true, edgoMultiSort, "Mira[1 4 6] Lenina[2 5] -[3]"}),
    [](const auto& info) { return std::string(info.param.Name); });

// End in row select goes to the last row shown, a collapsed group's row
// too; the dataset goes to that group's first record.
class EndInRowSelect : public GroupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EndInRowSelect, FocusesACollapsedLastGroup) {
  TdxDBGridOptionsDB options = DirectoryOptions();
  // The parameter switches smart refresh.
  if (GetParam()) options.Include(edgoSmartRefresh);
  Make(options);
  TdxDBGridOptionsView view = Grid->OptionsView();
  view.Include(edgoRowSelect);
  Grid->SetOptionsView(view);
  Col("STREET")->SetGroupIndex(0);
  Col("HOUSE")->SetGroupIndex(1);
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(2), {}));
  // With Expand(true) on each top-level row, the inner house groups open too.
  for (int i = 0; i < Grid->Count(); ++i) Grid->Items(i)->Expand(true);
  TdxTreeListNode* mira = Grid->Items(Grid->Count() - 1);
  // Only the last top-level group, Mira, is closed again.
  mira->SetExpanded(false);
  ASSERT_EQ(FocusedId(), 2);
  TKey key = VK_END;
  // End in row-select mode.
  Grid->KeyDown(key, {});
  EXPECT_EQ(Grid->FocusedNode(), mira);
  EXPECT_FALSE(mira->Expanded());
  // Any of Mira's three records is accepted as the dataset's new record.
  EXPECT_TRUE(CurrentId() == 1 || CurrentId() == 4 || CurrentId() == 6) << CurrentId();
}

INSTANTIATE_TEST_SUITE_P(SmartRefresh, EndInRowSelect, ::testing::Bool());

// --- The group panel --------------------------------------------------------------------------

TEST_F(GroupTest, PanelGrowsByHalfARowPerGroupingColumnAndHitsAsTopPanel) {
  // A grid made without the panel shown reports a panel height of 0.
  Make();
  EXPECT_EQ(Grid->GroupPanelHeight(), 0);
  Grid->SetShowGroupPanel(true);
  const int h = Height();
  // With no grouping column the panel is h - h/2 + 16 high; for h = 20 that is 26.
  EXPECT_EQ(Grid->GroupPanelHeight(), h - h / 2 + 16);
  // The headers start one header-line height below the panel's bottom.
  EXPECT_EQ(Grid->GetRowsAreaRect().Top - Grid->GroupPanelRect().Bottom, h) << "the headers move down";
  Col("STREET")->SetGroupIndex(0);
  Col("HOUSE")->SetGroupIndex(1);
  // With two grouping columns the height becomes h/2 + h + 16; for h = 20 that is 46.
  EXPECT_EQ(Grid->GroupPanelHeight(), h / 2 + h + 16);
  const TRect panel = Grid->GroupPanelRect();
  // The second box is 100 pixels wide, 112 pixels in from the panel's left edge. It sits half a
  // row lower than the panel's 8-pixel top margin and is one row high.
  EXPECT_EQ(Grid->GroupBoxRect(1), Rect(panel.Left + 112, panel.Top + 8 + h / 2, panel.Left + 212, panel.Top + 8 + h / 2 + h));
  TdxTreeListHitInfo hit;
  // A point two pixels inside the second box hits the panel and reports HOUSE's column.
  Grid->HitTestPoint(Point(panel.Left + 150, panel.Top + 8 + h / 2 + 2), hit);
  EXPECT_EQ(hit.HitTest, htTopPanel);
  EXPECT_EQ(hit.Column, Col("HOUSE")->Index());
  // Drop positions run from 0 to 2 across the panel; 2 is past the two boxes.
  EXPECT_EQ(Grid->GroupPanelDropIndex(Point(panel.Left + 10, panel.Top + 4)), 0);
  EXPECT_EQ(Grid->GroupPanelDropIndex(Point(panel.Left + 100, panel.Top + 4)), 1);
  EXPECT_EQ(Grid->GroupPanelDropIndex(Point(panel.Left + 300, panel.Top + 4)), 2);
}

TEST_F(GroupTest, DraggingAHeaderIntoThePanelGroupsAndABoxOutUngroups) {
  Make();
  Grid->SetShowGroupPanel(true);
  // Mouse input needs the form shown and active.
  ASSERT_TRUE(ShowActive(*Form));
  std::vector<std::string> events;
  // Logs each drop into the panel as field@index. A hide-header event would also be logged, and
  // none is expected.
  Grid->OnEndDragGroupColumn = [&](TObject*, TdxDBTreeListColumn* column, int index, bool&) {
    events.push_back(column->FieldName() + "@" + std::to_string(index));
  };
  Grid->OnHideHeader = [&](TObject*, TdxTreeListColumn* column) { events.push_back("hide " + column->Caption()); };
  TdxTreeListLayoutInfo layout;
  Grid->CalculateLayout(layout);
  const TdxTreeListHeaderItem* header = layout.FindHeader(Col("STREET")->Index());
  ASSERT_NE(header, nullptr);
  // The press goes to the centre of STREET's header, taken from the computed layout.
  const TPoint from = Point((header->Rect.Left + header->Rect.Right) / 2, (header->Rect.Top + header->Rect.Bottom) / 2);
  const TRect panel = Grid->GroupPanelRect();
  const TPoint into = Point(panel.Left + 40, panel.Top + 10);
  MousePressAt(*Grid, from);
  EXPECT_EQ(Grid->State(), tsColumnDown) << from.X << "," << from.Y << " focused " << Grid->Focused();
  // A small move first starts the drag before the pointer travels into the panel.
  MouseMoveTo(*Grid, Point(from.X, from.Y - 10));
  MouseMoveTo(*Grid, into);
  EXPECT_EQ(Grid->State(), tsColumnDragging);
  MouseReleaseAt(*Grid, into);
  ASSERT_EQ(Col("STREET")->GroupIndex(), 0);
  EXPECT_EQ(Tree(), "-[3] Lenina[2 5] Mira[1 4 6]");
  EXPECT_EQ(Grid->State(), tsNone);

  // The box, dragged down onto the rows, leaves the panel.
  const TRect box = Grid->GroupBoxRect(0);
  const TPoint boxCentre = Point((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
  // The release point lies in the rows area, outside the panel.
  const TPoint rows = Point(200, Grid->GetRowsAreaRect().Top + 30);
  MousePressAt(*Grid, boxCentre);
  MouseMoveTo(*Grid, Point(boxCentre.X, boxCentre.Y + 10));
  MouseMoveTo(*Grid, rows);
  MouseReleaseAt(*Grid, rows);
  EXPECT_EQ(Col("STREET")->GroupIndex(), -1);
  EXPECT_EQ(Grid->GroupColumnCount(), 0);
  EXPECT_TRUE(Col("STREET")->Visible());
  EXPECT_EQ(Tree(), "1 2 3 4 5 6") << "the last box out gives the flat list back";
  // Only the drop into the panel fires the drag handler; dragging the box out does not fire it and
  // hides no header.
  EXPECT_EQ(events, std::vector<std::string>{"STREET@0"});
}

TEST_F(GroupTest, AHandlerMayRefuseTheDropOnThePanel) {
  Make();
  Grid->SetShowGroupPanel(true);
  ASSERT_TRUE(ShowActive(*Form));
  // Refuses every drop into the panel.
  Grid->OnEndDragGroupColumn = [](TObject*, TdxDBTreeListColumn*, int, bool& allow) { allow = false; };
  TdxTreeListLayoutInfo layout;
  Grid->CalculateLayout(layout);
  const TdxTreeListHeaderItem* header = layout.FindHeader(Col("HOUSE")->Index());
  ASSERT_NE(header, nullptr);
  // Presses five pixels inside HOUSE's header.
  const TPoint from = Point(header->Rect.Left + 5, header->Rect.Top + 3);
  const TPoint into = Point(Grid->GroupPanelRect().Left + 20, Grid->GroupPanelRect().Top + 5);
  MousePressAt(*Grid, from);
  MouseMoveTo(*Grid, Point(from.X + 10, from.Y));
  MouseMoveTo(*Grid, into);
  MouseReleaseAt(*Grid, into);
  EXPECT_EQ(Col("HOUSE")->GroupIndex(), -1);
  // A refused drop leaves the column ungrouped and shown.
  EXPECT_TRUE(Col("HOUSE")->Visible());
}

TEST_F(GroupTest, CopiedColumnsBringTheSourceGridsGroupingInItsOrder) {
  Make();
  // The first grid is kept. The second Make below points Grid, and so Col, at the new one.
  TdxDBGrid* source = Grid;
  Col("HOUSE")->SetGroupIndex(0);
  Col("STREET")->SetGroupIndex(1);
  const std::string grouped = Tree();
  // Both grids on one form: the copies cannot keep the source's names.
  source->SetName("GridSource");
  for (int i = 0; i < source->ColumnCount(); ++i) source->Columns(i)->SetName("src" + std::to_string(i));
  // The target grid groups by something else first; that grouping goes.
  TdxDBGrid* target = Make();
  // The target is grouped by AMOUNT first; copying the columns is expected to replace that
  // grouping.
  Col("AMOUNT")->SetGroupIndex(0);
  target->AssignColumns(*source);
  ASSERT_EQ(target->GroupColumnCount(), 2);
  EXPECT_EQ(target->GroupColumns(0)->FieldName(), "HOUSE");
  EXPECT_EQ(target->GroupColumns(1)->FieldName(), "STREET");
  EXPECT_EQ(target->GroupColumns(0)->GroupIndex(), 0);
  EXPECT_EQ(target->GroupColumns(1)->GroupIndex(), 1);
  EXPECT_EQ(Tree(), grouped) << "the copy is grouped as its source";
  EXPECT_EQ(source->GroupColumnCount(), 2) << "the source keeps its grouping";

  // A flat source gives a flat copy.
  Grid = source;
  Grid->ClearGrouping();
  Grid = target;
  // A source without grouping gives a copy without grouping, in read order.
  target->AssignColumns(*source);
  EXPECT_EQ(target->GroupColumnCount(), 0);
  EXPECT_EQ(Tree(), "1 2 3 4 5 6");
}

TEST_F(GroupTest, SwitchingNavigationKeepsTheGroupingOfTheColumns) {
  Make();
  Col("STREET")->SetGroupIndex(0);
  Col("HOUSE")->SetGroupIndex(1);
  // The program shows a grouping column explicitly.
  Col("HOUSE")->SetVisible(true);
  const std::string grouped = Tree();
  for (bool navigation : {false, true}) {
    TdxDBGridOptionsDB options = Grid->OptionsDB();
    if (navigation)
      options.Include(edgoCanNavigation);
    else
      options.Exclude(edgoCanNavigation);
    // Switching the option is expected to keep both levels, in order, and to hide HOUSE again.
    Grid->SetOptionsDB(options);
    ASSERT_EQ(Grid->GroupColumnCount(), 2);
    EXPECT_EQ(Grid->GroupColumns(0), Col("STREET"));
    EXPECT_EQ(Grid->GroupColumns(1), Col("HOUSE"));
    EXPECT_EQ(Tree(), grouped) << navigation;
    EXPECT_FALSE(Col("STREET")->Visible());
    EXPECT_TRUE(Col("HOUSE")->Visible()) << "a grouping column the program showed hides again";
  }
}

// A stored layout gives each column the sort and the visibility it was
// stored with, whether the load makes it join the grouping, leave it, or
// neither.
struct StoredColumnCase {
  // Stored is applied to HOUSE before saving the layout and Before is applied after saving. The
  // remaining fields are the expected group index, sort and visibility after loading.
  const char* Name;
  std::function<void(TdxDBTreeListColumn&)> Stored, Before;  // the column when stored, then before the load
  int GroupIndex;
  TdxTreeListColumnSort Sorted;
  bool Visible;
};

class StoredColumnTest : public GroupTest, public ::testing::WithParamInterface<StoredColumnCase> {};

// Only HOUSE is touched, so every difference after the load is HOUSE's.
TEST_P(StoredColumnTest, TheLoadGivesTheStoredSortAndVisibility) {
  const StoredColumnCase& c = GetParam();
  Make();
  TTempFolder folder;
  const std::string file = folder.File("layout.ini");
  c.Stored(*Col("HOUSE"));
  Grid->SaveLayoutToIniFile(file);
  c.Before(*Col("HOUSE"));
  Grid->LoadLayoutFromIniFile(file);
  EXPECT_EQ(Col("HOUSE")->GroupIndex(), c.GroupIndex);
  EXPECT_EQ(Col("HOUSE")->Sorted(), c.Sorted);
  EXPECT_EQ(Col("HOUSE")->Visible(), c.Visible);
  Grid->CheckInvariants();
}

// Each case changes HOUSE's grouping between saving and loading, in one direction or the other.
INSTANTIATE_TEST_SUITE_P(
    Columns, StoredColumnTest,
    ::testing::Values(
        StoredColumnCase{"SortedThenGrouped", [](TdxDBTreeListColumn& house) { house.SetSorted(csDown); },
                         [](TdxDBTreeListColumn& house) { house.SetGroupIndex(0); }, -1, csDown, true},
        StoredColumnCase{"HiddenThenGroupedAndShown", [](TdxDBTreeListColumn& house) { house.SetVisible(false); },
                         [](TdxDBTreeListColumn& house) {
                           house.SetGroupIndex(0);
                           house.SetVisible(true);
                         },
                         -1, csNone, false},
        StoredColumnCase{"GroupedDownThenUngroupedAndSorted",
                         [](TdxDBTreeListColumn& house) {
                           house.SetGroupIndex(0);
                           house.SetSorted(csDown);
                         },
                         [](TdxDBTreeListColumn& house) {
                           house.SetGroupIndex(-1);
                           house.SetSorted(csUp);
                         },
                         0, csDown, false},
        StoredColumnCase{"GroupedAndShownThenUngrouped",
                         [](TdxDBTreeListColumn& house) {
                           house.SetGroupIndex(0);
                           house.SetVisible(true);
                         },
                         [](TdxDBTreeListColumn& house) { house.SetGroupIndex(-1); }, 0, csUp, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// While a header is dragged over the panel: the drop arrows before the box
// it would become, and the cursor.
struct PanelDragCase {
  // One panel drag. Towards is the box the pointer ends over, ArrowsBefore is where the arrows are
  // expected, and Cursor is the expected screen cursor.
  const char* Name;
  std::vector<const char*> Grouped;  // grouping at the start, in order
  const char* Dragged;               // field of the header (or box) dragged
  bool NotGroupable;                 // the dragged column has DisableGrouping
  int Towards;                       // the box whose left part the pointer ends over; may be past the last
  int ArrowsBefore;                  // box the arrows stand before; -1: no arrows
  TCursor Cursor;
};

void PrintTo(const PanelDragCase& c, std::ostream* os) { *os << c.Name; }

class PanelDragTest : public GroupTest, public ::testing::WithParamInterface<PanelDragCase> {};

// The drag starts from the dragged column's box if it groups, otherwise from its header.
TEST_P(PanelDragTest, ArrowsStandBeforeTheTargetBoxAndTheCursorTellsWhetherItGroups) {
  const PanelDragCase& c = GetParam();
  Make();
  // Groups the listed fields at indexes 0, 1 and so on, in list order.
  for (std::size_t k = 0; k < c.Grouped.size(); ++k) Col(c.Grouped[k])->SetGroupIndex(static_cast<int>(k));
  Col(c.Dragged)->SetDisableGrouping(c.NotGroupable);
  Grid->SetShowGroupPanel(true);
  ASSERT_TRUE(ShowActive(*Form));
  TdxDBTreeListColumn* dragged = Col(c.Dragged);
  TPoint from;
  if (dragged->GroupIndex() >= 0) {
    const TRect box = Grid->GroupBoxRect(dragged->GroupIndex());
    from = Point(box.Left + 10, box.Top + 5);
  } else {
    TdxTreeListLayoutInfo layout;
    Grid->CalculateLayout(layout);
    const TdxTreeListHeaderItem* header = layout.FindHeader(dragged->Index());
    ASSERT_NE(header, nullptr);
    from = Point(header->Rect.Left + 10, header->Rect.Top + 3);
  }
  // Towards may equal the number of boxes; the rect of that index is still used to place the
  // pointer.
  const TRect target = Grid->GroupBoxRect(c.Towards);
  // Ten pixels into the target box, four below the panel's top edge.
  const TPoint over = Point(target.Left + 10, Grid->GroupPanelRect().Top + 4);
  ASSERT_TRUE(Grid->GroupPanelRect().Contains(over));
  MousePressAt(*Grid, from);
  MouseMoveTo(*Grid, Point(from.X + 8, from.Y + 8));
  MouseMoveTo(*Grid, over);
  ASSERT_EQ(Grid->State(), tsColumnDragging);
  if (c.ArrowsBefore < 0) {
    EXPECT_TRUE(Grid->DropArrowsRect().IsEmpty());
  } else {
    const TRect box = Grid->GroupBoxRect(c.ArrowsBefore);
    const TRect arrows = Grid->DropArrowsRect();
    // The arrows rect starts 5 pixels left of and 9 pixels above the box it precedes, and ends 9
    // pixels below the box. The rect is in screen coordinates.
    EXPECT_EQ(arrows.TopLeft(), Grid->ClientToScreen(Point(box.Left - 5, box.Top - 9)));
    EXPECT_EQ(arrows.Bottom, Grid->ClientToScreen(Point(0, box.Bottom + 9)).Y);
  }
  EXPECT_EQ(ScreenCursor(), c.Cursor);
  // Escape cancels the drag, so the release after it changes no grouping.
  KeyInto(*Grid, Qt::Key_Escape);
  MouseReleaseAt(*Grid, over);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelDragTest,
    ::testing::Values(PanelDragCase{"IntoTheEmptyPanel", {}, "STREET", false, 0, 0, crDxTLDelete},
                      PanelDragCase{"AfterTheOnlyBox", {"HOUSE"}, "STREET", false, 1, 1, crDxTLDelete},
                      PanelDragCase{"BeforeTheFirstBox", {"HOUSE"}, "STREET", false, 0, 0, crDxTLDelete},
                      PanelDragCase{"NotGroupable", {"HOUSE"}, "STREET", true, 1, -1, crDxTLDelete},
                      PanelDragCase{"BoxPastTheEndStaysLast", {"HOUSE", "STREET"}, "HOUSE", false, 2, 1, crArrow}),
    [](const auto& info) { return std::string(info.param.Name); });

// The steps of the panel's slide.
struct SlideCase {
  // ClientHeight and Distance are the arguments of GroupPanelScrollSteps; Steps is its expected
  // result.
  int ClientHeight;
  int Distance;
  std::vector<int> Steps;
};

class PanelSlideStepsTest : public ::testing::TestWithParam<SlideCase> {};

TEST_P(PanelSlideStepsTest, StepsGrowPastTwentyAndTheLastTakesWhatRemains) {
  const SlideCase& c = GetParam();
  // In every case the steps add up to the distance. For example, (100, 25) is twenty steps of 1,
  // then 2 and 3.
  EXPECT_EQ(GroupPanelScrollSteps(c.ClientHeight, c.Distance), c.Steps);
}

// Builds n steps of 1 followed by the given tail.
std::vector<int> Ones(int n, std::vector<int> tail) {
  std::vector<int> steps(static_cast<std::size_t>(n), 1);
  steps.insert(steps.end(), tail.begin(), tail.end());
  return steps;
}

// Zero distance gives no steps at all. A client height of 0 still slides two pixels one at a time.
INSTANTIATE_TEST_SUITE_P(Cases, PanelSlideStepsTest,
                         ::testing::Values(SlideCase{300, 10, Ones(10, {})},
                                           SlideCase{100, 25, Ones(20, {2, 3})},
                                           SlideCase{1024, 40, {4, 4, 4, 4, 4, 5, 6, 9}},
                                           SlideCase{2048, 3, {3}},
                                           SlideCase{0, 2, {1, 1}},
                                           SlideCase{500, 0, {}}));

TEST_F(GroupTest, ShowingThePanelSlidesTheRowsDownAndHidingSlidesThemUp) {
  Make();
  ASSERT_TRUE(ShowActive(*Form));
  // A yellow panel tells its pixels apart from the header's and the shadow strip's.
  Grid->SetGroupPanelColor(clYellow);
  // Paints now, so the header pixel read next is up to date.
  Grid->Update();
  TCanvas& canvas = Grid->Canvas();
  const int x = Grid->ClientWidth() / 2;
  const TColor headerPixel = canvas.Pixels(x, 2);
  // The panel height is read before showing it. The header is expected to move down by this
  // amount.
  const int height = Grid->ShownGroupPanelHeight();
  Grid->SetShowGroupPanel(true);
  // Before the next paint the slid pixels show: the header one panel
  // height lower, the strip above it in the button shadow's colour.
  EXPECT_EQ(ColorToRGB(canvas.Pixels(x, 2)), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ColorToRGB(canvas.Pixels(x, height + 2)), ColorToRGB(headerPixel));
  // Waiting lets the pending paint draw the panel itself.
  QTest::qWait(20);
  EXPECT_EQ(ColorToRGB(canvas.Pixels(x, 2)), ColorToRGB(clYellow)) << "then the panel is painted";

  // Aqua marks the grid's own colour for the strip that hiding the panel uncovers at the bottom.
  Grid->SetColor(clAqua);
  const int bottom = Grid->ClientHeight() - 2;
  // The bottom pixel must differ from aqua beforehand, or the check after hiding would prove
  // nothing.
  ASSERT_NE(ColorToRGB(canvas.Pixels(x, bottom)), ColorToRGB(clAqua));
  Grid->SetShowGroupPanel(false);
  EXPECT_EQ(ColorToRGB(canvas.Pixels(x, bottom)), ColorToRGB(clAqua)) << "the strip below in the grid's colour";
  EXPECT_EQ(ColorToRGB(canvas.Pixels(x, 2)), ColorToRGB(headerPixel)) << "the header slid back to the top";
}

// --- Totals ----------------------------------------------------------------------------------------

struct TotalCase {
  // Type applies to both the AMOUNT footer and the STREET group total.
  TdxSummaryType Type;
  const char* Footer;    // AMOUNT over all rows: 10, 2.5, -4 count; Null and "abc" do not
  const char* Lenina;    // group row text of Lenina (2.5 and -4)
};

class TotalTest : public GroupTest, public ::testing::WithParamInterface<TotalCase> {};

// Numbers among AMOUNT are 10, 2.5 and -4: sum 8.5, min -4, max 10, avg 8.5/3 = 2.83. Count gives
// 6, all records. Lenina's 2.5 and -4 give sum -1.5 and average -0.75.
TEST_P(TotalTest, NullsAndWordsAreLeftOutAlikeWhenLoadingAndRecomputing) {
  const TotalCase& c = GetParam();
  Make();
  Col("AMOUNT")->SetSummaryFooterType(c.Type);
  Col("STREET")->SetSummaryType(c.Type);
  // The group total on STREET reads AMOUNT rather than the grouping field.
  Col("STREET")->SetSummaryField("AMOUNT");
  Grid->SetShowSummaryFooter(true);
  // Loading reads the records' fields.
  Col("STREET")->SetGroupIndex(0);
  EXPECT_EQ(Grid->FooterSummaryText(Col("AMOUNT")->Index()), Local(c.Footer));
  // Items(1) is Lenina's group row.
  EXPECT_EQ(Grid->GroupSummaryText(Grid->Items(1)), Local(c.Lenina));
  // Recomputing reads the nodes' cells: the same totals.
  Grid->RecalcSummaries();
  EXPECT_EQ(Grid->FooterSummaryText(Col("AMOUNT")->Index()), Local(c.Footer));
  EXPECT_EQ(Grid->GroupSummaryText(Grid->Items(1)), Local(c.Lenina));
  EXPECT_EQ(Grid->RecordCount(), 6);
}

// Cases are named by the summary type's numeric value.
INSTANTIATE_TEST_SUITE_P(Kinds, TotalTest,
                         ::testing::Values(TotalCase{cstSum, "8.50", "(SUM=-1.50) "},
                                           TotalCase{cstMin, "MIN=-4.00", "(MIN=-4.00) "},
                                           TotalCase{cstMax, "MAX=10.00", "(MAX=2.50) "},
                                           TotalCase{cstCount, "6", "(COUNT=2) "},
                                           TotalCase{cstAvg, "AVG=2.83", "(AVG=-0.75) "},
                                           TotalCase{cstNone, "", ""}),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.Type)); });

// Several footer totals reading one field share the number read from each
// record; a footer handler changes only its own total's copy of it.
struct SharedFieldCase {
  // Grouped puts STREET at level 0. Handler doubles the value before HOUSE's footer takes it.
  bool Grouped;
  bool Handler;  // doubles the numbers of the HOUSE column's maximum
};

class SharedFieldTotalTest : public GroupTest, public ::testing::WithParamInterface<SharedFieldCase> {};

// Four footers on different columns all read AMOUNT: sum 8.50, max 10, average 2.83 and count 6.
// The handler makes the max 20 and leaves the others alone.
TEST_P(SharedFieldTotalTest, TotalsOfOneFieldAgreeWhenLoadingAndRecomputing) {
  const SharedFieldCase& c = GetParam();
  Make();
  Col("AMOUNT")->SetSummaryFooterType(cstSum);
  Col("HOUSE")->SetSummaryFooterType(cstMax);
  Col("HOUSE")->SetSummaryFooterField("AMOUNT");
  Col("PHONE")->SetSummaryFooterType(cstAvg);
  Col("PHONE")->SetSummaryFooterField("AMOUNT");
  Col("STREET")->SetSummaryFooterType(cstCount);
  Col("STREET")->SetSummaryFooterField("AMOUNT");
  if (c.Handler)
    Col("HOUSE")->OnSummaryFooter = [](TObject*, TDataSet*, long double& value) { value *= 2; };
  Grid->SetShowSummaryFooter(true);
  if (c.Grouped) Col("STREET")->SetGroupIndex(0);
  // Reloads with all totals configured, so the loaded values are computed by them.
  Grid->ActiveChanged(true);
  const auto expectTotals = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(Grid->FooterSummaryText(Col("AMOUNT")->Index()), Local("8.50"));
    EXPECT_EQ(Grid->FooterSummaryText(Col("HOUSE")->Index()), Local(c.Handler ? "MAX=20.00" : "MAX=10.00"));
    EXPECT_EQ(Grid->FooterSummaryText(Col("PHONE")->Index()), Local("AVG=2.83"));
    EXPECT_EQ(Grid->FooterSummaryText(Col("STREET")->Index()), "6");
  };
  expectTotals("loaded");
  const std::string tree = Tree();
  Grid->RecalcSummaries();
  expectTotals("recomputed");
  // A second recompute must not double-count anything the first one left behind.
  Grid->RecalcSummaries();
  expectTotals("recomputed twice");
  // Recomputing totals must not rebuild the tree differently.
  EXPECT_EQ(Tree(), tree);
}

INSTANTIATE_TEST_SUITE_P(Passes, SharedFieldTotalTest,
                         ::testing::Values(SharedFieldCase{false, false}, SharedFieldCase{false, true},
                                           SharedFieldCase{true, false}, SharedFieldCase{true, true}),
                         [](const auto& info) {
                           return std::string(info.param.Grouped ? "Grouped" : "Flat") +
                                  (info.param.Handler ? "WithHandler" : "Plain");
                         });

// Totals made again from the nodes read the records a batch at a time,
// each batch asking for the records after it ahead: around a batch's
// edges, grouped or not, the five totals are those of every record.
struct ManyRecordsCase {
  // Records is how many records are appended. Grouped groups by NAME.
  int Records;
  bool Grouped;
};

class ManyRecordsTotalTest : public GridTest, public ::testing::WithParamInterface<ManyRecordsCase> {};

// Each record's PHONE value is kept here, so the expected totals come from the same values.
TEST_P(ManyRecordsTotalTest, RecomputedTotalsTakeEveryRecordOnce) {
  const ManyRecordsCase& c = GetParam();
  Data->Open();
  // PHONE runs up and down; every seventh is Null.
  std::vector<Variant> phones;
  for (int id = 1; id <= c.Records; ++id) {
    // For example, id 1 gives 7919 % 1000 - 500 = 419, while id 7 and every multiple of 7 is Null.
    phones.push_back(id % 7 == 0 ? Variant::Null() : Variant((id * 7919) % 1000 - 500));
    Data->AppendRecord({Variant(id), Variant("Resident " + std::to_string(id % 10)), phones.back()});
  }
  Data->First();
  MakeGrid(DirectoryOptions());
  // Five columns, all showing PHONE, each with one total type.
  const TdxSummaryType types[] = {cstSum, cstMin, cstMax, cstAvg, cstCount};
  for (const TdxSummaryType type : types) {
    auto* column = Grid->CreateColumn<TdxDBGridColumn>(Form.get());
    column->SetFieldName("PHONE");
    column->SetSummaryFooterType(type);
  }
  // Groups by NAME, whose values repeat every ten ids ("Resident 0" to "Resident 9"), giving ten
  // groups.
  if (c.Grouped) Grid->DBColumn(1)->SetGroupIndex(0);
  Grid->RecalcSummaries();
  for (int t = 0; t < 5; ++t) {
    SCOPED_TRACE(static_cast<int>(types[t]));
    TdxSummaryAccumulator want;
    for (const Variant& phone : phones)
      if (!phone.IsNull()) AccumulateSummary(want, types[t], phone.AsInteger());
    // The added columns follow MakeGrid's first three, so their footers are at indexes 3 to 7. The
    // record count is passed for the count total.
    EXPECT_EQ(Grid->FooterSummaryValue(3 + t), FinishSummary(want, types[t], c.Records));
  }
}

// Record counts lie on either side of batch edges, from a single record to 1300, flat and grouped.
INSTANTIATE_TEST_SUITE_P(Edges, ManyRecordsTotalTest,
                         ::testing::Values(ManyRecordsCase{1, false}, ManyRecordsCase{512, false},
                                           ManyRecordsCase{513, false}, ManyRecordsCase{577, false},
                                           ManyRecordsCase{1300, false}, ManyRecordsCase{1300, true}),
                         [](const auto& info) {
                           return std::to_string(info.param.Records) +
                                  (info.param.Grouped ? "Grouped" : "Flat");
                         });

// Totals of a field that no column shows take its value from each record
// when they are made again from the nodes, as the load took it: after
// RecalcSummaries, a smart-refresh edit, a filter and a regrouping, for the
// footer, a group row's own total and a summary item alike. With a column
// showing the field the totals are the same.
struct UnshownFieldCase {
  // Shown adds a column that displays AMOUNT, so the unshown and shown runs can be compared.
  TdxSummaryType Type;
  bool Shown;
};

class UnshownFieldTotalTest : public GridTest, public ::testing::WithParamInterface<UnshownFieldCase> {
 protected:
  // Each group row's (own total, item total) and the footer, against the
  // dataset's records that pass `shown`.
  void ExpectTotals(const char* when, const std::function<bool(int id)>& shown) {
    SCOPED_TRACE(when);
    const TdxSummaryType type = GetParam().Type;
    std::map<int, TdxSummaryAccumulator> groups;
    std::map<int, int> groupRecords;
    TdxSummaryAccumulator footer;
    int records = 0;
    {
      TDisableControlsScope controls(*Data);
      const TBookmark at = Data->GetBookmark();
      for (Data->First(); !Data->Eof(); Data->Next()) {
        if (!shown(CurrentId())) continue;
        const int g = Data->FieldByName("G")->AsInteger();
        ++records;
        ++groupRecords[g];
        // Creates the group's entry even when none of its AMOUNT values is a number.
        groups[g];
        if (const TField* amount = Data->FieldByName("AMOUNT"); !amount->IsNull()) {
          AccumulateSummary(footer, type, amount->AsFloat());
          AccumulateSummary(groups[g], type, amount->AsFloat());
        }
      }
      Data->GotoBookmark(at);
    }
    // Column 0 carries the footer that reads AMOUNT.
    EXPECT_EQ(Grid->FooterSummaryValue(0), FinishSummary(footer, type, records)) << "footer";
    ASSERT_EQ(Grid->Count(), static_cast<int>(groups.size()));
    int i = 0;
    for (const auto& [g, total] : groups) {
      SCOPED_TRACE("G = " + std::to_string(g));
      auto* group = static_cast<TdxDBGridNode*>(Grid->Items(i++));
      EXPECT_EQ(group->GroupValue(), Variant(g));
      const long double want = FinishSummary(total, type, groupRecords[g]);
      EXPECT_EQ(group->SummaryValue(), want) << "own total";
      ASSERT_EQ(group->SummaryList().size(), 1u);
      EXPECT_EQ(group->SummaryList()[0].Value, want) << "item";
    }
  }
};

// Ten records: G is id % 2 and AMOUNT is id × 2.25 − 6, except record 7, which is Null. For
// example, record 1 has -3.75 and record 4 has 3.
TEST_P(UnshownFieldTotalTest, TotalsReadTheFieldFromEachRecord) {
  const UnshownFieldCase& c = GetParam();
  Data->FieldDefs().Add("G", ftInteger, 0, false);
  Data->FieldDefs().Add("AMOUNT", ftFloat, 0, false);
  Data->Open();
  for (int id = 1; id <= 10; ++id)
    Data->AppendRecord({Variant(id), Variant("Resident"), Variant(id), Variant(id % 2),
                        id == 7 ? Variant::Null() : Variant(id * 2.25 - 6)});
  Data->First();
  const TdxDBGridOptionsDB options{edgoCanNavigation, edgoLoadAllRecords, edgoUseBookmarks, edgoSmartRefresh};
  MakeGrid(options);
  auto* g = Grid->CreateColumn<TdxDBGridColumn>(Form.get());
  g->SetFieldName("G");
  if (c.Shown) Grid->CreateColumn<TdxDBGridColumn>(Form.get())->SetFieldName("AMOUNT");
  // The footer sits on column 0 but totals AMOUNT, which no column shows unless the case adds one.
  Grid->DBColumn(0)->SetSummaryFooterField("AMOUNT");
  Grid->DBColumn(0)->SetSummaryFooterType(c.Type);
  // One summary group with one item on AMOUNT, attached to G's column by name. G's own group total
  // also reads AMOUNT.
  TdxDBGridSummaryGroup* summaries = Grid->SummaryGroups().Add();
  TdxDBGridSummaryItem* item = summaries->SummaryItems().Add();
  item->SetSummaryField("AMOUNT");
  item->SetSummaryType(c.Type);
  g->SetSummaryGroupName(summaries->Name());
  g->SetSummaryType(c.Type);
  g->SetSummaryField("AMOUNT");
  Grid->SetShowSummaryFooter(true);
  // Grouping reads the records again.
  g->SetGroupIndex(0);
  ASSERT_EQ(Grid->GroupColumnCount(), 1);
  int reloads = 0;
  // Counted from this point on. Each later step that uses smart refresh is expected to leave it at
  // 0.
  Grid->OnClearNodeData = [&](TObject*) { ++reloads; };
  const auto all = [](int) { return true; };
  ExpectTotals("grouped", all);
  Grid->RecalcSummaries(true);
  ExpectTotals("recomputed", all);

  // An edit the smart refresh takes without reading the records again,
  // moving the record to the other group.
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(4), {}));
  Data->Edit();
  // Record 4 moves from G = 0 to G = 1, and its AMOUNT goes from 3 to 100.5.
  Data->FieldByName("AMOUNT")->SetAsFloat(100.5);
  Data->FieldByName("G")->SetAsInteger(1);
  Data->Post();
  EXPECT_EQ(reloads, 0);
  ExpectTotals("after an edit", all);

  // The third value of each record is its id, so less than 8 keeps ids 1 to 7.
  Grid->Filter().Criteria().AddColumnItem(nullptr, Grid->DBColumn(2), false, "", Variant(8), ocLess);
  Grid->FilterChanged();
  ExpectTotals("filtered", [](int id) { return id < 8; });
  Grid->Filter().ClearAll();
  ExpectTotals("filter cleared", all);

  // Regrouped from the loaded nodes.
  TdxDBGridOptionsDB smartReload = options;
  // Smart reload is switched on before the grouping is removed and put back, so regrouping reuses
  // the loaded nodes.
  smartReload.Include(edgoSmartReload);
  Grid->SetOptionsDB(smartReload);
  g->SetGroupIndex(-1);
  reloads = 0;
  g->SetGroupIndex(0);
  // The regrouping is expected to read no record again.
  EXPECT_EQ(reloads, 0);
  ExpectTotals("regrouped", all);
}

INSTANTIATE_TEST_SUITE_P(Types, UnshownFieldTotalTest,
                         ::testing::Values(UnshownFieldCase{cstSum, false}, UnshownFieldCase{cstMin, false},
                                           UnshownFieldCase{cstMax, false}, UnshownFieldCase{cstCount, false},
                                           UnshownFieldCase{cstAvg, false}, UnshownFieldCase{cstSum, true},
                                           UnshownFieldCase{cstAvg, true}, UnshownFieldCase{cstMin, true}),
                         [](const auto& info) {
                           return std::to_string(static_cast<int>(info.param.Type)) +
                                  (info.param.Shown ? "Shown" : "Unshown");
                         });

// A total whose field stops being shown after the load, or that is set at
// run time to a field no column shows, still totals that field's values in
// the records: when the column showing it is freed or bound to another
// field, and when a footer's, a group row's or a summary item's field or
// type is changed. Checked at once, after the totals are made again from
// the nodes and after an edit, against the dataset's records.
struct SummaryChangeCase {
  // Change names what happens to AMOUNT's column or to the totals. Its words "filtered", "sorted"
  // and "grouped" also give that column those settings first.
  const char* Change;
  bool Smart, LoadAll, Grouped;
};

class SummaryChangeTotalTest : public GridTest, public ::testing::WithParamInterface<SummaryChangeCase> {
 protected:
  // Which field a total reads and its type. The expectations are recomputed from these.
  struct TTotalOf {
    const char* Field;
    TdxSummaryType Type;
  };
  // The records as the test wrote them (walking the dataset would tell the
  // grid of a change and make it read the records again).
  struct TRecord {
    // The G value and the two numbers of one record, as appended.
    int G;
    Variant Amount, Fee;
  };
  // Kept in step with the dataset by the test itself, including the edit at the end.
  std::vector<TRecord> Records;
  // The records the grid's filter lets through.
  std::function<bool(const TRecord&)> Shown = [](const TRecord&) { return true; };

  // The footer and, when grouped, each group row's own total and item
  // total, against the records shown.
  void ExpectTotals(const char* when, TTotalOf footer, TTotalOf own, TTotalOf item) {
    SCOPED_TRACE(when);
    const auto add = [&](TdxSummaryAccumulator& total, TTotalOf of, const TRecord& record) {
      // Any field other than "FEE" reads AMOUNT.
      const Variant& value = std::string(of.Field) == "FEE" ? record.Fee : record.Amount;
      if (!value.IsNull()) AccumulateSummary(total, of.Type, value.AsDouble());
    };
    std::map<int, std::pair<TdxSummaryAccumulator, TdxSummaryAccumulator>> groups;
    std::map<int, int> groupRecords;
    TdxSummaryAccumulator footerTotal;
    int records = 0;
    for (const TRecord& record : Records) {
      if (!Shown(record)) continue;
      ++records;
      ++groupRecords[record.G];
      add(footerTotal, footer, record);
      add(groups[record.G].first, own, record);
      add(groups[record.G].second, item, record);
    }
    // The footer's column (HOME_ID) may have been moved.
    int footerIndex = 0;
    // Searches for HOME_ID's column, in case moving AMOUNT shifted it. If it is not found the
    // index equals ColumnCount.
    while (footerIndex < Grid->ColumnCount() && Grid->DBColumn(footerIndex)->FieldName() != "HOME_ID")
      ++footerIndex;
    EXPECT_EQ(Grid->FooterSummaryValue(footerIndex), FinishSummary(footerTotal, footer.Type, records))
        << "footer";
    if (!GetParam().Grouped) return;
    ASSERT_EQ(Grid->Count(), static_cast<int>(groups.size()));
    int i = 0;
    for (const auto& [g, totals] : groups) {
      SCOPED_TRACE("G = " + std::to_string(g));
      auto* group = static_cast<TdxDBGridNode*>(Grid->Items(i++));
      EXPECT_EQ(group->GroupValue(), Variant(g));
      EXPECT_EQ(group->SummaryValue(), FinishSummary(totals.first, own.Type, groupRecords[g])) << "own total";
      ASSERT_EQ(group->SummaryList().size(), 1u);
      EXPECT_EQ(group->SummaryList()[0].Value, FinishSummary(totals.second, item.Type, groupRecords[g])) << "item";
    }
  }
};

TEST_P(SummaryChangeTotalTest, TotalsFollowTheRecordsWhenTheirFieldStopsBeingShown) {
  const SummaryChangeCase& c = GetParam();
  const std::string change = c.Change;
  Data->FieldDefs().Add("G", ftInteger, 0, false);
  Data->FieldDefs().Add("AMOUNT", ftFloat, 0, false);
  Data->FieldDefs().Add("FEE", ftFloat, 0, false);
  Data->Open();
  for (int id = 1; id <= 10; ++id) {
    // G is id % 2. AMOUNT is id × 2.25 − 6 with record 7 Null; FEE is 100 − id × 3.5 with record 4
    // Null.
    Records.push_back({id % 2, id == 7 ? Variant::Null() : Variant(id * 2.25 - 6),
                       id == 4 ? Variant::Null() : Variant(100 - id * 3.5)});
    Data->AppendRecord({Variant(id), Variant("Resident"), Variant(id), Variant(Records.back().G),
                        Records.back().Amount, Records.back().Fee});
  }
  Data->First();
  // Load-all and smart refresh come from the case; navigation and bookmarks are always on.
  TdxDBGridOptionsDB options{edgoCanNavigation, edgoUseBookmarks};
  if (c.Smart) options.Include(edgoSmartRefresh);
  if (c.LoadAll) options.Include(edgoLoadAllRecords);
  MakeGrid(options);
  auto* g = Grid->CreateColumn<TdxDBGridColumn>(Form.get());
  g->SetFieldName("G");
  auto* amount = Grid->CreateColumn<TdxDBGridColumn>(Form.get());
  amount->SetFieldName("AMOUNT");
  Grid->DBColumn(0)->SetSummaryFooterField("AMOUNT");
  Grid->DBColumn(0)->SetSummaryFooterType(cstSum);
  TdxDBGridSummaryGroup* summaries = Grid->SummaryGroups().Add();
  TdxDBGridSummaryItem* item = summaries->SummaryItems().Add();
  item->SetSummaryField("AMOUNT");
  item->SetSummaryType(cstSum);
  g->SetSummaryGroupName(summaries->Name());
  g->SetSummaryType(cstSum);
  g->SetSummaryField("AMOUNT");
  Grid->SetShowSummaryFooter(true);
  if (c.Grouped) g->SetGroupIndex(0);
  // Reloads once every total and the grouping are set.
  Grid->ActiveChanged(true);
  TTotalOf footer{"AMOUNT", cstSum}, own{"AMOUNT", cstSum}, itemTotal{"AMOUNT", cstSum};
  ExpectTotals("loaded", footer, own, itemTotal);

  // The column showing the totals' field may carry a filter condition, a
  // sort or a grouping of its own (below G's) when it goes, hides or moves.
  const auto carries = [&](const char* what) { return change.find(what) != std::string::npos; };
  if (carries("sorted")) amount->SetSorted(csDown);
  // When G already groups, AMOUNT becomes the second level; otherwise it becomes the only one.
  if (carries("grouped")) amount->SetGroupIndex(c.Grouped ? 1 : 0);
  if (carries("filtered")) {
    Grid->Filter().Criteria().AddColumnItem(nullptr, amount, false, "", Variant(0.0), ocGreater);
    Grid->FilterChanged();
    // AMOUNT > 0 holds from record 3 on (0.75). Record 7's Null never passes.
    Shown = [](const TRecord& record) { return !record.Amount.IsNull() && record.Amount.AsDouble() > 0; };
  }
  if (carries("sorted") || carries("grouped") || carries("filtered"))
    ExpectTotals("carrying", footer, own, itemTotal);

  // The prefix "free " frees the column that carried the settings. Its filter condition goes with
  // it, so every record counts again.
  if (change.rfind("free ", 0) == 0) {
    delete amount;
    Shown = [](const TRecord&) { return true; };
  } else if (change.rfind("hide ", 0) == 0) {
    // Hiding keeps the filter, so Shown stays as set.
    amount->SetVisible(false);
  } else if (change.rfind("move ", 0) == 0) {
    amount->SetIndex(0);
  } else if (change == "free") {
    delete amount;
  } else if (change == "rebind") {
    // The column now shows PHONE, but the totals still read AMOUNT.
    amount->SetFieldName("PHONE");
  } else if (change == "footer field") {
    Grid->DBColumn(0)->SetSummaryFooterField("FEE");
    footer.Field = "FEE";
  } else if (change == "group field") {
    g->SetSummaryField("FEE");
    item->SetSummaryField("FEE");
    own.Field = itemTotal.Field = "FEE";
  } else if (change == "type") {
    Grid->DBColumn(0)->SetSummaryFooterType(cstAvg);
    g->SetSummaryType(cstMax);
    item->SetSummaryType(cstMin);
    footer.Type = cstAvg;
    own.Type = cstMax;
    itemTotal.Type = cstMin;
  } else if (change == "field and type") {
    delete amount;
    Grid->DBColumn(0)->SetSummaryFooterType(cstMin);
    Grid->DBColumn(0)->SetSummaryFooterField("FEE");
    item->SetSummaryType(cstAvg);
    // The footer switches to the minimum of FEE, the item to AMOUNT's average, and G's own total
    // stays the sum of AMOUNT.
    footer = {"FEE", cstMin};
    itemTotal.Type = cstAvg;
  }
  ExpectTotals("changed", footer, own, itemTotal);
  // Recomputing is expected to reproduce the same totals.
  Grid->RecalcSummaries(true);
  ExpectTotals("recomputed", footer, own, itemTotal);

  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(4), {}));
  Data->Edit();
  Data->FieldByName("AMOUNT")->SetAsFloat(100.5);
  Data->FieldByName("FEE")->SetAsFloat(-7.25);
  Data->FieldByName("G")->SetAsInteger(1);
  Data->Post();
  // Records[3] is record 4. Its mirror copy takes the same three values that were just posted.
  Records[3] = {1, Variant(100.5), Variant(-7.25)};
  ExpectTotals("after an edit", footer, own, itemTotal);
}

std::vector<SummaryChangeCase> SummaryChangeCases() {
  // Seventeen changes times smart on or off times three mode combinations give 102 cases.
  std::vector<SummaryChangeCase> cases;
  for (const char* change : {"free", "rebind", "footer field", "group field", "type", "field and type",
                             "free filtered", "free sorted", "free grouped", "free filtered sorted grouped",
                             "hide filtered", "hide filtered sorted", "move filtered sorted", "move grouped",
                             "move only", "move filtered", "move sorted"})
    for (const bool smart : {false, true})
      for (const bool loadAll : {false, true})
        for (const bool grouped : {false, true})
          // The record window makes no totals.
          if (loadAll || grouped) cases.push_back({change, smart, loadAll, grouped});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Changes, SummaryChangeTotalTest, ::testing::ValuesIn(SummaryChangeCases()),
                         [](const auto& info) {
                           // Spaces become underscores so the change's words can form part of a
                           // test name.
                           std::string name = info.param.Change;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name + (info.param.Smart ? "Smart" : "Reload") +
                                  (info.param.LoadAll ? "LoadAll" : "Window") +
                                  (info.param.Grouped ? "Grouped" : "Flat");
                         });

TEST_F(GroupTest, EmptyDatasetCountsZeroAndAveragesZero) {
  Data->First();
  while (!Data->IsEmpty()) Data->Delete();
  Make();
  Col("HOUSE")->SetSummaryFooterType(cstCount);
  Col("PHONE")->SetSummaryFooterType(cstAvg);
  Grid->ActiveChanged(true);
  // Over no records the count shows 0 and the average 0.00.
  EXPECT_EQ(Grid->FooterSummaryText(Col("HOUSE")->Index()), "0");
  EXPECT_EQ(Grid->FooterSummaryText(Col("PHONE")->Index()), Local("AVG=0.00"));
}

TEST_F(GroupTest, SummaryGroupItemsFillTheGroupRowAndTheRowFooters) {
  Make();
  // The default group's items show in group rows without naming the group.
  TdxDBGridSummaryGroup* group = Grid->SummaryGroups().Add();
  group->SetDefaultGroup(true);
  group->SetBeginSummaryText("{");
  group->SetEndSummaryText("}");
  auto addItem = [&](const char* column, const char* field, TdxSummaryType type) {
    TdxDBGridSummaryItem* item = group->SummaryItems().Add();
    item->SetColumnName(column);
    item->SetSummaryField(field);
    item->SetSummaryType(type);
  };
  // A cstNone item contributes no text.
  addItem("", "AMOUNT", cstSum);
  addItem("", "AMOUNT", cstNone);
  addItem("", "HOUSE", cstMax);
  // An item naming a column (colHOUSE) counts in that column's row footer.
  addItem("colHOUSE", "", cstCount);
  Grid->SetSummarySeparator(" | ");
  Grid->SetShowRowFooter(true);
  Col("STREET")->SetGroupIndex(0);
  // Items(2) is Mira: AMOUNT sum 10, as "abc" and Null are skipped, and a HOUSE maximum of 2.
  const TdxTreeListNode* mira = Grid->Items(2);
  EXPECT_EQ(Grid->GetCellText(mira, 0), Local("STREET : Mira {(SUM=10.00) | (MAX=2.00)}"))
      << "an item naming a column shows only in the row footer";
  // The third and last record in Mira carries the group's row footer, with a count of 3.
  const TdxTreeListNode* last = mira->Items(2);
  ASSERT_EQ(Grid->GetRowFooterCount(last), 1);
  EXPECT_EQ(Grid->RowFooterText(last, Col("HOUSE")->Index(), 0), "3");
  // No item names the AMOUNT column, so its row-footer cell is empty.
  EXPECT_EQ(Grid->RowFooterText(last, Col("AMOUNT")->Index(), 0), "");
}

TEST_F(GroupTest, SummaryGroupNamesAreUniqueAndNeverEmpty) {
  Make();
  Grid->SetName("Grid1");
  TdxDBGridSummaryGroup* first = Grid->SummaryGroups().Add();
  // The name is built from the grid's name, here "Grid1SummaryGroup2".
  EXPECT_EQ(first->Name(), "Grid1SummaryGroup2");
  TdxDBGridSummaryGroup* second = Grid->SummaryGroups().Add();
  EXPECT_NE(second->Name(), first->Name());
  try {
    second->SetName(first->Name());
    FAIL() << "a duplicate name was taken";
  } catch (const EInvaliddxTreeListOperation& e) {
    // A duplicate name throws, with this exact message.
    EXPECT_STREQ(e.what(), "Invalidate group name: duplicate!");
  }
  try {
    second->SetName("");
    FAIL() << "an empty name was taken";
  } catch (const EInvaliddxTreeListOperation& e) {
    // An empty name throws the shorter message.
    EXPECT_STREQ(e.what(), "Invalidate group name!");
  }
  second->SetDefaultGroup(true);
  // Making the first group default takes the flag away from the second.
  first->SetDefaultGroup(true);
  EXPECT_FALSE(second->DefaultGroup()) << "one default group at most";
}

// --- Option sets on the grid ------------------------------------------------------------------

TEST_F(GroupTest, TheTreeListWordCarriesAutoSortAsTheGroupedSetHasIt) {
  Make(RecordWindowOptions());
  EXPECT_EQ(Grid->Options(), 151u | (1u << tloAutoSort));
  EXPECT_EQ(Grid->OptionsEx(), 5302u);
  // The word has the bit set, yet the record window reports the option off.
  EXPECT_FALSE(Grid->OptionOn(tloAutoSort)) << "no sorting by a click on a record window";
  Grid->SetOptionsDB(DirectoryOptions());
  // Switching to the directory options turns click sorting on.
  EXPECT_TRUE(Grid->OptionOn(tloAutoSort));
  TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
  behavior.Exclude(edgoAutoSort);
  Grid->SetOptionsBehavior(behavior);
  // Excluding the behaviour option clears the bit in the tree-list word and in the extended grid
  // options.
  EXPECT_EQ(Grid->Options() & (1u << tloAutoSort), 0u);
  EXPECT_FALSE(Grid->OptionOn(tloAutoSort));
  EXPECT_FALSE(Grid->GridOptionsEx().Contains(egoAutoSort));
}

TEST_F(GroupTest, CombinedWordsReachTheGroupedSetsAndTheTreeList) {
  Make();
  EXPECT_EQ(Grid->GridOptions().Bits(), 15255u | (1u << egoLoadAllRecords));
  // One combined set is split into the DB options, the indicator and row-select. Editing is not in
  // it, so it ends up off.
  Grid->SetGridOptions(TdxDBGridOptions{egoLoadAllRecords, egoIndicator, egoRowSelect});
  const TdxDBGridOptionsDB db{edgoLoadAllRecords, edgoUseBookmarks};
  EXPECT_EQ(Grid->OptionsDB(), db);
  EXPECT_TRUE(Grid->ShowIndicator());
  EXPECT_TRUE(Grid->OptionOn(tloRowSelect));
  EXPECT_FALSE(Grid->OptionOn(tloEditing));
  Grid->SetOptionsDB(TdxDBGridOptionsDB{edgoLoadAllRecords, edgoPartialLoad});
  EXPECT_FALSE(Grid->OptionsDB().Contains(edgoPartialLoad)) << "load-all wins over partial loading";
}

// --- The stored layout -------------------------------------------------------------------------

constexpr const char* LayoutKey = "\\Software\\Tulvo\\HOME";

class GroupLayoutTest : public GroupTest {
 protected:
  void SetUp() override {
    ::setenv("TULVO_REGISTRY", Folder.File("registry").c_str(), 1);
    GroupTest::SetUp();
  }
  void TearDown() override {
    // Removed only after the base teardown, which might still read it.
    GroupTest::TearDown();
    ::unsetenv("TULVO_REGISTRY");
  }
  // Reads one stored value below the layout key; "?" marks a missing value.
  std::string Stored(const std::string& section, const std::string& name) {
    return TRegIniFile().ReadString(std::string(LayoutKey) + section, name, "?");
  }
  // Constructed with the fixture, before SetUp runs, so SetUp can use its path.
  TTempFolder Folder;
};

// A stored layout brings back each column's grouping, sort and visibility
// together, whatever the columns did since: a column grouped since it was
// stored hidden is hidden again once out of the grouping, and a column
// stored grouping gets its order back without clearing the others' sort.
TEST_F(GroupLayoutTest, GroupingSortAndVisibilityComeBackTogether) {
  Make();
  Col("STREET")->SetGroupIndex(0);
  Col("STREET")->SetSorted(csDown);
  // Stored: STREET groups and sorts down, NAME sorts down, and HOUSE is hidden.
  Col("NAME")->SetSorted(csDown);
  Col("HOUSE")->SetVisible(false);
  const std::string file = Folder.Path() + "/layout.ini";
  Grid->SaveLayoutToIniFile(file);
  Col("STREET")->SetGroupIndex(-1);
  // HOUSE is grouped after the save; the load is expected to ungroup it and hide it again.
  Col("HOUSE")->SetGroupIndex(0);
  // A column stored sorting the records groups now: it leaves the
  // grouping with its sort.
  Col("NAME")->SetGroupIndex(1);
  Grid->LoadLayoutFromIniFile(file);
  EXPECT_EQ(Col("NAME")->GroupIndex(), -1);
  EXPECT_EQ(Col("STREET")->GroupIndex(), 0);
  EXPECT_EQ(Col("HOUSE")->GroupIndex(), -1);
  EXPECT_FALSE(Col("HOUSE")->Visible());
  EXPECT_EQ(Col("STREET")->Sorted(), csDown);
  EXPECT_EQ(Col("NAME")->Sorted(), csDown);
  // Mira's records are 6 4 1 and Lenina's 5 2 under NAME down, with STREET's downward order
  // putting the Null group last.
  EXPECT_EQ(Tree(), "Mira[6 4 1] Lenina[5 2] -[3]");
}

// A grouping column stored hidden stays hidden when the layout comes back
// while edgoNotHideColumn keeps grouping columns shown.
TEST_F(GroupLayoutTest, AGroupingColumnStoredHiddenStaysHidden) {
  Make();
  // Grouping hides HOUSE.
  Col("HOUSE")->SetGroupIndex(0);
  ASSERT_FALSE(Col("HOUSE")->Visible());
  TdxDBGridOptionsCustomize customize = Grid->OptionsCustomize();
  customize.Include(edgoNotHideColumn);
  // This option keeps grouping columns shown from now on, but HOUSE was hidden when it grouped.
  Grid->SetOptionsCustomize(customize);
  const std::string file = Folder.Path() + "/layout.ini";
  Grid->SaveLayoutToIniFile(file);
  // A column read after it takes the first place: the grouping column
  // changes its place when the layout is read.
  Col("AMOUNT")->SetGroupIndex(0);
  ASSERT_EQ(Col("HOUSE")->GroupIndex(), 1);
  Grid->LoadLayoutFromIniFile(file);
  // The load gives HOUSE back index 0 and drops AMOUNT's grouping.
  EXPECT_EQ(Col("HOUSE")->GroupIndex(), 0);
  EXPECT_EQ(Col("AMOUNT")->GroupIndex(), -1);
  EXPECT_FALSE(Col("HOUSE")->Visible());
  EXPECT_TRUE(Col("AMOUNT")->Visible());
}

TEST_F(GroupLayoutTest, GroupingPanelsAndSummaryGroupsComeBackOntoTheGroupsThatExist) {
  Make();
  int handled = 0;
  TdxDBGridSummaryGroup* totals = Grid->SummaryGroups().Add();
  totals->SetName("Totals");
  totals->SetBeginSummaryText("[");
  totals->SetDefaultGroup(true);
  TdxDBGridSummaryItem* amount = totals->SummaryItems().Add();
  amount->SetSummaryField("AMOUNT");
  amount->SetSummaryFormat("0.0");
  amount->SetSummaryType(cstSum);
  // The handler only counts calls; the value is left as it is.
  amount->OnSummary = [&](TObject*, TDataSet*, long double&) { ++handled; };
  // A second group whose single item names HOUSE's column.
  Grid->SummaryGroups().Add()->SummaryItems().Add()->SetColumnName("colHOUSE");
  Col("STREET")->SetGroupIndex(0);
  Col("HOUSE")->SetGroupIndex(1);
  Col("AMOUNT")->SetSummaryFooterType(cstMax);
  Col("AMOUNT")->SetSummaryFooterField("HOUSE");
  Grid->SetShowGroupPanel(true);
  Grid->SetShowSummaryFooter(true);
  // Writes the whole layout under the key, including the summary groups.
  Grid->SaveLayoutToRegistry(LayoutKey);

  // A few stored values are read back directly, under the key names the store uses.
  EXPECT_EQ(Stored("", "ShowGroupPanel"), "1");
  EXPECT_EQ(Stored("", "CountSummaryGroups"), "2");
  EXPECT_EQ(Stored("\\SumGroups\\0", "Defaul"), "1");
  EXPECT_EQ(Stored("\\SumGroups\\1", "CountSummaryItems"), "1");
  EXPECT_EQ(Stored("\\SumGroups\\1\\Items\\0", "ColumnName"), "colHOUSE");
  EXPECT_EQ(Stored("\\SumGroups\\0\\Items\\0", "SummaryType"), "1");

  // Everything changed, then read back.
  Grid->ClearGrouping();
  Grid->SetShowGroupPanel(false);
  Grid->SetShowSummaryFooter(false);
  Col("AMOUNT")->SetSummaryFooterType(cstNone);
  amount->SetSummaryType(cstAvg);
  Grid->SummaryGroups().Items(1)->SummaryItems().Add();
  Grid->SummaryGroups().Add();
  Grid->LoadLayoutFromRegistry(LayoutKey);

  ASSERT_EQ(Grid->GroupColumnCount(), 2);
  EXPECT_EQ(Grid->GroupColumns(0), Col("STREET"));
  EXPECT_EQ(Grid->GroupColumns(1), Col("HOUSE"));
  EXPECT_TRUE(Grid->ShowGroupPanel());
  EXPECT_TRUE(Grid->ShowSummaryFooter());
  EXPECT_EQ(Col("AMOUNT")->SummaryFooterType(), cstMax);
  EXPECT_EQ(Col("AMOUNT")->SummaryFooterField(), "HOUSE");
  ASSERT_EQ(Grid->SummaryGroups().Count(), 2);
  // The load is expected to update the existing group objects in place rather than replace them.
  ASSERT_EQ(Grid->SummaryGroups().Items(0), totals) << "the same group, not a new one";
  EXPECT_EQ(totals->Name(), "Totals");
  EXPECT_EQ(totals->BeginSummaryText(), "[");
  ASSERT_EQ(totals->SummaryItems().Items(0), amount);
  EXPECT_EQ(amount->SummaryType(), cstSum);
  EXPECT_EQ(amount->SummaryFormat(), "0.0");
  // The item added to the second group is removed again, leaving its single stored item.
  EXPECT_EQ(Grid->SummaryGroups().Items(1)->SummaryItems().Count(), 1);

  // The restored grouping totals with the kept handler and format.
  handled = 0;
  Grid->ActiveChanged(true);
  EXPECT_EQ(handled, 6) << "once per record with a number, for each of the two levels";
  // Mira's AMOUNT sum is 10, shown through the stored "0.0" format after the begin text "[".
  EXPECT_EQ(Grid->GetCellText(Grid->Items(2), 0), Local("STREET : Mira [10.0"));
  // The footer shows the maximum of HOUSE, 2.
  EXPECT_EQ(Grid->FooterSummaryText(Col("AMOUNT")->Index()), Local("MAX=2.00"));
}

// No summary groups, and counts of groups or items beyond what the store
// holds (a damaged store; read as counts, they would make two billion).
TEST_F(GroupLayoutTest, ALayoutWithoutSummaryGroupsGivesOneDefaultGroupNamingTheKey) {
  // Each case overwrites one count in a freshly saved layout before loading it.
  const struct {
    const char* Section;
    const char* Name;
    const char* Value;
  } cases[] = {{"", "CountSummaryGroups", "0"},
               {"", "CountSummaryGroups", "2147483647"},
               {"\\SumGroups\\0", "CountSummaryItems", "2147483647"}};
  Make();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + c.Value);
    // Saved afresh each time, so every case starts from an undamaged store.
    Grid->SaveLayoutToRegistry(LayoutKey);
    TRegIniFile().WriteString(std::string(LayoutKey) + c.Section, c.Name, c.Value);
    Grid->LoadLayoutFromRegistry(LayoutKey);
    ASSERT_EQ(Grid->SummaryGroups().Count(), 1);
    EXPECT_TRUE(Grid->SummaryGroups().Items(0)->DefaultGroup());
    ASSERT_EQ(Grid->SummaryGroups().Items(0)->SummaryItems().Count(), 1);
    // The single default group's single item names HOME_ID, the grid's key field.
    EXPECT_EQ(Grid->SummaryGroups().Items(0)->SummaryItems().Items(0)->ColumnName(), "HOME_ID");
  }
}

// Damaged counts in a stored layout: a count the layout cannot hold reads
// as a missing one, and costs no more than what is stored.
struct DamagedLayoutCase {
  const char* Name;
  const char* Section;  // below the layout's key; empty: the group count
  const char* Value;
  int Groups;                           // summary groups after the load
  std::vector<std::string> FirstItems;  // column names of the first group's items
};

class DamagedLayoutTest : public GroupLayoutTest, public ::testing::WithParamInterface<DamagedLayoutCase> {};

// The stored layout has two groups: the first with items on HOUSE and AMOUNT, the second with one
// on STREET.
TEST_P(DamagedLayoutTest, AnImpossibleCountReadsAsAMissingOne) {
  const DamagedLayoutCase& c = GetParam();
  Make();
  TdxDBGridSummaryGroup* first = Grid->SummaryGroups().Add();
  first->SummaryItems().Add()->SetColumnName("colHOUSE");
  first->SummaryItems().Add()->SetColumnName("colAMOUNT");
  Grid->SummaryGroups().Add()->SummaryItems().Add()->SetColumnName("colSTREET");
  Grid->SaveLayoutToRegistry(LayoutKey);
  const std::string section(c.Section);
  // An empty section overwrites the group count at the key. Otherwise the item count is
  // overwritten below the key.
  TRegIniFile().WriteString(LayoutKey + section, section.empty() ? "CountSummaryGroups" : "CountSummaryItems", c.Value);
  Grid->LoadLayoutFromRegistry(LayoutKey);
  ASSERT_EQ(Grid->SummaryGroups().Count(), c.Groups);
  std::vector<std::string> items;
  // Reads the items of the group object created first, whatever position it holds after the load.
  for (int i = 0; i < first->SummaryItems().Count(); ++i) items.push_back(first->SummaryItems().Items(i)->ColumnName());
  EXPECT_EQ(items, c.FirstItems);
}

// Too many groups leaves one group, with `first` keeping its two items. Too many items in group 0
// keeps both groups, with `first` left holding one HOME_ID item. A negative count in group 1
// leaves `first` unchanged.
INSTANTIATE_TEST_SUITE_P(
    Counts, DamagedLayoutTest,
    ::testing::Values(
        DamagedLayoutCase{"GroupsPastTheStoredOnes", "", "3", 1, {"colHOUSE", "colAMOUNT"}},
        DamagedLayoutCase{"ThousandsOfGroups", "", "4000", 1, {"colHOUSE", "colAMOUNT"}},
        DamagedLayoutCase{"LargestGroupCount", "", "2147483647", 1, {"colHOUSE", "colAMOUNT"}},
        DamagedLayoutCase{"ItemsPastTheStoredOnes", "\\SumGroups\\0", "3", 2, {"HOME_ID"}},
        DamagedLayoutCase{"HundredsOfThousandsOfItems", "\\SumGroups\\0", "200000", 2, {"HOME_ID"}},
        DamagedLayoutCase{"NegativeItemCount", "\\SumGroups\\1", "-1", 2, {"colHOUSE", "colAMOUNT"}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
