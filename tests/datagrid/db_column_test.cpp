// Data-aware columns: what they take from their field and what they keep in
// the nodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "datagrid/filter/filter_drop_down.h"
#include "datagrid/filter/grid_filter.h"

#include "framework/gui/graphics/canvas.h"
#include "tests/datagrid/grid_fixture.h"
#include "tests/framework_gui/gui_test_support.h"

namespace {

// One field type with what its column should take from it; VariantType is compared as a raw int
// with FieldVariantType(), KeepsValue with the node's HasValue flag.
struct FieldCase {
  const char* Name;
  TFieldType Type;
  int Size;
  Variant Value;
  int VariantType;
  bool KeepsValue;
  TAlignment Alignment;
};

class ColumnField : public GridTest, public ::testing::WithParamInterface<FieldCase> {};

// VALUE is added after the fixture's fields, so the row gives those three values and then the
// case's value; the column is made after MakeGrid and needs Reload to bind to its field and fill
// the nodes.
TEST_P(ColumnField, TakesTypeAlignmentAndValueFromItsField) {
  const FieldCase& field = GetParam();
  Data->FieldDefs().Add("VALUE", field.Type, field.Size, false);
  Data->Open();
  std::vector<Variant> row{Variant(1), Variant("Name"), Variant(2), field.Value};
  Data->AppendRecord(row);
  Data->First();
  MakeGrid(DirectoryOptions());
  auto* column = Grid->CreateColumn<TdxDBGridMaskColumn>(Form.get());
  column->SetFieldName("VALUE");
  Grid->Reload();
  ASSERT_NE(column->Field(), nullptr);
  EXPECT_EQ(column->FieldVariantType(), field.VariantType);
  EXPECT_EQ(column->Alignment(), field.Alignment);
  const auto* node = static_cast<TdxDBGridNode*>(Grid->Items(0));
  const TdxDBNodeValue value = node->ValueRecord(column->Index());
  // Whether or not the node keeps a copy of the value, the cell's text must equal the field's
  // DisplayText.
  EXPECT_EQ((value.Flags & TdxDBNodeValue::HasValue) != 0, field.KeepsValue);
  EXPECT_EQ(Grid->GetCellText(node, column->Index()), column->Field()->DisplayText());
  // The kept variant is compared only when one is kept and it is not Null.
  if (field.KeepsValue && !field.Value.IsNull()) {
    EXPECT_EQ(Grid->GetCellVariant(node, column->Index()), field.Value);
  }
}

// In these cases a string or memo cell with text keeps nothing but keeps a Null when the field is
// Null (NullString, NullMemo), while number and boolean cells keep their value.
INSTANTIATE_TEST_SUITE_P(
    Fields, ColumnField,
    ::testing::Values(FieldCase{"Integer", ftInteger, 0, Variant(42), 3, true, taRightJustify},
                      FieldCase{"Smallint", ftSmallint, 0, Variant(7), 2, true, taRightJustify},
                      FieldCase{"Float", ftFloat, 0, Variant(2.5), 5, true, taRightJustify},
                      FieldCase{"Boolean", ftBoolean, 0, Variant(true), 256, true, taLeftJustify},
                      FieldCase{"String", ftString, 20, Variant("text"), 256, false, taLeftJustify},
                      FieldCase{"NullString", ftString, 20, Variant::Null(), 256, true, taLeftJustify},
                      FieldCase{"Largeint", ftLargeint, 0, Variant(std::int64_t{1} << 62), 20, true,
                                taRightJustify},
                      // A memo's text names its type; a Null one keeps its Null.
                      FieldCase{"Memo", ftMemo, 0, Variant("notes"), 256, false, taLeftJustify},
                      FieldCase{"NullMemo", ftMemo, 0, Variant::Null(), 256, true, taLeftJustify}),
    [](const auto& info) { return std::string(info.param.Name); });

// Every kind of field through what the grid does with its values: the
// order of a header sort and of the group rows, "(Blanks)" and
// "(NonBlanks)", the drop-down's values and a "greater than" condition
// given as a value and as the text a user types. Numbers, dates and 64-bit
// integers order as values (9 before 10, extremes apart), texts by their
// text; a Null is blank whatever its text says (a memo's "(Memo)"), and a
// value shown as an empty text is not.
struct TypeCase {
  const char* Name;
  TFieldType Type;
  int Size;
  std::vector<Variant> Values;  // record n's VALUE is Values[n - 1]
  // The records in ascending order, in runs of equal keys (any order
  // within a run).
  std::vector<std::vector<int>> Sorted;
  // The group rows in order with their records; none when the column may
  // not group.
  std::vector<std::vector<int>> Groups;
  // Records that count as blank, in ascending id order since ShownIds sorts: the Nulls, and for a
  // string column an empty text as well (String's record 2).
  std::vector<int> Blanks;
  // The records whose texts the drop-down lists as values, in its order.
  std::vector<int> Listed;
  // Bounds of VALUE > bound, with the records that pass.
  std::vector<std::pair<Variant, std::vector<int>>> Greater;
  // Before the load: a handler or a format that shows record EmptyShown's
  // value as an empty text.
  std::function<void(TField&)> Prepare = nullptr;
  // 1-based record whose display text must be empty once Prepare ran; 0 means none, and the test's
  // check is then skipped.
  int EmptyShown = 0;
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.Name; }

class FieldTypes : public GridTest, public ::testing::WithParamInterface<TypeCase> {
 protected:
  // The ids of the grid's top-level nodes, sorted so the check ignores the order the grid shows
  // them in.
  std::vector<int> ShownIds() const {
    std::vector<int> ids;
    for (int i = 0; i < Grid->Count(); ++i) ids.push_back(NodeId(Grid->Items(i)));
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  // The dataset opened with one record per value of the case (ids 1..n),
  // its VALUE field prepared; the records' display texts, the dataset left
  // on its first record.
  std::vector<std::string> OpenWithTheValues(const TypeCase& c) {
    Data->FieldDefs().Add("VALUE", c.Type, c.Size, false);
    Data->Open();
    const int count = static_cast<int>(c.Values.size());
    // Record id gets id in the first and third fields; only VALUE differs between records.
    for (int id = 1; id <= count; ++id)
      Data->AppendRecord({Variant(id), Variant("Resident"), Variant(id), c.Values[static_cast<std::size_t>(id - 1)]});
    TField* field = Data->FieldByName("VALUE");
    // Prepare runs after the records are in but before the texts are read, so its handler or
    // format shapes the texts the drop-down check expects.
    if (c.Prepare) c.Prepare(*field);
    std::vector<std::string> texts;
    for (int id = 1; id <= count; ++id) {
      // Records were appended in id order, so record number id is record id and DisplayText reads
      // its VALUE.
      Data->SetRecNo(id);
      texts.push_back(field->DisplayText());
    }
    // Back on the first record, so the grid built next starts at the top.
    Data->First();
    return texts;
  }
};

TEST_P(FieldTypes, SortGroupBlanksDropDownAndConditionsFollowTheValues) {
  const TypeCase& c = GetParam();
  const std::vector<std::string> texts = OpenWithTheValues(c);
  const int count = static_cast<int>(c.Values.size());
  if (c.EmptyShown > 0) {
    ASSERT_EQ(texts[static_cast<std::size_t>(c.EmptyShown - 1)], "");
  }
  MakeGrid(DirectoryOptions());
  TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
  behavior.Include(edgoHeaderButtonClicking);
  Grid->SetOptionsBehavior(behavior);
  auto* column = Grid->CreateColumn<TdxDBGridMaskColumn>(Form.get());
  column->SetFieldName("VALUE");
  for (int i = 0; i < Grid->ColumnCount(); ++i) Grid->Columns(i)->SetWidth(100);
  Grid->Reload();
  ASSERT_EQ(Grid->Count(), count);

  column->SetSorted(csUp);
  std::vector<int> order;
  for (int i = 0; i < Grid->Count(); ++i) order.push_back(NodeId(Grid->Items(i)));
  std::vector<std::vector<int>> runs;
  std::size_t at = 0;
  // The actual order is cut into consecutive slices the sizes of the expected runs, and each slice
  // is sorted, so equal keys may come in any order; min keeps the slices inside order when the
  // grid shows fewer nodes. For String, runs {2,3},{4},{5},{1},{6} accept 3,2,4,5,1,6 as well as
  // 2,3,4,5,1,6.
  for (const std::vector<int>& run : c.Sorted) {
    std::vector<int> got(order.begin() + static_cast<std::ptrdiff_t>(std::min(at, order.size())),
                         order.begin() + static_cast<std::ptrdiff_t>(std::min(at + run.size(), order.size())));
    std::sort(got.begin(), got.end());
    runs.push_back(got);
    at += run.size();
  }
  EXPECT_EQ(runs, c.Sorted) << "sorted " << ::testing::PrintToString(order);

  TdxDBGridFilter& filter = Grid->Filter();
  // false shows only the blanks, true only the others; ClearAll then drops the condition before
  // the drop-down is checked.
  filter.ApplyBlanks(column, false);
  EXPECT_EQ(ShownIds(), c.Blanks) << "(Blanks)";
  filter.ApplyBlanks(column, true);
  std::vector<int> nonBlanks;
  // The NonBlanks are the ids 1..count missing from Blanks, already ascending.
  for (int id = 1; id <= count; ++id)
    if (std::find(c.Blanks.begin(), c.Blanks.end(), id) == c.Blanks.end()) nonBlanks.push_back(id);
  EXPECT_EQ(ShownIds(), nonBlanks) << "(NonBlanks)";
  filter.ClearAll();

  // Opens the column's filter drop-down, copies its lines and closes it again before comparing.
  Grid->DropDownFilter(column);
  ASSERT_TRUE(Grid->FilterDropDownOpen());
  std::vector<std::string> items;
  for (int i = 0; i < Grid->FilterDropDown()->Count(); ++i) items.push_back(Grid->FilterDropDown()->Items().Strings(i));
  Grid->FilterDropDown()->CloseUp(false);
  // The two fixed entries, the blank entries only when the case has blanks, then the display texts
  // of Listed; texts rather than values are listed, so IntegerShownEmpty's record 1 gives an empty
  // line.
  std::vector<std::string> want{"(All)", "(Custom...)"};
  if (!c.Blanks.empty()) want.insert(want.end(), {"(Blanks)", "(NonBlanks)"});
  for (const int id : c.Listed) want.push_back(texts[static_cast<std::size_t>(id - 1)]);
  EXPECT_EQ(items, want) << "the drop-down";

  for (const auto& [bound, passing] : c.Greater) {
    // Each bound is tried as itself and as its VarToStr text, and the text must still compare by
    // the field's type: for Smallint, "5" must pass 9, 10, 30 and 100, which a text comparison
    // would not give for 10, 30 and 100.
    for (const Variant& value : {bound, Variant(VarToStr(bound))}) {
      SCOPED_TRACE("VALUE > " + VarToStr(value) + (value.StringPtr() != nullptr ? " as text" : ""));
      // Adds one leaf, VALUE > value, to the filter's criteria; FilterChanged then applies it to
      // the grid.
      filter.Criteria().AddColumnItem(nullptr, column, false, VarToStr(value), value, ocGreater);
      Grid->FilterChanged();
      EXPECT_EQ(ShownIds(), passing);
      filter.ClearAll();
    }
  }
  // Every condition was cleared, so all records are shown again before grouping.
  ASSERT_EQ(Grid->Count(), count);

  column->SetGroupIndex(0);
  // A case with no Groups expects the column to refuse grouping and keep GroupIndex -1.
  if (c.Groups.empty()) {
    EXPECT_EQ(column->GroupIndex(), -1) << "a blob does not group";
    return;
  }
  // Grouped, the top-level nodes are the group rows, each holding its records as children.
  ASSERT_EQ(Grid->Count(), static_cast<int>(c.Groups.size()));
  for (int g = 0; g < Grid->Count(); ++g) {
    SCOPED_TRACE("group " + std::to_string(g));
    const auto* group = static_cast<const TdxDBGridNode*>(Grid->Items(g));
    std::vector<int> ids;
    for (int i = 0; i < group->Count(); ++i) ids.push_back(NodeId(group->Items(i)));
    std::sort(ids.begin(), ids.end());
    const std::vector<int>& records = c.Groups[static_cast<std::size_t>(g)];
    EXPECT_EQ(ids, records);
    // An empty text groups with the Nulls.
    Variant value = c.Values[static_cast<std::size_t>(records.front() - 1)];
    if (value.StringPtr() != nullptr && value.StringPtr()->empty()) value = Variant::Null();
    // A Null group value must come from a Null or empty-text record; any other group value must
    // equal the value of the group's first record.
    EXPECT_TRUE(group->GroupValue().IsNull() ? value.IsNull() : !value.IsNull() && group->GroupValue() == value)
        << VarToStr(group->GroupValue());
  }
}

// The record mode switched both ways, and the options that reload, while a
// condition on VALUE filters, VALUE sorts, a footer counts and then VALUE
// groups: only the nodes a reload makes are filtered, sorted, grouped and
// totalled (the record window's nodes hold no values).
TEST_P(FieldTypes, SwitchingTheRecordModeWorksOnTheNodesTheReloadMakes) {
  const TypeCase& c = GetParam();
  const std::vector<std::string> texts = OpenWithTheValues(c);
  const int count = static_cast<int>(c.Values.size());
  MakeGrid(RecordWindowOptions());
  auto* column = Grid->CreateColumn<TdxDBGridMaskColumn>(Form.get());
  column->SetFieldName("VALUE");
  // A count footer on the first column lets each load-all stage check how many records passed.
  Grid->DBColumn(0)->SetSummaryFooterType(cstCount);
  Grid->SetShowSummaryFooter(true);
  Grid->Reload();
  std::vector<int> passing;
  // A value of the column, as the drop-down applies it.
  const auto chosen = std::find_if(c.Values.begin(), c.Values.end(), [](const Variant& v) {
    return !v.IsNull() && !(v.StringPtr() != nullptr && v.StringPtr()->empty());
  });
  // Filters one of three ways, in this order: by the chosen value when the column can group, by
  // the first greater-than bound, otherwise by NonBlanks (Memo and Blob); passing holds the ids
  // that should remain.
  if (!c.Groups.empty() && chosen != c.Values.end()) {
    const Variant value = *chosen;
    for (int id = 1; id <= count; ++id)
      if (!c.Values[static_cast<std::size_t>(id - 1)].IsNull() &&
          c.Values[static_cast<std::size_t>(id - 1)] == value)
        passing.push_back(id);
    Grid->Filter().ApplyValue(column, value, texts[static_cast<std::size_t>(chosen - c.Values.begin())]);
  } else if (!c.Greater.empty()) {
    Grid->Filter().Criteria().AddColumnItem(nullptr, column, false, VarToStr(c.Greater[0].first),
                                            c.Greater[0].first, ocGreater);
    passing = c.Greater[0].second;
  } else {
    Grid->Filter().ApplyBlanks(column, true);
    for (int id = 1; id <= count; ++id)
      if (std::find(c.Blanks.begin(), c.Blanks.end(), id) == c.Blanks.end()) passing.push_back(id);
  }
  Grid->FilterChanged();
  // Follows the nodes from FirstNode via GetNext and keeps the childless ones, the record rows,
  // each of which must carry a record key.
  const auto leaves = [&] {
    std::vector<int> ids;
    for (TdxTreeListNode* node = Grid->FirstNode(); node != nullptr; node = node->GetNext())
      if (node->Count() == 0) {
        EXPECT_FALSE(static_cast<const TdxDBGridNode*>(node)->Key().IsEmpty()) << "a row without its record";
        ids.push_back(NodeId(node));
      }
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  // Nothing more is checked in buffer mode; otherwise every top-level node is expanded so grouped
  // records become reachable, then a load-all grid must show exactly the passing records and count
  // them in the footer, while a partial load shows every record.
  const auto expectLoaded = [&](const std::string& when) {
    SCOPED_TRACE(when);
    Grid->CheckInvariants();
    if (Grid->IsBufferMode()) return;
    for (int i = 0; i < Grid->Count(); ++i) Grid->Items(i)->Expand(true);
    // The grid filters loaded records only; the partial window shows them
    // all (here the whole table).
    if (Grid->IsLoadAllMode()) {
      EXPECT_EQ(leaves(), passing);
      EXPECT_EQ(Grid->FooterSummaryText(0), std::to_string(passing.size()));
    } else {
      EXPECT_EQ(static_cast<int>(leaves().size()), count);
    }
  };
  struct TSwitch {
    const char* Name;
    TdxDBGridOptionDB Option;
    bool On;
  };
  // Each option is switched on and off, some more than once and over one another, and the list
  // ends with load-all off.
  const TSwitch switches[] = {
      {"load all on", edgoLoadAllRecords, true},      {"smart refresh on", edgoSmartRefresh, true},
      {"load all off", edgoLoadAllRecords, false},    {"partial on", edgoPartialLoad, true},
      {"smart reload on", edgoSmartReload, true},     {"load all on over partial", edgoLoadAllRecords, true},
      {"partial on again", edgoPartialLoad, true},    {"load all off again", edgoLoadAllRecords, false},
      {"smart refresh off", edgoSmartRefresh, false}, {"bookmarks off", edgoUseBookmarks, false},
      {"partial off", edgoPartialLoad, false},        {"load all on last", edgoLoadAllRecords, true},
      {"navigation off", edgoCanNavigation, false},   {"navigation on", edgoCanNavigation, true},
      {"bookmarks on", edgoUseBookmarks, true},       {"load all off last", edgoLoadAllRecords, false},
  };
  // The whole list runs three times: with the filter only, then with a sort added at the first
  // load-all moment, then with VALUE grouped as well when the column allows it.
  for (const char* stage : {"filtered", "sorted", "grouped"}) {
    SCOPED_TRACE(stage);
    for (const TSwitch& change : switches) {
      TdxDBGridOptionsDB options = Grid->OptionsDB();
      if (change.On)
        options.Include(change.Option);
      else
        options.Exclude(change.Option);
      ASSERT_NO_THROW(Grid->SetOptionsDB(options)) << change.Name;
      expectLoaded(change.Name);
      // The sort is requested only while all records are loaded, and only once.
      if (std::string(stage) == "sorted" && Grid->IsLoadAllMode() && column->Sorted() == csNone)
        column->SetSorted(csUp);
    }
    if (std::string(stage) == "sorted" && !c.Groups.empty()) column->SetGroupIndex(0);
  }
  // Back into the record window from the grouping, the filter still set.
  ASSERT_NO_THROW(column->SetGroupIndex(-1));
  EXPECT_TRUE(Grid->IsBufferMode());
  Grid->CheckInvariants();
}

// Shorthands for the tables: N a Null, Money a currency from its scaled integer, Day a date from
// its serial number.
const Variant N = Variant::Null();
Variant Money(std::int64_t scaled) { return Variant(TCurrency{scaled}); }
Variant Day(double serial) { return Variant::FromDate(serial); }
const std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();
const std::int64_t Min64 = std::numeric_limits<std::int64_t>::min();

// Smallint, for one: 9, 10, 100, 2, -5, 30 and Null sort as 7 (Null), 5, 4, 1, 2, 6, 3, by number
// rather than text; only record 7 is blank, the drop-down lists 5, 4, 1, 2, 6, 3 and VALUE > 5
// passes records 1, 2, 3 and 6. String shows texts ordering as text: "a10" before "a9".
INSTANTIATE_TEST_SUITE_P(
    Types, FieldTypes,
    ::testing::Values(
        TypeCase{"Boolean", ftBoolean, 0, {Variant(true), N, Variant(false), Variant(true)},
                 {{2}, {3}, {1, 4}}, {{2}, {3}, {1, 4}}, {2}, {3, 1}, {{Variant(false), {1, 4}}}},
        TypeCase{"Smallint", ftSmallint, 0,
                 {Variant(std::int16_t{9}), Variant(std::int16_t{10}), Variant(std::int16_t{100}),
                  Variant(std::int16_t{2}), Variant(std::int16_t{-5}), Variant(std::int16_t{30}), N},
                 {{7}, {5}, {4}, {1}, {2}, {6}, {3}}, {{7}, {5}, {4}, {1}, {2}, {6}, {3}}, {7},
                 {5, 4, 1, 2, 6, 3}, {{Variant(5), {1, 2, 3, 6}}}},
        TypeCase{"Word", ftWord, 0, {Variant(9), Variant(10), Variant(100), Variant(2), Variant(0), Variant(65535), N},
                 {{7}, {5}, {4}, {1}, {2}, {3}, {6}}, {{7}, {5}, {4}, {1}, {2}, {3}, {6}}, {7},
                 {5, 4, 1, 2, 3, 6}, {{Variant(5), {1, 2, 3, 6}}}},
        TypeCase{"Integer", ftInteger, 0,
                 {Variant(9), Variant(10), Variant(100), Variant(2), Variant(-5), Variant(30), N,
                  Variant(std::numeric_limits<int>::max()), Variant(std::numeric_limits<int>::min())},
                 {{7}, {9}, {5}, {4}, {1}, {2}, {6}, {3}, {8}}, {{7}, {9}, {5}, {4}, {1}, {2}, {6}, {3}, {8}}, {7},
                 {9, 5, 4, 1, 2, 6, 3, 8}, {{Variant(5), {1, 2, 3, 6, 8}}}},
        TypeCase{"Largeint", ftLargeint, 0,
                 {Variant(std::int64_t{9}), Variant(std::int64_t{10}), Variant(std::int64_t{100}),
                  Variant(std::int64_t{2}), Variant(std::int64_t{-5}), Variant(std::int64_t{30}), N,
                  Variant(Max64), Variant(Min64), Variant(Max64 - 1)},
                 {{7}, {9}, {5}, {4}, {1}, {2}, {6}, {3}, {10}, {8}},
                 {{7}, {9}, {5}, {4}, {1}, {2}, {6}, {3}, {10}, {8}}, {7}, {9, 5, 4, 1, 2, 6, 3, 10, 8},
                 {{Variant(std::int64_t{5}), {1, 2, 3, 6, 8, 10}}, {Variant(Max64 - 1), {8}},
                  {Variant(Min64), {1, 2, 3, 4, 5, 6, 8, 10}}}},
        TypeCase{"AutoInc", ftAutoInc, 0, {Variant(9), Variant(10), Variant(100), Variant(2), Variant(-5), N},
                 {{6}, {5}, {4}, {1}, {2}, {3}}, {{6}, {5}, {4}, {1}, {2}, {3}}, {6}, {5, 4, 1, 2, 3},
                 {{Variant(5), {1, 2, 3}}}},
        TypeCase{"Float", ftFloat, 0,
                 {Variant(2.5), Variant(-1.0), Variant(10.0), Variant(9.75), N, Variant(1e300), Variant(-0.5)},
                 {{5}, {2}, {7}, {1}, {4}, {3}, {6}}, {{5}, {2}, {7}, {1}, {4}, {3}, {6}}, {5},
                 {2, 7, 1, 4, 3, 6}, {{Variant(2.5), {3, 4, 6}}, {Variant(-1.0), {1, 3, 4, 6, 7}}}},
        TypeCase{"Currency", ftCurrency, 0, {Money(123400), Money(-50000), Money(1000000), Money(99900), N},
                 {{5}, {2}, {4}, {1}, {3}}, {{5}, {2}, {4}, {1}, {3}}, {5}, {2, 4, 1, 3},
                 {{Money(100000), {1, 3}}}},
        TypeCase{"BCD", ftBCD, 4, {Money(123400), Money(-50000), Money(1000000), Money(99900), N},
                 {{5}, {2}, {4}, {1}, {3}}, {{5}, {2}, {4}, {1}, {3}}, {5}, {2, 4, 1, 3},
                 {{Money(100000), {1, 3}}}},
        TypeCase{"Date", ftDate, 0, {Day(45000), Day(44000), N, Day(45500), Day(700)},
                 {{3}, {5}, {2}, {1}, {4}}, {{3}, {5}, {2}, {1}, {4}}, {3}, {5, 2, 1, 4},
                 {{Day(44500), {1, 4}}}},
        TypeCase{"Time", ftTime, 0, {Day(0.25), Day(0.75), N, Day(0.5)}, {{3}, {1}, {4}, {2}},
                 {{3}, {1}, {4}, {2}}, {3}, {1, 4, 2}, {{Day(0.375), {2, 4}}}},
        TypeCase{"DateTime", ftDateTime, 0, {Day(45000.5), Day(45000.25), N, Day(44999.75)},
                 {{3}, {4}, {2}, {1}}, {{3}, {4}, {2}, {1}}, {3}, {4, 2, 1}, {{Day(45000.375), {1}}}},
        TypeCase{"String", ftString, 10, {Variant("b"), Variant(""), N, Variant("a10"), Variant("a9"), Variant("c")},
                 {{2, 3}, {4}, {5}, {1}, {6}}, {{2, 3}, {4}, {5}, {1}, {6}}, {2, 3}, {4, 5, 1, 6},
                 {{Variant("a9"), {1, 6}}}},
        TypeCase{"FixedChar", ftFixedChar, 3, {Variant("b"), N, Variant("a10"), Variant("a9"), Variant("c")},
                 {{2}, {3}, {4}, {1}, {5}}, {{2}, {3}, {4}, {1}, {5}}, {2}, {3, 4, 1, 5},
                 {{Variant("a9"), {1, 5}}}},
        TypeCase{"Memo", ftMemo, 0, {Variant("notes"), N, Variant("more"), N}, {{2, 4}, {1, 3}}, {}, {2, 4}, {}, {}},
        TypeCase{"Blob", ftBlob, 0, {N, Variant(std::string("\x01\x02", 2)), N}, {{1, 3}, {2}}, {}, {1, 3}, {}, {}},
        // Shown as an empty text, a value is still no blank.
        TypeCase{"IntegerShownEmpty", ftInteger, 0, {Variant(0), Variant(5), N, Variant(-3)}, {{3}, {4}, {1}, {2}},
                 {{3}, {4}, {1}, {2}}, {3}, {4, 1, 2}, {{Variant(-1), {1, 2}}},
                 [](TField& field) {
                   // Shows 0 as an empty text; record 1 still holds 0, so it sorts between -3 and
                   // 5, passes VALUE > -1 and is no blank.
                   field.OnGetText = [](TField* sender, std::string& text, bool) {
                     text = sender->AsInteger() == 0 ? std::string() : sender->AsString();
                   };
                 },
                 1},
        TypeCase{"StringShownEmpty", ftString, 10, {Variant("x"), Variant("hidden"), N, Variant("a")},
                 {{2, 3}, {4}, {1}}, {{3}, {4}, {2}, {1}}, {3}, {4, 2, 1}, {{Variant("b"), {1, 2}}},
                 [](TField& field) {
                   // The header sort orders this column by its shown text, so record 2 sorts with
                   // the Null; grouping and VALUE > "b" go by the kept value "hidden", which
                   // groups between "a" and "x" and passes with "x".
                   field.OnGetText = [](TField* sender, std::string& text, bool) {
                     text = sender->AsString() == "hidden" ? std::string() : sender->AsString();
                   };
                 },
                 2},
        TypeCase{"FloatFormattedEmpty", ftFloat, 0, {Variant(0.0), Variant(2.0), N, Variant(-1.0)},
                 {{3}, {4}, {1}, {2}}, {{3}, {4}, {1}, {2}}, {3}, {4, 1, 2}, {{Variant(0.5), {2}}},
                 [](TField& field) { static_cast<TFloatField&>(field).SetDisplayFormat("#"); }, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// Totals of a 64-bit integer column are exact at its extremes, loaded and
// made again from the nodes: no value goes through a double.
TEST_F(GridTest, SixtyFourBitTotalsStayExactLoadedAndRecomputed) {
  Data->FieldDefs().Add("VALUE", ftLargeint, 0, false);
  Data->Open();
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  // The Null record is skipped by all three totals; max - 2 plus 1 plus 1 is exactly max, which a
  // double's 53-bit mantissa could not hold.
  const std::vector<Variant> values{Variant(max - 2), Variant(std::int64_t{1}), Variant::Null(), Variant(std::int64_t{1})};
  for (int id = 1; id <= 4; ++id) Data->AppendRecord({Variant(id), Variant("R"), Variant(id), values[static_cast<std::size_t>(id - 1)]});
  Data->First();
  MakeGrid(DirectoryOptions());
  const TdxSummaryType types[] = {cstSum, cstMin, cstMax};
  for (const TdxSummaryType type : types) {
    auto* column = Grid->CreateColumn<TdxDBGridColumn>(Form.get());
    column->SetFieldName("VALUE");
    column->SetSummaryFooterType(type);
  }
  const long double want[] = {static_cast<long double>(max), 1.0L, static_cast<long double>(max - 2)};
  for (const bool recomputed : {false, true}) {
    SCOPED_TRACE(recomputed ? "recomputed" : "loaded");
    if (recomputed)
      Grid->RecalcSummaries();
    else
      Grid->Reload();
    // Footer indices 3 to 5 are the three columns created here, after the three columns MakeGrid
    // gives the grid (see KeptCells), in Sum, Min, Max order.
    for (int t = 0; t < 3; ++t) EXPECT_EQ(Grid->FooterSummaryValue(3 + t), want[t]) << t;
  }
}

// A column bound to another field keeps values as the new field's kind
// asks, not as the field it was loaded from before; a text handler given
// to a string field after a load makes the next load keep its values.
struct RebindCase {
  const char* From;
  const char* To;
  bool TextHandler;  // given to the new field before the second load
  bool KeepsValue;
};

class ColumnRebind : public GridTest, public ::testing::WithParamInterface<RebindCase> {};

TEST_P(ColumnRebind, KeptValuesFollowTheFieldBoundNow) {
  const RebindCase& c = GetParam();
  Fill(3);
  MakeGrid(DirectoryOptions());
  auto* column = Grid->CreateColumn<TdxDBGridColumn>(Form.get());
  column->SetFieldName(c.From);
  Grid->Reload();
  // Rebinding alone leaves the nodes as loaded from From; the second Reload must keep values as
  // the To field's kind asks.
  column->SetFieldName(c.To);
  if (c.TextHandler)
    column->Field()->OnGetText = [](TField* field, std::string& text, bool) { text = "<" + field->AsString() + ">"; };
  Grid->Reload();
  ASSERT_EQ(Grid->Count(), 3);
  // The grid must not follow the dataset while its records are visited.
  TDisableControlsScope controls(*Data);
  for (int i = 0; i < Grid->Count(); ++i) {
    const auto* node = static_cast<const TdxDBGridNode*>(Grid->Items(i));
    EXPECT_EQ(node->HeldValue(column->Index()).has_value(), c.KeepsValue) << i;
    // Nothing sorts, so row i is record i + 1; moving there lets DisplayText be read for the
    // comparison.
    Data->SetRecNo(i + 1);
    EXPECT_EQ(Grid->GetCellText(node, column->Index()), column->Field()->DisplayText()) << i;
  }
}

// PHONE to NAME keeps nothing, NAME to PHONE keeps values, and a text handler on NAME makes it
// keep values whether or not the column was bound elsewhere before.
INSTANTIATE_TEST_SUITE_P(Fields, ColumnRebind,
                         ::testing::Values(RebindCase{"PHONE", "NAME", false, false},
                                           RebindCase{"NAME", "PHONE", false, true},
                                           RebindCase{"NAME", "NAME", true, true},
                                           RebindCase{"PHONE", "NAME", true, true}),
                         [](const auto& info) {
                           return std::string(info.param.From) + "To" + info.param.To +
                                  (info.param.TextHandler ? "WithHandler" : "");
                         });

// A loaded row keeps a Null beside the empty text of a text column and of
// a number column alike, numbers as themselves, texts not at all; a
// dropped column takes its kept value away and the later ones move down.
struct KeptCellCase {
  const char* Name;
  int Dropped;  // column dropped from the node after the load; -1: none
};

class KeptCells : public GridTest, public ::testing::WithParamInterface<KeptCellCase> {};

TEST_P(KeptCells, NullsNumbersAndTextsAreKeptAsTheirKindAsks) {
  const KeptCellCase& c = GetParam();
  Data->Open();
  // Record 1 has all three fields set, record 2 Nulls in NAME and PHONE.
  Data->AppendRecord({Variant(1), Variant("Resident 1"), Variant(200001)});
  Data->AppendRecord({Variant(2), Variant::Null(), Variant::Null()});
  Data->First();
  MakeGrid(DirectoryOptions());
  ASSERT_EQ(Grid->Count(), 2);
  // Per row and column (HOME_ID, NAME, PHONE): "" nothing kept, "null",
  // or the number kept.
  std::vector<std::vector<std::string>> expected = {{"1", "", "200001"}, {"2", "null", "null"}};
  for (int row = 0; row < 2; ++row) {
    auto* node = static_cast<TdxDBGridNode*>(Grid->Items(row));
    std::vector<std::string> cells = expected[static_cast<std::size_t>(row)];
    if (c.Dropped >= 0) {
      // Dropping a column takes its entry out of the node, so the expected cells shift left the
      // same way.
      node->DropColumn(c.Dropped);
      cells.erase(cells.begin() + c.Dropped);
    }
    for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      const std::optional<Variant> held = node->HeldValue(column);
      const std::string& want = cells[static_cast<std::size_t>(column)];
      const TdxDBNodeValue record = node->ValueRecord(column);
      EXPECT_EQ((record.Flags & TdxDBNodeValue::HasValue) != 0, !want.empty());
      if (want.empty()) {
        EXPECT_FALSE(held.has_value());
      } else if (want == "null") {
        ASSERT_TRUE(held.has_value());
        EXPECT_TRUE(held->IsNull());
        EXPECT_TRUE(record.Value.IsNull());
        EXPECT_EQ(node->Text(column), "");
      } else {
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(held->AsString(), want);
        EXPECT_EQ(node->Text(column), want);
      }
    }
    // One past the last column holds nothing, after a drop as well.
    EXPECT_FALSE(node->HeldValue(static_cast<int>(cells.size())).has_value());
  }
  // A stored value replaces a kept Null; nothing stored forgets it.
  auto* node = static_cast<TdxDBGridNode*>(Grid->Items(1));
  const int last = c.Dropped >= 0 ? 1 : 2;  // the last column, a kept Null in this row
  TdxDBNodeValue value;
  value.Flags = TdxDBNodeValue::HasValue;
  value.Value = Variant(7);
  // Storing a value with HasValue replaces the kept Null; an empty TdxDBNodeValue, with no
  // HasValue flag, then clears it.
  node->SetValueRecord(last, value);
  ASSERT_TRUE(node->HeldValue(last).has_value());
  EXPECT_EQ(node->HeldValue(last)->AsInteger(), 7);
  node->SetValueRecord(last, TdxDBNodeValue());
  EXPECT_FALSE(node->HeldValue(last).has_value());
}

INSTANTIATE_TEST_SUITE_P(Drops, KeptCells,
                         ::testing::Values(KeptCellCase{"NoneDropped", -1}, KeptCellCase{"FirstDropped", 0},
                                           KeptCellCase{"TextDropped", 1}, KeptCellCase{"LastDropped", 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GridTest, UnboundColumnIsEmptyReadOnlyAndLeavesItsDefaultsAlone) {
  Fill(3);
  MakeGrid(DirectoryOptions());
  auto* column = Grid->CreateColumn<TdxDBGridMaskColumn>(Form.get());
  // A name the dataset lacks leaves Field() null; the caption falls back to the name, and the
  // column stays editable, unlimited in length and empty in every cell.
  column->SetFieldName("MISSING");
  Grid->Reload();
  EXPECT_EQ(column->Field(), nullptr);
  EXPECT_EQ(column->Caption(), "MISSING");
  EXPECT_FALSE(column->ReadOnly());
  EXPECT_EQ(column->MaxLength(), 0);
  EXPECT_EQ(Grid->GetCellText(Grid->Items(0), column->Index()), "");
  // The bound NAME column reports MaxLength 40, and changes made later to its field's read-only
  // flag and label show through at once.
  auto* name = static_cast<TdxDBGridMaskColumn*>(Grid->Columns(1));
  EXPECT_EQ(name->MaxLength(), 40);
  Data->FieldByName("NAME")->SetReadOnly(true);
  Data->FieldByName("NAME")->SetDisplayLabel("Resident");
  EXPECT_TRUE(name->ReadOnly());
  EXPECT_EQ(name->Caption(), "Resident");
}

TEST_F(GridTest, GroupingAndSummarySettingsKeepTheirRules) {
  Fill(2);
  MakeGrid(DirectoryOptions());
  auto* column = static_cast<TdxDBGridMaskColumn*>(Grid->Columns(0));
  // A GroupIndex below -1 reads back as -1.
  column->SetGroupIndex(-2);
  EXPECT_EQ(column->GroupIndex(), -1);
  // A SortBySummary request made with no summary reads false, yet reads true once a Sum summary is
  // set; after None and then Count it reads false again.
  column->SetSortBySummary(true);
  EXPECT_FALSE(column->SortBySummary());
  column->SetSummaryType(cstSum);
  EXPECT_TRUE(column->SortBySummary());
  column->SetSummaryType(cstNone);
  column->SetSummaryType(cstCount);
  EXPECT_FALSE(column->SortBySummary());
}

TEST_F(GridTest, MaskColumnFollowsTheFieldsMaskUntilItHasItsOwn) {
  Fill(2);
  // The column reports the field's mask while it has none of its own, so IsEditMaskStored is
  // false; a mask of its own is stored, and RestoreDefaults goes back to the field's.
  Data->FieldByName("PHONE")->SetEditMask("999-999;0;_");
  MakeGrid(DirectoryOptions());
  auto* phone = static_cast<TdxDBGridMaskColumn*>(Grid->Columns(2));
  EXPECT_EQ(phone->EditMask(), "999-999;0;_");
  EXPECT_FALSE(phone->IsEditMaskStored());
  phone->SetEditMask("99-99-99;0;_");
  EXPECT_TRUE(phone->IsEditMaskStored());
  phone->RestoreDefaults();
  EXPECT_EQ(phone->EditMask(), "999-999;0;_");
  EXPECT_FALSE(phone->IsEditMaskStored());
}

TEST_F(GridTest, DefaultWidthOfABoundColumnCountsDisplayDigits) {
  Fill(2);
  MakeGrid(DirectoryOptions());
  Data->FieldByName("PHONE")->SetDisplayWidth(10);
  auto* column = Grid->CreateColumn<TdxDBGridColumn>(Form.get());
  column->SetFieldName("PHONE");
  TCanvas canvas;
  canvas.Font().Assign(&Grid->Font());
  // The expected default is the wider of ten "0"s plus 4 in the grid font and the caption plus 6
  // in the header font, but at least MinWidth; DisplayWidth is set before the column is made.
  const int digits = canvas.TextWidth("0") * 10 + 4;
  canvas.Font().Assign(&Grid->HeaderFont());
  const int caption = canvas.TextWidth("PHONE") + 6;
  EXPECT_EQ(column->Width(), std::max(std::max(digits, caption), column->MinWidth()));
}

}  // namespace

namespace {

// How often each drawing handler of a cell, a header and a summary footer
// cell ran during one paint.
struct DrawCounts {
  int ColumnCell = 0, TreeListCell = 0, GridBefore = 0;
  int ColumnHeader = 0, TreeListHeader = 0;
  int ColumnFooter = 0, TreeListFooter = 0;
};

TEST_F(GridTest, AColumnsOwnDrawingComesFirstAndItsDoneSkipsTheRest) {
  Fill(3);
  MakeGrid(DirectoryOptions());
  Grid->SetShowSummaryFooter(true);
  auto* name = static_cast<TdxDBTreeListColumn*>(Grid->Columns(1));
  auto* phone = static_cast<TdxDBTreeListColumn*>(Grid->Columns(2));
  phone->SetSummaryFooterType(cstSum);
  DrawCounts counts;
  bool done = false;
  Grid->OnCustomDraw = [&](TObject* sender, TCanvas*, const TRect&, TdxTreeListNode*, TdxTreeListColumn*, bool, bool,
                           bool, std::string&, TColor&, TFont*, TAlignment&, bool&) {
    EXPECT_EQ(sender, Grid);
    ++counts.GridBefore;
  };
  name->OnCustomDraw = [&](TObject* sender, TCanvas*, const TRect&, TdxTreeListNode*, TdxTreeListColumn* column,
                           std::string& text, TFont*, TColor&, bool, bool, bool& cellDone) {
    EXPECT_EQ(sender, name);
    EXPECT_EQ(column, name);
    EXPECT_FALSE(text.empty());
    ++counts.ColumnCell;
    // One shared done flag lets the loop below set the cell, header and footer results together.
    cellDone = done;
  };
  name->OnCustomDrawCell = [&](TObject*, TCanvas*, const TRect&, TdxTreeListNode*, TdxTreeListColumn*, bool, bool,
                               bool, std::string&, TColor&, TFont*, TAlignment&, bool&) { ++counts.TreeListCell; };
  name->OnCustomDrawHeader = [&](TObject*, TCanvas*, const TRect&, TdxTreeListColumn*, std::string& text, TFont*,
                                 TColor&, bool& headerDone) {
    EXPECT_EQ(text, "NAME");
    ++counts.ColumnHeader;
    headerDone = done;
  };
  name->OnCustomDrawColumnHeader = [&](TObject*, TdxTreeListColumn*, TCanvas*, const TRect&, std::string&, TColor&,
                                       TFont*, TAlignment&, TdxTreeListColumnSort&, bool&) { ++counts.TreeListHeader; };
  phone->OnDrawSummaryFooter = [&](TObject* sender, TCanvas*, const TRect&, std::string&, TFont*, TColor&,
                                   TAlignment&, bool& footerDone) {
    EXPECT_EQ(sender, phone);
    ++counts.ColumnFooter;
    footerDone = done;
  };
  Grid->OnCustomDrawFooter = [&](TObject*, TCanvas*, const TRect&, TdxTreeListNode*, TdxTreeListColumn* column,
                                 std::string&, TColor&, TFont*, TAlignment&, bool&) {
    if (column == phone) ++counts.TreeListFooter;
  };
  // With the column's done flag left false, the other cell, header and footer handlers run as
  // well; set true, they stop running while the column's handlers and the grid's OnCustomDraw
  // still run.
  for (const bool columnDone : {false, true}) {
    SCOPED_TRACE(columnDone);
    done = columnDone;
    counts = {};
    // Invalidate followed by grab forces a full paint, so each handler runs for the three rows,
    // the one NAME header and the one PHONE footer cell.
    Grid->Invalidate();
    WindowOf(*Grid)->grab();
    EXPECT_EQ(counts.ColumnCell, 3);
    EXPECT_EQ(counts.TreeListCell, columnDone ? 0 : 3);
    EXPECT_GE(counts.GridBefore, 3) << "the grid's own event runs for every cell";
    EXPECT_EQ(counts.ColumnHeader, 1);
    EXPECT_EQ(counts.TreeListHeader, columnDone ? 0 : 1);
    EXPECT_EQ(counts.ColumnFooter, 1);
    EXPECT_EQ(counts.TreeListFooter, columnDone ? 0 : 1);
  }
}

}  // namespace

namespace {

// A column moved to another place in the column list (by the program, or
// by a header drag, which ends in the same move) takes its cells and its
// footer total with it, in every way the grid loads records: what a row
// shows under a header is the header's field, before and after a reload.
struct MoveCase {
  const char* Name;
  TdxDBGridOptionsDB Options;
  bool Grouped;
  void (*Move)(TdxDBGrid& grid);
  bool Filtered = false;  // the records the filter hides are moved too
};

class ColumnMove : public GridTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ColumnMove, CellsAndFooterTotalsFollowTheColumn) {
  const MoveCase& c = GetParam();
  Fill(4);
  MakeGrid(c.Options);
  Grid->SetShowSummaryFooter(true);
  Grid->DBColumn(0)->SetSummaryFooterType(cstCount);
  Grid->DBColumn(2)->SetSummaryFooterType(cstSum);
  if (c.Grouped) {
    auto* group = Grid->CreateColumn<TdxDBGridMaskColumn>(Form.get());
    group->SetFieldName("PHONE");
    group->SetGroupIndex(0);
  }
  // The filter hides all but Resident 2 during the move and is cleared afterwards, so the check
  // reaches records that were hidden when the column moved.
  if (c.Filtered) Grid->Filter().ApplyValue(Grid->DBColumn(1), Variant("Resident 2"), "Resident 2");
  c.Move(*Grid);
  if (c.Filtered) Grid->Filter().ClearAll();
  // For each column and record row, finds the row's HOME_ID cell wherever that column now sits,
  // then expects the id, "Resident " and the id, or 200000 plus the id.
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int i = 0; i < Grid->ColumnCount(); ++i) {
      const TdxDBTreeListColumn* column = Grid->DBColumn(i);
      for (TdxTreeListNode* node = Grid->FirstNode(); node != nullptr; node = node->GetNext()) {
        if (node->Count() > 0) continue;
        int id = 0;
        for (int k = 0; k < Grid->ColumnCount(); ++k)
          if (Grid->DBColumn(k)->FieldName() == "HOME_ID") id = std::stoi(Grid->GetCellText(node, k));
        const std::string want = column->FieldName() == "HOME_ID" ? std::to_string(id)
                                 : column->FieldName() == "NAME" ? "Resident " + std::to_string(id)
                                                                 : std::to_string(200000 + id);
        EXPECT_EQ(Grid->GetCellText(node, i), want) << column->FieldName() << " of record " << id;
      }
      // Totals are checked only with all records loaded and on ungrouped columns, and they follow
      // the field, not the position: a count of 4 for HOME_ID, otherwise the PHONE sum 200001 +
      // 200002 + 200003 + 200004 = 800010.
      if (Grid->IsLoadAllMode() && column->SummaryFooterType() != cstNone && column->GroupIndex() < 0) {
        EXPECT_EQ(Grid->FooterSummaryValue(i), column->FieldName() == "HOME_ID" ? 4.0L : 4 * 200000.0L + 10)
            << column->FieldName();
      }
    }
  };
  check("moved");
  Grid->Reload();
  check("reloaded");
}

// Column 3 exists only in the grouped cases, where it is the added PHONE column that groups.
const MoveCase MoveCases[] = {
    {"LoadAllFirstToLast", GridTest::DirectoryOptions(), false, [](TdxDBGrid& g) { g.DBColumn(0)->SetIndex(2); }},
    {"LoadAllLastToFirst", GridTest::DirectoryOptions(), false, [](TdxDBGrid& g) { g.DBColumn(2)->SetIndex(0); }},
    {"LoadAllColIndex", GridTest::DirectoryOptions(), false, [](TdxDBGrid& g) { g.DBColumn(0)->SetColIndex(1); }},
    {"Grouped", GridTest::DirectoryOptions(), true, [](TdxDBGrid& g) { g.DBColumn(2)->SetIndex(1); }},
    {"GroupingColumnMoved", GridTest::DirectoryOptions(), true, [](TdxDBGrid& g) { g.DBColumn(3)->SetIndex(0); }},
    {"FilteredOutRecords", GridTest::DirectoryOptions(), false, [](TdxDBGrid& g) { g.DBColumn(0)->SetIndex(2); },
     true},
    {"FilteredOutGroupedRecords", GridTest::DirectoryOptions(), true, [](TdxDBGrid& g) { g.DBColumn(3)->SetIndex(1); },
     true},
    {"RecordWindow", GridTest::RecordWindowOptions(), false, [](TdxDBGrid& g) { g.DBColumn(0)->SetIndex(2); }},
    {"Partial", GridTest::PartialOptions(), false, [](TdxDBGrid& g) { g.DBColumn(2)->SetIndex(0); }},
};

INSTANTIATE_TEST_SUITE_P(Moves, ColumnMove, ::testing::ValuesIn(MoveCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
