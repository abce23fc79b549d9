// Filtering in the data-aware grid over the in-memory dataset: the header
// drop-down's items and what choosing each does to the rows, the criteria
// bound to columns, the expression handed to the dataset, and the status
// panel.

#include "datagrid/filter/grid_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "datagrid/filter/filter_drop_down.h"
#include "datagrid/filter/filter_program.h"
#include "framework/core/text/format_settings.h"
#include "framework/gui/standard/std_controls.h"
#include "tests/datagrid/grid_fixture.h"
#include "tests/support/city_lookup.h"
#include "tests/support/window_input.h"

namespace {

// Returns the middle of a rectangle using integer division, so Left 10 and Right 21 give 15. The
// mouse tests aim presses and releases at this point so they land inside a button or a list item
// rather than on its edge.
TPoint Center(const TRect& r) { return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

// Builds on the shared grid fixture with the steps these tests repeat: filling NAME values, making
// a grid whose header filter buttons respond to clicks, reading and accepting drop-down items, and
// listing the ids of the shown rows.
class FilterTest : public GridTest {
 protected:
  // Rows 1..8, NAME by `names` (nullptr: Null), PHONE 200000 + id.
  void FillNames(const std::vector<const char*>& names) {
    // The dataset has to be open before records can be appended. Each test then appends its rows
    // before it makes the grid.
    Data->Open();
    int id = 0;
    for (const char* name : names) {
      ++id;
      // Row ids follow the position in `names`, counting from 1. For example, the third name gets
      // HOME_ID 3 and PHONE 200003. A nullptr becomes a Null NAME, while "" stays an empty text;
      // the (Blanks) case below treats both as blank.
      Data->AppendRecord(
          {Variant(id), name == nullptr ? Variant::Null() : Variant(name), Variant(200000 + id)});
    }
    // Moves back to the first record so the grid starts with the dataset on id 1. The focus tests
    // depend on this starting point.
    Data->First();
  }
  // Directory options are the load-all mode, in which the drop-down builds its values from the
  // rows the grid holds.
  TdxDBGrid* MakeFilterGrid() {
    MakeGrid(DirectoryOptions());
    // The behavior options are a value. Adding edgoHeaderButtonClicking to the copy has no effect
    // until the copy is written back through SetOptionsBehavior.
    TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
    behavior.Include(edgoHeaderButtonClicking);
    Grid->SetOptionsBehavior(behavior);
    return Grid;
  }
  TdxDBTreeListColumn* Column(int index) const {
    return dynamic_cast<TdxDBTreeListColumn*>(Grid->Columns(index));
  }
  // Returns an empty list when the grid has no drop-down list yet, because the nullptr check sits
  // in the loop condition.
  std::vector<std::string> DropDownItems() const {
    std::vector<std::string> items;
    const TdxDBGridFilterPopupListBox* list = Grid->FilterDropDown();
    for (int i = 0; list != nullptr && i < list->Count(); ++i) items.push_back(list->Items().Strings(i));
    return items;
  }
  // Opens the column's drop-down and accepts the item with this text.
  void Choose(int column, const std::string& text) {
    // Opens the column's drop-down through the grid, just as a header button click does.
    Grid->DropDownFilter(Column(column));
    ASSERT_TRUE(Grid->FilterDropDownOpen());
    const std::vector<std::string> items = DropDownItems();
    const auto it = std::find(items.begin(), items.end(), text);
    // A missing item prints the whole list. Because this ASSERT fails inside a void helper, it
    // only leaves Choose, and the calling test goes on.
    ASSERT_NE(it, items.end()) << text << " among " << ::testing::PrintToString(items);
    // The item's position in the list becomes its index, so "Pine" in [(All), (Custom...),
    // (Blanks), (NonBlanks), Ash, Birch, Oak, Pine] is index 7.
    Grid->FilterDropDown()->SetItemIndex(static_cast<int>(it - items.begin()));
    // Return accepts the selected item, which applies its condition and closes the list.
    TKey key = VK_RETURN;
    Grid->FilterDropDown()->KeyDown(key, {});
    EXPECT_FALSE(Grid->FilterDropDownOpen());
  }
  // Walks only the grid's top-level items, in display order. Rows the filter hides are not
  // counted, so the result is exactly what the user sees.
  std::vector<int> AllIds() const {
    std::vector<int> ids;
    for (int i = 0; i < Grid->Count(); ++i) ids.push_back(NodeId(Grid->Items(i)));
    return ids;
  }
};

TEST_F(FilterTest, DropDownListsFixedItemsBlanksAndSortedDistinctValues) {
  // The names include a Null and an empty text, to produce the blanks items, and duplicates (Pine,
  // Ash) that must appear once.
  FillNames({"Pine", nullptr, "Ash", "Pine", "", "Oak", "Ash", "Birch"});
  MakeFilterGrid();
  Grid->DropDownFilter(Column(1));
  ASSERT_TRUE(Grid->FilterDropDownOpen());
  // The fixed items come first. The blanks pair follows only because blank rows exist. The
  // distinct values come last, sorted.
  EXPECT_EQ(DropDownItems(), (std::vector<std::string>{"(All)", "(Custom...)", "(Blanks)", "(NonBlanks)",
                                                       "Ash", "Birch", "Oak", "Pine"}));
  // With no filter on the column, the list opens on (All).
  EXPECT_EQ(Grid->FilterDropDown()->ItemIndex(), 0);
  EXPECT_TRUE(Grid->FilterDropDown()->Visible());
  // Escape closes it and changes nothing.
  TKey key = VK_ESCAPE;
  // Escape is sent to the grid, not to the list; the open list still closes.
  Grid->KeyDown(key, {});
  EXPECT_FALSE(Grid->FilterDropDownOpen());
  EXPECT_FALSE(Grid->FilterDropDown()->Visible());
  EXPECT_TRUE(Grid->Filter().IsEmpty());

  // A column without blanks shows no blanks items; numbers sort as numbers.
  Grid->DropDownFilter(Column(2));
  const std::vector<std::string> phones = DropDownItems();
  // PHONE has no blank rows, so its list holds 2 fixed items plus 8 distinct phones, which is 10.
  // The first phone sits at index 2.
  ASSERT_EQ(phones.size(), 10u);
  EXPECT_EQ(phones[2], "200001");
  EXPECT_EQ(phones[9], "200008");
}

struct ChoiceCase {
  const char* Name;
  int Column;
  std::string Item;
  std::vector<int> Shown;
  std::string Expression;
  // This index refers to the list as it looks when reopened. Pine and 200006 sit at 7, Ash at 4,
  // (Blanks) at 2, (NonBlanks) at 3, and (All) at 0.
  int CurrentItem;  // the item the drop-down selects when opened again
};
// Gives gtest the case's name when it prints a failing parameter.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.Name; }

class FilterChoice : public FilterTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(FilterChoice, HidesTheRowsThatFailAndTellsTheDataSet) {
  const ChoiceCase& c = GetParam();
  FillNames({"Pine", nullptr, "Ash", "Pine", "", "Oak", "Ash", "Birch"});
  MakeFilterGrid();
  // With AutoDataSetFilter on, the grid also writes its expression into the dataset's Filter and
  // turns Filtered on.
  Grid->Filter().SetAutoDataSetFilter(true);
  // The "-" placeholder tells "the event never fired" apart from "fired with an empty expression",
  // which is what the All case expects.
  std::string heard = "-";
  Grid->OnFilterChanged = [&](TObject*, TDataSet* dataSet, std::string& text) {
    EXPECT_EQ(dataSet, Data);
    heard = text;
  };
  Choose(c.Column, c.Item);
  EXPECT_EQ(AllIds(), c.Shown);
  EXPECT_EQ(heard, c.Expression);
  // Every row that fails is counted as hidden. For example, Pine shows ids 1 and 4, so 8 - 2 = 6
  // rows are hidden.
  EXPECT_EQ(Grid->HiddenNodeCount(), 8 - static_cast<int>(c.Shown.size()));
  EXPECT_EQ(Data->Filter(), c.Expression);
  // The dataset is Filtered only when the expression is non-empty. For the All case it stays off.
  EXPECT_EQ(Data->Filtered(), !c.Expression.empty());
  Grid->CheckInvariants();
  // Reopening the list checks that the drop-down selects the item matching the column's current
  // condition. The list is then closed again before the next Choose opens it.
  Grid->DropDownFilter(Column(c.Column));
  EXPECT_EQ(Grid->FilterDropDown()->ItemIndex(), c.CurrentItem);
  Grid->FilterDropDown()->CloseUp(false);

  // "(All)" brings every row back, in its order.
  Choose(c.Column, "(All)");
  EXPECT_EQ(AllIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Grid->HiddenNodeCount(), 0);
  EXPECT_EQ(Data->Filter(), "");
  EXPECT_FALSE(Data->Filtered());
  Grid->CheckInvariants();
}

// Blanks shows ids 2 and 5 because both the Null and the empty text count as blank. NonBlanks is
// that condition negated.
INSTANTIATE_TEST_SUITE_P(
    Items, FilterChoice,
    ::testing::Values(ChoiceCase{"Value", 1, "Pine", {1, 4}, "(NAME = 'Pine')", 7},
                      ChoiceCase{"OtherValue", 1, "Ash", {3, 7}, "(NAME = 'Ash')", 4},
                      ChoiceCase{"Number", 2, "200006", {6}, "(PHONE = 200006)", 7},
                      ChoiceCase{"Blanks", 1, "(Blanks)", {2, 5}, "(NAME Is Null)", 2},
                      ChoiceCase{
                          "NonBlanks", 1, "(NonBlanks)", {1, 3, 4, 6, 7, 8}, "(NOT (NAME Is Null))", 3},
                      ChoiceCase{"All", 1, "(All)", {1, 2, 3, 4, 5, 6, 7, 8}, "", 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FilterTest, TwoColumnsFilterTogetherAndTheFocusStaysOnAShownRow) {
  FillNames({"Pine", "Oak", "Ash", "Pine", "Oak", "Pine", "Ash", "Pine"});
  MakeFilterGrid();
  // Items(4) is the fifth row, id 5, an Oak. Choosing Pine hides it.
  Grid->SetFocusedNodeAndColumn(Grid->Items(4), 0, true);  // id 5, an Oak
  Choose(1, "Pine");
  EXPECT_EQ(AllIds(), (std::vector<int>{1, 4, 6, 8}));
  // The focused row went: the first shown row is focused, the dataset follows.
  EXPECT_EQ(FocusedId(), 1);
  EXPECT_EQ(CurrentId(), 1);
  // After the Pine filter the shown rows are 1, 4, 6 and 8, so Items(2) is id 6. Focusing it moves
  // the dataset to that record.
  Grid->SetFocusedNodeAndColumn(Grid->Items(2), 0, true);  // id 6
  EXPECT_EQ(CurrentId(), 6);
  Grid->Filter().ApplyValue(Column(2), Variant(200006), "200006");
  EXPECT_EQ(AllIds(), (std::vector<int>{6}));
  EXPECT_EQ(FocusedId(), 6);
  // A second column's condition joins the first with AND, in the order the conditions were
  // applied.
  EXPECT_EQ(Grid->Filter().FilterText(), "(NAME = 'Pine') AND (PHONE = 200006)");
  // Dropping the second column's condition keeps the first.
  Grid->Filter().RemoveColumnFilter(Column(2));
  EXPECT_EQ(AllIds(), (std::vector<int>{1, 4, 6, 8}));
  // Id 6 still passes the remaining Pine condition, so the focus does not move.
  EXPECT_EQ(FocusedId(), 6);
  // The status panel's button clears everything.
  Grid->Filter().ClearAll();
  EXPECT_EQ(AllIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_FALSE(Grid->FilterActive());
  Grid->CheckInvariants();
}

// The dataset may stand on a record the filter hides (a program located
// it); the focused row is still the record the grid edits.
TEST_F(FilterTest, TheEditorEditsTheFocusedRowWhileTheDataSetStandsOnAHiddenRecord) {
  FillNames({"Pine", "Oak", "Ash", "Pine"});
  MakeFilterGrid();
  Choose(1, "Pine");
  // Locate moves the dataset to Oak, id 2, which the Pine filter hides, while the grid keeps its
  // focus on id 1.
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(2), {}));
  ASSERT_EQ(FocusedId(), 1) << "the hidden record has no row to focus";
  Grid->SetFocusedColumnIndex(1);
  Grid->ShowEditor();
  // The edit is typed into the focused row's NAME cell, id 1, and is posted afterwards.
  Grid->SetEditingText("Fir");
  Grid->CloseEditor();
  Data->Post();
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(2), {}));
  // The record the dataset stood on when editing began keeps its old name.
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Oak") << "the hidden record is untouched";
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(1), {}));
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Fir");
}

TEST_F(FilterTest, AReloadKeepsTheFilterAndTheDataSetsFilterStaysAloneWithoutAutoFilter) {
  FillNames({"Pine", "Oak", "Ash", "Pine"});
  MakeFilterGrid();
  // Footer summaries on PHONE (count) and HOME_ID (average) show whether totals cover only the
  // shown rows.
  Column(2)->SetSummaryFooterType(cstCount);
  Column(0)->SetSummaryFooterType(cstAvg);
  Grid->SetShowSummaryFooter(true);
  // AutoDataSetFilter is not switched on here, so the grid leaves the dataset's own filter text as
  // it was set.
  Data->SetFilter("HOME_ID > 0");
  Choose(1, "Oak");
  EXPECT_EQ(AllIds(), (std::vector<int>{2}));
  EXPECT_EQ(Data->Filter(), "HOME_ID > 0");
  // Counts and averages are over the rows shown, however they were loaded.
  const auto expectTotals = [&](int count, std::string average, const char* when) {
    // The footer formats with the current decimal separator. Replacing '.' lets "AVG=3.50" match
    // "AVG=3,50" when the separator is a comma.
    std::replace(average.begin(), average.end(), '.', FormatSettings().DecimalSeparator);
    EXPECT_EQ(Grid->FooterSummaryText(2) + " " + Grid->FooterSummaryText(0), std::to_string(count) + " " + average)
        << when;
  };
  // Only id 2 is shown, so the count is 1 and the HOME_ID average is 2.00.
  expectTotals(1, "AVG=2.00", "filtered");
  // Appended records reach the grid. Id 5 (Oak) passes the filter, while id 6 (Elm) is hidden.
  Data->AppendRecord({Variant(5), Variant("Oak"), Variant(200005)});
  Data->AppendRecord({Variant(6), Variant("Elm"), Variant(200006)});
  EXPECT_EQ(AllIds(), (std::vector<int>{2, 5}));
  // The hidden rows are ids 1, 3, 4 and 6.
  EXPECT_EQ(Grid->HiddenNodeCount(), 4);
  // The rows shown are 2 and 5, so the count is 2 and the average is (2 + 5) / 2 = 3.50.
  expectTotals(2, "AVG=3.50", "refreshed");
  // A full reload rebuilds the rows and still applies the grid's filter.
  Grid->Reload();
  EXPECT_EQ(AllIds(), (std::vector<int>{2, 5}));
  expectTotals(2, "AVG=3.50", "reloaded");
  Grid->CheckInvariants();
}

struct StatusCase {
  const char* Name;
  TdxDBGridFilterStatus Status;
  bool WithCriteria;
  bool Shown;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.Name; }

class FilterStatusPanel : public FilterTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(FilterStatusPanel, ShowsAsItsStatusSays) {
  const StatusCase& c = GetParam();
  FillNames({"Pine", "Oak"});
  MakeFilterGrid();
  // The rows area's bottom with no panel is taken before the status is set; it is the baseline for
  // seeing whether the panel takes room.
  const int rowsBottom = Grid->GetRowsAreaRect().Bottom;
  Grid->Filter().SetFilterStatus(c.Status);
  if (c.WithCriteria) Grid->Filter().ApplyValue(Column(1), Variant("Oak"), "Oak");
  TdxTreeListLayoutInfo layout;
  Grid->CalcAreaRects(layout);
  // The bottom panel's rectangle is non-empty exactly when the status panel shows. When it shows,
  // it takes space from the rows area.
  EXPECT_EQ(!layout.BottomPanel.IsEmpty(), c.Shown);
  EXPECT_EQ(Grid->GetRowsAreaRect().Bottom < rowsBottom, c.Shown);
}

// fsAuto shows the panel only while there is a condition, fsAlways shows it even with none, and
// fsNone never shows it.
INSTANTIATE_TEST_SUITE_P(Statuses, FilterStatusPanel,
                         ::testing::Values(StatusCase{"AutoEmpty", fsAuto, false, false},
                                           StatusCase{"AutoFiltered", fsAuto, true, true},
                                           StatusCase{"AlwaysEmpty", fsAlways, false, true},
                                           StatusCase{"NoneFiltered", fsNone, true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FilterTest, StatusPanelShowsTheCaptionAndItsButtonClearsTheFilter) {
  FillNames({"Pine", "Oak", "Ash"});
  MakeFilterGrid();
  // The form must really be shown and active, so that hit tests and mouse events reach the grid's
  // window.
  ASSERT_TRUE(ShowActive(*Form));
  // Passing true builds the non-blanks condition, which is the negated Is Null shown in the
  // caption.
  Grid->Filter().ApplyBlanks(Column(1), true);
  EXPECT_EQ(Grid->Filter().DisplayText(), "(NOT (NAME Is Null))");
  const TRect button = Grid->GetBottomPanelButtonRect();
  ASSERT_FALSE(button.IsEmpty());
  TdxTreeListHitInfo hit;
  Grid->HitTestPoint(Center(button), hit);
  EXPECT_EQ(hit.HitTest, htBottomPanel);
  // A press on the panel's button only puts the grid into the button-down state. The filter is
  // cleared by the release over the same button.
  MousePressAt(*Grid, Center(button));
  EXPECT_EQ(Grid->State(), tsBottomPanelButtonDown);
  MouseReleaseAt(*Grid, Center(button));
  EXPECT_TRUE(Grid->Filter().IsEmpty());
  // Once the filter is empty there is no button rectangle left to click.
  EXPECT_TRUE(Grid->GetBottomPanelButtonRect().IsEmpty());
}

TEST_F(FilterTest, HeaderButtonOpensTheDropDownAndAClickOnAValueFilters) {
  FillNames({"Pine", "Oak", "Ash", "Oak"});
  MakeFilterGrid();
  ASSERT_TRUE(ShowActive(*Form));
  // The header's filter button rectangle for NAME. A click there opens that column's drop-down.
  const TRect box = Grid->FilterButtonRect(Column(1));
  ASSERT_FALSE(box.IsEmpty());
  MousePressAt(*Grid, Center(box));
  MouseReleaseAt(*Grid, Center(box));
  ASSERT_TRUE(Grid->FilterDropDownOpen());
  TdxDBGridFilterPopupListBox& list = *Grid->FilterDropDown();
  // Items: (All), (Custom...), Ash, Oak, Pine.
  const TRect oak = list.ItemRect(3);
  MousePressAt(list, Center(oak));
  MouseReleaseAt(list, Center(oak));
  EXPECT_FALSE(Grid->FilterDropDownOpen());
  EXPECT_EQ(AllIds(), (std::vector<int>{2, 4}));
  // Bit 8 of the header button state is set for the filtered column and clear for the other.
  EXPECT_EQ(Grid->GetColumnHeaderButtonState(1) & 8, 8);
  EXPECT_EQ(Grid->GetColumnHeaderButtonState(2) & 8, 0);
}

TEST_F(FilterTest, OpenDropDownTakesTheKeysAndLosingTheFocusClosesItUnapplied) {
  FillNames({"Pine", "Oak"});
  MakeFilterGrid();
  // The form owns the edit, which gives the test a second control to move the focus to.
  auto* other = new TEdit(Form.get());
  other->SetParent(Form.get());
  other->SetBounds(10, 520, 100, 24);
  ASSERT_TRUE(ShowActive(*Form));
  Grid->SetFocus();
  // Focus changes arrive through the event loop, so the test waits for them instead of checking at
  // once.
  ASSERT_TRUE(WaitFor([&] { return Grid->Focused(); }));
  Grid->DropDownFilter(Column(1));
  ASSERT_TRUE(Grid->FilterDropDownOpen());
  // Keys and characters typed into the grid reach the list.
  KeyInto(*Grid, Qt::Key_Down);
  EXPECT_EQ(Grid->FilterDropDown()->ItemIndex(), 1);
  // Typing O jumps the list to the first item starting with O, which is Oak at index 2.
  QTest::keyClick(QtWindowOf(*Grid), Qt::Key_O);
  EXPECT_EQ(Grid->FilterDropDown()->ItemIndex(), 2);  // (All), (Custom...), Oak, Pine
  // Losing the focus closes the list without applying Oak.
  other->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return other->Focused(); }));
  EXPECT_FALSE(Grid->FilterDropDownOpen());
  EXPECT_FALSE(Grid->FilterDropDown()->Visible());
  EXPECT_TRUE(Grid->Filter().IsEmpty());
}

// While the drop-down is open the grid holds the mouse: what reaches the
// grid's window over the list goes to the list, a press elsewhere closes it.
struct DropDownMouseCase {
  const char* Name;
  enum TWhere { OverOak, OverRows } Where;
  Qt::MouseButton Button;
  // When this is false, only the move and the release reach the grid, with no press.
  bool Press;                 // press and release, or only move there and release
  bool Open;                  // still open afterwards
  std::vector<int> Ids;       // the rows left
};

void PrintTo(const DropDownMouseCase& c, std::ostream* os) { *os << c.Name; }

class DropDownMouse : public FilterTest, public ::testing::WithParamInterface<DropDownMouseCase> {};

TEST_P(DropDownMouse, InputThroughTheGridsWindowIsRoutedToTheList) {
  const DropDownMouseCase& c = GetParam();
  FillNames({"Pine", "Oak", "Ash", "Oak"});
  MakeFilterGrid();
  ASSERT_TRUE(ShowActive(*Form));
  const TRect box = Grid->FilterButtonRect(Column(1));
  MousePressAt(*Grid, Center(box));
  MouseReleaseAt(*Grid, Center(box));
  ASSERT_TRUE(Grid->FilterDropDownOpen());
  TdxDBGridFilterPopupListBox& list = *Grid->FilterDropDown();
  // Items: (All), (Custom...), Ash, Oak, Pine.
  const TRect rows = Grid->GetRowsAreaRect();
  // A point near the bottom right of the rows area, which the next line checks is outside the
  // list.
  const TPoint elsewhere = Point(rows.Right - 10, rows.Bottom - 5);
  ASSERT_FALSE(list.BoundsRect().Contains(Grid->ClientToScreen(elsewhere)));
  // The point over Oak is converted from list client coordinates to screen coordinates and then to
  // grid client coordinates, because the events are sent to the grid's window, not to the list.
  const TPoint at = c.Where == DropDownMouseCase::OverOak
                        ? Grid->ScreenToClient(list.ClientToScreen(Center(list.ItemRect(3))))
                        : elsewhere;
  MouseMoveTo(*Grid, at);
  if (c.Press) MousePressAt(*Grid, at, c.Button);
  MouseReleaseAt(*Grid, at, c.Button);
  EXPECT_EQ(Grid->FilterDropDownOpen(), c.Open);
  EXPECT_EQ(list.Visible(), c.Open);
  EXPECT_EQ(AllIds(), c.Ids);
  // A list still open is closed here so that it does not remain open after the test.
  if (Grid->FilterDropDownOpen()) list.CloseUp(false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DropDownMouse,
    ::testing::Values(
        DropDownMouseCase{"ClickOnAValueChoosesIt", DropDownMouseCase::OverOak, Qt::LeftButton, true, false, {2, 4}},
        DropDownMouseCase{"LeftPressElsewhereCloses", DropDownMouseCase::OverRows, Qt::LeftButton, true, false,
                          {1, 2, 3, 4}},
        DropDownMouseCase{"RightPressElsewhereCloses", DropDownMouseCase::OverRows, Qt::RightButton, true, false,
                          {1, 2, 3, 4}},
        DropDownMouseCase{"MoveAndReleaseElsewhereAreDropped", DropDownMouseCase::OverRows, Qt::LeftButton, false,
                          true, {1, 2, 3, 4}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FilterTest, TheFormGoingToTheBackgroundClosesTheDropDownUnapplied) {
  FillNames({"Pine", "Oak"});
  MakeFilterGrid();
  ASSERT_TRUE(ShowActive(*Form));
  Grid->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return Grid->Focused(); }));
  Grid->DropDownFilter(Column(1));
  ASSERT_TRUE(Grid->FilterDropDownOpen());
  // Selecting index 2 only marks Oak. Nothing is accepted before the other form takes the
  // activation.
  Grid->FilterDropDown()->SetItemIndex(2);
  // The second form has no owner, so the unique_ptr frees it when the test ends.
  auto other = std::make_unique<TForm>(nullptr);
  other->SetBounds(700, 0, 200, 200);
  ASSERT_TRUE(ShowActive(*other));
  EXPECT_TRUE(WaitFor([&] { return !Grid->FilterDropDownOpen(); }));
  EXPECT_FALSE(Grid->FilterDropDown()->Visible());
  EXPECT_TRUE(Grid->Filter().IsEmpty());
}

TEST_F(FilterTest, ValuesComeFromTheEventOutsideLoadAllMode) {
  FillNames({"Pine", "Oak"});
  // Record-window options are the mode outside load-all. Here the drop-down values come from
  // OnEnumFilterValues, not from the rows.
  MakeGrid(RecordWindowOptions());
  int calls = 0;
  Grid->OnEnumFilterValues = [&](TObject*, TdxDBTreeListColumn* column, bool& more, std::string& text,
                                 Variant& value) {
    EXPECT_EQ(column, Column(1));
    // Each call starts with more true, an empty text and a Null value. The handler fills one value
    // per call and sets more to false to stop.
    EXPECT_TRUE(more);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(value.IsNull());
    static const char* names[] = {"Yew", "", "Elm", "Yew"};
    if (calls < 4) {
      text = names[calls];
      value = Variant(names[calls]);
    } else {
      more = false;
    }
    ++calls;
  };
  TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
  behavior.Include(edgoHeaderButtonClicking);
  Grid->SetOptionsBehavior(behavior);
  Grid->DropDownFilter(Column(1));
  // Four values and one last call that ends the list give 5 calls.
  EXPECT_EQ(calls, 5);
  // The empty text brings the blanks items. The two Yews merge, and Elm sorts before Yew.
  EXPECT_EQ(DropDownItems(),
            (std::vector<std::string>{"(All)", "(Custom...)", "(Blanks)", "(NonBlanks)", "Elm", "Yew"}));
}

TEST_F(FilterTest, RemovedColumnLeavesTheFilterAndHiddenRowsKeepTheirCellsInPlace) {
  FillNames({"Pine", "Oak", "Ash", "Oak"});
  MakeFilterGrid();
  Grid->Filter().ApplyValue(Column(1), Variant("Oak"), "Oak");
  // NAME Oak and PHONE 200004 together leave only id 4.
  Grid->Filter().ApplyValue(Column(2), Variant(200004), "200004");
  EXPECT_EQ(AllIds(), (std::vector<int>{4}));
  Grid->DropDownFilter(Column(1));
  ASSERT_TRUE(Grid->FilterDropDownOpen());
  // Deleting the filtered column closes its open drop-down and drops its condition, leaving the
  // PHONE one.
  delete Column(1);
  EXPECT_FALSE(Grid->FilterDropDownOpen());
  // The phone condition alone: every row with that phone, read from the
  // right cells of shown and hidden rows alike.
  EXPECT_EQ(Grid->Filter().FilterText(), "(PHONE = 200004)");
  EXPECT_EQ(AllIds(), (std::vector<int>{4}));
  // After the deletion the columns shift left, so Column(1) is now PHONE.
  Grid->Filter().ApplyValue(Column(1), Variant(200002), "200002");
  EXPECT_EQ(AllIds(), (std::vector<int>{2}));
  Grid->Filter().ClearAll();
  EXPECT_EQ(AllIds(), (std::vector<int>{1, 2, 3, 4}));
  // Items(2) is id 3. Its cell at the new index 1 reads its phone, so the cells moved with the
  // columns.
  EXPECT_EQ(Grid->GetCellText(Grid->Items(2), 1), "200003");
  Grid->CheckInvariants();
}

TEST_F(FilterTest, AValueThatDoesNotCompareRaisesAndLosesNoRow) {
  // The hidden rows compare with a number; the shown ones raise.
  FillNames({"7", "Oak", "9", "Oak"});
  MakeFilterGrid();
  Grid->Filter().ApplyValue(Column(1), Variant("Oak"), "Oak");
  ASSERT_EQ(AllIds(), (std::vector<int>{2, 4}));
  // Equality raises when a text does not convert to the condition's number.
  TdxDBGridCriteria& criteria = Grid->Filter().Criteria();
  criteria.RemoveColumn(Column(1));
  // Passing nullptr as the list puts the item in the criteria's root. It compares NAME with the
  // number 5.
  criteria.AddColumnItem(nullptr, Column(1), false, "5", Variant(5), ocEqual);
  // Evaluating the Oak rows cannot convert "Oak" to a number and raises EVariantError out of
  // FilterChanged.
  EXPECT_THROW(Grid->FilterChanged(), EVariantError);
  Grid->Filter().ClearAll();
  // After the exception, clearing the filter still brings all four rows back, with none left
  // hidden.
  EXPECT_EQ(AllIds(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Grid->HiddenNodeCount(), 0);
  Grid->CheckInvariants();
}

TEST_F(FilterTest, AGroupWhoseRecordsAreAllHiddenGoesAndComesBackWithThem) {
  FillNames({"Pine", "Oak", "Ash", "Oak", "Pine", "Ash"});
  MakeFilterGrid();
  Column(1)->SetGroupIndex(0);
  // Grouping by NAME turns the 6 rows into 3 group items.
  ASSERT_EQ(Grid->Count(), 3);  // Ash, Oak, Pine
  // Each group is named by its first child's NAME cell and followed by its child count, for
  // example "Ash:2".
  auto groups = [this] {
    std::vector<std::string> names;
    for (int i = 0; i < Grid->Count(); ++i)
      names.push_back(Grid->GetCellText(Grid->Items(i)->Items(0), 1) + ":" +
                      std::to_string(Grid->Items(i)->Count()));
    return names;
  };
  // Phones above 200004: rows 5 (Pine) and 6 (Ash); the Oak group goes.
  TdxDBGridCriteria& criteria = Grid->Filter().Criteria();
  // Phones above 200004 pass, which are ids 5 (Pine) and 6 (Ash). Both Oaks fail, so the Oak group
  // disappears.
  criteria.AddColumnItem(nullptr, Column(2), false, "200004", Variant(200004), ocGreater);
  Grid->FilterChanged();
  EXPECT_EQ(groups(), (std::vector<std::string>{"Ash:1", "Pine:1"}));
  // The four hidden rows are ids 1 to 4.
  EXPECT_EQ(Grid->HiddenNodeCount(), 4);
  Grid->CheckInvariants();
  Grid->Filter().ClearAll();
  EXPECT_EQ(groups(), (std::vector<std::string>{"Ash:2", "Oak:2", "Pine:2"}));
  EXPECT_EQ(Grid->HiddenNodeCount(), 0);
  Grid->CheckInvariants();
  // A reload with the filter on builds only the groups of shown rows.
  Grid->Filter().ApplyValue(Column(1), Variant("Oak"), "Oak");
  // The reload regroups with the Oak condition on, leaving only the Oak group with ids 2 and 4.
  Grid->Reload();
  EXPECT_EQ(groups(), (std::vector<std::string>{"Oak:2"}));
  Grid->CheckInvariants();
}

// --- Criteria bound to columns ----------------------------------------------------------------

TEST_F(FilterTest, ExpressionNamesTheFieldNeverItsOrigin) {
  FillNames({"Pine", "Oak"});
  MakeFilterGrid();
  // The field's origin names a table and field. The filter expression must still use the field
  // name alone.
  Data->FieldByName("NAME")->SetOrigin("HOME.NAME");
  Grid->Filter().ApplyValue(Column(1), Variant("Oak"), "Oak");
  EXPECT_EQ(Grid->Filter().FilterText(), "(NAME = 'Oak')");
}

TEST_F(FilterTest, NegatedEqualityInTheRootIsACustomFilter) {
  FillNames({"Pine", "Oak"});
  MakeFilterGrid();
  TdxDBGridCriteria& criteria = Grid->Filter().Criteria();
  // The true argument negates the equality. A negated equality counts as a custom filter, not as a
  // value choice.
  criteria.AddColumnItem(nullptr, Column(1), true, "Oak", Variant("Oak"), ocEqual);
  Grid->FilterChanged();
  EXPECT_TRUE(criteria.HasCustomFilter(Column(1)));
  Variant value;
  EXPECT_EQ(Grid->Filter().ColumnFilterState(Column(1), value), cfsCustom);
  EXPECT_EQ(AllIds(), (std::vector<int>{1}));
  Grid->DropDownFilter(Column(1));
  // A custom condition makes the list open on (Custom...) at index 1.
  EXPECT_EQ(Grid->FilterDropDown()->ItemIndex(), 1);
}

TEST_F(FilterTest, CaseInsensitiveFilterIgnoresCaseOfValuesAndRows) {
  FillNames({"Pine", "PINE", "pine", "Oak"});
  MakeFilterGrid();
  // In case-insensitive mode the list shows values in upper case and merges those that differ only
  // in case.
  Grid->Filter().SetCaseInsensitive(true);
  Grid->DropDownFilter(Column(1));
  EXPECT_EQ(DropDownItems(), (std::vector<std::string>{"(All)", "(Custom...)", "OAK", "PINE"}));
  Grid->FilterDropDown()->CloseUp(false);
  // PINE matches Pine, PINE and pine, which are ids 1 to 3.
  Choose(1, "PINE");
  EXPECT_EQ(AllIds(), (std::vector<int>{1, 2, 3}));
}

TEST_F(FilterTest, LookupColumnFiltersByItsKey) {
  TCityLookup cities;
  auto* form = Form.get();
  cities.People.Open();
  // People records are (ID, CITY): ids 1 and 3 live in city 2, and id 2 in city 1.
  cities.People.AppendRecord({Variant(1), Variant(2)});
  cities.People.AppendRecord({Variant(2), Variant(1)});
  cities.People.AppendRecord({Variant(3), Variant(2)});
  cities.People.First();
  auto* source = new TDataSource(form);
  source->SetDataSet(&cities.People);
  auto* grid = new TdxDBGrid(form);
  grid->SetParent(form);
  grid->SetOptionsDB(DirectoryOptions());
  for (const char* name : {"ID", "CITY_TITLE"})
    grid->CreateColumn<TdxDBGridMaskColumn>(form)->SetFieldName(name);
  grid->SetBounds(0, 0, 400, 300);
  grid->SetKeyField("ID");
  grid->SetDataSource(source);
  // Pointing the fixture's Grid at this grid lets Column, Choose, DropDownItems and AllIds work on
  // it.
  Grid = grid;
  TdxDBGridOptionsBehavior behavior = grid->OptionsBehavior();
  behavior.Include(edgoHeaderButtonClicking);
  grid->SetOptionsBehavior(behavior);
  ASSERT_EQ(grid->Count(), 3);
  auto* title = dynamic_cast<TdxDBTreeListColumn*>(grid->Columns(1));
  grid->DropDownFilter(title);
  // The texts shown are the titles; the values kept are the keys.
  EXPECT_EQ(DropDownItems(), (std::vector<std::string>{"(All)", "(Custom...)", "Tulvo", "Kelvorsk"}));
  grid->FilterDropDown()->CloseUp(false);
  Choose(1, "Kelvorsk");
  EXPECT_EQ(AllIds(), (std::vector<int>{1, 3}));
  // The expression compares the lookup's key field, CITY, with the chosen key. The display text
  // shows the title instead.
  EXPECT_EQ(grid->Filter().FilterText(), "(CITY = 2)");
  EXPECT_EQ(grid->Filter().DisplayText(), "(CITY_TITLE = Kelvorsk)");
  grid->Filter().ClearAll();
  // The data source belongs to the form and outlives the local lookup, so it is detached before
  // the lookup is destroyed.
  source->SetDataSet(nullptr);
}

// A lookup column's condition (blanks, non-blanks, a key from the
// drop-down, a title typed in the custom dialog) over records whose city
// the lookup knows, does not know (CITY 4: the cell shows nothing) or lacks, with the
// condition set on the column while bound to one field and kept when the
// program binds it to another, in each way the grid comes to hold all its
// records.
enum class LookupCondition { Blanks, NonBlanks, Kelvorsk, TypedTitle };
// The ways the grid comes to hold every record: loading all from the start, switching from a
// record window to load-all, grouping after a record window, or grouping with smart reload.
enum class LookupMode { LoadAll, RecordWindowThenLoadAll, RecordWindowThenGrouped, SmartGrouped };
struct LookupCase {
  const char* Name;
  const char* From;  // the filtered column's field when the condition is set
  const char* To;    // ... and afterwards
  LookupCondition Condition;
  LookupMode Mode;
  std::vector<int> Shown;
};
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.Name; }

class LookupFilter : public FilterTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupFilter, HidesWhatTheCellsShow) {
  const LookupCase& c = GetParam();
  TCityLookup cities;
  cities.People.Open();
  // Ids 1..5: Kelvorsk, Tulvo, an unknown city, no city, Kelvorsk.
  for (const Variant& city : {Variant(2), Variant(1), Variant(4), Variant::Null(), Variant(2)})
    cities.People.AppendRecord({Variant(static_cast<int>(cities.People.RecordCount()) + 1), city});
  cities.People.First();
  auto* source = new TDataSource(Form.get());
  source->SetDataSet(&cities.People);
  auto* grid = new TdxDBGrid(Form.get());
  grid->SetParent(Form.get());
  const bool recordWindow = c.Mode == LookupMode::RecordWindowThenLoadAll || c.Mode == LookupMode::RecordWindowThenGrouped;
  TdxDBGridOptionsDB options = recordWindow ? RecordWindowOptions() : DirectoryOptions();
  // SmartGrouped is load-all with edgoSmartReload added.
  if (c.Mode == LookupMode::SmartGrouped) options.Include(edgoSmartReload);
  grid->SetOptionsDB(options);
  // A second ID column is created at index 2 so the grouped modes have a column to group by
  // without touching the filtered one.
  for (const char* name : {"ID", c.From, "ID"}) grid->CreateColumn<TdxDBGridMaskColumn>(Form.get())->SetFieldName(name);
  grid->SetBounds(0, 0, 400, 300);
  grid->SetKeyField("ID");
  grid->SetDataSource(source);
  Grid = grid;
  auto* filtered = Column(1);
  switch (c.Condition) {
    case LookupCondition::Blanks: grid->Filter().ApplyBlanks(filtered, false); break;
    case LookupCondition::NonBlanks: grid->Filter().ApplyBlanks(filtered, true); break;
    case LookupCondition::Kelvorsk: grid->Filter().ApplyValue(filtered, Variant(2), "Kelvorsk"); break;
    case LookupCondition::TypedTitle: grid->Filter().ApplyValue(filtered, Variant("Kelvorsk"), "Kelvorsk"); break;
  }
  // The condition stays on the column when it is bound to its final field.
  filtered->SetFieldName(c.To);
  switch (c.Mode) {
    case LookupMode::RecordWindowThenLoadAll: grid->SetOptionsDB(DirectoryOptions()); break;
    case LookupMode::RecordWindowThenGrouped:
    // Grouping by the second ID column makes the grid hold every record in both grouped modes.
    case LookupMode::SmartGrouped: Column(2)->SetGroupIndex(0); break;
    case LookupMode::LoadAll: break;
  }
  std::vector<int> shown;
  // Only leaf nodes are collected, so group items are skipped. The ids are sorted because grouping
  // can change the order.
  for (TdxTreeListNode* node = grid->FirstNode(); node != nullptr; node = node->GetNext())
    if (node->Count() == 0) shown.push_back(NodeId(node));
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, c.Shown) << grid->Filter().FilterText();
  // The drop-down offers what the cells show: blanks for the unknown city
  // as for the missing one, and no value without a text.
  if (std::string(c.To) == "CITY_TITLE") {
    TdxDBGridOptionsBehavior behavior = grid->OptionsBehavior();
    behavior.Include(edgoHeaderButtonClicking);
    grid->SetOptionsBehavior(behavior);
    grid->DropDownFilter(filtered);
    // The unknown city shows nothing, so it yields blanks items like the missing city and adds no
    // empty value.
    EXPECT_EQ(DropDownItems(), (std::vector<std::string>{"(All)", "(Custom...)", "(Blanks)", "(NonBlanks)", "Tulvo",
                                                         "Kelvorsk"}));
    grid->FilterDropDown()->CloseUp(false);
  }
  grid->Filter().ClearAll();
  source->SetDataSet(nullptr);
}

// Blanks of the title: the unknown city and the missing one; of the key:
// the missing one only.
const std::vector<int> TitleBlanks = {3, 4}, TitleNonBlanks = {1, 2, 5};
const std::vector<int> KeyBlanks = {4}, KeyNonBlanks = {1, 2, 3, 5};
INSTANTIATE_TEST_SUITE_P(
    Conditions, LookupFilter,
    ::testing::Values(
        LookupCase{"TitleBlanks", "CITY_TITLE", "CITY_TITLE", LookupCondition::Blanks, LookupMode::LoadAll, TitleBlanks},
        LookupCase{"TitleNonBlanks", "CITY_TITLE", "CITY_TITLE", LookupCondition::NonBlanks, LookupMode::LoadAll,
                   TitleNonBlanks},
        LookupCase{"TypedTitle", "CITY_TITLE", "CITY_TITLE", LookupCondition::TypedTitle, LookupMode::LoadAll, {1, 5}},
        LookupCase{"TitleValue", "CITY_TITLE", "CITY_TITLE", LookupCondition::Kelvorsk, LookupMode::LoadAll, {1, 5}},
        LookupCase{"NumberToTitleNonBlanks", "ID", "CITY_TITLE", LookupCondition::NonBlanks, LookupMode::LoadAll,
                   TitleNonBlanks},
        LookupCase{"NumberToTitleBlanks", "ID", "CITY_TITLE", LookupCondition::Blanks, LookupMode::LoadAll, TitleBlanks},
        LookupCase{"KeyToTitleValue", "CITY", "CITY_TITLE", LookupCondition::Kelvorsk, LookupMode::LoadAll, {1, 5}},
        LookupCase{"KeyToTitleNonBlanksInWindowThenAll", "CITY", "CITY_TITLE", LookupCondition::NonBlanks,
                   LookupMode::RecordWindowThenLoadAll, TitleNonBlanks},
        LookupCase{"NumberToTitleNonBlanksInWindowThenGrouped", "ID", "CITY_TITLE", LookupCondition::NonBlanks,
                   LookupMode::RecordWindowThenGrouped, TitleNonBlanks},
        LookupCase{"NumberToTitleBlanksInWindowThenGrouped", "ID", "CITY_TITLE", LookupCondition::Blanks,
                   LookupMode::RecordWindowThenGrouped, TitleBlanks},
        LookupCase{"NumberToTitleNonBlanksSmartGrouped", "ID", "CITY_TITLE", LookupCondition::NonBlanks,
                   LookupMode::SmartGrouped, TitleNonBlanks},
        LookupCase{"TypedTitleSmartGrouped", "CITY_TITLE", "CITY_TITLE", LookupCondition::TypedTitle,
                   LookupMode::SmartGrouped, {1, 5}},
        LookupCase{"TypedTitleInWindowThenAll", "CITY_TITLE", "CITY_TITLE", LookupCondition::TypedTitle,
                   LookupMode::RecordWindowThenLoadAll, {1, 5}},
        LookupCase{"TitleToKeyNonBlanks", "CITY_TITLE", "CITY", LookupCondition::NonBlanks, LookupMode::LoadAll,
                   KeyNonBlanks},
        LookupCase{"TitleToKeyBlanksSmartGrouped", "CITY_TITLE", "CITY", LookupCondition::Blanks,
                   LookupMode::SmartGrouped, KeyBlanks},
        LookupCase{"TitleToKeyValueInWindowThenAll", "CITY_TITLE", "CITY", LookupCondition::Kelvorsk,
                   LookupMode::RecordWindowThenLoadAll, {1, 5}}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.Name); });

// The compiled form answers as the criteria do, for every row, over
// conditions of every operator, negated or not, nested, case-insensitive.
struct ProgramCase {
  const char* Name;
  std::function<void(TdxDBGridCriteria&, TdxDBTreeListColumn* id, TdxDBTreeListColumn* name,
                     TdxDBTreeListColumn* phone)>
      Build;
  bool CaseInsensitive;
};
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.Name; }

class FilterProgramMatches : public FilterTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(FilterProgramMatches, TheCriteria) {
  FillNames({"Pine", nullptr, "Ash", "pine", "", "Oak", "Ash", "Birch"});
  MakeFilterGrid();
  TdxDBGridCriteria& criteria = Grid->Filter().Criteria();
  GetParam().Build(criteria, Column(0), Column(1), Column(2));
  // The case setting is set directly on the criteria, and Changed follows before the program is
  // compiled from them.
  criteria.SetCaseInsensitive(GetParam().CaseInsensitive);
  criteria.Changed();
  const TdxDBGridFilterProgram program(criteria);
  int passed = 0;
  for (int i = 0; i < Grid->Count(); ++i) {
    const TdxTreeListNode* node = Grid->Items(i);
    // For every row, the compiled program and the criteria's own evaluation must agree. The
    // criteria's answer is what is counted.
    EXPECT_EQ(program.Passes(node), criteria.Evaluate(node)) << "row " << NodeId(node);
    passed += criteria.Evaluate(node) ? 1 : 0;
  }
  // And the grid shows those rows.
  Grid->FilterChanged();
  EXPECT_EQ(Grid->Count(), passed);
}

using C = TdxDBGridCriteria;
using Col = TdxDBTreeListColumn*;
INSTANTIATE_TEST_SUITE_P(
    Conditions, FilterProgramMatches,
    ::testing::Values(
        ProgramCase{"TextEquals",
                    [](C& c, Col, Col n, Col) { c.AddColumnItem(nullptr, n, false, "", "Ash", ocEqual); },
                    false},
        ProgramCase{"TextEqualsNoCase",
                    [](C& c, Col, Col n, Col) { c.AddColumnItem(nullptr, n, false, "", "PINE", ocEqual); },
                    true},
        ProgramCase{
            "TextBlanks",
            [](C& c, Col, Col n, Col) { c.AddColumnItem(nullptr, n, false, "", Variant::Null(), ocIsNull); },
            false},
        ProgramCase{
            "TextNotBlanks",
            [](C& c, Col, Col n, Col) { c.AddColumnItem(nullptr, n, true, "", Variant::Null(), ocIsNull); },
            false},
        ProgramCase{"TextGreater",
                    [](C& c, Col, Col n, Col) { c.AddColumnItem(nullptr, n, false, "", "Birch", ocGreater); },
                    false},
        // Texts that do not convert compare as less.
        ProgramCase{
            "TextGreaterNumber",
            [](C& c, Col, Col n, Col) { c.AddColumnItem(nullptr, n, false, "", Variant(5), ocGreater); },
            false},
        ProgramCase{
            "NumberLessEqual",
            [](C& c, Col i, Col, Col) { c.AddColumnItem(nullptr, i, false, "", Variant(4), ocLessEqual); },
            false},
        ProgramCase{
            "NumberAsText",
            [](C& c, Col, Col, Col p) { c.AddColumnItem(nullptr, p, false, "", Variant("200003"), ocEqual); },
            false},
        ProgramCase{"NegatedOrList",
                    [](C& c, Col i, Col n, Col) {
                      // The OR list goes into the root, next to the root item added afterwards.
                      TdxCriteriaItemList* list = c.Root().AddList(jtOr);
                      c.AddColumnItem(list, i, false, "", Variant(2), ocLess);
                      c.AddColumnItem(list, n, true, "", "Ash", ocEqual);
                      // With the OR list negated, a row passes when id >= 2 and NAME = 'Ash', and
                      // the root also requires id < 8. That leaves ids 3 and 7.
                      list->SetNegated(true);
                      c.AddColumnItem(nullptr, i, false, "", Variant(8), ocLess);
                    },
                    false},
        ProgramCase{"OrRootNested",
                    [](C& c, Col i, Col n, Col p) {
                      // The root joins its items with OR: (PHONE >= 200002 AND NAME blank) OR id =
                      // 1. That passes id 1, plus ids 2 and 5, whose names are blank.
                      c.Root().SetJunction(jtOr);
                      TdxCriteriaItemList* list = c.Root().AddList(jtAnd);
                      c.AddColumnItem(list, p, false, "", Variant(200002), ocGreaterEqual);
                      c.AddColumnItem(list, n, false, "", Variant::Null(), ocIsNull);
                      c.AddColumnItem(nullptr, i, false, "", Variant(1), ocEqual);
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
