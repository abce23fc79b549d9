// The grid's rows, group rows and totals after records leave the dataset
// (deleted by the program, appended and deleted, deleted with Ctrl+Delete),
// over every way the grid loads records; and a record inserted inside a
// group, which takes that group's values.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "datagrid/grid/db_grid.h"
#include "tests/datagrid/grid_fixture.h"
#include "tests/support/city_lookup.h"
#include "datagrid/filter/grid_filter.h"

namespace {

void ExpandAll(TdxDBGrid& grid) {
  for (int i = 0; i < grid.Count(); ++i) grid.Items(i)->Expand(true);
}

// How the grid loads records: the three OptionsDB choices that change it.
// The column of G (grouping when asked, with its own total when given one)
// and a footer total, then the grid loaded again.
TdxDBGridMaskColumn* AddGroupColumn(TdxDBGrid& grid, TComponent* owner, int footerColumn, TdxSummaryType footer,
                                    bool grouped, TdxSummaryType groupTotal = cstNone) {
  auto* g = grid.CreateColumn<TdxDBGridMaskColumn>(owner);
  g->SetFieldName("G");
  if (groupTotal != cstNone) g->SetSummaryType(groupTotal);
  grid.DBColumn(footerColumn)->SetSummaryFooterType(footer);
  grid.SetShowSummaryFooter(true);
  grid.ActiveChanged(true);
  if (grouped) g->SetGroupIndex(0);
  return g;
}

struct TLoadWay {
  bool Smart, LoadAll, Bookmarks;
};

std::string LoadWayName(const TLoadWay& way) {
  return std::string(way.Smart ? "Smart" : "Reload") + (way.LoadAll ? "LoadAll" : "Window") +
         (way.Bookmarks ? "Bookmarks" : "Keys");
}

void PrintTo(const TLoadWay& way, std::ostream* out) { *out << LoadWayName(way); }

std::vector<TLoadWay> AllLoadWays() {
  std::vector<TLoadWay> ways;
  for (bool smart : {false, true})
    for (bool loadAll : {false, true})
      for (bool bookmarks : {false, true}) ways.push_back({smart, loadAll, bookmarks});
  return ways;
}

TdxDBGridOptionsDB OptionsFor(const TLoadWay& way) {
  TdxDBGridOptionsDB options = {edgoCanNavigation, edgoCanDelete, edgoCanInsert, edgoConfirmDelete};
  if (way.Smart) options.Include(edgoSmartRefresh);
  if (way.LoadAll) options.Include(edgoLoadAllRecords);
  if (way.Bookmarks) options.Include(edgoUseBookmarks);
  return options;
}

enum TDeleteWay { dwProgram, dwAppendedThenDeleted, dwCtrlDelete };

constexpr const char* DeleteWayNames[] = {"Program", "AppendedThenDeleted", "CtrlDelete"};

// A case's name: its load way, flat or grouped, and the way named in names.
template <class Case, std::size_t N>
std::string WayCaseName(const Case& param, const char* const (&names)[N]) {
  return LoadWayName(std::get<0>(param)) + (std::get<1>(param) ? "Grouped" : "Flat") +
         names[static_cast<std::size_t>(std::get<2>(param))];
}

using TDeleteCase = std::tuple<TLoadWay, bool /*grouped*/, TDeleteWay>;

// Six records: HOME_ID 1..6, NAME "Resident <id>", G = HOME_ID mod 2; the
// HOME_ID column counts the records in the footer, the G column in each
// group row.
class SixRecordsTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    Scope = std::make_unique<TMessageDialogScope>(Dialogs);
    Data->FieldDefs().Add("G", ftInteger, 0, false);
    Data->Open();
    for (int id = 1; id <= 6; ++id) Append(id);
    Data->First();
  }
  void TearDown() override {
    Scope.reset();
    GridTest::TearDown();
  }
  void Append(int id) {
    Data->AppendRecord(
        {Variant(id), Variant("Resident " + std::to_string(id)), Variant(200000 + id), Variant(id % 2)});
  }
  // Group rows as "G<value>[ids]", records by id, in tree order.
  std::string Tree() const { return TreeText("G"); }
  TdxTreeListNode* RowOf(int id) const {
    for (TdxTreeListNode* node = Grid->FirstNode(); node != nullptr; node = node->GetNext())
      if (node->Count() == 0 && NodeId(node) == id) return node;
    return nullptr;
  }
  std::map<int, std::string> Names() {
    std::map<int, std::string> names;
    TDisableControlsScope controls(*Data);
    const TBookmark saved = Data->GetBookmark();
    for (Data->First(); !Data->Eof(); Data->Next()) names[CurrentId()] = Data->FieldByName("NAME")->AsString();
    if (!saved.empty() && Data->BookmarkValid(saved)) Data->GotoBookmark(saved);
    return names;
  }

  TAnsweringDialogService Dialogs;
  std::unique_ptr<TMessageDialogScope> Scope;
};

class DeletedRecordTest : public SixRecordsTest, public ::testing::WithParamInterface<TDeleteCase> {};

TEST_P(DeletedRecordTest, LeavesItsRowItsGroupAndEveryTotal) {
  const auto& [way, grouped, deleteWay] = GetParam();
  MakeGrid(OptionsFor(way));
  AddGroupColumn(*Grid, Form.get(), 0, cstCount, grouped, cstCount);
  const bool recordWindow = !way.LoadAll && !grouped;
  ExpandAll(*Grid);

  int deleted = 3;
  if (deleteWay == dwAppendedThenDeleted) {
    deleted = 7;
    Data->Append();
    Data->FieldByName("HOME_ID")->SetAsInteger(7);
    Data->FieldByName("NAME")->SetAsString("Resident 7");
    Data->FieldByName("G")->SetAsInteger(1);
    Data->Post();
    ExpandAll(*Grid);
    ASSERT_NE(RowOf(7), nullptr) << "the appended record has its row";
    Data->Delete();
  } else if (deleteWay == dwProgram) {
    ASSERT_TRUE(Data->Locate("HOME_ID", Variant(3), {}));
    Data->Delete();
  } else {
    ASSERT_NE(RowOf(3), nullptr);
    Grid->SetFocusedNodeAndColumn(RowOf(3), 0, true);
    ASSERT_EQ(CurrentId(), 3);
    Dialogs.Answer(mrOk);
    TKey key = VK_DELETE;
    Grid->KeyDown(key, {ssCtrl});
  }
  ExpandAll(*Grid);
  Grid->CheckInvariants();
  const int left = deleted == 3 ? 5 : 6;
  EXPECT_EQ(RowOf(deleted), nullptr) << "the deleted record's row is gone";
  if (grouped) {
    EXPECT_EQ(Tree(), deleted == 3 ? "G0[2 4 6] G1[1 5]" : "G0[2 4 6] G1[1 3 5]");
  } else {
    EXPECT_EQ(VisibleIds(), deleted == 3 ? std::vector<int>({1, 2, 4, 5, 6}) : std::vector<int>({1, 2, 3, 4, 5, 6}));
  }
  if (!recordWindow) {
    EXPECT_EQ(Grid->FooterSummaryText(0), std::to_string(left));
    EXPECT_EQ(Grid->RecordCount(), left);
  }
  if (grouped) {
    EXPECT_EQ(Grid->GroupSummaryText(Grid->Items(1)), deleted == 3 ? "(COUNT=2) " : "(COUNT=3) ");
  }
  EXPECT_EQ(FocusedId(), CurrentId()) << "the focused row is the current record";

  // An edit typed into a row goes to the record that row shows.
  std::vector<int> shown;
  for (TdxTreeListNode* node = Grid->FirstNode(); node != nullptr; node = node->GetNext())
    if (node->Count() == 0) shown.push_back(NodeId(node));
  for (int id : shown) {
    TdxTreeListNode* row = RowOf(id);
    ASSERT_NE(row, nullptr);
    Grid->SetFocusedNodeAndColumn(row, 1, true);
    Grid->SetFocusedColumnIndex(1);
    Grid->ShowEditor();
    if (Grid->InplaceEditor() == nullptr) continue;  // refused: nothing written anywhere
    Grid->SetEditingText("EDITED " + std::to_string(id));
    Grid->CloseEditor();
    if (Data->State() == dsEdit) Data->Post();
  }
  for (const auto& [id, name] : Names()) {
    const bool edited = name.rfind("EDITED ", 0) == 0;
    if (edited) {
      EXPECT_EQ(name, "EDITED " + std::to_string(id)) << "record " << id << " got another row's edit";
    }
  }
  Grid->CheckInvariants();
}

INSTANTIATE_TEST_SUITE_P(Ways, DeletedRecordTest,
                         ::testing::Combine(::testing::ValuesIn(AllLoadWays()), ::testing::Bool(),
                                            ::testing::Values(dwProgram, dwAppendedThenDeleted, dwCtrlDelete)),
                         [](const auto& info) { return WayCaseName(info.param, DeleteWayNames); });

// Records leaving or entering the dataset by its own filter: a posted edit
// the filter no longer takes, and the filter changed and the dataset
// refreshed (to as many records, or fewer). The grid shows the records the
// dataset holds, under smart refresh too, with the totals over them.
enum TLeaveWay { lwEditedOut, lwFilterSwapped, lwFilterNarrowed, lwCurrentSwappedOut };

constexpr const char* LeaveWayNames[] = {"EditedOut", "FilterSwapped", "FilterNarrowed", "CurrentSwappedOut"};

using TLeaveCase = std::tuple<TLoadWay, bool /*grouped*/, TLeaveWay>;

class DataSetFilterTest : public SixRecordsTest, public ::testing::WithParamInterface<TLeaveCase> {
 protected:
  // Which records the dataset's filter takes: 0 all but NAME "Out",
  // 1 all but 2 and 5 (then 1 and 4 instead, or 1, 4 and 6, or 3 and 5).
  int Rule = 0;
};

TEST_P(DataSetFilterTest, TheGridShowsTheRecordsTheDataSetHolds) {
  const TLoadWay way = std::get<0>(GetParam());
  const bool grouped = std::get<1>(GetParam());
  const TLeaveWay leaveWay = std::get<2>(GetParam());
  Rule = leaveWay == lwEditedOut ? 0 : 1;
  Data->OnFilterRecord = [this](TDataSet*, bool& accept) {
    const int id = Data->FieldByName("HOME_ID")->AsInteger();
    switch (Rule) {
      case 0: accept = Data->FieldByName("NAME")->AsString() != "Out"; break;
      case 1: accept = id != 2 && id != 5; break;
      case 2: accept = id != 1 && id != 4; break;
      case 4: accept = id != 3 && id != 5; break;
      default: accept = id != 1 && id != 4 && id != 6; break;
    }
  };
  Data->SetFiltered(true);
  MakeGrid(OptionsFor(way));
  AddGroupColumn(*Grid, Form.get(), 0, cstCount, grouped);
  const bool recordWindow = !way.LoadAll && !grouped;
  ExpandAll(*Grid);
  // The dataset stands inside, away from both ends: where a smart refresh
  // reads only the current record.
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(3), {}));

  std::vector<int> expected;
  switch (leaveWay) {
    case lwEditedOut:
      Data->Edit();
      Data->FieldByName("NAME")->SetAsString("Out");
      Data->Post();
      expected = {1, 2, 4, 5, 6};
      break;
    case lwFilterSwapped:
      Rule = 2;
      Data->Refresh();
      expected = {2, 3, 5, 6};
      break;
    case lwFilterNarrowed:
      Rule = 3;
      Data->Refresh();
      expected = {2, 3, 5};
      break;
    case lwCurrentSwappedOut:
      // The current record goes, another comes: as many records as before.
      Rule = 4;
      Data->Refresh();
      expected = {1, 2, 4, 6};
      break;
  }
  ExpandAll(*Grid);
  Grid->CheckInvariants();
  std::vector<int> shown;
  for (TdxTreeListNode* node = Grid->FirstNode(); node != nullptr; node = node->GetNext())
    if (node->Count() == 0) shown.push_back(NodeId(node));
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, expected);
  if (!recordWindow) {
    EXPECT_EQ(Grid->RecordCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(Grid->FooterSummaryText(0), std::to_string(expected.size()));
  }
  EXPECT_EQ(FocusedId(), CurrentId()) << "the focused row is the current record";
}

INSTANTIATE_TEST_SUITE_P(Ways, DataSetFilterTest,
                         ::testing::Combine(::testing::ValuesIn(AllLoadWays()), ::testing::Bool(),
                                            ::testing::Values(lwEditedOut, lwFilterSwapped, lwFilterNarrowed, lwCurrentSwappedOut)),
                         [](const auto& info) { return WayCaseName(info.param, LeaveWayNames); });

// What a user repeats in a smart-refresh grid over a dataset filtering by
// itself (a post of the current record, steps to the next record) tests
// the filter for the records it touches, not for every record the dataset
// holds; the grid's rows and totals follow all the same.
enum TRepeatedStep { rsPost, rsNext };

using TRepeatedCase = std::tuple<bool /*grouped*/, TRepeatedStep>;

class RepeatedStepTest : public GridTest, public ::testing::WithParamInterface<TRepeatedCase> {};

TEST_P(RepeatedStepTest, TestsTheFilterOnlyForTheRecordsItTouches) {
  const auto [grouped, step] = GetParam();
  constexpr int kRecords = 300;
  Data->FieldDefs().Add("G", ftInteger, 0, false);
  Data->Open();
  for (int id = 1; id <= kRecords; ++id)
    Data->AppendRecord({Variant(id), Variant("Resident " + std::to_string(id)), Variant(200000 + id), Variant(id % 3)});
  int tests = 0;
  Data->OnFilterRecord = [&](TDataSet*, bool& accept) {
    ++tests;
    accept = Data->FieldByName("HOME_ID")->AsInteger() % 10 != 0;
  };
  Data->SetFiltered(true);
  TdxDBGridOptionsDB options = DirectoryOptions();
  options.Include(edgoSmartRefresh);
  MakeGrid(options);
  AddGroupColumn(*Grid, Form.get(), 2, cstSum, grouped);
  ExpandAll(*Grid);
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(151), {}));
  int expectedId = 151;
  long double phones = 0;
  for (int id = 1; id <= kRecords; ++id)
    if (id % 10 != 0) phones += 200000 + id;

  tests = 0;
  switch (step) {
    case rsPost:
      Data->Edit();
      Data->FieldByName("PHONE")->SetAsInteger(1);
      Data->Post();
      phones += 1 - 200151;
      break;
    case rsNext:
      for (int i = 0; i < 5; ++i) Data->Next();
      expectedId = 156;
      break;
  }
  EXPECT_LT(tests, kRecords / 10) << "filter tests for one step";
  Grid->CheckInvariants();
  EXPECT_EQ(Grid->RecordCount(), kRecords - kRecords / 10);
  EXPECT_EQ(Grid->FooterSummaryValue(2), phones);
  EXPECT_EQ(CurrentId(), expectedId);
  EXPECT_EQ(FocusedId(), expectedId) << "the focused row is the current record";
}

INSTANTIATE_TEST_SUITE_P(Steps, RepeatedStepTest, ::testing::Combine(::testing::Bool(), ::testing::Values(rsPost, rsNext)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Grouped" : "Flat") +
                                  (std::get<1>(info.param) == rsPost ? "Post" : "Next");
                         });

// Over a dataset without a filter of its own, a refresh and a program's
// locate of the record the dataset stands on re-read that record: the
// smart-refresh grid keeps its rows, reading no record but that one again.
enum TStandingStep { stRefresh, stLocateSame };

using TStandingCase = std::tuple<bool /*grouped*/, TStandingStep>;

class StandingStepTest : public GridTest, public ::testing::WithParamInterface<TStandingCase> {};

TEST_P(StandingStepTest, KeepsTheRows) {
  const auto [grouped, step] = GetParam();
  Fill(200);
  TdxDBGridOptionsDB options = DirectoryOptions();
  options.Include(edgoSmartRefresh);
  MakeGrid(options);
  if (grouped) Grid->DBColumn(1)->SetGroupIndex(0);
  ExpandAll(*Grid);
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(120), {}));
  int reloads = 0;
  Grid->OnClearNodeData = [&](TObject*) { ++reloads; };
  switch (step) {
    case stRefresh:
      Data->Refresh();
      break;
    case stLocateSame:
      ASSERT_TRUE(Data->Locate("HOME_ID", Variant(120), {}));
      break;
  }
  EXPECT_EQ(reloads, 0);
  Grid->CheckInvariants();
  EXPECT_EQ(Grid->RecordCount(), 200);
  EXPECT_EQ(CurrentId(), 120);
  EXPECT_EQ(FocusedId(), 120) << "the focused row is the current record";
}

INSTANTIATE_TEST_SUITE_P(Steps, StandingStepTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(stRefresh, stLocateSame)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Grouped" : "Flat") +
                                  (std::get<1>(info.param) == stRefresh ? "Refresh" : "LocateSame");
                         });

// A program moves the dataset onto a record the filter hides; the focused
// row, selected and deleted, is the row's own record, never the hidden one.
TEST_F(GridTest, ASelectedRowIsItsOwnRecordWhileTheDataSetStandsOnAHiddenOne) {
  TAnsweringDialogService dialogs;
  TMessageDialogScope scope(dialogs);
  Fill(6);
  MakeGrid(DirectoryOptions());
  TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
  behavior.Include(edgoMultiSelect);
  Grid->SetOptionsBehavior(behavior);
  Grid->Filter().ApplyValue(Grid->DBColumn(0), Variant(4), "4");
  ASSERT_EQ(VisibleIds(), std::vector<int>({4}));
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(2), {}));
  ASSERT_EQ(FocusedId(), 4) << "the hidden record has no row to focus";
  Grid->ClearSelection();
  Grid->SetNodeSelected(Grid->FocusedNode(), true);
  TKey key = VK_DELETE;
  Grid->KeyDown(key, {ssCtrl});
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_EQ(dialogs.Requests()[0].Text, "Delete all selected records?");
  EXPECT_TRUE(Data->Lookup("HOME_ID", Variant(4), "HOME_ID").IsNull()) << "the selected row's record is gone";
  EXPECT_FALSE(Data->Lookup("HOME_ID", Variant(2), "HOME_ID").IsNull()) << "the hidden record stays";
  Grid->CheckInvariants();
}

// A record inserted inside a group receives the group's values, level by
// level, and stays in that group once posted. People live in cities 1
// "Tulvo", 2 "Kelvorsk" and 3 "Third", on streets; the grid groups by the
// street (a plain field), the city's title (a lookup field) or its code
// (the lookup's key field).
struct TInsertCase {
  const char* Name;
  std::vector<const char*> Grouping;  // field names, top level first
  bool Smart;
  bool FocusGroupRow;
};

void PrintTo(const TInsertCase& c, std::ostream* out) { *out << c.Name; }

class InsertIntoGroupTest : public ::testing::TestWithParam<TInsertCase> {
 protected:
  void SetUp() override {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 600, 600);
    Form->Show();
    Lookup.Cities.AppendRecord({Variant(3), Variant("Third")});
    auto* street = new TStringField(&Lookup.People);
    street->SetFieldName("STREET");
    street->SetSize(20);
    street->SetDataSet(&Lookup.People);
    Lookup.People.FieldDefs().Add("STREET", ftString, 20);
    Lookup.People.Open();
    const struct {
      int Id, City;
      const char* Street;
    } people[] = {{1, 1, "Mira"}, {2, 2, "Lenina"}, {3, 3, "Sadovaya"}, {4, 1, "Lenina"}, {5, 3, "Mira"}};
    for (const auto& p : people) {
      Lookup.People.Append();
      Lookup.People.FieldByName("ID")->SetAsInteger(p.Id);
      Lookup.People.FieldByName("CITY")->SetAsInteger(p.City);
      Lookup.People.FieldByName("STREET")->SetAsString(p.Street);
      Lookup.People.Post();
    }
    Lookup.People.First();
    Source.SetDataSet(&Lookup.People);
  }
  void TearDown() override {
    Form.reset();
  }

  std::unique_ptr<TForm> Form;
  TCityLookup Lookup;
  TDataSource Source{nullptr};
  TdxDBGrid* Grid = nullptr;
};

TEST_P(InsertIntoGroupTest, TheNewRecordTakesTheGroupsValues) {
  const TInsertCase& c = GetParam();
  Grid = new TdxDBGrid(Form.get());
  Grid->SetParent(Form.get());
  Grid->SetBounds(0, 0, 500, 400);
  TdxDBGridOptionsDB options = {edgoCanNavigation, edgoCanInsert, edgoLoadAllRecords, edgoUseBookmarks};
  if (c.Smart) options.Include(edgoSmartRefresh);
  Grid->SetOptionsDB(options);
  for (const char* name : {"ID", "CITY", "CITY_TITLE", "STREET"})
    Grid->CreateColumn<TdxDBGridMaskColumn>(Form.get())->SetFieldName(name);
  Grid->SetKeyField("ID");
  Grid->SetDataSource(&Source);
  const auto column = [&](const std::string& field) {
    for (int i = 0; i < Grid->ColumnCount(); ++i)
      if (Grid->DBColumn(i)->FieldName() == field) return Grid->DBColumn(i);
    return static_cast<TdxDBTreeListColumn*>(nullptr);
  };
  for (std::size_t level = 0; level < c.Grouping.size(); ++level)
    column(c.Grouping[level])->SetGroupIndex(static_cast<int>(level));
  ExpandAll(*Grid);
  // Person 5 lives in Third, on Mira: the deepest group row of that path.
  ASSERT_TRUE(Lookup.People.Locate("ID", Variant(5), {}));
  TdxTreeListNode* row = Grid->FocusedNode();
  ASSERT_NE(row, nullptr);
  if (c.FocusGroupRow) {
    Grid->SetFocusedNodeAndColumn(row->Parent(), 0, true);
  }
  const int before = row->Parent()->Count();
  bool byStreet = false, byCity = false;
  for (const char* field : c.Grouping) (std::string(field) == "STREET" ? byStreet : byCity) = true;
  TKey key = VK_INSERT;
  Grid->KeyDown(key, {});
  ASSERT_EQ(Lookup.People.State(), dsInsert);
  EXPECT_EQ(Lookup.People.FieldByName("CITY")->AsString(), byCity ? "3" : "");
  EXPECT_EQ(Lookup.People.FieldByName("STREET")->AsString(), byStreet ? "Mira" : "");
  Lookup.People.FieldByName("ID")->SetAsInteger(6);
  Lookup.People.Post();
  ExpandAll(*Grid);
  Grid->CheckInvariants();
  const auto rowOf = [&](const std::string& id) -> TdxTreeListNode* {
    for (TdxTreeListNode* node = Grid->FirstNode(); node != nullptr; node = node->GetNext())
      if (node->Count() == 0 && Grid->GetCellText(node, 0) == id) return node;
    return nullptr;
  };
  TdxTreeListNode* inserted = rowOf("6");
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(Grid->FocusedNode(), inserted);
  // The posted record stands under the group rows of Person 5.
  EXPECT_EQ(rowOf("5")->Parent(), inserted->Parent());
  EXPECT_EQ(inserted->Parent()->Count(), before + 1);
  ASSERT_TRUE(Lookup.People.Locate("ID", Variant(6), {}));
  if (byCity) {
    EXPECT_EQ(Lookup.People.FieldByName("CITY_TITLE")->AsString(), "Third");
  }
}

// Grouped by the city's title and then by its code, the row of "no title"
// holds people of an unknown city (4) and of none (Null): inserted under
// the code's Null row, the record takes that Null, not the key the title's
// row found first.
TEST_F(InsertIntoGroupTest, TheDeeperGroupsValueStandsForAFieldTwoLevelsWrite) {
  for (const auto& [id, city] : {std::pair{6, Variant(4)}, std::pair{7, Variant::Null()}}) {
    Lookup.People.Append();
    Lookup.People.FieldByName("ID")->SetAsInteger(id);
    Lookup.People.FieldByName("CITY")->SetValue(city);
    Lookup.People.Post();
  }
  Grid = new TdxDBGrid(Form.get());
  Grid->SetParent(Form.get());
  Grid->SetBounds(0, 0, 500, 400);
  Grid->SetOptionsDB({edgoCanNavigation, edgoCanInsert, edgoLoadAllRecords, edgoUseBookmarks, edgoSmartRefresh});
  for (const char* name : {"ID", "CITY", "CITY_TITLE", "STREET"})
    Grid->CreateColumn<TdxDBGridMaskColumn>(Form.get())->SetFieldName(name);
  Grid->SetKeyField("ID");
  Grid->SetDataSource(&Source);
  Grid->DBColumn(2)->SetGroupIndex(0);
  Grid->DBColumn(1)->SetGroupIndex(1);
  ExpandAll(*Grid);
  ASSERT_TRUE(Lookup.People.Locate("ID", Variant(7), {}));
  TdxTreeListNode* row = Grid->FocusedNode();
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(Grid->GetCellText(row, 0), "7");
  const TdxDBNodeValue title = static_cast<TdxDBGridNode*>(row->Parent()->Parent())->ValueRecord(2);
  ASSERT_EQ(VarToStr(title.LookupKey), "4") << "the title's row holds the unknown city's key";
  TKey key = VK_INSERT;
  Grid->KeyDown(key, {});
  ASSERT_EQ(Lookup.People.State(), dsInsert);
  EXPECT_TRUE(Lookup.People.FieldByName("CITY")->IsNull());
  Lookup.People.FieldByName("ID")->SetAsInteger(8);
  Lookup.People.Post();
  EXPECT_EQ(Grid->FocusedNode()->Parent(), row->Parent()) << "beside person 7";
  Grid->CheckInvariants();
}

INSTANTIATE_TEST_SUITE_P(
    Groupings, InsertIntoGroupTest,
    ::testing::Values(TInsertCase{"ByPlainField", {"STREET"}, false, false},
                      TInsertCase{"ByPlainFieldSmart", {"STREET"}, true, false},
                      TInsertCase{"ByLookupField", {"CITY_TITLE"}, false, false},
                      TInsertCase{"ByLookupFieldSmart", {"CITY_TITLE"}, true, false},
                      TInsertCase{"ByLookupFieldFromGroupRow", {"CITY_TITLE"}, true, true},
                      TInsertCase{"ByKeyField", {"CITY"}, false, false},
                      TInsertCase{"ByKeyFieldSmart", {"CITY"}, true, true},
                      TInsertCase{"ByLookupAndStreet", {"CITY_TITLE", "STREET"}, false, false},
                      TInsertCase{"ByLookupAndStreetSmart", {"CITY_TITLE", "STREET"}, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
