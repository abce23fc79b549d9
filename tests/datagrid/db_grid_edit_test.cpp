// Selection by bookmarks, deleting with confirmation, the editing keys, and
// the grid's behaviour when the dataset fails under it.

#include <gtest/gtest.h>

#include <set>

#include "framework/core/system/screen_cursor.h"
#include "framework/gui/application/application.h"
#include "tests/datagrid/grid_fixture.h"
#include "tests/framework_gui/gui_test_support.h"

namespace {

class GridEditTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    Scope = std::make_unique<TMessageDialogScope>(Dialogs);
  }
  void TearDown() override {
    Scope.reset();
    GridTest::TearDown();
  }
  // Turning on edgoMultiSelect leaves the focused row selected, so the selection is cleared to
  // start every test from none. Passing true also adds edgoExtMultiSelect; the DeleteSelection
  // tests below show the difference: with it, deleting goes on past failures and reports them
  // once, and without it the first failure stops.
  void MultiSelect(bool extended = false) {
    TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
    behavior.Include(edgoMultiSelect);
    if (extended) behavior.Include(edgoExtMultiSelect);
    Grid->SetOptionsBehavior(behavior);
    // Changing the options leaves the focused row selected.
    Grid->ClearSelection();
  }
  // Walks the whole dataset from First to Eof and returns every HOME_ID found. Afterwards it goes
  // back to the starting record only if its bookmark is non-empty and still valid, since that
  // record may just have been deleted; otherwise the dataset is left at the end of the walk.
  std::set<int> AllIds() {
    std::set<int> ids;
    TDisableControlsScope controls(*Data);
    const TBookmark saved = Data->GetBookmark();
    for (Data->First(); !Data->Eof(); Data->Next()) ids.insert(CurrentId());
    if (!saved.empty() && Data->BookmarkValid(saved)) Data->GotoBookmark(saved);
    return ids;
  }
  // Ids come in the order of the SelectedNodes index, so tests compare them as ordered vectors,
  // and the order is checked as the dataset's order. The keyless test sorts them first because it
  // makes no claim about order.
  std::vector<int> SelectedIds() {
    std::vector<int> ids;
    for (int i = 0; i < Grid->SelectedCount(); ++i) ids.push_back(NodeId(Grid->SelectedNodes(i)));
    return ids;
  }
  // Calls KeyDown on the grid directly. Tests that need the window-message path use Perform with
  // WM_KEYDOWN or WM_CHAR instead.
  void Press(TKey key, TShiftState shift = {}) { Grid->KeyDown(key, shift); }

  // Tests set the answer before the key that raises a dialog, and afterwards read Requests to
  // check how many dialogs came up and their caption, text and type.
  TAnsweringDialogService Dialogs;
  std::unique_ptr<TMessageDialogScope> Scope;
};

// Ids run one above the item index here, so Items(15) to Items(19) are records 16 to 20.
TEST_F(GridEditTest, RangeSelectionKeepsBookmarksInDataSetOrderAcrossAReload) {
  Fill(60);
  MakeGrid(DirectoryOptions());
  MultiSelect();
  // The range is given from the later item to the earlier one and still selects both ends and
  // everything between.
  Grid->SelectRange(Grid->Items(19), Grid->Items(15));
  EXPECT_EQ(SelectedIds(), std::vector<int>({16, 17, 18, 19, 20}));
  // Each neighbouring pair of selected bookmarks must compare as less than zero, so the selection
  // stays in strictly ascending dataset order.
  for (int i = 1; i < Grid->SelectedCount(); ++i)
    EXPECT_LT(Data->CompareBookmarks(Grid->SelectedBookmarks(i - 1).Bookmark, Grid->SelectedBookmarks(i).Bookmark),
              0);
  // Adding Items(40), record 41, gives six selected records. After the reload the six are found
  // again in dataset order, and Items(39) just before it stays unselected.
  Grid->SetNodeSelected(Grid->Items(40), true);
  EXPECT_EQ(Grid->SelectedCount(), 6);
  Data->Refresh();
  EXPECT_EQ(SelectedIds(), std::vector<int>({16, 17, 18, 19, 20, 41}));
  EXPECT_TRUE(Grid->IsNodeSelected(Grid->Items(40)));
  EXPECT_FALSE(Grid->IsNodeSelected(Grid->Items(39)));
  Grid->ClearSelection();
  EXPECT_EQ(Grid->SelectedCount(), 0);
}

// A second grid showing a record window makes the dataset read records into
// many slots, so a reload meets the selected records under other bytes.
TEST_F(GridEditTest, SavedSelectionIsFoundAgainUnderOtherBookmarkBytes) {
  // Record 4 is selected last but reported first, so the saved selection is matched back in
  // dataset order, not in the order of the clicks.
  Fill(40);
  // This second grid is parented to the same form and bound to the same Source as Grid. Its column
  // shows HOME_ID, and it is what makes the dataset fill more buffer slots.
  auto* window = new TdxDBGrid(Form.get());
  window->SetParent(Form.get());
  window->SetOptionsDB(RecordWindowOptions());
  window->CreateColumn<TdxDBGridColumn>(Form.get())->SetFieldName("HOME_ID");
  window->SetBounds(0, 0, 200, 300);
  window->SetDataSource(Source);
  MakeGrid(DirectoryOptions());
  MultiSelect();
  // The dataset stands on record 21 before Items(25) to Items(28), which are records 26 to 29, are
  // selected.
  Data->MoveBy(20);
  Grid->SelectRange(Grid->Items(25), Grid->Items(28));
  Grid->SetNodeSelected(Grid->Items(3), true);
  ASSERT_EQ(Grid->SelectedCount(), 5);
  Data->Refresh();
  EXPECT_EQ(SelectedIds(), std::vector<int>({4, 26, 27, 28, 29}));
}

TEST_F(GridEditTest, SelectionWithoutBookmarksKeepsNodesByKeyAcrossAReload) {
  Fill(30);
  TdxDBGridOptionsDB options = DirectoryOptions();
  // With edgoUseBookmarks left out, selected entries carry an empty bookmark. After the reload the
  // selection is kept by key: Items(2) to Items(4) come back as records 3, 4 and 5.
  options.Exclude(edgoUseBookmarks);
  MakeGrid(options);
  MultiSelect();
  Grid->SelectRange(Grid->Items(2), Grid->Items(4));
  EXPECT_EQ(Grid->SelectedCount(), 3);
  EXPECT_TRUE(Grid->SelectedBookmarks(0).Bookmark.empty());
  Data->Refresh();
  std::vector<int> ids = SelectedIds();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, std::vector<int>({3, 4, 5}));
}

TEST_F(GridEditTest, OnKeyDownHearsEachKeyOnceFromTheGridAndFromItsEditor) {
  Fill(5);
  MakeGrid(DirectoryOptions());
  std::vector<TKey> heard;
  // OnKeyDown must get each key once, with the grid as sender even when the key comes through the
  // in-place editor. Down also moves the dataset from record 1 to record 2.
  Grid->OnKeyDown = [&](TObject* sender, TKey& key, TShiftState) {
    EXPECT_EQ(sender, Grid);
    heard.push_back(key);
  };
  TKey down = VK_DOWN;
  Grid->KeyDown(down, {});
  EXPECT_EQ(heard, std::vector<TKey>{VK_DOWN});
  EXPECT_EQ(CurrentId(), 2);
  TKey f5 = VK_F5;
  Grid->EditorKeyDown(f5, {});
  EXPECT_EQ(heard, (std::vector<TKey>{VK_DOWN, VK_F5})) << "a key of the in-place editor";
}

TEST_F(GridEditTest, ShiftPageDownSelectsAPageOfRecordsInTheRecordWindow) {
  Fill(50);
  MakeGrid(RecordWindowOptions());
  MultiSelect();
  // The dataset moves to record 5, which is the anchor. Shift+PgDn then selects records 5 to 15,
  // which is 11 records. Shift+End extends to record 50, giving 50 − 5 + 1 = 46.
  Data->MoveBy(4);
  Press(VK_NEXT, {ssShift});
  EXPECT_EQ(Grid->SelectedCount(), 11);
  EXPECT_EQ(Grid->AnchorBookmark().empty(), false);
  Press(VK_END, {ssShift});
  EXPECT_EQ(Grid->SelectedCount(), 46);
  EXPECT_EQ(CurrentId(), 50);
}

// The dataset reads a record into whichever buffer slot is free, and its
// bookmark carries the slot: the same record, scrolled elsewhere in the
// window, gives other bytes. The selection must still know it.
TEST_F(GridEditTest, SelectionFollowsRecordsAcrossBufferSlots) {
  Fill(50);
  MakeGrid(RecordWindowOptions());
  MultiSelect();
  // The dataset moves to record 3, the anchor of the Shift+PgDn range.
  Data->MoveBy(2);
  Press(VK_NEXT, {ssShift});  // records 3 .. 13
  ASSERT_EQ(Grid->SelectedCount(), 11);
  // Records 11 and 12 were read into the last slot while the walk went on;
  // now they show higher up.
  Data->First();
  // The dataset ends on record 13. Record 3 is now off the window, so 10 of the 11 selected
  // records show as selected rows.
  Data->MoveBy(12);
  std::vector<int> selectedOnScreen;
  for (int i = 0; i < Grid->Count(); ++i)
    if (Grid->IsNodeSelected(Grid->Items(i))) selectedOnScreen.push_back(NodeId(Grid->Items(i)));
  EXPECT_EQ(selectedOnScreen, std::vector<int>({4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  int index = 0;
  // The first lookup of a selected bookmark fills a cache, and the second is answered from it.
  // ClearSelection drops the cache as well, so the same bookmark is no longer found and nothing is
  // reported as cached.
  const TBookmark again = Grid->SelectedBookmarks(0).Bookmark;
  EXPECT_TRUE(Grid->FindBookmark(again, index));
  EXPECT_TRUE(Grid->FindBookmark(again, index));
  EXPECT_TRUE(Grid->LastSearchCached());
  Grid->ClearSelection();
  EXPECT_FALSE(Grid->FindBookmark(again, index));
  EXPECT_FALSE(Grid->LastSearchCached());
}

// Name gives each instance its test-name suffix, Answer is fed to the dialog service, and Deleted
// is the outcome expected for that answer.
struct DeleteAnswer {
  const char* Name;
  TModalResult Answer;
  bool Deleted;
};

class DeleteConfirmation : public GridEditTest, public ::testing::WithParamInterface<DeleteAnswer> {};

TEST_P(DeleteConfirmation, CtrlDeleteAsksAndObeys) {
  Fill(20);
  MakeGrid(DirectoryOptions());
  // Item 6 is record 7, the record whose presence is checked after the confirmation.
  Grid->SetFocusedNodeAndColumn(Grid->Items(6), 0, true);
  Dialogs.Answer(GetParam().Answer);
  Press(VK_DELETE, {ssCtrl});
  ASSERT_EQ(Dialogs.Requests().size(), 1u);
  EXPECT_EQ(Dialogs.Requests()[0].Caption, "Confirm");
  EXPECT_EQ(Dialogs.Requests()[0].Text, "Delete record?");
  EXPECT_EQ(Dialogs.Requests()[0].Type, mtConfirmation);
  // Only the Ok answer removes record 7 and a row. In both cases data controls must be enabled
  // again afterwards, and the grid's invariants must hold.
  EXPECT_EQ(AllIds().contains(7), !GetParam().Deleted);
  EXPECT_EQ(Grid->Count(), GetParam().Deleted ? 19 : 20);
  EXPECT_FALSE(Data->ControlsDisabled());
  Grid->CheckInvariants();
}

// The name generator returns Name, so the instances are called Ok and Cancel.
INSTANTIATE_TEST_SUITE_P(Answers, DeleteConfirmation,
                         ::testing::Values(DeleteAnswer{"Ok", mrOk, true}, DeleteAnswer{"Cancel", mrCancel, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GridEditTest, CtrlDeleteWithSelectedRowsDeletesThemAll) {
  Fill(20);
  MakeGrid(DirectoryOptions());
  MultiSelect();
  // Items(2) to Items(5) are records 3 to 6. One confirmation with the plural text deletes all
  // four, leaving 16 records and an empty selection.
  Grid->SelectRange(Grid->Items(2), Grid->Items(5));
  Dialogs.Answer(mrOk);
  Press(VK_DELETE, {ssCtrl});
  ASSERT_EQ(Dialogs.Requests().size(), 1u);
  EXPECT_EQ(Dialogs.Requests()[0].Text, "Delete all selected records?");
  const std::set<int> ids = AllIds();
  EXPECT_EQ(ids.size(), 16u);
  for (int id : {3, 4, 5, 6}) EXPECT_FALSE(ids.contains(id));
  EXPECT_EQ(Grid->SelectedCount(), 0);
  EXPECT_EQ(Grid->Count(), 16);
}

TEST_F(GridEditTest, RecordsThatCouldNotBeDeletedAreReportedOnce) {
  Fill(10);
  MakeGrid(DirectoryOptions());
  MultiSelect(true);
  // Records 3 and 5 refuse deletion by throwing from BeforeDelete, while records 4 and 6 can be
  // deleted.
  Data->BeforeDelete = [&](TDataSet*) {
    const int id = CurrentId();
    if (id == 3 || id == 5) throw EDatabaseError("record " + std::to_string(id) + " is locked");
  };
  Grid->SelectRange(Grid->Items(2), Grid->Items(5));
  try {
    Grid->DeleteSelection();
    FAIL() << "the failed deletions were not reported";
  } catch (const Exception& e) {
    // With extended selection, deleting goes on past each failure. The one exception counts both
    // failures and quotes the text of record 5's error, the last one raised. Records 3 and 5
    // remain, so 8 rows are left.
    EXPECT_EQ(e.Message(), "2 of the selected records could not be deleted: record 5 is locked");
  }
  const std::set<int> ids = AllIds();
  EXPECT_TRUE(ids.contains(3));
  EXPECT_TRUE(ids.contains(5));
  EXPECT_FALSE(ids.contains(4));
  EXPECT_FALSE(ids.contains(6));
  EXPECT_FALSE(Data->ControlsDisabled());
  EXPECT_EQ(Grid->Count(), 8);
}

TEST_F(GridEditTest, ASingleRecordThatCouldNotBeDeletedReportsItsOwnError) {
  Fill(10);
  MakeGrid(DirectoryOptions());
  MultiSelect(true);
  Data->BeforeDelete = [&](TDataSet*) {
    // Of records 3, 4 and 5, only record 4 fails. With one failure the original EDatabaseError
    // propagates instead of a summary, and the other two records are still deleted, leaving 8.
    if (CurrentId() == 4) throw EDatabaseError("record 4 is locked");
  };
  Grid->SelectRange(Grid->Items(2), Grid->Items(4));
  EXPECT_THROW(Grid->DeleteSelection(), EDatabaseError);
  EXPECT_EQ(AllIds().size(), 8u);
}

TEST_F(GridEditTest, WithoutExtendedSelectionTheFirstFailureStopsDeleting) {
  Fill(10);
  MakeGrid(DirectoryOptions());
  MultiSelect(false);
  Data->BeforeDelete = [&](TDataSet*) {
    // Without extended selection the exception stops the loop. Record 6 is gone while 5 and 3
    // remain, so deleting reached record 6 before record 5 and never reached record 3.
    if (CurrentId() == 5) throw EDatabaseError("record 5 is locked");
  };
  Grid->SelectRange(Grid->Items(2), Grid->Items(5));
  EXPECT_THROW(Grid->DeleteSelection(), EDatabaseError);
  const std::set<int> ids = AllIds();
  EXPECT_FALSE(ids.contains(6));
  EXPECT_TRUE(ids.contains(5));
  EXPECT_TRUE(ids.contains(3));
  EXPECT_FALSE(Data->ControlsDisabled());
}

TEST_F(GridEditTest, DownOnTheLastRowAppendsOnceAndEscapeCancels) {
  Fill(5);
  TdxDBGridOptionsDB options = DirectoryOptions();
  options.Include(edgoCanAppend);
  MakeGrid(options);
  // Focus goes to the last of the five rows, where Down appends a record when edgoCanAppend is
  // set.
  Grid->SetFocusedNodeAndColumn(Grid->Items(4), 0, true);
  Press(VK_DOWN);
  EXPECT_EQ(Data->State(), dsInsert);
  ASSERT_NE(Grid->InsertedNode(), nullptr);
  EXPECT_EQ(Grid->FocusedNode(), Grid->InsertedNode());
  EXPECT_EQ(Grid->Count(), 6);
  // A second Down while inserting neither appends again nor leaves insert state. Escape cancels
  // the insert and removes the extra row, leaving 5 records.
  Press(VK_DOWN);
  EXPECT_EQ(Data->State(), dsInsert);
  EXPECT_EQ(Grid->Count(), 6);
  Press(VK_ESCAPE);
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Grid->Count(), 5);
  EXPECT_EQ(AllIds().size(), 5u);
}

TEST_F(GridEditTest, InsertKeyInsertsBeforeTheFocusedRecord) {
  Fill(5);
  MakeGrid(DirectoryOptions());
  Grid->SetFocusedNodeAndColumn(Grid->Items(2), 0, true);
  // Insert puts the new node at the focused position, Items(2). After Post with HOME_ID 99, focus
  // follows the new record, and column 1 shows its NAME.
  Press(VK_INSERT);
  ASSERT_EQ(Data->State(), dsInsert);
  EXPECT_EQ(Grid->InsertedNode(), Grid->Items(2));
  Data->FieldByName("HOME_ID")->SetAsInteger(99);
  Data->FieldByName("NAME")->SetAsString("New tenant");
  Data->Post();
  EXPECT_EQ(Grid->Count(), 6);
  EXPECT_EQ(FocusedId(), 99);
  EXPECT_EQ(Grid->GetCellText(Grid->FocusedNode(), 1), "New tenant");
}

// PgUp and PgDn in the record window page as in any tree list: inside the
// page to its first or last fully visible row, from there by a page less
// one row; the dataset follows, also past the rows the window holds.
TEST_F(GridEditTest, RecordWindowPagesLikeTheRows) {
  Fill(30);
  MakeGrid(RecordWindowOptions());
  // The dataset starts on record 4. The first PgDn goes to record 9, the last fully visible row.
  // Each later plain page moves eight records, nine rows less one: 9 to 17, 17 to 25 with Ctrl,
  // and 21 to 13 to 5. The step from 25 stops at record 30 because there are no more records.
  Data->MoveBy(3);
  ASSERT_EQ(CurrentId(), 4);
  struct {
    TKey Key;
    TShiftState Shift;
    int Expected;
  } const steps[] = {{VK_NEXT, {}, 9},     {VK_NEXT, {}, 17},  {VK_NEXT, {ssCtrl}, 25}, {VK_NEXT, {}, 30},
                     {VK_PRIOR, {}, 22},   {VK_PRIOR, {ssCtrl}, 21}, {VK_PRIOR, {}, 13}, {VK_PRIOR, {}, 5}};
  // The window holds ten rows, the last of them cut by the border: a page
  // is nine rows.
  ASSERT_EQ(Grid->RowsInViewCount(), 9);
  for (const auto& step : steps) {
    Press(step.Key, step.Shift);
    EXPECT_EQ(CurrentId(), step.Expected) << (step.Key == VK_NEXT ? "PgDn" : "PgUp") << " to " << step.Expected;
    EXPECT_EQ(FocusedId(), CurrentId());
  }
}

// A name typed into the editor of the focused grid moves its record among
// the rows sorted by name; the dataset stays on the record.
TEST_F(GridEditTest, AnEditThatResortsKeepsTheDataSetOnItsRecord) {
  // Column 1 is sorted ascending. Renaming record 2 to "Z last" moves it to the end of the visible
  // order, and both the dataset and the focus stay on it.
  Fill(6);
  MakeGrid(DirectoryOptions());
  ASSERT_TRUE(ShowActive(*Form));
  Grid->SetFocus();
  Grid->Columns(1)->SetSorted(csUp);
  ASSERT_TRUE(Data->Locate("HOME_ID", Variant(2), {}));
  Grid->SetFocusedColumnIndex(1);
  Grid->ShowEditor();
  ASSERT_TRUE(Grid->EditorShown());
  Grid->SetEditingText("Z last");
  Grid->CloseEditor();
  EXPECT_EQ(CurrentId(), 2);
  // Closing the editor may or may not have posted the change already, so Post is called only while
  // the dataset is still in edit state.
  if (Data->State() == dsEdit) Data->Post();
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(FocusedId(), 2);
  EXPECT_EQ(VisibleIds(), (std::vector<int>{1, 3, 4, 5, 6, 2}));
}

// A character typed on a cell opens its editor with that character in
// place of the cell's text (edgoEnterShowEditor), in a focused grid too,
// and again after the editor was used once.
class TypingOpensTheEditor : public GridEditTest, public ::testing::WithParamInterface<std::tuple<char, bool>> {};

TEST_P(TypingOpensTheEditor, WithTheCharacterTyped) {
  // Each of '7', '-' and '+' is tried with and without a focused, active form, which makes six
  // instances.
  const auto [typed, focused] = GetParam();
  Fill(3);
  MakeGrid(DirectoryOptions());
  if (focused) {
    ASSERT_TRUE(ShowActive(*Form));
    Grid->SetFocus();
  }
  Grid->SetFocusedColumnIndex(2);
  // The second pass checks that typing opens the editor again after it was closed once with
  // Escape. If Escape left the dataset in edit or insert state, Cancel returns it to browse first.
  for (int time = 0; time < 2; ++time) {
    // The cast to unsigned char keeps characters above 127 from turning into negative message
    // parameters.
    Grid->Perform(WM_CHAR, static_cast<unsigned char>(typed), 0);
    Application->ProcessMessages();
    ASSERT_TRUE(Grid->EditorShown());
    EXPECT_EQ(Grid->GetEditingText(), std::string(1, typed)) << "time " << time;
    Grid->InplaceEditor()->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(Grid->EditorShown());
    if (Data->State() != dsBrowse) Data->Cancel();
  }
}

INSTANTIATE_TEST_SUITE_P(Characters, TypingOpensTheEditor,
                         ::testing::Combine(::testing::Values('7', '-', '+'), ::testing::Bool()));

// Tab past the last column (Shift+Tab before the first) goes on to the
// next (previous) record with tloTabThrough, past the rows the record
// window holds too.
TEST_F(GridEditTest, TabThroughGoesOnPastTheRecordWindow) {
  Fill(30);
  MakeGrid(RecordWindowOptions());
  ASSERT_TRUE(Grid->OptionsBehavior().Contains(edgoTabThrough));
  // The dataset moves to record 10, with the focus on column 2, the last one. Tab goes on to
  // record 11, column 0.
  Data->MoveBy(9);
  Grid->SetFocusedColumnIndex(2);
  ASSERT_EQ(FocusedId(), 10);
  Press(VK_TAB);
  EXPECT_EQ(CurrentId(), 11);
  EXPECT_EQ(FocusedId(), 11);
  EXPECT_EQ(Grid->FocusedColumnIndex(), 0);
  Data->First();
  Press(VK_TAB, {ssShift});
  EXPECT_EQ(CurrentId(), 1) << "nothing before the first record";
  // The dataset moves from record 30 back to record 21, which sits in the window's top row.
  // Shift+Tab then reaches record 20, outside the window, and lands on the last column.
  Data->Last();
  Data->MoveBy(-9);
  ASSERT_EQ(Grid->FocusedAbsoluteIndex(), 0) << "the record stands in the window's top row";
  Press(VK_TAB, {ssShift});
  EXPECT_EQ(CurrentId(), 20);
  EXPECT_EQ(Grid->FocusedColumnIndex(), 2);
}

// A field that fails while the grid reads the records.
TEST_F(GridEditTest, ALoadThatFailsLeavesTheGridAndTheDataSetUsable) {
  Fill(50);
  TdxDBGridOptionsBehavior behavior = DefaultOptionsBehavior();
  behavior.Include(edgoShowHourGlass);
  TField* name = Data->FieldByName("NAME");
  name->OnGetText = [&](TField*, std::string& text, bool) {
    // The exception comes up while SetDataSource makes the grid read the records for the first
    // time.
    if (CurrentId() == 25) throw EDatabaseError("cannot read record 25");
    text = Data->FieldByName("NAME")->AsString();
  };
  auto* grid = new TdxDBGrid(Form.get());
  grid->SetParent(Form.get());
  grid->SetOptionsBehavior(behavior);
  grid->SetOptionsDB(DirectoryOptions());
  grid->CreateColumn<TdxDBGridMaskColumn>(Form.get())->SetFieldName("NAME");
  grid->SetKeyField("HOME_ID");
  // The screen cursor is saved before the load because edgoShowHourGlass is on. The failed load
  // must restore the cursor and leave the grid, the dataset and update locking idle.
  const TCursor before = ScreenCursor();
  EXPECT_THROW(grid->SetDataSource(Source), EDatabaseError);
  EXPECT_FALSE(grid->IsBusy());
  EXPECT_FALSE(IsDataSetBusyInGrid(Data));
  EXPECT_FALSE(Data->ControlsDisabled());
  EXPECT_FALSE(grid->IsUpdateLocked());
  EXPECT_EQ(ScreenCursor(), before);
  grid->CheckInvariants();
  // Once the field reads again, so does the grid.
  name->OnGetText = {};
  grid->Reload();
  EXPECT_EQ(grid->Count(), 50);
}

// A dataset whose bookmarks never compare equal, as a dataset whose
// bookmark bytes differ for one record would look to a text comparison.
class UncomparableDataSet : public TMemoryDataSet {
 public:
  using TMemoryDataSet::TMemoryDataSet;
  // While Uncomparable is set, bookmarks the base class finds equal are reported as greater, so no
  // two bookmarks ever compare equal. Unequal results pass through unchanged.
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override {
    const int result = TMemoryDataSet::CompareBookmarks(a, b);
    return result == 0 && Uncomparable ? 1 : result;
  }
  // This is off while the grid is built and turned on only before the search under test.
  bool Uncomparable = false;
};

// The incremental search of a grid holding rows for some records only (the
// record window, a partial window) searches the dataset: typed text finds a
// record beyond the rows, Ctrl+Enter the next match, Shift+Enter the one
// before, and the search goes round; the focused row is the record found.
class IncrementalSearchThroughDataSet : public GridEditTest, public ::testing::WithParamInterface<bool /*partial*/> {};

TEST_P(IncrementalSearchThroughDataSet, FindsRecordsBeyondTheRows) {
  Fill(60);
  MakeGrid(GetParam() ? PartialOptions() : RecordWindowOptions());
  if (GetParam()) {
    // A buffer count of 10 gives a window of 50 records. The asserts that follow make sure record
    // 57 lies beyond the loaded rows.
    Grid->SetPartialLoadBufferCount(10);  // a window of 50 records
    Grid->ActiveChanged(true);
  }
  ASSERT_FALSE(Grid->AllRecordsLoaded());
  ASSERT_LT(Grid->Count(), 57);
  struct Step {
    const char* Text;  // nullptr: a key
    TKey Key;
    TShiftState Shift;
    int Expected;
  };
  // Typing "resident 5" keeps record 57, which still matches. Ctrl+Enter moves on to 58, and
  // Shift+Enter goes back to 57. After "resident 1" finds record 1, Shift+Enter goes round
  // backwards to the last match among 1 and 10 to 19, which is 19.
  const Step steps[] = {
      {"resident 57", 0, {}, 57}, {"resident 5", 0, {}, 57},       {nullptr, VK_RETURN, {ssCtrl}, 58},
      {nullptr, VK_RETURN, {ssShift}, 57}, {"resident 1", 0, {}, 1}, {nullptr, VK_RETURN, {ssShift}, 19},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Text != nullptr ? step.Text : "key");
    if (step.Text != nullptr) {
      EXPECT_TRUE(Grid->StartAutoSearch(1, step.Text));
    } else {
      TKey key = step.Key;
      Grid->KeyDown(key, step.Shift);
    }
    EXPECT_EQ(CurrentId(), step.Expected);
    EXPECT_EQ(FocusedId(), step.Expected) << "the focused row is the record found";
    EXPECT_TRUE(Grid->Searching());
  }
  // A failed search returns false and leaves the dataset on record 19. Data controls must be
  // enabled again afterwards.
  EXPECT_FALSE(Grid->StartAutoSearch(1, "nobody"));
  EXPECT_EQ(CurrentId(), 19) << "a search that finds nothing leaves the dataset where it stood";
  EXPECT_FALSE(Data->ControlsDisabled());
  Grid->CheckInvariants();
}

INSTANTIATE_TEST_SUITE_P(Windows, IncrementalSearchThroughDataSet, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Partial" : "RecordWindow"); });

struct SearchCase {
  const char* Name;
  const char* Text;
  bool Forward;
  bool Found;
  int Expected;  // the record the dataset stands on afterwards
};

class SearchThroughDataSet : public GridEditTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchThroughDataSet, GoesRoundOnceAtMost) {
  const SearchCase& search = GetParam();
  // A 30-record dataset is built by hand from UncomparableDataSet, and then Data is pointed at it,
  // so that CurrentId and the grid both use it.
  auto* data = new UncomparableDataSet(Form.get());
  data->FieldDefs().Add("HOME_ID", ftInteger, 0, true);
  data->FieldDefs().Add("NAME", ftString, 40, false);
  data->FieldDefs().Add("PHONE", ftInteger, 0, false);
  data->Open();
  for (int id = 1; id <= 30; ++id)
    data->AppendRecord({Variant(id), Variant("Resident " + std::to_string(id)), Variant(id)});
  data->First();
  Source->SetDataSet(data);
  Data = data;
  MakeGrid(RecordWindowOptions());
  // The search starts from record 10. Matches are taken from 10 onwards in the chosen direction.
  // Forward, "resident 2" finds 20. "RESIDENT 5" goes round to record 5, so case does not matter.
  // Backward, "resident 7" finds 7, and "resident 12" goes round past record 1 to 12.
  data->MoveBy(9);
  data->Uncomparable = true;
  int scrolls = 0;
  data->AfterScroll = [&](TDataSet*) { ++scrolls; };
  EXPECT_EQ(Grid->LocateByText(1, search.Text, search.Forward, true), search.Found);
  EXPECT_EQ(CurrentId(), search.Expected);
  // Reaching the start record again cannot be noticed through bookmark equality here. At most 33
  // scrolls, 30 records plus 3, shows that a search that finds nothing still stops after one
  // round.
  EXPECT_LE(scrolls, 30 + 3);
  EXPECT_FALSE(data->ControlsDisabled());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SearchThroughDataSet,
    ::testing::Values(SearchCase{"ForwardFound", "resident 2", true, true, 20},
                      SearchCase{"ForwardWraps", "RESIDENT 5", true, true, 5},
                      SearchCase{"BackwardFound", "resident 7", false, true, 7},
                      SearchCase{"BackwardWraps", "resident 12", false, true, 12},
                      SearchCase{"ForwardMissing", "nobody", true, false, 10},
                      SearchCase{"BackwardMissing", "nobody", false, false, 10}),
    [](const auto& info) { return std::string(info.param.Name); });

struct ThumbCase {
  const char* Name;
  int Start;  // LeftCoord before
  // Pos is passed as the SB_THUMBTRACK position. Direction is the sign that LeftCoord minus Start
  // must have, not a place LeftCoord must reach.
  int Pos;    // the thumb's place
  int Direction;  // -1, 0, 1: where LeftCoord must go
};

class ThumbDrag : public GridEditTest, public ::testing::WithParamInterface<ThumbCase> {};

TEST_P(ThumbDrag, StepsTowardsTheThumb) {
  const ThumbCase& drag = GetParam();
  Fill(5);
  MakeGrid(DirectoryOptions());
  // Six columns of 150 in a grid 400 wide make 900 of band width, so the asserted scroll range is
  // above 300.
  Grid->SetBounds(0, 0, 400, Grid->Height());
  for (int i = 0; i < 3; ++i) {
    Grid->Columns(i)->SetWidth(150);
    auto* more = Grid->CreateColumn<TdxDBGridMaskColumn>(Form.get());
    more->SetFieldName("NAME");
    more->SetWidth(150);
  }
  // 6 columns of 150 in a 400 wide grid.
  const int scrolling = Grid->GetScrollingBandsWidth() - Grid->GetScrollAreaWidth();
  ASSERT_GT(scrolling, 300);
  while (Grid->LeftCoord() < drag.Start) Grid->WMHScroll(SB_LINERIGHT, 0);
  ASSERT_EQ(Grid->LeftCoord(), drag.Start);
  Grid->WMHScroll(SB_THUMBTRACK, drag.Pos);
  const int moved = Grid->LeftCoord() - drag.Start;
  // Only the sign of the move is compared, so the test needs a step towards the thumb and does not
  // require reaching it. For example, Start 150 with Pos 150 must not move.
  EXPECT_EQ(moved > 0 ? 1 : moved < 0 ? -1 : 0, drag.Direction) << "now at " << Grid->LeftCoord();
}

INSTANTIATE_TEST_SUITE_P(Drags, ThumbDrag,
                         ::testing::Values(ThumbCase{"RightInTheLeftHalf", 0, 40, 1},
                                           ThumbCase{"RightInTheRightHalf", 150, 400, 1},
                                           ThumbCase{"LeftInTheRightHalf", 450, 300, -1},
                                           ThumbCase{"LeftInTheLeftHalf", 300, 160, -1},
                                           ThumbCase{"OnTheSpot", 150, 150, 0},
                                           ThumbCase{"ToTheStart", 300, 0, -1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GridEditTest, ColumnsRefusedWhileTheyFollowTheFields) {
  Fill(3);
  MakeGrid(RecordWindowOptions());
  // With DefaultFields on, the grid makes one column for each of the 3 fields. Creating or
  // destroying columns then throws until the property is turned off.
  Grid->SetDefaultFields(true);
  EXPECT_EQ(Grid->ColumnCount(), 3);
  try {
    Grid->CreateColumnForClass(TdxTreeListColumnClass::Of<TdxDBGridColumn>());
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "DefaultFields property should be set to False");
  }
  EXPECT_THROW(Grid->DestroyColumns(), Exception);
}

TEST_F(GridEditTest, FieldMapGrowsByDoublingAndMapsMissingFieldsToNothing) {
  Fill(3);
  MakeGrid(DirectoryOptions());
  // Five PHONE columns are added to the existing three, so the field map holds 8 entries at a
  // capacity of 8.
  for (int i = 0; i < 5; ++i) Grid->CreateColumn<TdxDBGridColumn>(Form.get())->SetFieldName("PHONE");
  Grid->Reload();
  TdxDBTreeListControlDataLink& link = *Grid->GetDataLink();
  EXPECT_EQ(link.FieldMapCount(), 8);
  EXPECT_EQ(link.FieldMapCapacity(), 8);
  // A ninth column, mapped to a field that does not exist, doubles the capacity from 8 to 16. Its
  // entry is -1, its field is null, and its cell text is empty.
  Grid->CreateColumn<TdxDBGridColumn>(Form.get())->SetFieldName("NO_SUCH");
  Grid->Reload();
  EXPECT_EQ(link.FieldMapCount(), 9);
  EXPECT_EQ(link.FieldMapCapacity(), 16);
  EXPECT_EQ(link.FieldMapEntry(8), -1);
  EXPECT_EQ(link.Fields(8), nullptr);
  EXPECT_EQ(link.Fields(1), Data->FieldByName("NAME"));
  EXPECT_EQ(Grid->DBColumn(8)->Field(), nullptr);
  EXPECT_EQ(Grid->GetCellText(Grid->Items(0), 8), "");
}

// Typing in a text column with edgoAutoSearch, in each record mode: each
// character narrows the search, which goes on while the dataset follows
// the found rows, and Esc ends it.
class TypingSearches : public GridEditTest, public ::testing::WithParamInterface<int> {};

TEST_P(TypingSearches, FromCharacterToCharacterUntilEsc) {
  Fill(30);
  // The parameter 0, 1 or 2 picks load-all, record window or partial loading, in the same order as
  // the names in ModeName.
  const TdxDBGridOptionsDB modes[] = {DirectoryOptions(), RecordWindowOptions(), PartialOptions()};
  MakeGrid(modes[GetParam()]);
  TdxDBGridOptionsBehavior behavior = Grid->OptionsBehavior();
  behavior.Include(edgoAutoSearch);
  Grid->SetOptionsBehavior(behavior);
  Grid->SetFocusedColumnIndex(1);
  const auto type = [&](const std::string& text) {
    for (char ch : text) Grid->Perform(WM_CHAR, static_cast<unsigned char>(ch), 0);
  };
  // "resident 2" lands on record 2, and the added "5" narrows the search to record 25.
  type("resident 2");
  EXPECT_TRUE(Grid->Searching());
  EXPECT_EQ(CurrentId(), 2);
  type("5");
  EXPECT_TRUE(Grid->Searching());
  EXPECT_EQ(CurrentId(), 25);
  // A character that begins nothing is taken back; Backspace takes the
  // 5 and Ctrl+Enter finds the next "resident 2".
  type("x");
  EXPECT_EQ(CurrentId(), 25);
  // After "x" is rejected and Backspace removes the 5, the text is again "resident 2". Record 25
  // still matches it, so the dataset stays there until Ctrl+Enter moves to the next match, 26.
  // Escape ends the search without moving the dataset.
  Grid->Perform(WM_KEYDOWN, VK_BACK, 0);
  EXPECT_EQ(CurrentId(), 25);
  Grid->Perform(WM_KEYDOWN, VK_RETURN, KF_CTRLDOWN);
  EXPECT_TRUE(Grid->Searching());
  EXPECT_EQ(CurrentId(), 26);
  Grid->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(Grid->Searching());
  EXPECT_EQ(CurrentId(), 26);
}

// Valid only for parameters 0 to 2, the size of the names array.
std::string ModeName(const ::testing::TestParamInfo<int>& info) {
  const char* const names[] = {"LoadAll", "RecordWindow", "Partial"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Modes, TypingSearches, ::testing::Values(0, 1, 2), ModeName);

// A number typed over a cell's text with the keys, in each record mode:
// F2 opens the editor with the caret at the end, Backspace erases, Enter
// writes the text into the record, which the next post keeps.
struct TypedNumber {
  const char* Name;
  const char* Typed;
  const char* Stored;  // the field's text afterwards ("" for Null)
};

class TypingIntoTheEditor : public GridEditTest, public ::testing::WithParamInterface<std::tuple<int, TypedNumber>> {};

TEST_P(TypingIntoTheEditor, EnterWritesWhatWasTyped) {
  const auto& [mode, typed] = GetParam();
  Fill(5);
  const TdxDBGridOptionsDB modes[] = {DirectoryOptions(), RecordWindowOptions(), PartialOptions()};
  MakeGrid(modes[mode]);
  // The dataset stands on record 2, whose column-2 text is "200002" when F2 opens the editor.
  Data->First();
  Data->Next();
  Grid->SetFocusedColumnIndex(2);
  // Each key goes to the in-place editor while it is shown, and to the grid otherwise. A keydown
  // and a character message are sent as a keyboard would send them, and a zero skips either part.
  const auto key = [&](TKey k, char ch) {
    TWinControl* to = Grid->EditorShown() ? static_cast<TWinControl*>(Grid->InplaceEditor()) : Grid;
    if (k != 0) to->Perform(WM_KEYDOWN, k, 0);
    if (ch != 0) to->Perform(WM_CHAR, static_cast<unsigned char>(ch), 0);
  };
  key(VK_F2, 0);
  ASSERT_TRUE(Grid->EditorShown());
  EXPECT_EQ(Grid->GetEditingText(), "200002");
  // Seven Backspaces are one more than the six characters of "200002", so the editor is surely
  // empty before typing.
  for (int i = 0; i < 7; ++i) key(VK_BACK, '\b');
  for (const char* ch = typed.Typed; *ch != 0; ++ch) key(0, *ch);
  EXPECT_EQ(Grid->GetEditingText(), typed.Typed);
  key(VK_RETURN, '\r');
  EXPECT_FALSE(Grid->EditorShown());
  EXPECT_EQ(CurrentId(), 2);
  // Enter has already written the text into the record, and Post only runs if the dataset is still
  // in edit state. An empty text stores Null, which reads as "".
  if (Data->State() == dsEdit) Data->Post();
  EXPECT_EQ(Data->FieldByName("PHONE")->AsString(), typed.Stored);
}

INSTANTIATE_TEST_SUITE_P(Numbers, TypingIntoTheEditor,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values(TypedNumber{"Digits", "345", "345"},
                                                              TypedNumber{"Signed", "-7", "-7"},
                                                              TypedNumber{"Nothing", "", ""})),
                         [](const auto& info) {
                           // The mode name and the number's name are joined, for example
                           // RecordWindowSigned. The mode index is rewrapped in a TestParamInfo so
                           // that ModeName can be reused.
                           return ModeName({std::get<0>(info.param), info.index}) + std::get<1>(info.param).Name;
                         });

}  // namespace
