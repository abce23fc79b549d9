// Sorting by clicking headers with the real mouse: the sort marks each
// click leaves, the order of the rows (and of their children), Shift
// adding a key, Ctrl clearing one, the hourglass, and the click flags
// that never outlive the click.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/grid/mouse_grid.h"

namespace {

// Fixture that turns the grid into two strings, the sort marks and the top-level rows, so each
// check compares one value against the captions A, B and C the expectations use.
class SortingTest : public MouseGridTest {
 protected:
  // "A^0 Bv1 C" : each column's caption, its sort mark and its place among
  // the sorted columns.
  std::string Marks() const {
    std::string marks;
    for (int i = 0; i < Grid->ColumnCount(); ++i) {
      const TdxTreeListColumn* column = Column(i);
      marks += (i > 0 ? " " : "") + column->Caption();
      // An unsorted column adds only its caption; a sorted one adds ^ for csUp and v for any other
      // sort state, then its SortedOrder.
      if (column->Sorted() != csNone)
        marks += (column->Sorted() == csUp ? "^" : "v") + std::to_string(column->SortedOrder());
    }
    return marks;
  }
  // Column 0 and 1 of the top-level rows: "a1 b2 ...".
  std::string Rows() const {
    std::string rows;
    // Only top-level rows are read through Items(i), so children never appear; "c1" is the row
    // whose column 0 holds c and column 1 holds 1.
    for (int i = 0; i < Grid->Count(); ++i)
      rows +=
          (i > 0 ? " " : "") + Grid->GetCellText(Grid->Items(i), 0) + Grid->GetCellText(Grid->Items(i), 1);
    return rows;
  }
};

// One header click and what must hold right after it; steps run in order, each on the grid the one
// before left.
struct ClickStep {
  int Column;
  Qt::KeyboardModifiers Modifiers;
  const char* Marks;
  const char* Rows;  // nullptr: rows of equal keys, order not checked
};

// A named script of clicks; MultiSort turns tloMultiSort on before the first click.
struct SortCase {
  const char* Name;
  bool MultiSort;
  std::vector<ClickStep> Steps;
};
// gtest calls this to print a parameter, so a failing case is shown by its name.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.Name; }

class HeaderClickSortTest : public SortingTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(HeaderClickSortTest, EachClickLeavesItsMarksAndTheRowsInTheirOrder) {
  const SortCase& c = GetParam();
  // Options are bit sets indexed by the tlo values, so a flag is added as 1u shifted by its enum
  // value.
  Grid->SetOptions(Grid->Options() | (1u << tloAutoSort));
  if (c.MultiSort) Grid->SetOptionsEx(Grid->OptionsEx() | (1u << tloMultiSort));
  // Rows b2 a3 c1 a4 b5 in this order; column 1 keys all differ, so B alone gives one definite
  // order, while column 0 holds two a's and two b's, so A alone leaves ties unchecked.
  for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
           {"b", "2"}, {"a", "3"}, {"c", "1"}, {"a", "4"}, {"b", "5"}})
    Grid->AddRow({a, b});
  int step = 0;
  for (const ClickStep& s : c.Steps) {
    Click(CellCentre(s.Column), s.Modifiers);
    // The step number goes into the failure message so the broken click is named.
    EXPECT_EQ(Marks(), s.Marks) << "click " << step;
    // Equal keys keep an order of their own: only rows told apart are checked.
    if (s.Rows != nullptr) {
      EXPECT_EQ(Rows(), s.Rows) << "click " << step;
    }
    // The three click flags are checked after every click because they must not outlive it.
    EXPECT_FALSE(Grid->IsMultiSortClick() || Grid->IsClearSortClick() || Grid->IsHeaderSortClick());
    ++step;
  }
}

// Traced on the rows above: B up gives c1 b2 a3 a4 b5, down reverses it; A then Shift+B gives a3
// a4 b2 b5 c1, ties on a broken by 3 before 4; Shift+B again flips only B, a4 a3 b5 b2 c1; Shift+A
// flips A and keeps B as key 1, c1 b5 b2 a4 a3. Ctrl drops the mark but leaves the rows as sorted,
// and without tloMultiSort Shift replaces A instead of adding B.
INSTANTIATE_TEST_SUITE_P(Clicks, HeaderClickSortTest,
                         ::testing::Values(SortCase{"UpDownUp",
                                                    false,
                                                    {{1, Qt::NoModifier, "A B^0 C", "c1 b2 a3 a4 b5"},
                                                     {1, Qt::NoModifier, "A Bv0 C", "b5 a4 a3 b2 c1"},
                                                     {1, Qt::NoModifier, "A B^0 C", "c1 b2 a3 a4 b5"}}},
                                           SortCase{"CtrlClearsAndKeepsTheOrder",
                                                    false,
                                                    {{1, Qt::NoModifier, "A B^0 C", "c1 b2 a3 a4 b5"},
                                                     {1, Qt::ControlModifier, "A B C", "c1 b2 a3 a4 b5"}}},
                                           SortCase{"AnotherHeaderSortsByItsColumnAlone",
                                                    true,
                                                    {{1, Qt::NoModifier, "A B^0 C", "c1 b2 a3 a4 b5"},
                                                     {0, Qt::NoModifier, "A^0 B C", nullptr}}},
                                           SortCase{"ShiftAddsAKey",
                                                    true,
                                                    {{0, Qt::NoModifier, "A^0 B C", nullptr},
                                                     {1, Qt::ShiftModifier, "A^0 B^1 C", "a3 a4 b2 b5 c1"},
                                                     {1, Qt::ShiftModifier, "A^0 Bv1 C", "a4 a3 b5 b2 c1"},
                                                     {0, Qt::ShiftModifier, "Av0 Bv1 C", "c1 b5 b2 a4 a3"}}},
                                           SortCase{"ShiftWithoutMultiSortIsAPlainClick",
                                                    false,
                                                    {{0, Qt::NoModifier, "A^0 B C", nullptr},
                                                     {1, Qt::ShiftModifier, "A B^0 C", "c1 b2 a3 a4 b5"}}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// With tloAutoSort off a header click fires OnColumnClick but sets no mark and leaves insertion
// order b a.
TEST_F(SortingTest, ClicksWithoutSortOnClickOnlyReportTheColumn) {
  // Cleared explicitly so the test does not depend on the fixture's default options.
  Grid->SetOptions(Grid->Options() & ~(1u << tloAutoSort));
  Grid->AddRow({"b"});
  Grid->AddRow({"a"});
  std::vector<std::string> clicked;
  Grid->OnColumnClick = [&](TObject*, TdxTreeListColumn* column) { clicked.push_back(column->Caption()); };
  Click(CellCentre(0));
  EXPECT_EQ(clicked, std::vector<std::string>{"A"});
  EXPECT_EQ(Marks(), "A B C");
  EXPECT_EQ(Rows(), "b a");
  // A press that leaves the header before the release is no click.
  MousePressAt(*Grid, CellCentre(0));
  // The release lands 30 pixels below the top of the rows area, off the header, so the handler
  // count stays at one.
  MouseReleaseAt(*Grid, Point(CellCentre(0).X, Grid->Layout().Rows.Top + 30));
  EXPECT_EQ(clicked.size(), 1u);
}

// Three levels are built: b holds y and x, a holds z, and z holds w and v, so the click must sort
// lists at every depth.
TEST_F(SortingTest, EveryLevelIsSortedAndTheHourglassShowsMeanwhile) {
  Grid->SetOptions(Grid->Options() | (1u << tloAutoSort));
  Grid->SetOptionsEx(Grid->OptionsEx() | (1u << tloShowHourGlass));
  TdxTreeListNode* b = Grid->AddRow({"b"});
  TdxTreeListNode* a = Grid->AddRow({"a"});
  Grid->AddRow({"y"}, b);
  Grid->AddRow({"x"}, b);
  TdxTreeListNode* z = Grid->AddRow({"z"}, a);
  Grid->AddRow({"w"}, z);
  Grid->AddRow({"v"}, z);
  std::vector<TCursor> cursors;
  // The handler records the cursor at each comparison, showing the hourglass is up while the sort
  // runs, and orders by column 0 text ascending.
  Grid->OnCompare = [&](TObject*, TdxTreeListNode* n1, TdxTreeListNode* n2, int& result) {
    cursors.push_back(ScreenCursor());
    result = Grid->GetCellText(n1, 0).compare(Grid->GetCellText(n2, 0));
  };
  Click(CellCentre(0));
  EXPECT_EQ(Grid->Order(), "a b");
  EXPECT_EQ(Grid->Order(b), "x y");
  EXPECT_EQ(Grid->Order(z), "v w") << "the lists below the top level too";
  ASSERT_FALSE(cursors.empty());
  for (TCursor cursor : cursors) EXPECT_EQ(cursor, crHourGlass);
  // Once the sort is over the cursor must be back to the default.
  EXPECT_EQ(ScreenCursor(), crDefault);
  Grid->CheckInvariants();

  // One level alone, with the sort's own rules (no handler).
  Grid->OnCompare = nullptr;
  // With these arguments the level-1 lists come out reversed (b's children y x) while the top
  // level stays a b and z's list, at level 2, stays v w.
  Grid->SortNodes(1, 0, true);
  EXPECT_EQ(Grid->Order(), "a b");
  EXPECT_EQ(Grid->Order(b), "y x");
  EXPECT_EQ(Grid->Order(z), "v w") << "two levels down is not one level down";
  // Sorts only the children of the given node, here z's w and v.
  Grid->SortNodeList(z, 0, true);
  EXPECT_EQ(Grid->Order(z), "w v");
}

// An exception leaving a click must still clear the click flags and take the hourglass down.
TEST_F(SortingTest, TheClickFlagsAndTheCursorAreResetWhenTheClickFails) {
  Grid->SetOptions(Grid->Options() | (1u << tloAutoSort));
  Grid->SetOptionsEx(Grid->OptionsEx() | (1u << tloMultiSort) | (1u << tloShowHourGlass));
  Grid->AddRow({"b"});
  Grid->AddRow({"a"});
  bool multi = false;
  bool clear = false;
  // The handler copies the flags while the click is in progress, then throws out of it.
  Grid->OnColumnClick = [&](TObject*, TdxTreeListColumn*) {
    multi = Grid->IsMultiSortClick();
    clear = Grid->IsClearSortClick();
    throw std::runtime_error("no sorting today");
  };
  // Shift plus Ctrl with tloMultiSort set raises both the multi-sort and the clear-sort flag
  // during the click, as multi and clear then show.
  EXPECT_THROW(Grid->HeaderClick(Column(0), TShiftState{ssShift, ssCtrl}), std::runtime_error);
  EXPECT_TRUE(multi);
  EXPECT_TRUE(clear);
  EXPECT_FALSE(Grid->IsMultiSortClick());
  EXPECT_FALSE(Grid->IsClearSortClick());
  EXPECT_FALSE(Grid->IsHeaderSortClick());

  Grid->OnColumnClick = nullptr;
  Grid->OnCompare = [](TObject*, TdxTreeListNode*, TdxTreeListNode*, int&) {
    throw std::runtime_error("broken");
  };
  // This time the failure comes from inside the sort, while the hourglass is shown.
  EXPECT_THROW(Grid->HeaderClick(Column(0), {}), std::runtime_error);
  EXPECT_EQ(ScreenCursor(), crDefault) << "the hourglass goes also when the sort fails";
  Grid->CheckInvariants();
}

TEST_F(SortingTest, AColumnTheHandlerRefusesStaysUnsorted) {
  Grid->SetOptions(Grid->Options() | (1u << tloAutoSort));
  // Only column 0 is refused, so clicking A leaves no mark and the rows stay b a.
  Grid->OnCanSortColumn = [](TObject*, int column, bool& allow) { allow = column != 0; };
  Grid->AddRow({"b"});
  Grid->AddRow({"a"});
  Click(CellCentre(0));
  EXPECT_EQ(Marks(), "A B C");
  EXPECT_EQ(Grid->Order(), "b a");
}

// The rows follow the sorted-columns list whichever way a key leaves it:
// sorted by A then B, the first key freed or unsorted leaves the rows in
// B's order; hidden, moved to another band or left without a band it stays
// a key and the rows stay.
struct KeyLeavesCase {
  const char* Name;
  // Chooses the branch taken in the test body by its text.
  const char* Way;
  const char* Keys;  // captions of the sorted columns, first key first
  const char* Rows;  // column C of the rows
};
void PrintTo(const KeyLeavesCase& c, std::ostream* os) { *os << c.Name; }

class SortKeyLeavesTest : public SortingTest, public ::testing::WithParamInterface<KeyLeavesCase> {};

TEST_P(SortKeyLeavesTest, TheRowsFollowTheKeysThatRemain) {
  const KeyLeavesCase& c = GetParam();
  // Copied into std::string so the branches compare text, not pointers.
  const std::string way = c.Way;
  Grid->SetOptionsEx(Grid->OptionsEx() | (1u << tloMultiSort));
  Grid->AddRow({"a", "3", "p"});
  Grid->AddRow({"b", "1", "q"});
  Grid->AddRow({"a", "2", "r"});
  Grid->AddRow({"b", "4", "s"});
  TdxTreeListColumn* a = Column(0);
  // A is sorted first, so it becomes the first key and B the second.
  a->SetSorted(csUp);
  Column(1)->SetSorted(csUp);
  const auto rowsByC = [&] {
    // The column is looked up by caption on every call because freeing A shifts the indices of the
    // columns after it.
    int c = -1;
    for (int i = 0; i < Grid->ColumnCount(); ++i)
      if (Column(i)->Caption() == "C") c = i;
    std::string rows;
    for (int i = 0; i < Grid->Count(); ++i) rows += (i > 0 ? " " : "") + Grid->GetCellText(Grid->Items(i), c);
    return rows;
  };
  // A then B on a3p b1q a2r b4s gives a2 a3 b1 b4, column C reading r p q s; B alone gives b1 a2
  // a3 b4, that is q r p s.
  ASSERT_EQ(rowsByC(), "r p q s");
  if (way == "free") {
    // The column object is freed here; a is not used after this.
    delete a;
  } else if (way == "unsort") {
    a->SetSorted(csNone);
  } else if (way == "restore defaults") {
    a->RestoreDefaults();
  } else if (way == "hide") {
    a->SetVisible(false);
  } else if (way == "other band") {
    Grid->Bands().Add();
    a->SetBandIndex(1);
  } else if (way == "band freed") {
    Grid->Bands().Add();
    a->SetBandIndex(1);
    Grid->Bands().Delete(1);
  }
  std::string keys;
  // Captions are joined without separators, so "AB" means A first key, B second.
  for (int i = 0; i < Grid->SortedColumnCount(); ++i) keys += Grid->SortedColumns(i)->Caption();
  EXPECT_EQ(keys, c.Keys);
  EXPECT_EQ(rowsByC(), c.Rows);
  Grid->CheckInvariants();
}

// Freeing, unsorting or restoring defaults drops A and leaves B's order; hiding, moving band or
// losing the band keeps AB and the rows unchanged.
INSTANTIATE_TEST_SUITE_P(Ways, SortKeyLeavesTest,
                         ::testing::Values(KeyLeavesCase{"Freed", "free", "B", "q r p s"},
                                           KeyLeavesCase{"Unsorted", "unsort", "B", "q r p s"},
                                           KeyLeavesCase{"DefaultsRestored", "restore defaults", "B",
                                                         "q r p s"},
                                           KeyLeavesCase{"Hidden", "hide", "AB", "r p q s"},
                                           KeyLeavesCase{"MovedToAnotherBand", "other band", "AB", "r p q s"},
                                           KeyLeavesCase{"BandFreed", "band freed", "AB", "r p q s"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
