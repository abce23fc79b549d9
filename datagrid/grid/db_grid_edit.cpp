// Selection, deleting, inserting and appending records, and the keys and
// mouse clicks the data-aware grid answers before the tree list does.

#include <algorithm>
#include <exception>
#include <optional>

#include "datagrid/grid/db_grid.h"
#include "framework/core/base/scope_exit.h"
#include "framework/core/text/text.h"
#include "framework/gui/controls/custom_control.h"
#include "framework/gui/standard/dialogs.h"

namespace {

// A null node is not a group row; any node with children counts as one, whatever its level.
bool IsGroupRow(const TdxTreeListNode* node) { return node != nullptr && node->Count() > 0; }

}  // namespace

// --- Selection ------------------------------------------------------------------------------------

bool TCustomdxDBGrid::CanSelectNode(TdxTreeListNode* node) {
  if (node == nullptr) return false;
  bool allow = true;
  // The handler may veto the selection by clearing allow; its answer is taken before the group-row
  // rule below.
  if (OnCanNodeSelected) OnCanNodeSelected(this, node, allow);
  if (!allow) return false;
  // Group rows and records are never selected together.
  if (!IsBufferMode() && SelectedCount() > 0) {
    // Mixed selections are never let in, so the first selected node stands for the kind of the
    // whole selection.
    const TdxTreeListNode* first = SelectedNodes(0);
    if (IsGroupRow(node) || IsGroupRow(first)) return false;
  }
  return true;
}

void TCustomdxDBGrid::SetNodeSelected(TdxTreeListNode* node, bool selected) {
  // Only selecting is checked; deselecting always reaches the base, even for a node CanSelectNode
  // would refuse.
  if (selected && !CanSelectNode(node)) return;
  TCustomdxDBTreeListControl::SetNodeSelected(node, selected);
}

void TCustomdxDBGrid::SelectRange(TdxTreeListNode* fromNode, TdxTreeListNode* toNode) {
  // Both ends must be given; a range is not selected while the dataset edits or without
  // multi-select.
  if (DataSetEditing() || !IsMultiSelect() || fromNode == nullptr || toNode == nullptr) return;
  TdxSelectionChangeScope scope(*this);
  if (IsBufferMode()) {
    TCustomdxDBTreeListControl::SelectRange(fromNode, toNode);
    scope.Close();
    return;
  }
  // The ends are ordered by absolute index, so from index 7 to index 3 selects 3 through 7
  // inclusive.
  int low = GetAbsoluteIndex(fromNode);
  int high = GetAbsoluteIndex(toNode);
  if (low > high) std::swap(low, high);
  // Each node goes through SetNodeSelected, and so through CanSelectNode, with the dataset's
  // controls disabled and the tree locked.
  if (UsesBookmarks()) {
    TdxTreeListNode* focused = FocusedNode();
    TdxGridBusyScope busy(*this);
    TDisableControlsScope controls(*DataSet());
    TdxTreeListUpdateLock lock(*this);
    for (int i = low; i <= high; ++i) SetNodeSelected(GetAbsoluteNode(i), true);
    // The base is called directly, bypassing this grid's override, so restoring the focus does not
    // move the dataset.
    if (focused != nullptr) TCustomdxDBTreeListControl::SetFocusedNodeAndColumn(focused, FocusedColumnIndex(), false);
    lock.Close();
  } else {
    // Without bookmarks, the range is merged into the current selection, not put in its place.
    std::vector<TdxTreeListNode*> nodes;
    for (int i = low; i <= high; ++i)
      if (TdxTreeListNode* node = GetAbsoluteNode(i); CanSelectNode(node)) nodes.push_back(node);
    for (int i = 0; i < SelectedCount(); ++i) nodes.push_back(SelectedNodes(i));
    // The sort is by address, so the unique pass drops a node that is both in the range and
    // already selected; the list then stands in address order, not row order.
    std::sort(nodes.begin(), nodes.end(), std::less<TdxTreeListNode*>());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    ClearSelectedList();
    // Each node is appended with an empty bookmark, so the node alone identifies the entry.
    for (TdxTreeListNode* node : nodes) InsertSelected(SelectedBookmarkCount(), {}, node);
    Invalidate();
  }
  scope.Close();
}

// This works only in buffer mode. It collects the bookmarks from the anchor record toward where
// the key leads.
void TCustomdxDBGrid::SelectRecordRange(TKey key) {
  TDataSet* dataSet = DataSet();
  if (!IsBufferMode() || !LinkActive() || !IsMultiSelect()) return;
  TdxSelectionChangeScope scope(*this);
  std::vector<TBookmark> marks;
  {
    TDisableControlsScope controls(*dataSet);
    // An anchor that is missing or no longer valid becomes the current record, so the range starts
    // where the dataset stands.
    if (FAnchorBookmark.empty() || !dataSet->BookmarkValid(FAnchorBookmark))
      FAnchorBookmark = dataSet->GetBookmark();
    dataSet->GotoBookmark(FAnchorBookmark);
    marks.push_back(dataSet->GetBookmark());
    const int rows = RowsInView();
    switch (key) {
      case VK_NEXT:
        // MoveBy returns less than asked at the end of the data, which stops the loop; with 20
        // rows in view, up to 21 records are collected, the anchor included.
        for (int i = 0; i < rows && dataSet->MoveBy(1) == 1; ++i) marks.push_back(dataSet->GetBookmark());
        break;
      case VK_PRIOR:
        for (int i = 0; i < rows && dataSet->MoveBy(-1) == -1; ++i) marks.push_back(dataSet->GetBookmark());
        break;
      case VK_HOME:
        while (dataSet->MoveBy(-1) == -1) marks.push_back(dataSet->GetBookmark());
        break;
      case VK_END:
        while (dataSet->MoveBy(1) == 1) marks.push_back(dataSet->GetBookmark());
        break;
      // Any other key selects only the anchor record.
      default:
        break;
    }
  }
  // The marks are sorted into dataset order, so Page Up and Page Down give the list in the same
  // record order.
  std::sort(marks.begin(), marks.end(),
            [&](const TBookmark& a, const TBookmark& b) { return CompareBookmarks(a, b) < 0; });
  ClearSelectedList();
  // Empty bookmarks are skipped; each kept bookmark is moved into the list with no node.
  for (TBookmark& mark : marks)
    if (!mark.empty()) InsertSelected(SelectedBookmarkCount(), std::move(mark), nullptr);
  Invalidate();
  scope.Close();
}

// --- Deleting ---------------------------------------------------------------------------------------

void TCustomdxDBGrid::DeleteSelection() {
  if (!LinkActive()) return;
  TDataSet* dataSet = DataSet();
  // The editor is closed before the dataset is walked and its current record changed.
  CloseEditor();
  int failed = 0;
  std::exception_ptr firstError;
  std::string firstMessage;
  // The rows of the records deleted, which go with them: the dataset, its
  // controls disabled, tells the grid only that something changed.
  std::vector<TdxTreeListNode*> gone;
  {
    TDisableControlsScope controls(*dataSet);
    // A pending edit or insert is cancelled, not posted, before any record is deleted.
    if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) dataSet->Cancel();
    // The current record is saved so the dataset can return to it afterwards, unless it is itself
    // deleted.
    TBookmark saved = dataSet->GetBookmark();
    // The walk goes from the last entry down, so RemoveSelected(i) never shifts an entry still to
    // be visited.
    for (int i = SelectedBookmarkCount() - 1; i >= 0; --i) {
      const TdxSelectedBookmark entry = SelectedBookmarks(i);
      // In loaded mode, a group row is dropped from the selection without deleting anything.
      if (!IsBufferMode() && IsGroupRow(entry.Node)) {
        RemoveSelected(i);
        continue;
      }
      try {
        if (UsesBookmarks()) {
          dataSet->GotoBookmark(entry.Bookmark);
        } else {
          const TdxDBGridNode* node = GridNode(entry.Node);
          if (node == nullptr || KeyFieldObj() == nullptr ||
              !dataSet->Locate(KeyFieldObj()->FieldName(), node->Key(), {}))
            dataSet->DatabaseError("Record not found");
        }
        // This is checked before Delete, while the current record is still the one reached.
        const bool wasSaved = !saved.empty() && CompareBookmarks(saved, dataSet->GetBookmark()) == 0;
        TdxTreeListNode* row = nullptr;
        if (!IsBufferMode()) {
          row = entry.Node;
          // The row is found before Delete, while the key field still holds this record's value.
          if (row == nullptr && KeyFieldObj() != nullptr) row = FindRecordNode(KeyFieldObj()->Value());
        }
        dataSet->Delete();
        if (row != nullptr) gone.push_back(row);
        if (wasSaved) saved.clear();
      } catch (const Exception& error) {
        // With extended multi-select the loop goes on; what could not be
        // deleted is reported once when it ends.
        if (!FOptionsBehavior.Contains(edgoExtMultiSelect)) throw;
        if (failed++ == 0) {
          firstError = std::current_exception();
          firstMessage = error.Message();
        }
      }
      // The entry leaves the selection whether its record was deleted or failed.
      RemoveSelected(i);
    }
    ClearSelectedList();
    if (!gone.empty()) {
      TdxTreeListUpdateLock lock(*this);
      // The rows of the deleted records are freed under one update lock, and the summaries are
      // counted once.
      for (TdxTreeListNode* row : gone) FreeRecordNode(row);
      RecalcSummaries();
      lock.Close();
      FChangeAnnounced = true;
    }
    // The saved record is returned to only if its bookmark is still valid.
    if (!saved.empty() && dataSet->BookmarkValid(saved)) dataSet->GotoBookmark(saved);
  }
  // A single failure rethrows the original exception. With several, one message counts them, for
  // example "3 of the selected records could not be deleted: " followed by the first message.
  if (failed == 1) std::rethrow_exception(firstError);
  if (failed > 1)
    throw Exception(std::to_string(failed) + " of the selected records could not be deleted: " + firstMessage);
}

void TCustomdxDBGrid::DeleteNodeRecord(TdxDBGridNode* node) {
  TDataSet* dataSet = DataSet();
  if (node == nullptr || !LinkActive()) return;
  // In buffer mode, the dataset moves by the distance from the active record: node row 5 with
  // active record 2 gives MoveBy(3).
  if (IsBufferMode()) {
    const int row = RowOfNode(node);
    // A node outside the record window deletes nothing.
    if (row < 0) return;
    dataSet->MoveBy(row - FDataLink->ActiveRecord());
    // The node and its key are marked before Delete and unmarked again if Delete throws, so a
    // failed delete leaves no mark.
    FInsertedNode = node;
    FInsertedKey = node->Key();
    try {
      dataSet->Delete();
    } catch (...) {
      FInsertedNode = nullptr;
      FInsertedKey = Variant();
      throw;
    }
    return;
  }
  // In loaded mode, group rows are not deleted, nor any record when navigation is off.
  if (IsGroupRow(node) || !FOptionsDB.Contains(edgoCanNavigation)) return;
  // The dataset is moved only when the focus or the key field's value shows it is not already on
  // the node's record.
  if (node != FocusedNode() || KeyFieldObj() == nullptr ||
      CompareVariants(KeyFieldObj()->Value(), node->Key()) != 0)
    MoveDataSetToNode(node);
  dataSet->Delete();
}

bool TCustomdxDBGrid::CanEditorModify() {
  // A program may move the dataset onto a record the filter hides, or one
  // in a collapsed group; the focus then stays on a shown row, and the
  // editor, which writes into the current record, would change a record
  // the user does not see. The dataset goes to the row's record first; a
  // row whose record it cannot reach is not edited (the base refuses it).
  if (!IsBufferMode() && !DataSetEditing() && FocusedNode() != nullptr && !NodeIsCurrentRecord(FocusedNode()))
    MoveDataSetToNode(FocusedNode());
  // The base makes the final decision; the step above only makes the current record match the
  // focused row.
  return TCustomdxDBTreeListControl::CanEditorModify();
}

void TCustomdxDBGrid::DeleteWithConfirmation() {
  TDataSet* dataSet = DataSet();
  // Nothing is asked or deleted when the link is inactive, the dataset is empty, or it cannot be
  // modified.
  if (!LinkActive() || dataSet->IsEmpty() || !dataSet->CanModify()) return;
  if (FOptionsDB.Contains(edgoConfirmDelete)) {
    const char* text = SelectedCount() > 0 ? "Delete all selected records?" : "Delete record?";
    if (MessageDlg(text, mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}) != mrOk) return;
  }
  // Any selection takes precedence over the focused row; the text asked above matches this choice.
  if (SelectedCount() > 0)
    DeleteSelection();
  else
    DeleteNodeRecord(GridNode(FocusedNode()));
}

// --- Inserting and appending ----------------------------------------------------------------------

void TCustomdxDBGrid::AppendRecord() { DataSet()->Append(); }

// TDataSet::Insert opens the new record at the current position, while Append adds it at the end.
void TCustomdxDBGrid::InsertRecord() { DataSet()->Insert(); }

void TCustomdxDBGrid::CreateInsertedNode() {
  TDataSet* dataSet = DataSet();
  TdxTreeListNode* leaf = FocusedNode();
  while (leaf != nullptr && leaf->Count() > 0) leaf = leaf->GetFirstChild();
  TdxTreeListNode* parent = leaf != nullptr ? leaf->Parent() : nullptr;
  TdxTreeListNode* created = nullptr;
  // At Eof, or with no row to stand beside, the node is added last; otherwise it is inserted
  // before the leaf.
  if (dataSet->Eof() || leaf == nullptr)
    created = parent != nullptr ? parent->AddChild() : AddNode();
  else
    created = parent != nullptr ? parent->InsertChild(leaf) : InsertNode(leaf);
  auto* node = GridNode(created);
  node->MakeVisible();
  node->SetKey(Variant::Null());
  node->SetGroupValue(Variant::Null());
  // The record index is FRecordCount, one past the indexes counted for the loaded records.
  node->SetRecordIndex(FRecordCount);
  LoadNodeFromRecord(*node);
  // The new node and its key are marked as inserted.
  FInsertedNode = node;
  FInsertedKey = node->Key();
  {
    // FFollowing is set while focusing, so the grid's SetFocusedNodeAndColumn does not move the
    // dataset away from the record being inserted.
    const TRestoreOnExit<bool> following(FFollowing, true);
    SetFocusedNodeAndColumn(node, FocusedColumnIndex(), true);
  }
  // The new record takes the values of the groups it was placed in.
  TakeGroupValues(node);
}

void TCustomdxDBGrid::TakeGroupValues(TdxTreeListNode* node) {
  TDataSet* dataSet = DataSet();
  // A field a deeper level wrote keeps that value: grouped by a lookup and
  // by its key field, the key field's own group row is the more precise
  // (the lookup's row of "no title" holds records of several keys).
  std::vector<TField*> written;
  const auto taken = [&](TField* field) { return std::find(written.begin(), written.end(), field) != written.end(); };
  // The walk goes from the nearest group row up to the top, so deeper levels write first.
  for (TdxTreeListNode* group = node->Parent(); group != nullptr; group = group->Parent()) {
    const int level = group->Level();
    // Tree levels beyond the grouping columns have no grouping column and are skipped.
    if (level >= GroupColumnCount()) continue;
    const TdxDBTreeListColumn* column = GroupColumns(level);
    TField* field = column->Field();
    const TdxDBGridNode* row = GridNode(group);
    if (field == nullptr || row == nullptr) continue;
    // A value a field refuses leaves it as it is: the record then joins
    // the group of what it holds once posted.
    try {
      if (field->IsLookupField()) {
        // The lookup's own value comes from its key fields.
        const TdxDBNodeValue cell = row->ValueRecord(column->Index());
        // A lookup group row that holds no key gives nothing to write.
        if ((cell.Flags & TdxDBNodeValue::HasLookupKey) == 0) continue;
        const std::vector<TField*> keys = dataSet->GetFieldList(field->KeyFields());
        bool modifiable = true;
        // The lookup is written only if every key field can be modified and none has been written
        // by a deeper level.
        for (TField* key : keys) modifiable = modifiable && key->CanModify() && !taken(key);
        if (!modifiable) continue;
        written.insert(written.end(), keys.begin(), keys.end());
        dataSet->SetFieldValues(field->KeyFields(), cell.LookupKey);
      } else if (field->CanModify() && !taken(field)) {
        written.push_back(field);
        // A plain field takes the group row's group value.
        field->SetValue(row->GroupValue());
      }
    } catch (const Exception&) {
    }
  }
}

// --- Keys -------------------------------------------------------------------------------------------

// OnKeyDown hears the key first, once: the tree list's own handling
// follows through HandleKey, which does not fire it again.
void TCustomdxDBGrid::KeyDown(TKey& key, TShiftState shift) {
  // An open filter drop-down takes the keys.
  if (FilterDropDownKey(key)) return;
  if (DragKeyDown(key)) {
    // A key consumed by dragging is zeroed so no later handling sees it.
    key = 0;
    return;
  }
  TdxSelectionChangeScope scope(*this);
  const TRestoreOnExit<bool> inKeyHandler(FInKeyHandler, true);
  // The handler may zero the key, which ends all further handling.
  if (OnKeyDown) OnKeyDown(this, key, shift);
  if (key == 0) return;
  // In partial mode, the first shifted key sets the anchor from the focused row's bookmark when
  // none is set.
  if (IsPartialMode() && shift.Contains(ssShift) && FAnchorBookmark.empty() && LinkActive() && FocusedNode())
    FAnchorBookmark = NodeBookmark(FocusedNode());
  const bool searching = !AutoSearchText().empty();
  const bool enterWithModifier = key == VK_RETURN && (shift.Contains(ssCtrl) || shift.Contains(ssShift));
  // While auto search has text, these keys go straight to HandleKey, skipping the dataset handling
  // below.
  if (searching && (key == VK_BACK || key == VK_ESCAPE || key == VK_DELETE || enterWithModifier)) {
    HandleKey(key, shift);
    scope.Close();
    return;
  }
  if (LinkActive()) {
    const bool readOnly = FDataLink->ReadOnly() || IsDataEmpty() || IsKeyless();
    // Shift must be exactly Ctrl, so Ctrl+Shift+Delete does not delete.
    if (key == VK_DELETE && shift == TShiftState{ssCtrl} && State() != tsEditing &&
        FOptionsDB.Contains(edgoCanDelete) && FOptionsDB.Contains(edgoCanNavigation) && !readOnly &&
        FocusedNode() != nullptr && !IsGroupRow(FocusedNode())) {
      key = 0;
      DeleteWithConfirmation();
      scope.Close();
      return;
    }
    // Escape resets the data link and then continues to the mode handlers.
    if (key == VK_ESCAPE) FDataLink->Reset();
  }
  // Buffer and loaded modes each get their own handler; a consumed key never reaches HandleKey.
  const bool consumed = IsBufferMode() ? KeyDownRecordWindow(key, shift) : KeyDownLoaded(key, shift);
  // With row select, Left and Right on a record scroll the grid horizontally.
  if (!consumed && FOptionsView.Contains(edgoRowSelect) && (key == VK_LEFT || key == VK_RIGHT) &&
      FocusedNode() != nullptr && !IsGroupRow(FocusedNode())) {
    WMHScroll(key == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0);
    key = 0;
  }
  if (key != 0 && !consumed) HandleKey(key, shift);
  scope.Close();
}

void TCustomdxDBGrid::KeyPress(char& key) {
  // KeyPress sets the same in-handler flag as KeyDown, restored when it returns.
  const TRestoreOnExit<bool> inKeyHandler(FInKeyHandler, true);
  TCustomdxDBTreeListControl::KeyPress(key);
}

bool TCustomdxDBGrid::KeyDownRecordWindow(TKey& key, TShiftState shift) {
  if (!LinkActive()) return false;
  TDataSet* dataSet = DataSet();
  const bool ctrl = shift.Contains(ssCtrl);
  const bool withShift = shift.Contains(ssShift);
  // Shift with Page Up, Page Down, Home or End selects a record range from the anchor.
  if (IsMultiSelect() && withShift && (key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END)) {
    SelectRecordRange(key);
    key = 0;
    return true;
  }
  if ((key == VK_HOME || key == VK_END) && !withShift && (FOptionsView.Contains(edgoRowSelect) || ctrl)) {
    key == VK_HOME ? dataSet->First() : dataSet->Last();
    // Without Ctrl, in multi-select, the selection collapses to the row focused after the jump.
    if (!ctrl && IsMultiSelect()) {
      ClearSelection();
      SetNodeSelected(FocusedNode(), true);
    }
    key = 0;
    return true;
  }
  // Editing counts only with the editing option, a modifiable dataset, and row select off.
  const bool editing = FOptionsBehavior.Contains(edgoEditing) && DataSetModifiable() &&
                       !FOptionsView.Contains(edgoRowSelect);
  // An untouched insert is one still in dsInsert with no field modified.
  const bool untouchedInsert = dataSet->State() == dsInsert && !dataSet->Modified();
  switch (key) {
    case VK_UP:
      // Up on an untouched insert at Eof cancels it instead of moving the dataset.
      if (editing && untouchedInsert && dataSet->Eof())
        dataSet->Cancel();
      else
        dataSet->MoveBy(-1);
      key = 0;
      return true;
    case VK_DOWN:
      // Down on an untouched insert not at Eof cancels it; at Eof it does nothing but consume the
      // key.
      if (editing && untouchedInsert && !dataSet->Eof()) {
        dataSet->Cancel();
      } else if (!(editing && untouchedInsert)) {
        dataSet->MoveBy(1);
        // Down that reaches Eof appends a record when both append and insert are allowed.
        if (editing && dataSet->Eof() && FOptionsDB.Contains(edgoCanAppend) && FOptionsDB.Contains(edgoCanInsert))
          AppendRecord();
      }
      key = 0;
      return true;
    case VK_INSERT:
      if (editing && !ctrl && FOptionsDB.Contains(edgoCanInsert) && FOptionsDB.Contains(edgoCanNavigation)) {
        InsertRecord();
        key = 0;
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool TCustomdxDBGrid::KeyDownLoaded(TKey& key, TShiftState shift) {
  TdxTreeListNode* focused = FocusedNode();
  // Without row select, Right expands a group row and Left collapses it.
  if (!FOptionsView.Contains(edgoRowSelect) && IsGroupRow(focused) && (key == VK_LEFT || key == VK_RIGHT)) {
    focused->SetExpanded(key == VK_RIGHT);
    key = 0;
    return true;
  }
  if (!LinkActive()) return false;
  TDataSet* dataSet = DataSet();
  const bool navigate = FOptionsDB.Contains(edgoCanNavigation);
  if (key == VK_INSERT && !shift.Contains(ssCtrl) && DataSetModifiable() && FOptionsDB.Contains(edgoCanInsert) &&
      navigate) {
    CloseEditor();
    InsertRecord();
    key = 0;
    return true;
  }
  const bool untouchedInsert = dataSet->State() == dsInsert && !dataSet->Modified();
  // Up while editing: an untouched insert at Eof is cancelled, and the focus moves to the last
  // visible row.
  if (key == VK_UP && DataSetEditing()) {
    if (untouchedInsert && dataSet->Eof()) {
      dataSet->Cancel();
      if (TdxTreeListNode* last = LastVisibleNode()) SetFocusedNodeAndColumn(last, FocusedColumnIndex(), true);
      key = 0;
      return true;
    }
    // On the first row, the record is posted and false is returned, so the tree list still handles
    // Up.
    if (focused != nullptr && FocusedAbsoluteIndex() == 0) dataSet->Post();
    return false;
  }
  if (key == VK_DOWN && focused != nullptr && focused == LastVisibleNode()) {
    // Down on the last row with an untouched insert is swallowed, so no second record is appended.
    if (untouchedInsert) {
      key = 0;
      return true;
    }
    if (FOptionsDB.Contains(edgoCanAppend) && FOptionsDB.Contains(edgoCanInsert) && navigate &&
        DataSetModifiable()) {
      CloseEditor();
      AppendRecord();
      key = 0;
      return true;
    }
    // With no append allowed, the edit is posted and the key falls through to the tree list.
    if (DataSetEditing()) dataSet->Post();
  }
  return false;
}

// --- Mouse ------------------------------------------------------------------------------------------

void TCustomdxDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A filter button opens its drop-down; a press elsewhere closes an open one.
  if (button == mbLeft && FilterDropDownPress(x, y)) return;
  if (button != mbLeft && FilterDropDownOpen()) FilterDropDownPress(x, y);
  // The press point is kept because DblClick takes no coordinates and hit-tests this point.
  FLastPress = TPoint{x, y};
  FPanelPressed = nullptr;
  TCustomdxDBTreeListControl::MouseDown(button, shift, x, y);
  // The group panel press starts only after the base has handled the press.
  if (button == mbLeft) PanelPressStart(shift, x, y);
}

void TCustomdxDBGrid::DblClick() {
  // The double click is tested only when no other interaction is under way.
  if (State() == tsNone) {
    TdxTreeListHitInfo hit;
    HitTestPoint(FLastPress, hit);
    const int code = hit.HitTest;
    const bool onRecord = hit.Node != nullptr && !IsGroupRow(hit.Node) &&
                          (code == htIcon || code == htStateIcon || code == htLabel || code == htIndicator ||
                           code == htNewItemRow || code == htRowFooter || code == htPreview);
    if (onRecord) {
      // The double click is the program's: no editor starts from it.
      TWinControl::DblClick();
      return;
    }
  }
  // Any double click not on a record goes to the tree list.
  TCustomdxDBTreeListControl::DblClick();
}
